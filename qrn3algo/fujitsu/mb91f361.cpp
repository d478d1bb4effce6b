#include "mb91f361.h"

#include <algorithm>

#include "Algostrc.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr int kMsgProgram = 2343, kMsgVerify = 2346, kMsgErase = 2348, kMsgBlank = 2349, kMsgVerifyAt = 2386;

// clang-format off
constexpr uint16_t kChipErase[][2] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x80},
                                      {0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x10}};
constexpr uint16_t kEnterBypass[][2] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}};
constexpr uint16_t kLeaveBypass[][2] = {{0, 0x90}, {0, 0xF0}};
// clang-format on

constexpr uint16_t Swapped(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

// The erased value in both bytes of a word (a byte value twice).
constexpr uint16_t BothBytes(uint16_t blank) { return static_cast<uint16_t>(blank | (blank << 8)); }

} // namespace

mb91f361::mb91f361(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (hdw != nullptr && devicePara != nullptr) {
        mpHdw = hdw;
        mpRecord = CfgRecordAs<Record>(devicePara->CfgStruct);
    }
    if (ui != nullptr)
        ui->SelectWord = 0;
}

int mb91f361::Init()
{
    if (mpHdw == nullptr || mpRecord == nullptr)
        return 0;
    return mDc.Init(mpHdw, &mpRecord->Dc) != 0 ? 1 : 0;
}

void mb91f361::ResetResumeState()
{
    mProgramState = {};
    mVerifyState = {};
    mBCheckState = {};
    mPhase = 0;
}

void mb91f361::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

// ---- word access ---------------------------------------------------------------

unsigned short mb91f361::ReadDataWordNormal(unsigned long word)
{
    mpHdw->SetAdress(word);
    mpHdw->Reset_Cel();
    mpHdw->Reset_Oel();
    ShortDelay(2);
    const unsigned short v = mpHdw->ReadEpromData();
    mpHdw->Set_Oel();
    mpHdw->Set_Cel();
    return v;
}

unsigned short mb91f361::ReadDataWordReverse(unsigned long word) { return Swapped(ReadDataWordNormal(word)); }

short mb91f361::WriteDataWordNormal(unsigned long word, unsigned short value)
{
    mpHdw->SetAdress(word);
    mpHdw->LoadDataReg(value);
    mpHdw->SetEndo();
    mpHdw->Reset_Cel();
    ProgrImpulse();
    mpHdw->Set_Cel();
    mpHdw->ResetEndo();
    return 0;
}

short mb91f361::WriteDataWordReverse(unsigned long word, unsigned short value)
{
    return WriteDataWordNormal(word, Swapped(value));
}

short mb91f361::VerifyDataWordNormal(unsigned long word, unsigned short value)
{
    mpHdw->SetAdress(word);
    mpHdw->LoadDataReg(value);
    mpHdw->Reset_Cel();
    mpHdw->Reset_Oel();
    ShortDelay(2);
    const bool equal = mpHdw->DataIsEqual() != 0;
    mpHdw->Set_Oel();
    mpHdw->Set_Cel();
    return equal ? 0 : -1;
}

short mb91f361::VerifyDataWordReverse(unsigned long word, unsigned short value)
{
    return VerifyDataWordNormal(word, Swapped(value));
}

void mb91f361::ProgrImpulse()
{
    // The loader leaves the post-pulse count 0.
    ShortT.SetDelayCount(0);
    mpHdw->StartPgmImpuls();
    ShortT.delay();
}

void mb91f361::Command(const uint16_t (*cycles)[2], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        WriteDataWordNormal(cycles[i][0], cycles[i][1]);
}

