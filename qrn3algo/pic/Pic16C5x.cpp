#include "Pic16C5x.h"

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "AlgoAddressManager.h"
#include "InterfaceHdw.h"
#include "Pic16C6x.h"

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr int kMsgPicProgramFuse = 2325;
constexpr int kMsgPicVerifyFuse = 2326;
constexpr int kMsgPicProgramIds = 2327;
constexpr unsigned kIdWords = 4;
constexpr uint16_t kErasedWord = 0x0FFF;
// Hardware-file 3: the 18-pin socket variant; 4: the 28-pin one.
constexpr FileIdWiring kSockets[] = {
    {3, 0x1000, true, 0x2000, 0x400},
    {4, 0x8000, false, 0x10000, 0x800},
};

} // namespace

Pic16C5x::Pic16C5x(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), pHdw5x(hdw),
      pRec(devicePara ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr), Fuse(hdw != nullptr ? 0xFFF : 0),
      Power(hdw, kSockets)
{
}

int Pic16C5x::Config() { return pRec != nullptr ? 1 : 0; }

// ---- socket wiring --------------------------------------------------------------------

// ---- states ---------------------------------------------------------------------------

void Pic16C5x::ZeroWait() { cpu.delay(0); }

void Pic16C5x::ClockStep()
{
    pHdw5x->SetPIC_ClkIn();
    ZeroWait();
    pHdw5x->ResetPIC_ClkIn();
    ZeroWait();
}

void Pic16C5x::ProgramSetup()
{
    pHdw5x->LedBusyOn();
    pHdw5x->ResetEndo();
    ConfigGndDriverReg();
    pHdw5x->SetGnd_OE();
    pHdw5x->ResetPIC_ClkIn();
    pHdw5x->SetPgmImpLOW_Activ();
    pHdw5x->SelectPgmImpPin(1);
    SetVcc(pRec->Voltage3);
    ConfigVccDriverReg();
    SetVpp(pRec->Voltage2);
    ConfigVppDriverReg();
    cpu.delay(10);
    SetVcc_OE();
    cpu.delay(1);
    SetVpp_OE();
    ZeroWait();
}

void Pic16C5x::AfterProgramSetup()
{
    pHdw5x->ResetEndo();
    ResetVpp_OE();
    SetVpp(5.0f);
    pHdw5x->SelectPgmImpPin(0);
    pHdw5x->ResetPIC_ClkIn();
    ResetVcc_OE();
    SetVcc(5.0f);
    pHdw5x->LedReadyOn();
}

void Pic16C5x::ReadSetup(float vcc)
{
    pHdw5x->LedBusyOn();
    pHdw5x->ResetEndo();
    pHdw5x->SelectPgmImpPin(0);
    ConfigGndDriverReg();
    pHdw5x->SetGnd_OE();
    SetVcc(vcc);
    ConfigVccDriverReg();
    SetVpp(pRec->Voltage2);
    ConfigVppDriverReg();
    cpu.delay(10);
    SetVcc_OE();
    cpu.delay(10);
    pHdw5x->SetPIC_Rtcc();
    pHdw5x->ResetPIC_ClkIn();
    cpu.delay(10);
    SetVpp_OE();
    cpu.delay(10);
}

void Pic16C5x::AfterReadSetup()
{
    ResetVpp_OE();
    SetVpp(5.0f);
    pHdw5x->ResetPIC_Rtcc();
    pHdw5x->ResetPIC_ClkIn();
    ResetVcc_OE();
    SetVcc(5.0f);
    pHdw5x->LedReadyOn();
}

int Pic16C5x::SetNextAdr()
{
    if (AlgoBaseEp::SetNextAdr() == 0)
        return 0;
    if (GetEpAdr() <= LastCode())
        return 1;
    SetEpAdr(ConfigAddr());
    return AlgoBaseEp::SetNextAdr();
}

bool Pic16C5x::BufferWord(const unsigned char* buffer, uint32_t a, unsigned short& word)
{
    const int32_t size = pUiData ? pUiData->BufSize : 0;
    if (size > 0 && 2 * uint64_t{a} + 2 <= static_cast<uint64_t>(size)) {
        // 12-bit words: the bits above them are no data (a blank buffer holds FFFF).
        word = static_cast<unsigned short>((buffer[2 * a] | buffer[2 * a + 1] << 8) & 0xFFF);
        return true;
    }
    ErrorInfo.ErrAddr = 2 * a;
    ErrorInfo.ErrCode = static_cast<uint16_t>(kMsgBufferOutsideRange);
    ErrorInfo.ErrKind = 9;
    return false;
}

// ---- programming ----------------------------------------------------------------------

