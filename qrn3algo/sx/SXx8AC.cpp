#include "SXx8AC.h"

#include "Algostrc.h"
#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr int kMsgFuseNotBlank = 2394;
constexpr uint32_t kActionRead = 3, kActionBlank = 1, kActionVerify = 2, kActionErase = 4, kActionProgram = 5;
constexpr uint64_t kSxPulseTimeOutMs = 2000, kSxEraseTimeOutMs = 4000;

// clang-format off
// The SX18AC image (61) feeds Vcc from VCP1 and Vpp from VCP2, the SX28AC image (62) the reverse.
constexpr FileIdWiring kSxWiring[] = {
    {61, 0x1000, true, 0x2000, 0x400},
    {62, 0x8000, false, 0x10000, 0x800},
};
// clang-format on

// Configuration words behind the program memory: FUSE, FUSEX, third word.
enum ConfigIndex { kFuse = 0, kFuseX = 1, kThird = 2 };

} // namespace

SXx8AC::SXx8AC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), mpHdw(hdw), mPower(hdw, kSxWiring)
{
    if (devicePara != nullptr) {
        mpRecord = CfgRecordAs<Record>(devicePara->CfgStruct);
        mFuse = 0xFFF;
    }
}

int SXx8AC::Config()
{
    if (mpRecord != nullptr)
        mFuseXLowBits = mpRecord->SxFlag;
    return 1;
}

// ---- supplies ------------------------------------------------------------------

void SXx8AC::SetVcc(float v) { mPower.SetLevel(true, v); }
void SXx8AC::SetVpp(float v) { mPower.SetLevel(false, v); }
void SXx8AC::SetVcc_OE() { mPower.SetOutput(true, true); }
void SXx8AC::ResetVcc_OE() { mPower.SetOutput(true, false); }
void SXx8AC::SetVpp_OE() { mPower.SetOutput(false, true); }
void SXx8AC::ResetVpp_OE() { mPower.SetOutput(false, false); }
void SXx8AC::ConfigVccDriverReg() { mPower.ConfigDriverReg(true); }
void SXx8AC::ConfigVppDriverReg() { mPower.ConfigDriverReg(false); }
void SXx8AC::ConfigGndDriverReg() { mPower.ConfigGndDriverReg(); }

// ---- buffer --------------------------------------------------------------------

bool SXx8AC::ConfigWordsFit() const
{
    const TAG_BUFFER_RANGE* range = CurrentRange();
    return range != nullptr && uint64_t{mpRecord->FuseBufferIndex} + 5 <= range->BufEnd;
}

uint16_t SXx8AC::WordAt(const unsigned char* buffer, unsigned long index) const
{
    return static_cast<uint16_t>(buffer[index] | (buffer[index + 1] << 8));
}

void SXx8AC::StoreWord(unsigned char* buffer, unsigned long index, uint16_t v) const
{
    buffer[index] = static_cast<unsigned char>(v & 0xFF);
    buffer[index + 1] = static_cast<unsigned char>(v >> 8);
}

uint16_t SXx8AC::ConfigWord(const unsigned char* buffer, int which) const
{
    return WordAt(buffer, mpRecord->FuseBufferIndex + 2u * static_cast<unsigned>(which));
}

// ---- mode entry ----------------------------------------------------------------

void SXx8AC::ActionSetup(unsigned short command, float vcc)
{
    AfterActionSetup();
    mpHdw->LedBusyOn();
    SetVcc(vcc);
    ConfigVccDriverReg();
    SetVpp(mpRecord->Voltage2);
    ConfigVppDriverReg();
    ConfigGndDriverReg();
    mpHdw->SetGnd_OE();
    mpHdw->ResetPIC_ClkIn();
    mpHdw->ResetPIC_Rtcc();
    mpHdw->SelectPgmImpPin(1);
    mpHdw->SetPgmImpHIGH_Activ();
    cpu.delay(5);
    SetVcc_OE();
    cpu.delay(20);
    mpHdw->SetPgmImpLOW_Activ();
    mpHdw->ResetPIC_Rtcc();
    mpHdw->LoadDataReg(command);
    mpHdw->SetEndo();
    cpu.delay(10);
    SetVpp_OE();
    cpu.delay(120);
    mpHdw->ResetEndo();
    cpu.delay(1);
    for (int i = 0; i < 2; ++i) {
        mpHdw->SetPIC_ClkIn();
        cpu.delay(1);
        mpHdw->ResetPIC_ClkIn();
        cpu.delay(1);
    }
}