short mb91f361::wait_for_READY_PollingByteHard(unsigned long, unsigned short value)
{
    StopClock.Start();
    mpHdw->Reset_Cel();
    mpHdw->Reset_Oel();
    short r = 0;
    bool dq5 = false;
    for (;;) {
        mpHdw->SetReadbackChannel(10);
        if (mpHdw->Busy() != 0)
            break;
        if (dq5) {
            r = -1;
            break;
        }
        // DQ5 allows one more poll; otherwise the time limit applies.
        if ((mpHdw->ReadEpromData() & 0x20) != 0) {
            dq5 = true;
        } else if (StopClock.End() > mTimeLimitMs || Cancel() != 0) {
            r = -1;
            break;
        }
        mpHdw->LoadDataReg(Swapped(value));
    }
    mpHdw->Set_Oel();
    mpHdw->Set_Cel();
    return r;
}

unsigned short mb91f361::GetVerifyState(unsigned long word, unsigned short bufferWord)
{
    const unsigned short read = ReadDataWordReverse(word);
    return static_cast<unsigned short>(((read & 0xFF) != (bufferWord & 0xFF) ? 1 : 0) |
                                       ((read >> 8) != (bufferWord >> 8) ? 2 : 0));
}

unsigned short mb91f361::GetBCheckState(unsigned long word, unsigned char blank)
{
    const unsigned short read = ReadDataWordReverse(word);
    return static_cast<unsigned short>(((read & 0xFF) != blank ? 1 : 0) | ((read >> 8) != blank ? 2 : 0));
}

// ---- layout and walk -----------------------------------------------------------

bool mb91f361::InBuffer(uint32_t position) const
{
    const TAG_BUFFER_RANGE* range = CurrentRange();
    return range != nullptr && uint64_t{position} + 1 <= range->BufEnd;
}

uint16_t mb91f361::BufferWord(uint32_t position) const
{
    return static_cast<uint16_t>(mpBuffer[position] | (mpBuffer[position + 1] << 8));
}

bool mb91f361::Start(ResumeState& s, bool resume, bool& runFirst)
{
    // A resume of a pass this object never ran starts it fresh.
    if (resume && s.started) {
        runFirst = (s.lastPos & 2) == 0;
        return true;
    }
    if (SetNextAdr() == 0)
        return false;
    const auto b = static_cast<uint32_t>(GetPufferAdr());
    const auto d = static_cast<uint32_t>(GetEpAdr());
    const auto e = static_cast<uint32_t>(GetEpEndAdr());
    s.word = (d - mpRecord->StartAddr) / 2;
    s.halfLimit = (e - d) >> 2;
    s.totalLimit = (e - d) >> 1;
    s.pos1 = (b + 2) & ~3u;
    s.pos2 = (b & ~1u) | 2u;
    s.lastPos = b;
    s.bothBytes = 0;
    s.started = true;
    runFirst = true;
    return true;
}

template <class Op>
short mb91f361::Loops(ResumeState& s, bool runFirst, Op op)
{
    struct Half {
        uint32_t& pos;
        uint32_t limit;
        uint32_t postMask;
    };
    Half halves[] = {{s.pos1, s.halfLimit, 0xFFF}, {s.pos2, s.totalLimit, 0xFFD}};
    for (Half& h : runFirst ? std::span<Half>(halves) : std::span<Half>(halves).subspan(1)) {
        while (s.word <= h.limit) {
            if (Cancel() != 0) {
                ShowAdr(0, h.pos, 0);
                return -1;
            }
            if ((h.pos & h.postMask) == 0)
                ShowAdr(0, h.pos, 0);
            // The layout must stay inside the range's buffer.
            if (!InBuffer(h.pos))
                return -1;
            const short r = op(h.pos, s.word);
            if (r != 0)
                return r;
            s.lastPos = h.pos;
            h.pos += 4;
            ++s.word;
        }
    }
    return 0;
}

short mb91f361::Report(ResumeState& s, uint32_t position, uint32_t word, uint16_t expected, uint16_t read)
{
    TAG_ALGO_ERRORINFO* e = GetErrorInfo();
    e->BatchSub = word;
    e->ErrAddr = position;
    e->ErrUnit = kErrUnitByte; // the part is programmed byte by byte
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrKind = 0;
    e->ErrCode = 1;
    s.lastPos = position + ((position & 1) != 0 ? 3 : 4);
    s.word = word + 1;
    ShowAdr(0, position, 0);
    return -1;
}