short Pic16C5x::ProgramKrnl()
{
    pHdw5x->SetEndo();
    pHdw5x->StartPgmImpuls();
    pHdw5x->SetReadbackChannel(6);
    if (!WaitPulseEnd(pHdw5x)) {
        AfterProgramSetup();
        return -1;
    }
    ZeroWait();
    pHdw5x->ResetEndo();
    ZeroWait();
    return 0;
}

short Pic16C5x::ProgramWord(bool code)
{
    unsigned n = 0;
    bool equal = false;
    for (; n < pRec->MaxPulses; ++n) {
        if (ProgramKrnl() != 0)
            return -1;
        pHdw5x->SetPgmImpHIGH_Activ();
        if (code)
            ZeroWait();
        equal = pHdw5x->DataIsEqual() != 0;
        pHdw5x->SetPgmImpLOW_Activ();
        if (code)
            ZeroWait();
        if (equal)
            break;
    }
    if (!equal)
        return 1;
    const long extra = static_cast<long>(n) * pRec->PicValue;
    for (long i = 0; i < extra; ++i) {
        if (ProgramKrnl() != 0)
            return -1;
        pHdw5x->SetPgmImpHIGH_Activ();
        ZeroWait();
        pHdw5x->SetPgmImpLOW_Activ();
    }
    return 0;
}

short Pic16C5x::ProgramData(unsigned char* buffer, short mode)
{
    ProgramSetup();
    ClockStep(); // from the configuration word to word 0
    pHdw5x->LoadTimerSerReg(pHdw5x->CalcTimerWert(pRec->PulseTime));
    while (SetNextAdr()) {
        if (mode == 1) {
            unsigned short word = 0;
            if (!BufferWord(buffer, static_cast<uint32_t>(GetPufferAdr() / 2), word)) {
                AfterProgramSetup();
                return -1;
            }
            pHdw5x->LoadDataReg(word);
            const short r = ProgramWord(true);
            if (r < 0)
                return -1;
            if (r != 0) {
                RecordWord(static_cast<uint32_t>(GetPufferAdr()), word, ProgrammedWord());
                ShowAdr(0, kAll, 0);
                AfterProgramSetup();
                return -1;
            }
        }
        ClockStep();
        if (mode == 1) {
            ShowAdr(1, kAll, 0);
            if (Cancel()) {
                AfterProgramSetup();
                return -1;
            }
        }
    }
    if (mode == 3 && ProgramIDs(buffer) != 0) {
        AfterProgramSetup();
        return -1;
    }
    AfterProgramSetup();
    SetEpNumber(1);
    SetActionText(kMsgPicVerifyLow);
    cpu.delay(1000);
    if (VerifyMinMax(buffer, pRec->Voltage1, mode) != 0)
        return -1;
    SetEpNumber(1);
    SetActionText(kMsgPicVerifyHigh);
    cpu.delay(1000);
    return VerifyMinMax(buffer, pRec->PicProgFactor, mode) != 0 ? -1 : 0;
}

short Pic16C5x::ProgramIDs(unsigned char* buffer)
{
    SetActionText(kMsgPicProgramIds);
    cpu.delay(500);
    for (uint32_t i = 1; i <= kIdWords; ++i) {
        unsigned short word = 0;
        if (!BufferWord(buffer, LastCode() + i, word))
            return -1;
        pHdw5x->LoadDataReg(word);
        const short r = ProgramWord(false);
        if (r < 0)
            return -1;
        if (r != 0) {
            RecordWord(2 * (LastCode() + i), word, ProgrammedWord());
            SetEpAdr(LastCode() + i);
            ShowAdr(0, kAll, 0);
            return -1;
        }
        ClockStep();
    }
    return 0;
}

short Pic16C5x::ProgramFuse(unsigned char* buffer)
{
    SetActionText(kMsgPicProgramFuse);
    cpu.delay(1000);
    if (!BufferWord(buffer, ConfigAddr(), Fuse))
        return -1;
    ProgramSetup();
    pHdw5x->LoadDataReg(Fuse);
    pHdw5x->LoadTimerSerReg(pHdw5x->CalcTimerWert(pRec->FusePulseTime));
    pHdw5x->SetEndo();
    pHdw5x->StartPgmImpuls();
    pHdw5x->SetReadbackChannel(6);
    if (!WaitPulseEnd(pHdw5x)) {
        AfterProgramSetup();
        return -1;
    }
    pHdw5x->ResetEndo();
    pHdw5x->SetPgmImpHIGH_Activ();
    const unsigned short r = pHdw5x->ReadEpromData();
    pHdw5x->SetPgmImpLOW_Activ();
    AfterProgramSetup();
    if ((Actions() & kPic5xVerifyFuse) == 0)
        return 0;
    SetActionText(kMsgPicVerifyFuse);
    cpu.delay(1000);
    if ((Fuse & FuseMask()) == (r & FuseMask()))
        return 0;
    RecordWord(2 * ConfigAddr(), Fuse & FuseMask(), r & FuseMask());
    SetEpAdr(ConfigAddr());
    ShowAdr(0, kAll, 0);
    return -1;
}