void SXx8AC::AfterActionSetup()
{
    ResetVpp_OE();
    cpu.delay(5);
    mpHdw->LoadDataReg(0);
    mpHdw->SetEndo();
    mpHdw->ResetPIC_Rtcc();
    mpHdw->SelectPgmImpPin(0);
    mpHdw->ResetPIC_ClkIn();
    ResetVcc_OE();
    SetVcc(5.0f);
    SetVpp(5.0f);
    mpHdw->LedReadyOn();
}

unsigned short SXx8AC::ReadSingle(unsigned short command)
{
    ActionSetup(command, mpRecord->Voltage0);
    mpHdw->SetPgmImpHIGH_Activ();
    cpu.delay(2);
    const unsigned short v = mpHdw->ReadEpromData();
    AfterActionSetup();
    return v;
}

void SXx8AC::LoadTimer(uint32_t us) { mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(us)); }

void SXx8AC::ClockPulse()
{
    mpHdw->SetPIC_ClkIn();
    cpu.delay(0);
    mpHdw->ResetPIC_ClkIn();
    cpu.delay(0);
}

bool SXx8AC::Cancelled()
{
    if (Cancel() == 0)
        return false;
    AfterActionSetup();
    return true;
}

void SXx8AC::PostConfigError(uint32_t fromLast)
{
    SetEpAdr(mpRecord->LastAddr - fromLast);
    ShowAdr(0, 0xFFFFFFFFu, 0);
}

short SXx8AC::Fail(uint32_t place, unsigned short expected, unsigned short read)
{
    TAG_ALGO_ERRORINFO* e = GetErrorInfo();
    e->ErrAddr = place;
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrCode = 1;
    e->ErrKind = 0;
    return -1;
}

int SXx8AC::SetNextAdr()
{
    int r = AlgoBaseEp::SetNextAdr();
    if (r != 0 && GetEpAdr() > mpRecord->SxWord) {
        // The configuration words behind the program memory are not walked.
        SetEpAdr(mpRecord->LastAddr);
        r = AlgoBaseEp::SetNextAdr();
    }
    return r;
}

// ---- pulses --------------------------------------------------------------------

bool SXx8AC::PulseWord(uint16_t value, unsigned long settleMs)
{
    mpHdw->LoadDataReg(value);
    if (ProgramKrnl() != 0) {
        AfterActionSetup();
        return false;
    }
    mpHdw->SetPgmImpHIGH_Activ();
    cpu.delay(settleMs);
    return true;
}

bool SXx8AC::StartAction(uint32_t code, const unsigned char* buffer)
{
    if (mpRecord == nullptr || mpHdw == nullptr)
        return false;
    // The configuration words sit at the record's offset: it must lie in the range's buffer.
    if (buffer != nullptr && !ConfigWordsFit())
        return false;
    mpRecord->SxAction = code;
    return true;
}

void SXx8AC::ReadKeptWords()
{
    mFuseX = ReadSingle(kCmdReadFuseX) & 0xFFF;
    mThird = ReadSingle(kCmdReadThird);
}

short SXx8AC::ProgramKrnl()
{
    mpHdw->SetEndo();
    mpHdw->StartPgmImpuls();
    mpHdw->SetReadbackChannel(6);
    StopClock.Start();
    while (mpHdw->Busy() != 0) {
        if (StopClock.End() > kSxPulseTimeOutMs || Cancel() != 0) {
            AfterActionSetup();
            return -1;
        }
    }
    cpu.delay(0);
    mpHdw->ResetEndo();
    cpu.delay(0);
    return 0;
}

bool SXx8AC::ErasePulse(bool forProgram)
{
    LoadTimer(mpRecord->EraseTime);
    Disable();
    ActionSetup(kCmdErase, mpRecord->Voltage3);
    mpHdw->SetPIC_Rtcc();
    mpHdw->SetPgmImpHIGH_Activ();
    mpHdw->StartPgmImpuls();
    mpHdw->ResetPIC_Rtcc();
    if (!forProgram)
        Enable();
    mpHdw->SetReadbackChannel(6);
    StopClock.Start();
    if (forProgram)
        Enable();
    // A pulse that does not end in time is no error: the erase goes on. A cancel ends it.
    while (mpHdw->Busy() != 0 && StopClock.End() <= kSxEraseTimeOutMs) {
        if (Cancel() != 0) {
            AfterActionSetup();
            return false;
        }
    }
    cpu.delay(0);
    AfterActionSetup();
    return true;
}

// ---- verify --------------------------------------------------------------------