short mb91f361::CompareFailure(ResumeState& s, uint32_t position, uint32_t word, unsigned short state, bool blank)
{
    // State 2: only the odd byte differs; 3: both, the odd one reported on the next resume.
    const uint32_t reported = state == 2 ? position + 1 : position;
    s.bothBytes = state == 3 ? 1 : 0;
    const unsigned short read = ReadDataWordReverse(word);
    const uint16_t readByte = (reported & 1) != 0 ? read >> 8 : read & 0xFF;
    return Report(s, reported, word, blank ? mpRecord->BlankValue : mpBuffer[reported], readByte);
}

// ---- passes --------------------------------------------------------------------

short mb91f361::ReadArray()
{
    ResumeState s;
    bool runFirst = true;
    if (!Start(s, false, runFirst))
        return -1;
    const short r = Loops(s, true, [&](uint32_t& pos, uint32_t word) {
        const unsigned short v = ReadDataWordReverse(word);
        mpBuffer[pos] = static_cast<unsigned char>(v & 0xFF);
        mpBuffer[pos + 1] = static_cast<unsigned char>(v >> 8);
        return short{0};
    });
    if (r != 0)
        return r;
    // The layout holds every word of the part; the range's bytes behind it hold nothing of the
    // part: a Read gives them the erased value.
    const TAG_BUFFER_RANGE* range = CurrentRange();
    if (range != nullptr && pUiData != nullptr && pUiData->BufSize > 0) {
        const uint64_t end = std::min<uint64_t>(uint64_t{range->BufEnd} + 1, static_cast<uint64_t>(pUiData->BufSize));
        for (uint64_t p = std::max(s.pos1, s.pos2) - 2; p < end; ++p)
            mpBuffer[p] = static_cast<unsigned char>(mpRecord->BlankValue & 0xFF);
    }
    ShowAdr(0, s.lastPos + 1, 0);
    return r;
}

short mb91f361::ProgrArray()
{
    SetActionText(kMsgProgram);
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(mpRecord->ExtWord1));
    mDevice = GetEpNumber();
    bool runFirst = true;
    if (!Start(mProgramState, Resuming(), runFirst))
        return -1;
    Command(kEnterBypass, std::size(kEnterBypass));
    ResumeState& s = mProgramState;
    const short r = Loops(s, runFirst, [&](uint32_t& pos, uint32_t word) {
        const uint16_t w = BufferWord(pos);
        WriteDataWordNormal(word, 0xA0);
        WriteDataWordReverse(word, w);
        if (wait_for_READY_PollingByteHard(0, w) == 0)
            return short{0};
        // The resume retries this word.
        s.lastPos = pos;
        return short{-1};
    });
    Command(kLeaveBypass, std::size(kLeaveBypass));
    ShowAdr(0, r == 0 ? s.lastPos + 1 : s.lastPos, 0);
    if (r == 0)
        SetEpNumber(mDevice);
    return r;
}

short mb91f361::VerifyArray()
{
    SetActionText(kMsgVerify);
    mpHdw->SetReadbackChannel(0);
    ResumeState& s = mVerifyState;
    const bool resume = Resuming();
    if (resume && s.started && s.bothBytes != 0) {
        s.bothBytes = 0;
        const TAG_ALGO_ERRORINFO* e = GetErrorInfo();
        const uint32_t pos = e->ErrAddr + 1;
        if (!InBuffer(pos - 1))
            return -1;
        return Report(s, pos, e->BatchSub, mpBuffer[pos], ReadDataWordReverse(e->BatchSub) >> 8);
    }
    bool runFirst = true;
    if (!Start(s, resume, runFirst))
        return -1;
    const short r = Loops(s, runFirst, [&](uint32_t& pos, uint32_t word) {
        const uint16_t w = BufferWord(pos);
        if (VerifyDataWordReverse(word, w) == 0)
            return short{0};
        // The loop goes on at the next word when resumed.
        const uint32_t at = pos;
        pos += 4;
        return CompareFailure(s, at, word, GetVerifyState(word, w), false);
    });
    if (r == 0)
        ShowAdr(0, s.lastPos + 1, 0);
    return r;
}

