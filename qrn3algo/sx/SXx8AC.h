// The SX18AC and SX28AC: 12-bit program memory and the FUSE, FUSEX and third configuration
// words, reached by mode commands given while Vpp rises and a clock that moves the device on
// word by word; program always erases first. The supplies follow the loaded image's wiring.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "AlgostrcMem.h"
#include "FileIdPowerRouting.h"

class SXx8AC : public AlgoBaseEp {
public:
    using Record = SXx8AC_CFG_STRUCT;

    SXx8AC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    // The record of this family and a hardware object, or no action runs.
    int Init() override { return mpRecord != nullptr && mpHdw != nullptr ? 1 : 0; }
    int Config() override;
    short BlankCheck() override;
    short Erase() override;
    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    int SetNextAdr() override;
    virtual void ActionSetup(unsigned short command, float vcc);
    virtual void AfterActionSetup();

    // Supplies by the image's wiring.
    void SetVcc(float v);
    void SetVpp(float v);
    void SetVcc_OE();
    void ResetVcc_OE();
    void SetVpp_OE();
    void ResetVpp_OE();
    void ConfigVccDriverReg();
    void ConfigVppDriverReg();
    void ConfigGndDriverReg();

    short ProgramKrnl();
    short ProgramData(unsigned char* buffer);
    short ProgramFuseX(unsigned char* buffer);
    short ProgramFuse(unsigned char* buffer);
    short VerifyData(unsigned char* buffer);
    short VerifyFuseX(unsigned char* buffer);
    short VerifyFuse(unsigned char* buffer);
    // A compare that failed: the buffer offset of its word, the word expected and the word read.
    short Fail(uint32_t place, unsigned short expected, unsigned short read);

    uint16_t FuseWord() const { return mFuse; }

    static constexpr uint16_t kCmdReadMemory = 4, kCmdReadFuseX = 2, kCmdReadThird = 1, kCmdErase = 16,
                              kCmdProgram = 0xFFE;

private:
    Record* Rec() const { return mpRecord; }
    uint16_t Blank12() const { return mpRecord->BlankValue & 0xFFF; }
    // The three configuration words lie inside the range's buffer.
    bool ConfigWordsFit() const;
    uint16_t WordAt(const unsigned char* buffer, unsigned long index) const;
    void StoreWord(unsigned char* buffer, unsigned long index, uint16_t v) const;
    uint16_t ConfigWord(const unsigned char* buffer, int which) const;
    unsigned short ReadSingle(unsigned short command);
    void LoadTimer(uint32_t us);
    // The value on the data lines, one pulse, then the word shown after settleMs; false (the
    // device shut down) when the pulse did not end.
    bool PulseWord(uint16_t value, unsigned long settleMs);
    // Record, hardware and, for a buffer, the configuration words' place checked; the action
    // code written.
    bool StartAction(uint32_t code, const unsigned char* buffer);
    // The FUSEX and third words that program and erase keep.
    void ReadKeptWords();
    // False (powered down) on a cancel while the pulse runs.
    bool ErasePulse(bool forProgram);
    // The FUSE word on the device against an expected value.
    short VerifyFuseValue(uint16_t expected);
    void ClockPulse();
    // After an error at the configuration word `fromLast` below the last address.
    void PostConfigError(uint32_t fromLast);
    bool Cancelled();

    Hdw* mpHdw = nullptr;
    Record* mpRecord = nullptr;
    FileIdPowerRouting mPower;
    uint16_t mFuse = 0xFFF;
    uint16_t mFuseX = 0;
    uint16_t mThird = 0;
    uint16_t mFuseXLowBits = 0;
};
