#include "StdSeriel.h"

#include "Hdw.h"
#include "HdwTiming.h"
#include "RecordHandle.h"

StdSeriel::StdSeriel(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    mHoldClock = 0;
    if (devicePara != nullptr)
        mpCfg = devicePara->CfgStruct;
    if (hdw != nullptr) {
        mpHdw = hdw;
        mPinState = 0;
    }
}

StdSeriel::~StdSeriel()
{
    if (mRegionHandle == 0)
        return;
    // The record outlives this object: it must not keep naming a descriptor that is gone.
    if (BASE_PARAM_STRUCT* cfg = Cfg(); cfg != nullptr && cfg->AreaList == mRegionHandle)
        cfg->AreaList = 0;
    ReleaseRecordPointer(mRegionHandle);
}

void StdSeriel::SetRegion(uint32_t start, bool wanted, uint32_t length, uint32_t areaBit)
{
    BASE_PARAM_STRUCT* cfg = Cfg();
    if (cfg == nullptr)
        return;
    mRegion = {start, length, areaBit, 0, 0, 0};
    if (mRegionHandle == 0)
        mRegionHandle = RegisterRecordPointer(mRegion.data());
    cfg->AreaList = wanted ? mRegionHandle : 0;
}

unsigned short StdSeriel::LevelWordOf(unsigned levels, std::span<const SerLevelBit> bits)
{
    unsigned short w = 0;
    for (const SerLevelBit& b : bits)
        if (levels & b.Level)
            w = static_cast<unsigned short>(w | b.Pin);
    return w;
}

void StdSeriel::Step() { cpu.delay(0); }

void StdSeriel::WaitMs(unsigned long ms) { cpu.delay(ms); }

void StdSeriel::Apply(unsigned short word)
{
    SImpuls(word);
    Step();
}

unsigned short StdSeriel::GetDataWord(unsigned char* buffer)
{
    if (buffer == BlankBuffer())
        return SerCfg() ? SerCfg()->BlankValue : 0xFFFF;
    const bool wide = RecordDataWidth() > 8;
    if (buffer == nullptr || !InBuffer(wide))
        return 0;
    const unsigned long a = GetPufferAdr();
    unsigned short w = buffer[a];
    if (wide)
        w = static_cast<unsigned short>(w | (buffer[a + 1] << 8));
    return w;
}

bool StdSeriel::InBuffer(bool wide)
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    const uint64_t last = uint64_t{static_cast<uint32_t>(GetPufferAdr())} + (wide ? 1 : 0);
    return size > 0 && last < static_cast<uint64_t>(size);
}

void StdSeriel::SetDataWord(unsigned char* buffer, unsigned short value)
{
    const bool wide = RecordDataWidth() >= 9;
    if (buffer == nullptr || buffer == BlankBuffer() || !InBuffer(wide))
        return;
    const unsigned long a = GetPufferAdr();
    buffer[a] = static_cast<unsigned char>(value & 0xFF);
    if (wide)
        buffer[a + 1] = static_cast<unsigned char>(value >> 8);
}

namespace {

// A line of the pin word other than DI and CLK and its operation, in the order SImpuls moves them.
struct SerLineOp {
    uint16_t Pin;
    void (StdSeriel::*Op)();
};
// clang-format off
constexpr SerLineOp kRaiseFirst[] = {
    {serpin::ORG, &StdSeriel::SetORG}, {serpin::CS, &StdSeriel::SetCS}, {serpin::PRE, &StdSeriel::SetPRE},
    {serpin::A0, &StdSeriel::SetA0},   {serpin::A1, &StdSeriel::SetA1}, {serpin::A2, &StdSeriel::SetA2},
};
constexpr SerLineOp kLowerLast[] = {
    {serpin::A0, &StdSeriel::ResetA0},   {serpin::A1, &StdSeriel::ResetA1}, {serpin::A2, &StdSeriel::ResetA2},
    {serpin::PRE, &StdSeriel::ResetPRE}, {serpin::CS, &StdSeriel::ResetCS}, {serpin::ORG, &StdSeriel::ResetORG},
};
// clang-format on

} // namespace

void StdSeriel::SImpuls(unsigned short word)
{
    using namespace serpin;
    // Most steps move DI or CLK alone: the other lines are looked at only when one of them moves.
    const auto rising = static_cast<uint16_t>(word & ~mPinState);
    const auto falling = static_cast<uint16_t>(mPinState & ~word);
    if (rising & ~(DI | CLK))
        for (const SerLineOp& line : kRaiseFirst)
            if (rising & line.Pin)
                (this->*line.Op)();
    if (rising & DI)
        SetDI();
    if (rising & CLK)
        SetClk();
    else if (falling & CLK)
        ResetClk();
    if (falling & DI)
        ResetDI();
    if (falling & ~(DI | CLK))
        for (const SerLineOp& line : kLowerLast)
            if (falling & line.Pin)
                (this->*line.Op)();
    mPinState = word;
}

