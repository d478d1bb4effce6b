// 8748/8749 controllers with on-chip EPROM: an 11-bit address latched with RST, programmed
// byte by byte with one 55 ms pulse that puts the programming voltage on socket pin 25, and
// checked against the data register after each pulse. No identity, no lock bits; the EPROM is
// erased by ultraviolet light, so Erase is not offered.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgostrcMcu.h"
#include "McuAlgoBase.h"
#include "McuGeneration.h"
#include "WriteImpulsePin.h"

QRN_MCU_NAMESPACE_BEGIN

// A short delay with a count of its own, run on the global short timer.
class PrivateShortTime {
public:
    void SetDelayCount(uint32_t count) { mCount = count; }
    void delay();

private:
    uint32_t mCount = 0;
};

// The socket lines of the 8748 adapters; the PROG pair belongs to the socket variant.
class I8748_HDWInterface : public MCUxHDWInterface {
public:
    explicit I8748_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) {}

    void Initialize(HDW_CFG_STRUCT* cfg) override;
    void ConfigLogicPins() override {}

    void SetRST();
    void ResetRST();
    void SetT0();
    void ResetT0();
    void SetEA();
    void ResetEA();
    void SetVDD();
    void ResetVDD();
    void SetQuarz();
    void ResetQuarz();
    void SetA8();
    void ResetA8();
    void SetA9();
    void ResetA9();
    void SetA10();
    void ResetA10();
    virtual void SetPROG() {}
    virtual void ResetPROG() {}
};

class Intel8748_HDWInterface : public I8748_HDWInterface {
public:
    using I8748_HDWInterface::I8748_HDWInterface;
};

// The socket that drives PROG through a latch output of its own.
class NEC8748_HDWInterface : public I8748_HDWInterface {
public:
    using I8748_HDWInterface::I8748_HDWInterface;
    void SetPROG() override;
    void ResetPROG() override;
};

class I8748 : public MCUAlgo {
public:
    using Record = XX_Q4CFG_STRUCT;

    I8748(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~I8748() override;

    int Init() override;
    short BlankCheck() override;
    // An EPROM erased by light: not supported.
    short Erase() override { return -1; }
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    using MCUAlgo::Program;
    using MCUAlgo::Read;
    using MCUAlgo::Verify;
    void ShutDown() override;

    using MCUAlgo::Setup;
    void Setup(float vcc, float vpp);

    static constexpr uint32_t kOptEprom = 0x1;
    static constexpr int kProgramPulseMs = 55;
    static constexpr int kProgramPin = 25;

protected:
    void LoadAddress(unsigned long adr);
    uint8_t ReadDataByteEPROM(unsigned long adr);
    void VerifyDataByteEPROM(unsigned long adr, uint8_t byte);
    void WriteDataByteEPROM(unsigned long adr, uint8_t byte);
    void ReadEPROM();
    void VerifyEPROM();
    void BCheckEPROM();
    void ProgramEPROM();

private:
    bool Good() const { return McuWord == 0; }
    void Fail() { McuWord = static_cast<uint16_t>(-1); }
    void Settle() { mSettle.delay(); }
    // Runs one action: power up, the first walk step, the steps; power down.
    template <class Steps>
    short RunAction(unsigned char* buffer, Steps steps);
    // The walk from its present step, while the status is good; granularity of the progress.
    template <class Body>
    void Pass(int granularity, Body body);
    // The latch of an address: low byte on the data lines, A8-A10, RST rising.
    void LatchAddress(unsigned long adr);
    // A compare with expected on the data lines: the error block filled on a mismatch.
    void Compare(unsigned long adr, uint8_t expected);
    uint8_t Blank() const { return static_cast<uint8_t>(mpCfg->BlankValue); }

    std::unique_ptr<I8748_HDWInterface> mpPins;
    XX_Q4CFG_STRUCT* mpCfg = nullptr;
    PrivateShortTime mSettle;
    unsigned char* mpBuffer = nullptr;
};

QRN_MCU_NAMESPACE_END