short mb91f361::BCheckArray()
{
    mDevice = GetEpNumber();
    SetActionText(kMsgBlank);
    mpHdw->SetReadbackChannel(0);
    const uint16_t blank = mpRecord->BlankValue;
    mpHdw->LoadDataReg(BothBytes(blank));
    ResumeState& s = mBCheckState;
    const bool resume = Resuming();
    if (resume && s.started && s.bothBytes != 0) {
        s.bothBytes = 0;
        const TAG_ALGO_ERRORINFO* e = GetErrorInfo();
        return Report(s, e->ErrAddr + 1, e->BatchSub, blank, ReadDataWordReverse(e->BatchSub) >> 8);
    }
    bool runFirst = true;
    if (!Start(s, resume, runFirst))
        return -1;
    const short r = Loops(s, runFirst, [&](uint32_t& pos, uint32_t word) {
        mpHdw->SetAdress(word);
        mpHdw->Reset_Cel();
        mpHdw->Reset_Oel();
        const bool equal = mpHdw->DataIsEqual() != 0;
        mpHdw->Set_Oel();
        mpHdw->Set_Cel();
        if (equal)
            return short{0};
        const uint32_t at = pos;
        pos += 4;
        const short f = CompareFailure(s, at, word, GetBCheckState(word, blank & 0xFF), true);
        mpHdw->LoadDataReg(BothBytes(blank));
        return f;
    });
    if (r == 0) {
        ShowAdr(0, s.lastPos + 1, 0);
        SetEpNumber(mDevice);
    }
    return r;
}

short mb91f361::EraseArray()
{
    SetActionText(kMsgErase);
    mpHdw->SetAdress(0);
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(mpRecord->ExtWord1));
    Command(kChipErase, std::size(kChipErase));
    const uint16_t blank = BothBytes(mpRecord->BlankValue);
    mpHdw->LoadDataReg(blank);
    const short r = wait_for_READY_PollingByteHard(0, blank);
    if (r != 0)
        GetErrorInfo()->ErrCode = 0;
    return r;
}

// ---- actions -------------------------------------------------------------------

short mb91f361::Powered(float vcc, short (mb91f361::*pass)())
{
    Setup(vcc);
    const short r = (this->*pass)();
    ShutDown();
    return r;
}

short mb91f361::FurtherLevels(short result, unsigned short device, short (mb91f361::*pass)())
{
    for (const float vcc : {mpRecord->VccExtra1, mpRecord->VccExtra2}) {
        if (result != 0 || vcc == 0.0f)
            continue;
        SetEpNumber(device);
        Q4ShowMessage(kMsgVerifyAt, vcc);
        result = Powered(vcc, pass);
    }
    return result;
}

short mb91f361::Read(unsigned char* buffer)
{
    if (mpHdw == nullptr || mpRecord == nullptr || buffer == nullptr)
        return -1;
    mpBuffer = buffer;
    mDc.ConfigVxx();
    const short r = Powered(mpRecord->Voltage0, &mb91f361::ReadArray);
    if (r == 0)
        FinishEpAction();
    return r;
}

