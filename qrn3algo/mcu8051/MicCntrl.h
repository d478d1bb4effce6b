// The direct-pin 8051 line: MicCntrl drives the controller's programming pins one by one
// (five-line mode strings, crystal outputs, pulse timer), with the 8751/87C51 EPROM and
// AT89C51 flash classes on it.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"

// Message ids of the line.
inline constexpr int kMsgLockBitsFailed = 2317;
inline constexpr int kMsgWatchdogFailed = 2393;

// AreaMask / OfferedAreas bits.
inline constexpr uint32_t kMicCode = 0x1;
inline constexpr uint32_t kMicEncTable = 0x10;
inline constexpr uint32_t kMicLock1 = 0x20;
inline constexpr uint32_t kMicLock2 = 0x40;
inline constexpr uint32_t kMicLock3 = 0x80;
inline constexpr uint32_t kMicWatchdog = 0x40000;
inline constexpr uint32_t kMicFuse = 0x80000;
// ModeWord bit: the lock bits read back.
inline constexpr uint32_t kMicLockReadable = 0x100000;

class MicCntrl : public AlgoBaseEp {
public:
    using Record = MicCntrl_CFG_STRUCT;

    MicCntrl(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MicCntrl() override = default;

    using AlgoBaseEp::AB_BlankCheckLoop;
    using AlgoBaseEp::AB_ReadLoop;
    using AlgoBaseEp::AB_VerifyLoop;
    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    bool RecordFits() const override { return RecordIs<Record>(); }
    int Config() override;
    unsigned short GetEpNumber() override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    unsigned long Signature() override;
    void AfterReadSetup() override;

    virtual short ProgByte(short mode);
    virtual void ProgramSetup();
    virtual void AfterProgramSetup();
    virtual void ReadSetup();
    virtual void ProgramSetupLB() { ProgramSetup(); }
    virtual void EraseSetup() { ProgramSetup(); }
    virtual void QuarzOff();
    virtual void QuarzOn();
    virtual short AB_ReadLoop(unsigned char* buffer, Hdw* hdw);
    virtual short AB_VerifyLoop(unsigned char* buffer, Hdw* hdw);
    virtual short AB_BlankCheckLoop(Hdw* hdw);
    virtual short ProgramLoop(unsigned char* buffer);
    virtual short ProgSecBit(short n);
    virtual short ProgFuseBit(short) { return -1; }
    virtual void ReadLockBits();
    virtual short BCheckLockBits();
    virtual short VerifyLockBits();
    virtual void ReadWDogBit();
    virtual short VerifyWDogBit();
    virtual short ProgWDogBit();

    void SetBitMask(const char* mode);
    short ProgEncryTab(unsigned char* buffer);

    // Result of the blank-check loop when the user cancelled.
    static constexpr short kBlankCancelled = -1;

protected:
    MicCntrl_CFG_STRUCT* Rec() const { return mpCfg; }
    bool Usable() const { return mpCfg != nullptr && mpHdw != nullptr; }
    // Whether the buffer holds the encryption table behind the code memory.
    bool TableFitsBuffer() const;
    uint8_t ReadLockByte();
    uint8_t ReadWatchdogByte();
    // One PulseCount-long pulse train and its busy waits; false after a time-out.
    bool PulseTrain();
    void ZeroWait();
    // Supplies released, data driver off, address 0, idle mode, crystal stopped.
    void ToIdle();
    // The programmed byte compared with the data register (P2.7 and P3.3 low around the
    // compare); a mismatch is shown.
    bool ByteReadsBack();

    uint8_t mTableFailed = 0;
    MicCntrl_CFG_STRUCT* mpCfg = nullptr;
    Hdw* mpHdw = nullptr;
    float mPostPulseWait = 200.0f;
    int16_t mEncTableSize = 32;
    uint16_t mLockPulseCount = 0;
};

class Mic8751 : public MicCntrl {
public:
    using MicCntrl::MicCntrl;
    using MicCntrl::Program;
    using MicCntrl::Read;
    using MicCntrl::Verify;

    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    unsigned long Signature() override;
    void Setup();

protected:
    // The idle set-up before an action or a signature read.
    virtual void IdleSetup() { Setup(); }
    // Before each action: the signature (read and shown, not compared) when DeviceIdent is
    // set, else the idle set-up.
    virtual void Prepare();
};

class AT89C51 : public Mic8751 {
public:
    using Mic8751::Mic8751;
    using Mic8751::Program;
    using Mic8751::Read;
    using Mic8751::Verify;

    short Erase() override;
    void Setup();

protected:
    // Both idle set-ups; no signature is read before an action.
    void IdleSetup() override;
    void Prepare() override { IdleSetup(); }
};

class At89C51RC : public AT89C51 {
public:
    using AT89C51::AT89C51;
    short Erase() override;
    void ProgramSetupLB() override;
    void EraseSetup() override;
};

class At87F51RC : public At89C51RC {
public:
    using At89C51RC::At89C51RC;
    short ProgSecBit(short n) override;
};

class AT89S8252 : public AT89C51 {
public:
    using AT89C51::AT89C51;
    short ProgByte(short mode) override;
    void ReadSetup() override;
    short ProgSecBit(short n) override;
    short ProgFuseBit(short value) override;
};

class MicP8751 : public Mic8751 {
public:
    using Mic8751::Mic8751;
    using Mic8751::Program;
    short Program(unsigned char* buffer) override;
};

class Mic87XTPulse : public Mic8751 {
public:
    using Mic8751::Mic8751;
    using Mic8751::Program;
    short Program(unsigned char* buffer) override;
};

class Mic87C575 : public Mic8751 {
public:
    using Mic8751::Mic8751;
    void ProgramSetup() override;
    void ReadSetup() override;
};
