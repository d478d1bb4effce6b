// Pin-level interface between a microcontroller algorithm and the hardware object: supply
// routing by DriverSelect, power-pin driver masks from the packed pin fields, and the
// pulse, register, busy and LED operations forwarded to Hdw.
#pragma once

#include <cstdint>

#include "AlgostrcBase.h"

class Hdw;

// Which programmable supply serves Vcc and which Vpp: DriverSelect 0 puts Vcc on VCP1.
struct SupplyRouting {
    bool VccOnVcp2 = false;

    void SetVcc(Hdw* hdw, float v) const;
    void SetVpp(Hdw* hdw, float v) const;
    void SetVcc_OE(Hdw* hdw) const;
    void ResetVcc_OE(Hdw* hdw) const;
    void SetVpp_OE(Hdw* hdw) const;
    void ResetVpp_OE(Hdw* hdw) const;
    void ConfigVccDriverReg(Hdw* hdw, unsigned long mask) const;
    void ConfigVppDriverReg(Hdw* hdw, unsigned long mask) const;
    // Driver bit of a socket pin for Vcc or Vpp under this routing; 0 above pin 40.
    uint32_t VccPinBit(unsigned pin) const;
    uint32_t VppPinBit(unsigned pin) const;
};

// Driver bit of socket pin for the VCP1, VCP2 and GND tables of the programmer control;
// 0 for pin 0 and pins above 40.
uint32_t Vcp1PinBit(unsigned pin);
uint32_t Vcp2PinBit(unsigned pin);
uint32_t GndPinBit(unsigned pin);

class HDWInterface {
public:
    explicit HDWInterface(Hdw* hdw) : pHdw(hdw) {}
    virtual void SetData(unsigned short value);
    virtual void AddPinVpp(unsigned long pins);
    virtual void RepairVpp();
    virtual ~HDWInterface() = default;
    virtual void Initialize(HDW_CFG_STRUCT* block);
    virtual void ConfigPowerPins();
    virtual void DisChargeVcc() {}
    virtual void DisChargeVpp() {}

    void SetVcc(float v);
    void SetVpp(float v);
    void SetVcc_OE();
    void ResetVcc_OE();
    void SetVpp_OE();
    void ResetVpp_OE();
    void SetGnd_OE();
    void ResetGnd_OE();
    void SetVss_OE() { SetGnd_OE(); }
    void ResetVss_OE() { ResetGnd_OE(); }
    void SetVpp2(float) {}
    void SetVpp2_OE() {}
    void ResetVpp2_OE() {}

    void SelectPgmImpPin(unsigned short n);
    void SetPgmImpLOW_Activ();
    void SetPgmImpHIGH_Activ();
    static unsigned short CalcTimerWert(unsigned long us);
    void LoadTimerSerReg(unsigned short value);
    void StartPgmImpuls();

    void LoadAddrReg(unsigned short address);
    void IncAddrReg();
    void SetDirComp() {}
    void SetDirLS() {}

    unsigned char Busy();
    void SetReadbackChannel(unsigned char channel);
    void LedBusyOn();
    void LedReadyOn();

    Hdw* GetHdw() const { return pHdw; }
    uint32_t GetVccMask() const { return VccMask; }
    uint32_t GetVppMask() const { return VppMask; }
    uint32_t GetGndMask() const { return GndMask; }
    bool IsInitialized() const { return pBlock != nullptr; }

protected:
    float VccValue = 0.0f;
    float VppValue = 0.0f;
    SupplyRouting Routing;
    uint32_t VccMask = 0;
    uint32_t VppMask = 0;
    uint32_t GndMask = 0;
    Hdw* pHdw;
    HDW_CFG_STRUCT* pBlock = nullptr;
};

// The pin interface with the device data lines and the end-of-output line.
class xHDWInterface : public HDWInterface {
public:
    using HDWInterface::HDWInterface;
    void SetEndo();
    void ResetEndo();
    unsigned short ReadDataRegister();
    void LoadDataRegister(unsigned short value);
};