short SXx8AC::VerifyData(unsigned char* buffer)
{
    ActionSetup(kCmdReadMemory, mpRecord->Voltage1);
    while (SetNextAdr() != 0) {
        ClockPulse();
        const uint16_t expected = WordAt(buffer, GetPufferAdr()) & 0xFFF;
        const uint16_t read = mpHdw->ReadEpromData() & 0xFFF;
        if (expected != read) {
            const auto place = static_cast<uint32_t>(GetPufferAdr());
            AfterActionSetup();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            SetEpNumber(1);
            return Fail(place, expected, read);
        }
        ShowAdr(2, 0xFFFFFFFFu, 0);
        if (Cancelled())
            return -1;
    }
    AfterActionSetup();
    return 0;
}

short SXx8AC::VerifyFuseX(unsigned char* buffer)
{
    ActionSetup(kCmdReadFuseX, mpRecord->Voltage1);
    mpHdw->SetPgmImpHIGH_Activ();
    cpu.delay(2);
    const uint16_t mask = mFuseXLowBits != 0 ? 0x40 : 0x7F;
    const uint16_t device = mpHdw->ReadEpromData() & mask;
    const uint16_t wanted = ConfigWord(buffer, kFuseX) & mask;
    AfterActionSetup();
    if (device == wanted)
        return 0;
    PostConfigError(1);
    SetEpNumber(1);
    return Fail(mpRecord->FuseBufferIndex + 2u * kFuseX, wanted, device);
}

short SXx8AC::VerifyFuseValue(uint16_t expected)
{
    ActionSetup(kCmdReadMemory, mpRecord->Voltage1);
    const uint16_t device = mpHdw->ReadEpromData() & 0xFFF;
    AfterActionSetup();
    if (device == (expected & 0xFFF))
        return 0;
    PostConfigError(2);
    SetEpNumber(1);
    return Fail(mpRecord->FuseBufferIndex + 2u * kFuse, expected & 0xFFF, device);
}

short SXx8AC::VerifyFuse(unsigned char* buffer) { return VerifyFuseValue(ConfigWord(buffer, kFuse)); }

// ---- program -------------------------------------------------------------------

short SXx8AC::ProgramData(unsigned char* buffer)
{
    LoadTimer(mpRecord->PulseTime);
    ActionSetup(kCmdProgram, mpRecord->Voltage3);
    while (SetNextAdr() != 0) {
        ClockPulse();
        const uint16_t word = WordAt(buffer, GetPufferAdr()) & 0xFFF;
        if (word != Blank12()) {
            if (!PulseWord(word, 0))
                return -1;
            if (mpHdw->DataIsEqual() == 0) {
                AfterActionSetup();
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return -1;
            }
            mpHdw->SetPgmImpLOW_Activ();
            cpu.delay(0);
        }
        ShowAdr(0, 0xFFFFFFFFu, 0);
        if (Cancelled())
            return -1;
    }
    AfterActionSetup();
    // The programming walk has ended: the verify walks the program memory from its start.
    SetEpNumber(1);
    return VerifyData(buffer) == 0 ? 0 : -1;
}

short SXx8AC::ProgramFuseX(unsigned char* buffer)
{
    const uint16_t fromBuffer = ConfigWord(buffer, kFuseX);
    uint16_t value = static_cast<uint16_t>((fromBuffer & 0x7F) | (mFuseX & 0xF80));
    if (mFuseXLowBits != 0)
        value = static_cast<uint16_t>((fromBuffer & 0x40) | (mFuseX & 0xFB0) | (mThird & 0x0F));
    LoadTimer(mpRecord->FusePulseTime);
    ActionSetup(mpRecord->MaxPulses, mpRecord->Voltage3);
    if (!PulseWord(value, 1))
        return -1;
    const uint16_t read = mpHdw->ReadEpromData() & 0xFFF;
    AfterActionSetup();
    if (read != value) {
        PostConfigError(1);
        return -1;
    }
    return VerifyFuseX(buffer) < 0 ? -1 : 0;
}

short SXx8AC::ProgramFuse(unsigned char* buffer)
{
    // The user's buffer stays as it is: the first step's value is a local one.
    const uint16_t fuse = ConfigWord(buffer, kFuse) & 0xFFF;
    const auto first = static_cast<uint16_t>(fuse | 0x8);
    LoadTimer(mpRecord->FusePulseTime);
    ActionSetup(kCmdProgram, mpRecord->Voltage3);
    if (!PulseWord(first, 1))
        return -1;
    const bool equal = mpHdw->DataIsEqual() != 0;
    AfterActionSetup();
    if (!equal) {
        PostConfigError(2);
        return -1;
    }
    if (VerifyFuseValue(first) < 0)
        return -1;
    // A cleared bit 3 only after the rest has verified.
    if ((fuse & 0x8) == 0) {
        ActionSetup(kCmdProgram, mpRecord->Voltage3);
        if (!PulseWord(fuse, 1))
            return -1;
        const uint16_t read = mpHdw->ReadEpromData() & 0xFFF;
        mpHdw->SetPgmImpLOW_Activ();
        AfterActionSetup();
        if (read != fuse) {
            PostConfigError(2);
            return -1;
        }
    }
    return 0;
}

