// Pin interface base of the Q4 algorithms: switches the device supplies onto socket pins
// through the CPD01 pin drivers, sets the supply voltages, gives program pulses and drives
// the data and address registers of the Q4 hardware object. The wiring flag decides whether
// VCP1 or VCP2 is the device's Vcc (the other is its Vpp); VCP3 is the second Vpp.
#pragma once

#include <cstdint>

#include "AlgostrcBase.h"

class Q4Hdw;

namespace q4 {

// The socket pins of a pin word (five 6-bit fields, first in bits 0-5; 0 = none).
inline constexpr int kPinWordFields = 5;
inline constexpr unsigned PinOfWord(unsigned long word, int field)
{
    return static_cast<unsigned>((word >> (6 * field)) & 0x3F);
}

// CPD01 pin commands.
inline constexpr uint32_t kPinOnGnd = 0x8100;
inline constexpr uint32_t kPinOnVcp1 = 0x8200;
inline constexpr uint32_t kPinOnVcp2 = 0x8400;
inline constexpr uint32_t kPinOnVcp3 = 0x8800;
inline constexpr uint32_t kPinSupplyOff = 0x1000;

class HDWInterface {
public:
    explicit HDWInterface(Q4Hdw* hardware) : pHdw(hardware) {}
    HDWInterface(const HDWInterface&) = delete;
    HDWInterface& operator=(const HDWInterface&) = delete;

    virtual void SetData(unsigned short value);
    // Joins the pins to the Vpp supply; every pin added since the last RepairVpp is kept.
    virtual void AddPinVpp(unsigned long pins);
    virtual void SubPinVpp(unsigned long pins);
    // Switches off every pin added since the last RepairVpp.
    virtual void RepairVpp();
    virtual void AddPinVpp2(unsigned long pins);
    virtual void SubPinVpp2(unsigned long pins);
    // Powers the programmer's supplies down when Initialize has run.
    virtual ~HDWInterface();
    virtual void Initialize(HDW_CFG_STRUCT* config);
    virtual void ConfigPowerPins();
    virtual void DisChargeVcc();
    virtual void DisChargeVpp();

    void SetVcc(float volts);
    void SetVpp(float volts);
    void SetVpp2(float volts);
    void SetVcc_OE();
    void ResetVcc_OE();
    void SetVpp_OE();
    void ResetVpp_OE();
    void SetVpp2_OE();
    void ResetVpp2_OE();
    void SetGnd_OE();
    void ResetGnd_OE();
    void SetVss_OE() { SetGnd_OE(); }
    void ResetVss_OE() { ResetGnd_OE(); }
    void SetEndo();
    void ResetEndo();
    void SetDirComp();
    void SetDirLS();
    void SetPgmImpLOW_Activ();
    void SetPgmImpHIGH_Activ();
    // 0-3 select the program pulse output; any other value changes nothing.
    void SelectPgmImpPin(unsigned short n);
    void LoadTimerSerReg(unsigned short value);
    void StartPgmImpuls();
    unsigned char Busy();
    void SetReadbackChannel(unsigned char channel);
    unsigned char GetReadbackChannel();
    void IncAddrReg();
    void LedBusyOn();
    void LedReadyOn();

    // Pulse timer start value for a pulse of so many microseconds (2 us steps).
    static unsigned short CalcTimerWert(unsigned long microseconds);
    // Pulse timer start value for a pulse of so many nanoseconds (250 ns steps, rounded up).
    static unsigned short CalcTimerWert_ns(unsigned long nanoseconds);

    Q4Hdw* GetHdw() const { return pHdw; }
    HDW_CFG_STRUCT* GetConfig() const { return pConfig; }
    bool IsInitialized() const { return Initialized; }
    float GetVccValue() const { return VccValue; }
    float GetVppValue() const { return VppValue; }
    float GetVpp2Value() const { return Vpp2Value; }

protected:
    // One SetCpdPinsActive call per pin of the word, from bits 0-5 upwards; empty fields skipped.
    void SendPins(unsigned long pins, uint32_t command);
    uint32_t VccPinCommand() const { return VccOnVcp2 ? kPinOnVcp2 : kPinOnVcp1; }
    uint32_t VppPinCommand() const { return VccOnVcp2 ? kPinOnVcp1 : kPinOnVcp2; }

    bool Initialized = false;
    float VccValue = 0.0f;
    float VppValue = 0.0f;
    float Vpp2Value = 0.0f;
    uint64_t AddedVppPins = 0; // bit n: socket pin n joined to Vpp by AddPinVpp
    bool VccOnVcp2 = false;    // from the wiring flag
    uint32_t VppPinCommandBase = 0x400;
    Q4Hdw* pHdw;
    HDW_CFG_STRUCT* pConfig = nullptr;
};

// The pin interface the microcontroller framework uses for data transfer.
class xHDWInterface : public HDWInterface {
public:
    using HDWInterface::HDWInterface;
    // Direction to the device first, then the data register's output.
    void SetEndo();
    // Output off first, then direction back to the comparators.
    void ResetEndo();
    unsigned short ReadDataRegister();
    void LoadDataRegister(unsigned short value);
};

class ISPadaptHDWInterface : public HDWInterface {
public:
    using HDWInterface::HDWInterface;
};

} // namespace q4
