#include "FlLockout.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr unsigned char W = 0x80, CA = 0x20, CD = 0x10;

constexpr unsigned char kBootblockLockoutSequence[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x80,
                                                       W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x40, 0};
constexpr unsigned char kLwrLock[] = {W, 0, 0, 0x00, 0};
[[maybe_unused]] constexpr unsigned char kUprLock[] = {W | 0x03, 0xFF, 0xFF, 0xFF, 0};
constexpr unsigned char kLockAtAddr[] = {W | CA | CD, 0, 0, 0, 0};
constexpr unsigned char kId5555[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x90, 0};
constexpr unsigned char kId555[] = {W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0x90, 0};

constexpr uint64_t kLockoutWaitMs = 1499;

// A batch step's result from an action's: 1 (stop) when it failed.
short StepResult(short r) { return r < 0 ? 1 : 0; }

template <class F>
constexpr BatchOperation Op(short (F::*op)(unsigned char *, unsigned short))
{
    return AsBatchOperation<F>(op);
}

const TagBatch FlP32B1_ProgramBatch[] = {
    {0x1, Op(&FlP32B1::CheckBBLockoutConflict), 0},
    {0x1, Op(&FlP32B1::OrgProgram), 0},
    {kOptLockLowerBoot, Op(&FlP32B1::BootBlockLockout), 0},
    {kOptLockUpperBoot, Op(&FlP32B1::BootBlockLockout), 1},
    {0, nullptr, 0},
};
const TagBatch FlP32B1_ReadBatch[] = {
    {kBatchAlways, Op(&FlP32B1::DisplayDetectBBLockout), 0},
    {0x1, Op(&FlP32B1::OrgRead), 0},
    {0, nullptr, 0},
};
const TagBatch FlP32B1_BlankCheckBatch[] = {
    {kBatchAlways, Op(&FlP32B1::PauseIfBBLockout), kLowerBootLocked},
    {kBatchAlways, Op(&FlP32B1::PauseIfBBLockout), kUpperBootLocked},
    {0x1, Op(&FlP32B1::OrgBlankCheck), 0},
    {0, nullptr, 0},
};
const TagBatch FlP32B1_EraseBatch[] = {
    {kBatchAlways, Op(&FlP32B1::CheckBBLockoutConflict), 0},
    {kBatchAlways, Op(&FlP32B1::OrgErase), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32E_ProgramBatch[] = {
    {0x1, Op(&FlB32E::OrgProgram), 0},
    {kOptLockBootFlB32E, Op(&FlB32E::BootBlockLockout), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32E_ReadBatch[] = {
    {kBatchAlways, Op(&FlB32E::DisplayDetectBBLockout), 0},
    {0x1, Op(&FlB32E::OrgRead), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32E_BlankCheckBatch[] = {
    {kBatchAlways, Op(&FlB32E::SPM_BlankCheck), 0},
    {0, nullptr, 0},
};

}  // namespace

const unsigned char *GetASCommandSequence(unsigned long id)
{
    return id == 0x2001 ? kId5555 : kId555;
}

// ---- FlP32B1 ---------------------------------------------------------------------------------

int FlP32B1::Config()
{
    FlP24A::Config();
    if (FlCfg() == nullptr)
        return 0;
    pProgramBatch = FlP32B1_ProgramBatch;
    pReadBatch = FlP32B1_ReadBatch;
    pBlankCheckBatch = FlP32B1_BlankCheckBatch;
    pEraseBatch = FlP32B1_EraseBatch;
    return 1;
}

short FlP32B1::Program(unsigned char *buffer) { return XBatchExecute(pProgramBatch, buffer); }
short FlP32B1::Read(unsigned char *buffer) { return XBatchExecute(pReadBatch, buffer); }
short FlP32B1::Erase() { return BatchExecute(pEraseBatch, nullptr, 0); }
short FlP32B1::BlankCheck() { return BatchExecute(pBlankCheckBatch, nullptr, 1) != 0 ? 1 : -1; }

short FlP32B1::DetectBBLockout(unsigned char *, unsigned short)
{
    ProgramSetup();
    WriteCommand(kId5555, 0, 0);
    cpu.delay(20);
    WriteCommand(ReadList(), 0, 0);
    WriteCommand(ReadList(), 1, 0);
    const unsigned short lower = WriteCommand(ReadList(), 2, 0);
    const unsigned short upper = WriteCommand(ReadList(), RecordLastAddr() & 0xFFFF2u, 0);
    unsigned short state = 0;
    if ((lower & 0xFF) == 0xFF)
        state |= kLowerBootLocked;
    if ((upper & 0xFF) == 0xFF)
        state |= kUpperBootLocked;
    WriteCommand(ResetList(), 0, 0);
    cpu.delay(20);
    AfterProgramSetup();
    return static_cast<short>(state);
}

void FlP32B1::ShowLockedBlocks(unsigned short state)
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    if (state & kLowerBootLocked)
        Q4ShowMessage(kMsgBootBlockLocked, static_cast<long>(cfg->LowBootStart), static_cast<long>(cfg->LowBootEnd) - 1);
    if (state & kUpperBootLocked)
        Q4ShowMessage(kMsgBootBlockLocked, static_cast<long>(cfg->HighBootStart), static_cast<long>(cfg->HighBootEnd) - 1);
}

short FlP32B1::DisplayDetectBBLockout(unsigned char *buffer, unsigned short)
{
    const auto state = static_cast<unsigned short>(DetectBBLockout(buffer, 0));
    ShowLockedBlocks(state & kLowerBootLocked);
    if (state & (kLowerBootLocked | kUpperBootLocked))
        cpu.delay(300);
    ShowLockedBlocks(state & kUpperBootLocked);
    return 0;
}

short FlP32B1::PauseIfBBLockout(unsigned char *buffer, unsigned short mask)
{
    const auto state = static_cast<unsigned short>(DetectBBLockout(buffer, 0));
    ShowLockedBlocks(state);
    const auto hit = static_cast<short>(state & mask);
    // A later run of the table resumes behind this step.
    if (hit != 0)
        ++ErrorInfo.BatchStep;
    return hit;
}

short FlP32B1::CheckBBLockoutConflict(unsigned char *buffer, unsigned short)
{
    const unsigned long first = GetEpAdr();
    const unsigned long last = GetEpEndAdr();
    const auto state = static_cast<unsigned short>(DetectBBLockout(buffer, 0));
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    if ((state & kLowerBootLocked) && first < cfg->LowBootEnd) {
        ShowLockedBlocks(kLowerBootLocked);
        return 1;
    }
    if ((state & kUpperBootLocked) && last >= cfg->HighBootStart) {
        ShowLockedBlocks(kUpperBootLocked);
        return 1;
    }
    return 0;
}

short FlP32B1::BootBlockLockout(unsigned char *, unsigned short which)
{
    ProgramSetup();
    SetActionText(kMsgBootBlockLockout);
    WriteCommand(kBootblockLockoutSequence, 0, 0);
    if (which == 0)
        WriteCommand(kLwrLock, 0, 0);
    else
        WriteCommand(kLockAtAddr, RecordLastAddr(), 0xFF);
    cpu.delay(20);
    AfterProgramSetup();
    return 0;
}

short FlP32B1::OrgProgram(unsigned char *buffer, unsigned short) { return StepResult(FlBC::Program(buffer)); }
short FlP32B1::OrgRead(unsigned char *buffer, unsigned short) { return StepResult(FlBC::Read(buffer)); }
short FlP32B1::OrgErase(unsigned char *, unsigned short) { return StepResult(FlP32B::Erase()); }
short FlP32B1::OrgBlankCheck(unsigned char *, unsigned short) { return StepResult(FlBC::BlankCheck()); }

// ---- FlB32E ----------------------------------------------------------------------------------

namespace {

struct SectorTable {
    uint32_t id;
    uint32_t words[3];
};
constexpr SectorTable kFlB32ESectors[] = {
    {0x131F, {0, 0x4000, 0x80000}},
    {0x171F, {0, 0x2000, 0x20000}},
    {0x0B1F, {0, 0x2000, 0x40000}},
};

}  // namespace

int FlB32E::Config()
{
    FlB24A::Config();
    pProgramBatch = FlB32E_ProgramBatch;
    pReadBatch = FlB32E_ReadBatch;
    pBlankCheckBatch = FlB32E_BlankCheckBatch;
    FlBC_CFG_STRUCT *cfg = FlCfg();
    if (cfg == nullptr)
        return 0;
    for (const SectorTable &t : kFlB32ESectors) {
        if (cfg->DeviceId == t.id) {
            cfg->LowBootStart = t.words[0];
            cfg->LowBootEnd = t.words[1];
            cfg->HighBootStart = t.words[2];
            cfg->UserIdSize = 2;
            break;
        }
    }
    return 1;
}

short FlB32E::Program(unsigned char *buffer) { return XBatchExecute(pProgramBatch, buffer); }
short FlB32E::Read(unsigned char *buffer) { return XBatchExecute(pReadBatch, buffer); }
short FlB32E::BlankCheck() { return BatchExecute(pBlankCheckBatch, nullptr, 1) != 0 ? 1 : -1; }

short FlB32E::GetSPM()
{
    ProgramSetup();
    const unsigned short s = WriteCommand(Commands[1], 2, 0);
    WriteCommand(ResetList(), 0, 0);
    AfterProgramSetup();
    return static_cast<short>(s & 1);
}

short FlB32E::DisplayDetectBBLockout(unsigned char *, unsigned short)
{
    if (GetSPM() == 1)
        Q4ShowMessage(kMsgFlB32EBootLocked, 0L, static_cast<long>(FlCfg()->LowBootEnd) - 1);
    return 0;
}

short FlB32E::BootBlockLockout(unsigned char *, unsigned short)
{
    ProgramSetup();
    SetActionText(kMsgBootBlockLockout);
    WriteCommand(kBootblockLockoutSequence, 0, 0);
    StopClock.Start();
    while (StopClock.End() <= kLockoutWaitMs) {
        cpu.udelay(1);
        mHdw->Busy();  // runs the queued delay
    }
    AfterProgramSetup();
    return 0;
}

void FlB32E::DisplaySectorName(short n)
{
    SetActionText(n == 0 ? 2311 : n == 1 ? 2312 : 0);
}

short FlB32E::OrgProgram(unsigned char *buffer, unsigned short) { return StepResult(FlBC::Program(buffer)); }
short FlB32E::OrgRead(unsigned char *buffer, unsigned short) { return StepResult(FlBC::Read(buffer)); }
short FlB32E::OrgBlankCheck(unsigned char *, unsigned short) { return StepResult(FlBC::BlankCheck()); }

unsigned FlB32E::SectorCount() const
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    if (cfg == nullptr || cfg->UserIdSize <= 0)
        return 0;
    return cfg->UserIdSize > 3 ? 3u : static_cast<unsigned>(cfg->UserIdSize);
}

uint32_t FlB32E::SectorStart(unsigned i) const
{
    const FlBC_CFG_STRUCT *cfg = FlCfg();
    const uint32_t words[] = {cfg->LowBootStart, cfg->LowBootEnd, cfg->HighBootStart, cfg->HighBootEnd};
    return i < 4 ? words[i] : 0;
}

short FlB32E::SPM_BlankCheck(unsigned char *data, unsigned short argument)
{
    const unsigned count = SectorCount();
    // Without a sector table the device is one unprotectable range.
    if (count == 0)
        return OrgBlankCheck(data, argument);
    const auto all = static_cast<uint32_t>((1u << count) - 1);
    const auto map = static_cast<uint32_t>(GetSPM()) & all;
    if (map == all) {
        ErrorInfo.ErrKind = 8;
        ErrorInfo.ErrCode = kMsgAllSectorsProtected;
        FinishEpAction();
        return 0;
    }
    unsigned first = count;
    for (unsigned i = 0; i < count; ++i) {
        if (ErrorInfo.BatchSub >= SectorStart(i) && ErrorInfo.BatchSub < SectorStart(i + 1)) {
            first = i;
            break;
        }
    }
    TagDataFrame saved{};
    GetDataFrame(&saved);
    const uint16_t width = pUiData->BufWidth;
    pUiData->BufWidth = static_cast<uint16_t>(RecordDataWidth());
    bool failed = false;
    for (unsigned i = first; i < count && !failed; ++i) {
        if (map & (1u << i))
            continue;
        DisplaySectorName(static_cast<short>(i));
        const uint32_t start = SectorStart(i);
        const uint32_t end = SectorStart(i + 1) - 1;
        SetBufferStart(start);
        SetBufferEnd(end);
        SetDeviceStart(start);
        InitFIRST();
        failed = FlBC::BlankCheck() == -1;
    }
    if (failed)
        ErrorInfo.BatchSub = ErrorInfo.ErrAddr + 1;
    pUiData->BufWidth = width;
    SetDataFrame(&saved);
    if (failed)
        return 1;
    if (map == 0)
        return 0;
    ErrorInfo.ErrKind = 9;
    ErrorInfo.ErrCode = static_cast<uint16_t>(GetBlankCheckSectorOmitMsg());
    ErrorInfo.BatchSub = RecordLastAddr() + 1;
    return 0;
}