// ---- reading and comparing --------------------------------------------------------------

short Pic16C5x::VerifyMinMax(unsigned char* buffer, float vcc, short mode)
{
    if (!BufferWord(buffer, ConfigAddr(), Fuse))
        return -1;
    ReadSetup(vcc);
    pHdw5x->SetPIC_ClkIn();
    ZeroWait();
    if ((Actions() & kPic5xVerifyFuse) != 0 && (mode == 2 || mode == 4)) {
        const unsigned short r = pHdw5x->ReadEpromData();
        if ((Fuse & FuseMask()) != (r & FuseMask())) {
            SetEpAdr(ConfigAddr());
            ShowAdr(0, kAll, 0);
            SetEpNumber(1);
            AfterReadSetup();
            return Fail(2, 0, Fuse, r);
        }
    }
    pHdw5x->ResetPIC_ClkIn();
    ZeroWait();
    while (SetNextAdr()) {
        unsigned short word = 0;
        if (!BufferWord(buffer, static_cast<uint32_t>(GetPufferAdr() / 2), word)) {
            AfterReadSetup();
            return -1;
        }
        pHdw5x->SetPIC_ClkIn();
        pHdw5x->LoadDataReg(word);
        ZeroWait();
        if ((Actions() & kPic5xVerifyCode) != 0 && (mode == 1 || mode == 4) && pHdw5x->DataIsEqual() == 0) {
            Fail(3, 0, word & 0xFFF, pHdw5x->ReadEpromData());
            ShowAdr(0, kAll, 0);
            AfterReadSetup();
            SetEpNumber(1);
            return -1;
        }
        pHdw5x->ResetPIC_ClkIn();
        ZeroWait();
        ShowAdr(1, kAll, 0);
        if (Cancel()) {
            AfterReadSetup();
            return -1;
        }
    }
    if ((Actions() & kPic5xVerifyIds) != 0 && (mode == 3 || mode == 4)) {
        for (uint32_t i = 1; i <= kIdWords; ++i) {
            unsigned short word = 0;
            if (!BufferWord(buffer, LastCode() + i, word)) {
                AfterReadSetup();
                return -1;
            }
            const unsigned short expected = word & 0xFF & 0xF;
            pHdw5x->SetPIC_ClkIn();
            ZeroWait();
            const unsigned short r = pHdw5x->ReadEpromData() & 0xF;
            if (r != expected) {
                SetEpAdr(LastCode() + i);
                ShowAdr(0, kAll, 0);
                SetEpNumber(1);
                AfterReadSetup();
                return Fail(1, static_cast<short>(i), expected, r);
            }
            pHdw5x->ResetPIC_ClkIn();
            ZeroWait();
        }
    }
    AfterReadSetup();
    return 0;
}

short Pic16C5x::Fail(short kind, short index, unsigned short expected, unsigned short read)
{
    if (kind < 1 || kind > 6)
        return -1;
    const bool id = kind == 1 || kind == 4, config = kind == 2 || kind == 5;
    const uint32_t at = id       ? 2 * (LastCode() + static_cast<uint32_t>(index))
                        : config ? 2 * ConfigAddr()
                                 : static_cast<uint32_t>(GetPufferAdr());
    RecordWord(at, expected, read);
    return -1;
}

void Pic16C5x::RecordWord(uint32_t byteAddress, unsigned short expected, unsigned short read)
{
    ErrorInfo.ErrAddr = byteAddress;
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    ErrorInfo.ErrKind = 0;
    ErrorInfo.ErrCode = 1;
}

unsigned short Pic16C5x::ProgrammedWord()
{
    pHdw5x->SetPgmImpHIGH_Activ();
    const auto word = static_cast<unsigned short>(pHdw5x->ReadEpromData() & 0xFFF);
    pHdw5x->SetPgmImpLOW_Activ();
    return word;
}

short Pic16C5x::Program(unsigned char* buffer)
{
    short r = 0;
    if (Actions() & kPic5xProgramCode) {
        r = ProgramData(buffer, 1);
        if (r < 0)
            return r;
    }
    if (Actions() & kPic5xProgramIds) {
        SetEpNumber(1);
        r = ProgramData(buffer, 3);
        if (r < 0)
            return r;
    }
    if (Actions() & kPic5xProgramFuse) {
        r = ProgramFuse(buffer);
        if (r >= 0)
            SetEpNumber(0);
    }
    return r;
}

