// CY7C63 one-time-programmable USB controllers in their register-access mode: over the 8-bit
// bus a register number goes in an address phase and its value in a data phase. The EPROM is
// reached through the address (0x84, 0x85) and data (0x87) registers, register 0x40 selects
// the programming mode and reports the security bit. Bytes take up to 25 pulses under Vpp,
// each followed by a compare on the data comparator; the EPROM cannot be erased.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

// The bus lines of the CY7C63 sockets.
class CY7C63xxx_HDWInterface : public MCUxHDWInterface {
public:
    explicit CY7C63xxx_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void Initialize(HDW_CFG_STRUCT* block) override { InitializeSocket(block); }

    virtual void SetRW(); // read; reset = write
    virtual void ResetRW();
    virtual void SetADDR(); // address phase; reset = data phase
    virtual void ResetADDR();
    virtual void SetTClock();
    virtual void ResetTClock();
    virtual void SetLVpp();
    virtual void ResetLVpp();
    virtual void SetDP();
    virtual void ResetDP();
    virtual void SetDM();
    virtual void ResetDM();
};

class CY7C63000_HDWInterface : public CY7C63xxx_HDWInterface {
public:
    using CY7C63xxx_HDWInterface::CY7C63xxx_HDWInterface;
    void ConfigLogicPins() override {}
};

class CY7C63100_HDWInterface : public CY7C63xxx_HDWInterface {
public:
    using CY7C63xxx_HDWInterface::CY7C63xxx_HDWInterface;
    void ConfigLogicPins() override {}
};

class CY7C63200_HDWInterface : public CY7C63xxx_HDWInterface {
public:
    using CY7C63xxx_HDWInterface::CY7C63xxx_HDWInterface;
    void ConfigLogicPins() override {}
};

class CY7C63xxx : public MCUAlgo {
public:
    using Record = CY7C63xxx_CFG_STRUCT;

    CY7C63xxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~CY7C63xxx() override;

    int Init() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    void Setup() override;
    void ShutDown() override;

    // Action flags (the record's selected options).
    static constexpr uint32_t kOptEprom = 0x1;
    static constexpr uint32_t kOptSecurity = 0x2;
    // Device registers.
    static constexpr uint8_t kRegPrepare = 0x21;
    static constexpr uint8_t kRegMode = 0x40;
    static constexpr uint8_t kRegAddrLow = 0x84;
    static constexpr uint8_t kRegAddrHigh = 0x85;
    static constexpr uint8_t kRegData = 0x87;
    // Register 0x40 values and its status bit.
    static constexpr uint8_t kModeNormal = 0;
    static constexpr uint8_t kModeEprom = 2;
    static constexpr uint8_t kModeSecurity = 4;
    static constexpr uint8_t kStatusUnsecured = 0x20;
    static constexpr int kMaxPulses = 25;
    static constexpr float kProgramVcc = 6.25f;
    static constexpr int kSupplySettleMs = 10;
    // Transfer clocks of the mode entry, before and after DM rises.
    static constexpr int kEntryClocks = 200;
    static constexpr int kArmClocks = 800;
    // The pulse timer counts 2 us ticks in 16 bits.
    static constexpr uint32_t kMaxPulseUs = 131070;

    bool Secured() const { return mSecured; }

protected:
    void CreateHDWInterface(McuHdw* hdw);
    void PulseTClock();
    void PulseTClock(int n);
    void WriteIORegister(uint8_t reg, uint8_t value);
    uint8_t ReadIORegister(uint8_t reg);
    void LoadAddress(uint16_t addr);
    uint8_t ReadDataByte(uint16_t addr);
    bool VerifyDataByte(uint16_t addr, uint8_t expected);
    void WriteDataByte(uint16_t addr, uint8_t data);
    void ReadEPROM(unsigned char* buffer);
    void VerifyEPROM(unsigned char* buffer);
    void BCheckEPROM();
    void ProgramEPROM(unsigned char* buffer);
    void WriteSecurityBit();

private:
    bool Good() const { return McuWord == 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    uint32_t& Flags() { return mpCfg->Area.McuSelected; }
    // The address phase that selects reg.
    void AddressPhase(uint8_t reg);
    // One write pulse with the data register driven, then the read cycle of the selected
    // register opened (transfer clock high).
    void PulseAndOpenRead();
    // Secured flag from register 0x40.
    void ReadSecurityState();
    // The supplies for a programming step, and back to reading.
    void EnterProgramSupply();
    void LeaveProgramSupply();
    // Clears the status, restarts the walk, powers up; true when the walk is primed.
    bool BeginAction();
    short EndAction();
    // Back to the range's first address (of the device numbered when the action began).
    void RestartWalk();
    // The walk from its present address up to the EPROM end; stops on failure or cancel.
    template <class Body>
    void Pass(Body body);
    // Fills the error block for a byte that read back wrong.
    void Mismatch(uint16_t addr, unsigned long bufAddr, uint8_t expected);

    std::unique_ptr<CY7C63xxx_HDWInterface> mpPins;
    Record* mpCfg = nullptr;
    WriteImpulsePin mWritePin;
    bool mSecured = false;
    uint16_t mCachedAddr = 0;
    bool mCacheValid = false;
    unsigned short mRangeNumber = 0;
};

QRN_MCU_NAMESPACE_END
