// One-time-programmable 8051 controllers programmed byte by byte through an address-and-data
// command interface, in three areas (code, a 32-byte parameter area, two registers with the
// lock bits); P87LPC762 speaks it over a two-wire serial line.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"
#include "Iutils.h"

class PHILIPS : public AlgoBaseEp {
public:
    using Record = PHILIPS_CFG_STRUCT;

    PHILIPS(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    bool RecordFits() const override { return RecordIs<Record>(); }
    int Init() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual void Setup(float, float) {}
    virtual void ShutDown() {}
    virtual short ProgrLockBits(unsigned char*) { return 0; }
    virtual short VerifyLockBits(unsigned char*) { return 0; }
    virtual uint8_t ReadDataByte(uint16_t) { return 0; }
    virtual short WriteDataByte(uint16_t, uint8_t) { return 0; }
    virtual void ReadSetup() {}
    virtual void ProgramSetup() {}
    virtual void VerifySetup() {}
    virtual void EraseSetup() {}
    virtual void BCheckSetup() {}
    virtual short EraseChip() { return 0; }
    virtual uint32_t Signature_() { return 0; }

    static constexpr uint16_t kParamFirst = 0xFCE0, kParamLast = 0xFCFF;
    static constexpr uint16_t kReg0 = 0xFD00, kReg1 = 0xFD01;
    static constexpr uint32_t kAreaCode = 0x400, kAreaParams = 0x800;

protected:
    enum class Op : uint8_t { Read, Program, Verify, Blank };
    // One area walk; the register area's rules apply when registers is set.
    short Walk(Op op, unsigned char* buffer, uint16_t first, uint16_t last, bool registers, bool reportStart);
    // Where a resumed verify or blank check starts, 0 for none.
    uint32_t& ResumeAddress() { return ErrorInfo.BatchSub; }
    bool Usable() const { return mpCfg != nullptr && mpHdw != nullptr && mReady; }
    // Clears a resume point that no continue request asks for; false when the buffer does not
    // reach the register area (buffer indexes are device addresses).
    bool BeginAction(bool needsBuffer);

    DCInterface mDc;
    PHILIPS_CFG_STRUCT* mpCfg = nullptr;
    Hdw* mpHdw = nullptr;
    bool mReady = false;
};

class P87LPC762 : public PHILIPS {
public:
    using PHILIPS::PHILIPS;

    void Setup(float vcc, float vpp) override;
    void ShutDown() override;
    short ProgrLockBits(unsigned char* buffer) override;
    short VerifyLockBits(unsigned char* buffer) override;
    uint8_t ReadDataByte(uint16_t address) override;
    short WriteDataByte(uint16_t address, uint8_t data) override;
    void ReadSetup() override { Setup(mpCfg->Voltage0, mpCfg->Voltage2); }
    void ProgramSetup() override { ReadSetup(); }
    void VerifySetup() override { ReadSetup(); }
    void BCheckSetup() override { ReadSetup(); }

    void LoadData(uint8_t value);
    uint8_t ReadData();
    void LoadAddr(uint16_t address);

    enum Command : uint8_t {
        LoadDataCmd = 2,
        ReadCmd = 4,
        IncAddr = 6,
        AddrLow = 8,
        AddrHigh = 10,
        ProgramCmd = 12,
        EndCmd = 14
    };

private:
    uint16_t mCurAddr = 0xF000;
};