// ---- actions -------------------------------------------------------------------

short SXx8AC::Read(unsigned char* buffer)
{
    if (buffer == nullptr || !StartAction(kActionRead, buffer))
        return -1;
    ActionSetup(kCmdReadMemory, mpRecord->Voltage0);
    mFuse = mpHdw->ReadEpromData();
    StoreWord(buffer, mpRecord->FuseBufferIndex, mFuse);
    while (SetNextAdr() != 0) {
        mpHdw->SetPIC_ClkIn();
        cpu.delay(0);
        const uint16_t word = mpHdw->ReadEpromData();
        mpHdw->ResetPIC_ClkIn();
        cpu.delay(0);
        StoreWord(buffer, GetPufferAdr(), word);
        ShowAdr(2, 0xFFFFFFFFu, 0);
        if (Cancelled())
            return -1;
    }
    AfterActionSetup();
    StoreWord(buffer, mpRecord->FuseBufferIndex + 2, ReadSingle(kCmdReadFuseX));
    StoreWord(buffer, mpRecord->FuseBufferIndex + 4, ReadSingle(kCmdReadThird));
    return 0;
}

short SXx8AC::BlankCheck()
{
    if (!StartAction(kActionBlank, nullptr))
        return -1;
    ActionSetup(kCmdReadMemory, mpRecord->Voltage0);
    const uint16_t first = mpHdw->ReadEpromData();
    mpHdw->LoadDataReg(Blank12());
    cpu.delay(0);
    while (SetNextAdr() != 0) {
        mpHdw->SetPIC_ClkIn();
        cpu.delay(0);
        if (mpHdw->DataIsEqual() == 0) {
            const uint16_t word = mpHdw->ReadEpromData();
            const auto place = static_cast<uint32_t>(GetPufferAdr());
            AfterActionSetup();
            ShowAdr(0, 0xFFFFFFFFu, 0);
            SetEpNumber(1);
            return Fail(place, Blank12(), word);
        }
        mpHdw->ResetPIC_ClkIn();
        cpu.delay(0);
        ShowAdr(2, 0xFFFFFFFFu, 0);
        if (Cancelled())
            return -1;
    }
    AfterActionSetup();
    if ((first & 0xFFF) != Blank12()) {
        PostConfigError(2);
        SetEpNumber(1);
        Q4ShowMessage(kMsgFuseNotBlank, static_cast<long>(Blank12()), static_cast<long>(first & 0xFFF));
        return -1;
    }
    const uint16_t fusex = ReadSingle(kCmdReadFuseX);
    if (((fusex ^ mpRecord->BlankValue) & 0x40) == 0)
        return 1;
    PostConfigError(1);
    SetEpNumber(1);
    return Fail(mpRecord->FuseBufferIndex + 2u * kFuseX, mpRecord->BlankValue & 0x7F, fusex & 0x7F);
}

short SXx8AC::Verify(unsigned char* buffer)
{
    if (buffer == nullptr || !StartAction(kActionVerify, buffer))
        return -1;
    if (VerifyData(buffer) < 0 || VerifyFuseX(buffer) < 0 || VerifyFuse(buffer) < 0)
        return -1;
    return 0;
}

short SXx8AC::Program(unsigned char* buffer)
{
    if (buffer == nullptr || !StartAction(kActionProgram, buffer))
        return -1;
    ReadKeptWords();
    if (!ErasePulse(true))
        return -1;
    if (ProgramFuseX(buffer) < 0 || ProgramData(buffer) < 0 || ProgramFuse(buffer) < 0)
        return -1;
    SetEpNumber(0);
    return 0;
}

short SXx8AC::Erase()
{
    if (!StartAction(kActionErase, nullptr))
        return -1;
    ReadKeptWords();
    if (!ErasePulse(false))
        return -1;
    mFuseX = static_cast<uint16_t>((mFuseX & 0xFF0) | (mThird & 0x0F) | 0x40);
    LoadTimer(mpRecord->FusePulseTime);
    ActionSetup(mpRecord->MaxPulses, mpRecord->Voltage3);
    if (!PulseWord(mFuseX, 2))
        return -1;
    const bool equal = mpHdw->DataIsEqual() != 0;
    AfterActionSetup();
    if (equal)
        return BlankCheck();
    PostConfigError(1);
    return -1;
}
