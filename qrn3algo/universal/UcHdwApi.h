// Socket-level hardware API of the Q3 universal algorithm: power pins from the record's pin
// lists, the supplies bound by the wiring flag, the device lines as virtual operations that
// the socket variants reroute, the counted device address, and forwarders to Hdw.
#pragma once

#include <cstdint>

#include "AlgoBase.h"
#include "AlgostrcUni.h"
#include "HDWInterface.h"

class Hdw;

class HDWAPI1 : public HdwApiPinSetup {
public:
    HDWAPI1(Hdw* hdw, UC_CFG_STRUCT* cfg) : m_pHdw(hdw), m_pCfg(cfg) {}
    // Variants are deleted through this type (the algorithm owns one).
    ~HDWAPI1() override = default;

    virtual void SetA16();
    virtual void ResetA16();
    virtual void SetA17();
    virtual void ResetA17();
    virtual void SetA18();
    virtual void ResetA18();
    virtual void SetA19();
    virtual void ResetA19();
    virtual void SetEn_A18();
    virtual void ResetEn_A18();
    virtual void Set_Cel();
    virtual void Reset_Cel();
    virtual void Set_Oel();
    virtual void Reset_Oel();
    virtual void SetRst();
    virtual void ResetRst();
    virtual void SetPsen();
    virtual void ResetPsen();
    virtual void SetQuarz(unsigned short n);
    virtual void ResetQuarz();
    virtual void SetLvpp();
    virtual void ResetLvpp();
    virtual void SetEnLvpp();
    virtual void ResetEnLvpp();
    virtual void SetAdress(unsigned long a);
    virtual void SetDeviceMode(const char* mode);
    virtual short Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode);
    virtual void ShutDown() {}
    virtual void GndTrick_GndOn() {}
    virtual void GndTrick_GndOff() {}
    virtual void VccTrick_VccOn() {}
    virtual void VccTrick_VccOff() {}
    virtual void SetWindowRegister(unsigned char) {}
    virtual unsigned char ReadDataByte(unsigned char) { return 0; }
    virtual short ProgrDataByte(unsigned char, unsigned char) { return -1; }

    // 1, or 0 for a pin list longer than 31 characters or with a character other than a
    // digit (the driver registers are then not loaded).
    int Init() override;
    void ConfigVxx();
    uint32_t GetLogPinVcc(unsigned short wiring, unsigned short pin) const;
    uint32_t GetLogPinVpp(unsigned short wiring, unsigned short pin) const;
    uint32_t GetLogPinGnd(unsigned short pin) const;
    uint32_t GetPinVcc() const { return m_pCfg ? m_pCfg->VccPinMask : 0; }
    uint32_t GetPinVpp() const { return m_pCfg ? m_pCfg->VppPinMask : 0; }
    uint16_t GetPinGnd() const { return m_pCfg ? static_cast<uint16_t>(m_pCfg->GndPinMask) : 0; }
    void SetVcc(float v);
    // 0.0 (or -0.0) leaves the Vpp level as it was.
    void SetVpp(float v);
    void SetVcc_OE();
    void ResetVcc_OE();
    void SetVpp_OE();
    void ResetVpp_OE();
    void SetGnd_OE();
    void ResetGnd_OE();
    // Further socket pins on Vpp (6-bit fields up to the first 0); RepairVpp goes back to
    // the record's Vpp pins.
    void AddPinVpp(unsigned long pinWord);
    void RepairVpp();
    void SetUpperAdr(unsigned long a);

    void SetPgmImpLOW_Activ();
    void SetPgmImpHIGH_Activ();
    void SelectPgmImpPin(unsigned short n);
    void LoadTimerSerReg(unsigned short value);
    unsigned short CalcTimerWert(unsigned long us);
    void StartPgmImpuls();
    unsigned char DataIsEqual();
    unsigned short ReadDatenReg();
    unsigned short ReadEpromData();
    void LoadDataReg(unsigned short value);
    void LoadAdressReg(unsigned short address);
    void SetEndo();
    void ResetEndo();
    void LedReadyOn();
    void LedBusyOn();
    void SetReadbackChannel(unsigned char channel);
    unsigned char Busy();
    void SetRecallPin();
    void ResetRecallPin();
    void SetStorePin();
    void ResetStorePin();

    Hdw* HdwObject() const { return m_pHdw; }
    uint32_t LastAddr() const { return m_LastAddr; }

protected:
    // The counted address of the base class: same address nothing, the next one counts (the
    // upper lines again when the low 16 bits wrap), any other loads.
    void CountedAdress(unsigned long a);
    // The power-up head (pulse output, both levels, ground on, 100 ms) and the power-down
    // tail (pulse output 0, both supplies 5 V, data register 0, ground off) of the variants.
    void Head(float vcc, float vpp);
    void Tail();

    Hdw* m_pHdw;
    UC_CFG_STRUCT* m_pCfg;
    uint32_t m_LastAddr = 0xFFFFFFF0u;
    SupplyRouting m_Routing;
};

// Made when the record or the hardware object is missing: every operation is the empty base.
class HDWAPI_Null : public HDWAPI1 {
public:
    using HDWAPI1::HDWAPI1;
};

// The variant a selector names (0-20), HDWAPI_Null without a record or a hardware object,
// null for 16 and above 20.
HDWAPI1* MakeUcHdwApi(unsigned short selector, Hdw* hdw, UC_CFG_STRUCT* cfg);
