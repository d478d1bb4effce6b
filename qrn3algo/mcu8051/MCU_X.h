// Base of the 8051 algorithms that drive the device through a named-pin object and a power-pin
// object: MCU_X holds the power sequence, the mode-pin word and the pulse wait; MCU_XX adds
// the five actions, the memory loops and the device steps the device classes fill in.
#pragma once

#include <cstdint>
#include <memory>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"
#include "HDWAPI.h"
#include "Iutils.h"

class MCU_X : public AlgoBaseEp {
public:
    MCU_X(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MCU_X() override;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::ShowAdr;
    using AlgoBaseEp::Verify;

    short BlankCheck() override { return -1; }
    short Erase() override { return -1; }
    short Program(unsigned char*) override { return -1; }
    short Verify(unsigned char*) override { return -1; }
    short Read(unsigned char*) override { return -1; }

    virtual void ProgrImpulse();
    virtual void PowerOn() {}
    virtual void PowerOff() {}
    virtual void CheckSignature() {}

    void Setup(float vcc, float vpp);
    void ShutDown();
    void SetDeviceMode(uint16_t mode);

    static constexpr int kPulseTimeOutMs = 2000;

protected:
    // Waits, in milliseconds and in short-delay counts.
    static void Wait(unsigned long ms);
    static void ShortWait(unsigned long count);
    // Selects the read-back channel and waits for it to read level; false after 2000 ms.
    bool WaitChannel(unsigned char channel, bool level);

    uint32_t mPowered = 0;
    DCInterface mDc;
    Hdw* mpHdw = nullptr;
    std::unique_ptr<HDWAPI> mpPins;
    short mStatus = 0;
    uint32_t mSignature = 0;
    uint32_t mCheckIdent = 1;
    uint16_t mModePinMask = 0;
    uint32_t mMemoryPending = 1;
    uint32_t mEncrPending = 1;
    uint32_t mConfigPending = 1;
    uint16_t mVccPass = 0;
    // The Vcc of the margin pass the running Setup powers up for (0: none).
    float mMarginVcc = 0.0f;
    uint8_t mHighVpp = 0;
};

class MCU_XX : public MCU_X {
public:
    using Record = AT89C51RC_CFG_STRUCT;

    MCU_XX(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~MCU_XX() override;

    using MCU_X::Program;
    using MCU_X::Read;
    using MCU_X::Verify;

    bool RecordFits() const override { return mpCfg != nullptr; }
    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual void ReadConfigBits() {}
    virtual void VerifyConfigBits() {}
    virtual void BCheckConfigBits() {}
    virtual void ProgrConfigBits() {}
    virtual void UpdateOptions() {}
    virtual void ProgrEncrTable(unsigned char*) {}
    virtual uint8_t ReadDataByte(uint32_t) { return 0; }
    virtual void WriteDataByte(uint32_t, uint8_t) {}
    virtual void EraseChip() {}
    virtual void ReadLoop(unsigned char* buffer);
    virtual void ProgramLoop(unsigned char* buffer);
    virtual void VerifyLoop(unsigned char* buffer);
    virtual void BCheckLoop();
    virtual void ReadSetup() {}
    virtual void ProgrSetup();
    virtual void SetAddress(uint32_t) {}
    virtual bool ReadAble(uint32_t) { return false; }

    // Option bits of the record.
    static constexpr uint32_t kOptCode = 0x00001, kOptEncTable = 0x20000;
    static constexpr uint32_t kOptLock1 = 0x04000, kOptLock2 = 0x08000, kOptLock3 = 0x10000;
    static constexpr uint32_t kOptLocks = kOptLock1 | kOptLock2 | kOptLock3;

protected:
    // The record's fields under the names the line uses.
    float VccVoltage() const { return mpCfg->Voltage0; }
    float VppVoltage() const { return mpCfg->Voltage2; }
    float VerifyVcc2() const { return mpCfg->VccExtra1; }
    float VerifyVcc3() const { return mpCfg->VccExtra2; }
    uint32_t PulseWidth() const { return mpCfg->ExtWord1; }
    uint32_t ErasePulseWidth() const { return mpCfg->ExtWord2; }
    uint32_t& Options() { return mpCfg->OptSelected; }
    bool ContinueFlag() const { return ErrorInfo.ErrWord != 0; }
    // The buffer byte of the walk's buffer address; false (and the action failed) past the
    // buffer's end.
    bool BufferByte(const unsigned char* buffer, uint32_t offset, uint8_t& value);
    // Starts an action: the once-per-action steps armed again unless the caller continues
    // after a failure, the status cleared.
    void BeginAction();
    // The frame's start: false without a pin object (Init failed); else the action begun,
    // the device powered up and its signature checked (the status tells).
    bool StartAction(bool clearContinue);
    // The compare walk of Verify (with a buffer) and BlankCheck (without one).
    void CompareLoop(unsigned char* buffer);
    // One byte of a compare walk: the address given, the expected byte loaded when load is
    // set, the comparator read; on a mismatch actual holds the device's byte.
    virtual bool CompareAt(uint32_t address, bool load, uint8_t expected, uint16_t& actual);
    // Reads the signature bytes at 0x30, 0x31 and third and shows them; the object's first
    // check compares the first two with the record.
    void ReadSignatureAt(uint32_t third);
    // A lock, option or configuration byte that reads other than expected fails the action; the
    // error block names it behind the code memory.
    void ControlByteDiffers(uint8_t expected, uint8_t read);
    // The 12 V variants: Vpp raised around each pulse once the signature asked for it.
    void SetVppHigh();
    void SetVppLow();
    // The lock level of the selected lock bits: the highest one (0 for none).
    static int SelectedLockLevel(uint32_t options);
    // Powers up for a verify pass at a margin Vcc.
    void MarginSetup(float vcc);
    // The verify passes at the second and third Vcc.
    void ExtraVerifyPasses(unsigned char* buffer, unsigned short device);
    // One memory loop's frame over the walk: the body runs for each address while the
    // status stays good; a cancel ends it with one progress report.
    template <class Body>
    void Walk(Body body)
    {
        Q4ShowMessage(kMsgMemory);
        while (mStatus == 0 && SetNextAdr() != 0) {
            if (Cancel() != 0) {
                ShowAdr(0, kCurrentAddress, 0);
                mStatus = -1;
                return;
            }
            ShowAdr(1, kCurrentAddress, 0);
            body(static_cast<uint32_t>(GetEpAdr()), static_cast<uint32_t>(GetPufferAdr()));
        }
    }
    static constexpr unsigned long kCurrentAddress = 0xFFFFFFFFu;
    static constexpr int kMsgMemory = 2284;
    // The end of an action: power down; the walk finished on success.
    short EndAction(short good);

    XX_Q3CFG_STRUCT* mpCfg = nullptr;
};