short Pic16C5x::Read(unsigned char* buffer)
{
    const int32_t size = pUiData ? pUiData->BufSize : 0;
    if (size <= 0 || 2 * uint64_t{ConfigAddr()} + 2 > static_cast<uint64_t>(size) ||
        2 * (uint64_t{LastCode()} + kIdWords) + 2 > static_cast<uint64_t>(size)) {
        unsigned short ignored = 0;
        BufferWord(buffer, ConfigAddr(), ignored);
        return -1;
    }
    // The words between the ID words and the configuration word: the erased 12-bit word.
    for (uint32_t a = LastCode() + kIdWords + 1; a < ConfigAddr(); ++a) {
        buffer[2 * a] = static_cast<unsigned char>(kErasedWord);
        buffer[2 * a + 1] = static_cast<unsigned char>(kErasedWord >> 8);
    }
    ReadSetup(pRec->Voltage0);
    pHdw5x->SetPIC_ClkIn();
    Fuse = pHdw5x->ReadEpromData();
    pHdw5x->ResetPIC_ClkIn();
    ZeroWait();
    buffer[2 * ConfigAddr()] = static_cast<unsigned char>(Fuse);
    buffer[2 * ConfigAddr() + 1] = static_cast<unsigned char>(Fuse >> 8);
    while (SetNextAdr()) {
        const uint32_t offset = static_cast<uint32_t>(GetPufferAdr());
        pHdw5x->SetPIC_ClkIn();
        ZeroWait();
        const unsigned short v = pHdw5x->ReadEpromData();
        pHdw5x->ResetPIC_ClkIn();
        ZeroWait();
        if (offset + 2 > static_cast<uint32_t>(size)) {
            AfterReadSetup();
            return -1;
        }
        buffer[offset] = static_cast<unsigned char>(v);
        buffer[offset + 1] = static_cast<unsigned char>(v >> 8);
        ShowAdr(2, kAll, 0);
        if (Cancel()) {
            AfterReadSetup();
            return -1;
        }
    }
    for (uint32_t i = 1; i <= kIdWords; ++i) {
        pHdw5x->SetPIC_ClkIn();
        const unsigned short v = pHdw5x->ReadEpromData();
        pHdw5x->ResetPIC_ClkIn();
        const uint32_t a = LastCode() + i;
        buffer[2 * a] = static_cast<unsigned char>(v);
        buffer[2 * a + 1] = static_cast<unsigned char>(v >> 8);
    }
    AfterReadSetup();
    return 0;
}

short Pic16C5x::Verify(unsigned char* buffer) { return VerifyMinMax(buffer, pRec->Voltage0, 4); }

short Pic16C5x::BlankCheck()
{
    ReadSetup(pRec->Voltage0);
    pHdw5x->SetPIC_ClkIn();
    ZeroWait();
    if (Actions() & kPic5xBlankFuse) {
        const unsigned short r = pHdw5x->ReadEpromData() & FuseMask();
        if (r != FuseMask()) {
            SetEpAdr(ConfigAddr());
            ShowAdr(0, kAll, 0);
            AfterReadSetup();
            SetEpNumber(1);
            Fail(5, 0, FuseMask(), r);
            return -1;
        }
    }
    pHdw5x->LoadDataReg(pRec->BlankValue);
    pHdw5x->ResetPIC_ClkIn();
    ZeroWait();
    while (SetNextAdr()) {
        pHdw5x->SetPIC_ClkIn();
        ZeroWait();
        if ((Actions() & kPic5xBlankCode) != 0 && pHdw5x->DataIsEqual() == 0) {
            Fail(6, 0, pRec->BlankValue & 0xFFF, pHdw5x->ReadEpromData());
            ShowAdr(0, kAll, 0);
            AfterReadSetup();
            SetEpNumber(1);
            return -1;
        }
        pHdw5x->ResetPIC_ClkIn();
        ZeroWait();
        ShowAdr(1, kAll, 0);
        if (Cancel()) {
            AfterReadSetup();
            return -1;
        }
    }
    if (Actions() & kPic5xBlankIds) {
        for (uint32_t i = 1; i <= kIdWords; ++i) {
            pHdw5x->SetPIC_ClkIn();
            ZeroWait();
            if (pHdw5x->DataIsEqual() == 0) {
                const unsigned short r = pHdw5x->ReadEpromData();
                SetEpAdr(LastCode() + i);
                ShowAdr(0, kAll, 0);
                AfterReadSetup();
                SetEpNumber(1);
                Fail(4, static_cast<short>(i), pRec->BlankValue & 0xFFF, r);
                return -1;
            }
            pHdw5x->ResetPIC_ClkIn();
            ZeroWait();
        }
    }
    AfterReadSetup();
    return 1;
}