void StdSeriel::WriteDATA_SEQ(unsigned long value, unsigned short firstMask, unsigned short lastMask)
{
    using namespace serpin;
    auto w = static_cast<unsigned short>(mPinState & ~CLK);
    Apply(w);
    unsigned short mask = firstMask;
    while (mask > lastMask) {
        if (value & mask) {
            w |= DI;
            Apply(w);
        }
        Apply(static_cast<unsigned short>(w | CLK));
        Apply(w);
        mask = static_cast<unsigned short>(mask >> 1);
        if ((value & mask) == 0) {
            w = static_cast<unsigned short>(w & ~DI);
            Apply(w);
        }
    }
    if (value & mask) {
        w |= DI;
        Apply(w);
    }
    Apply(static_cast<unsigned short>(w | CLK));
    if (mHoldClock == 0)
        Apply(w);
    else
        w |= CLK;
    w = static_cast<unsigned short>(w & ~DI);
    Apply(w);
    mPinState = w;
}

unsigned short StdSeriel::ReadDATA_SEQ(unsigned short firstMask)
{
    SetD0();
    const unsigned short w = mPinState;
    unsigned short result = 0;
    for (unsigned short mask = firstMask; mask != 0; mask = static_cast<unsigned short>(mask >> 1)) {
        if (GetD0() != 0)
            result |= mask;
        Apply(static_cast<unsigned short>(w | serpin::CLK));
        Apply(w);
    }
    ResetD0();
    return result;
}

void StdSeriel::ReadSetup()
{
    if (mpHdw != nullptr)
        mpHdw->LedBusyOn();
}

void StdSeriel::AfterReadSetup()
{
    if (mpHdw != nullptr)
        mpHdw->LedReadyOn();
}

void StdSeriel::ProgramSetup() { ReadSetup(); }

void StdSeriel::AfterProgramSetup() { AfterReadSetup(); }

// ---- command sets, batches and the protect register -----------------------------------

const SerialCommandSet* StdSeriel::Commands() const
{
    if (SerCfg() == nullptr || mpCommands == nullptr || SerCfg()->SeqLimit >= mCommandCount)
        return nullptr;
    return &mpCommands[SerCfg()->SeqLimit];
}

short StdSeriel::RunCommand(unsigned char* buffer, int pos, unsigned char mode)
{
    const SerialCommandSet* cmd = Commands();
    if (cmd == nullptr || (*cmd)[static_cast<std::size_t>(pos)] == nullptr)
        return kSerStepFailed;
    return Sequencor(buffer, (*cmd)[static_cast<std::size_t>(pos)], mode) == 1 ? kSerStepOk : kSerStepFailed;
}

short StdSeriel::CompareDataMem(unsigned char* buffer, int pos)
{
    const short r = RunCommand(buffer, pos, 1);
    if (r == kSerStepOk)
        SetEpNumber(1);
    return r;
}

uint32_t StdSeriel::ProtectAddress() const { return SerCfg() ? SerCfg()->LastAddr + 1 : 0; }

void StdSeriel::EnterProtectStep()
{
    const uint32_t p = ProtectAddress();
    SetBoundary(p, p);
    ShowAdr(0, p, 1);
}

bool StdSeriel::ProtectStepDone()
{
    const uint32_t p = ProtectAddress();
    if (ErrorInfo.BatchSub == p)
        return true;
    ErrorInfo.BatchSub = p;
    return false;
}

short StdSeriel::ReadBatchAction(const TagBatch* batch, unsigned char* buffer)
{
    const short r = BatchRun(batch, buffer);
    if (r == 0) {
        FinishEpAction();
        return 0;
    }
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

unsigned char* StdSeriel::ProtectRegBytes(unsigned char* buffer, unsigned count) const
{
    if (buffer == nullptr || buffer == BlankBuffer() || pUiData == nullptr || SerCfg() == nullptr)
        return nullptr;
    const uint64_t at = uint64_t{SerCfg()->DataWidth / 8u} * ProtectAddress();
    const uint64_t need = at + count;
    if (pUiData->BufSize <= 0 || need > static_cast<uint64_t>(pUiData->BufSize))
        return nullptr;
    return buffer + at;
}

short StdSeriel::ProgramBatchAction(unsigned char* buffer)
{
    const unsigned short device = GetEpNumber();
    const short r = BatchRun(pProgramBatch, buffer);
    if (r == 0) {
        SetEpNumber(device);
        return PostVerify(buffer);
    }
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

short StdSeriel::EraseBatchAction()
{
    const unsigned short device = GetEpNumber();
    const short r = BatchRun(pEraseBatch, nullptr);
    if (r == 0) {
        SetEpNumber(device);
        return PostBlankCheck() != 0 ? 0 : -1;
    }
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

short StdSeriel::BlankCheckBatchAction()
{
    StdSeriel_CFG_STRUCT* cfg = SerCfg();
    if (cfg == nullptr)
        return -1;
    const uint32_t kept = cfg->SelectedOptions;
    cfg->SelectedOptions = 0x1001;
    const short r = BatchRun(pBlankCheckBatch, nullptr);
    cfg->SelectedOptions = kept;
    if (r != 0)
        return -1;
    FinishEpAction();
    return 1;
}