short mb91f361::Program(unsigned char* buffer)
{
    if (mpHdw == nullptr || mpRecord == nullptr || buffer == nullptr)
        return -1;
    mpBuffer = buffer;
    mDc.ConfigVxx();
    const unsigned short device = GetEpNumber();
    if (mPhase != 1)
        GetErrorInfo()->ErrWord = 0;
    mPhase = 1;
    short r = Powered(mpRecord->Voltage0, &mb91f361::ProgrArray);
    if (r == 0) {
        SetEpNumber(device);
        GetErrorInfo()->ErrWord = 0;
        mPhase = 2;
        r = Powered(mpRecord->Voltage0, &mb91f361::VerifyArray);
        r = FurtherLevels(r, device, &mb91f361::VerifyArray);
    }
    if (r == 0)
        FinishEpAction();
    return r;
}

short mb91f361::VoltageLevels(short (mb91f361::*pass)())
{
    mDc.ConfigVxx();
    const unsigned short device = GetEpNumber();
    const float levels[] = {mpRecord->Voltage0, mpRecord->VccExtra1, mpRecord->VccExtra2};
    short r = 0;
    while (r == 0 && mVoltagePass < std::size(levels)) {
        const float vcc = levels[mVoltagePass];
        if (mVoltagePass != 0 && vcc == 0.0f) {
            ++mVoltagePass;
            continue;
        }
        if (mVoltagePass != 0)
            Q4ShowMessage(kMsgVerifyAt, vcc);
        r = Powered(vcc, pass);
        // A resumed pass ends the action at its own level.
        if (r != 0 || Resuming())
            break;
        ++mVoltagePass;
        SetEpNumber(device);
    }
    if (r != 0)
        return r;
    FinishEpAction();
    // Every level done: the next action of this object starts at the first level again.
    if (mVoltagePass >= std::size(levels))
        mVoltagePass = 0;
    return 0;
}

short mb91f361::Verify(unsigned char* buffer)
{
    if (mpHdw == nullptr || mpRecord == nullptr || buffer == nullptr)
        return -1;
    mpBuffer = buffer;
    return VoltageLevels(&mb91f361::VerifyArray);
}

short mb91f361::BlankCheck()
{
    if (mpHdw == nullptr || mpRecord == nullptr)
        return -1;
    return VoltageLevels(&mb91f361::BCheckArray) == 0 ? 1 : -1;
}

short mb91f361::Erase()
{
    if (mpHdw == nullptr || mpRecord == nullptr)
        return -1;
    mDc.ConfigVxx();
    const unsigned short device = GetEpNumber();
    short r = Powered(mpRecord->Voltage0, &mb91f361::EraseArray);
    if (r == 0) {
        SetEpNumber(device);
        r = Powered(mpRecord->Voltage0, &mb91f361::BCheckArray);
        r = FurtherLevels(r, device, &mb91f361::BCheckArray);
    }
    if (r == 0)
        FinishEpAction();
    else
        SetEpNumber(device);
    return r;
}

// ---- power ---------------------------------------------------------------------

void mb91f361::Setup(float vcc)
{
    mpHdw->LedBusyOn();
    mpHdw->ResetEndo();
    mDc.SetVcc(vcc);
    mDc.SetGnd_OE();
    cpu.delay(100);
    mpHdw->SetOetri();
    mpHdw->SelectPgmImpPin(1);
    mDc.SetVcc_OE();
    cpu.delay(0);
    mpHdw->Set_Cel();
    mpHdw->SetPgmImpLOW_Activ();
    mpHdw->Set_Oel();
    mpHdw->SetRst();
    cpu.delay(40);
}

void mb91f361::ShutDown()
{
    mpHdw->ResetEndo();
    mpHdw->Set_Cel();
    cpu.delay(10);
    mpHdw->SetAdress(0);
    mpHdw->Reset_Oel();
    mpHdw->SelectPgmImpPin(0);
    mpHdw->Reset_Cel();
    mDc.ResetVcc_OE();
    mpHdw->ResetRst();
    mpHdw->ResetOetri();
    mDc.SetVpp(5.0f);
    mDc.SetVcc(5.0f);
    mpHdw->LoadDataReg(0);
    cpu.delay(100);
    mDc.ResetGnd_OE();
    mpHdw->LedReadyOn();
}
