#include "FlLockout.h"

#include <span>

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr unsigned char W = 0x80, CA = 0x20, CD = 0x10;

// clang-format off
constexpr unsigned char kBootblockLockoutSequence[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x80,
                                                       W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x40, 0};
// clang-format on
constexpr unsigned char kLwrLock[] = {W, 0, 0, 0x00, 0};
[[maybe_unused]] constexpr unsigned char kUprLock[] = {W | 0x03, 0xFF, 0xFF, 0xFF, 0};
constexpr unsigned char kLockAtAddr[] = {W | CA | CD, 0, 0, 0, 0};
constexpr unsigned char kId5555[] = {W, 0x55, 0x55, 0xAA, W, 0x2A, 0xAA, 0x55, W, 0x55, 0x55, 0x90, 0};
constexpr unsigned char kId555[] = {W, 0x05, 0x55, 0xAA, W, 0x02, 0xAA, 0x55, W, 0x05, 0x55, 0x90, 0};

constexpr uint64_t kLockoutWaitMs = 1499;

// A batch step's result from an action's: 1 (stop) when it failed.
short StepResult(short r) { return r < 0 ? 1 : 0; }

template <class F>
constexpr BatchOperation Op(short (F::*op)(unsigned char*, unsigned short))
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
// Also the blank-check table of FlB32E: SPM_BlankCheck sits in their common base.
const TagBatch FlB32D_BlankCheckBatch[] = {
    {kBatchAlways, Op(&FlB32A::SPM_BlankCheck), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_ProgramBatch[] = {
    {kOptUnprotectBeforeProgram, Op(&FlB32D::Unprotect), 0},
    {0x1, Op(&FlB32D::OrgProgram), 0},
    {kOptProtectAfterProgram, Op(&FlB32D::Protect), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_ReadBatch[] = {
    {kBatchAlways, Op(&FlB32D::RdProtect), 0},
    {0x1, Op(&FlB32D::OrgRead), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_EraseBatch[] = {
    {kOptUnprotectBeforeErase, Op(&FlB32D::Unprotect), 0},
    {kBatchAlways, Op(&FlB32D::OrgErase), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_OldProgramBatch[] = {
    {0x1, Op(&FlB32D::OrgProgram), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_OldReadBatch[] = {
    {0x1, Op(&FlB32D::OrgRead), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_OldBlankCheckBatch[] = {
    {kBatchAlways, Op(&FlB32D::OrgBlankCheck), 0},
    {0, nullptr, 0},
};
const TagBatch FlB32D_OldEraseBatch[] = {
    {kBatchAlways, Op(&FlB32D::OrgErase), 0},
    {0, nullptr, 0},
};

} // namespace

const unsigned char* GetASCommandSequence(unsigned long id) { return id == 0x2001 ? kId5555 : kId555; }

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

short FlP32B1::Program(unsigned char* buffer) { return XBatchExecute(pProgramBatch, buffer); }
short FlP32B1::Read(unsigned char* buffer) { return XBatchExecute(pReadBatch, buffer); }
short FlP32B1::Erase() { return BatchExecute(pEraseBatch, nullptr, 0); }
short FlP32B1::BlankCheck() { return BatchExecute(pBlankCheckBatch, nullptr, 1) != 0 ? 1 : -1; }

short FlP32B1::DetectBBLockout(unsigned char*, unsigned short)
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
    const FlBC_CFG_STRUCT* cfg = FlCfg();
    if (state & kLowerBootLocked)
        Q4ShowMessage(kMsgBootBlockLocked, static_cast<long>(cfg->LowBootStart),
                      static_cast<long>(cfg->LowBootEnd) - 1);
    if (state & kUpperBootLocked)
        Q4ShowMessage(kMsgBootBlockLocked, static_cast<long>(cfg->HighBootStart),
                      static_cast<long>(cfg->HighBootEnd) - 1);
}

short FlP32B1::DisplayDetectBBLockout(unsigned char* buffer, unsigned short)
{
    const auto state = static_cast<unsigned short>(DetectBBLockout(buffer, 0));
    ShowLockedBlocks(state & kLowerBootLocked);
    if (state & (kLowerBootLocked | kUpperBootLocked))
        cpu.delay(300);
    ShowLockedBlocks(state & kUpperBootLocked);
    return 0;
}

short FlP32B1::PauseIfBBLockout(unsigned char* buffer, unsigned short mask)
{
    const auto state = static_cast<unsigned short>(DetectBBLockout(buffer, 0));
    ShowLockedBlocks(state);
    const auto hit = static_cast<short>(state & mask);
    // A later run of the table resumes behind this step.
    if (hit != 0)
        ++ErrorInfo.BatchStep;
    return hit;
}

short FlP32B1::CheckBBLockoutConflict(unsigned char* buffer, unsigned short)
{
    const unsigned long first = GetEpAdr();
    const unsigned long last = GetEpEndAdr();
    const auto state = static_cast<unsigned short>(DetectBBLockout(buffer, 0));
    const FlBC_CFG_STRUCT* cfg = FlCfg();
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

short FlP32B1::BootBlockLockout(unsigned char*, unsigned short which)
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

short FlP32B1::OrgProgram(unsigned char* buffer, unsigned short) { return StepResult(FlBC::Program(buffer)); }
short FlP32B1::OrgRead(unsigned char* buffer, unsigned short) { return StepResult(FlBC::Read(buffer)); }
short FlP32B1::OrgErase(unsigned char*, unsigned short) { return StepResult(FlP32B::Erase()); }
short FlP32B1::OrgBlankCheck(unsigned char*, unsigned short) { return StepResult(FlBC::BlankCheck()); }

// ---- FlB32E ----------------------------------------------------------------------------------

namespace {

struct SectorTable {
    uint32_t id;
    std::span<const uint32_t> words;
};
constexpr uint32_t kSectors131F[] = {0, 0x4000, 0x80000};
constexpr uint32_t kSectors171F[] = {0, 0x2000, 0x20000};
constexpr uint32_t kSectors0B1F[] = {0, 0x2000, 0x40000};
constexpr SectorTable kFlB32ESectors[] = {
    {0x131F, kSectors131F},
    {0x171F, kSectors171F},
    {0x0B1F, kSectors0B1F},
};

constexpr uint32_t kSectors5D04[] = {0, 0x4000, 0x6000, 0x8000, 0x10000, 0x20000, 0x30000, 0x40000};
constexpr uint32_t kSectorsB001[] = {0, 0x10000, 0x20000, 0x30000, 0x38000, 0x3A000, 0x3C000, 0x40000};
constexpr uint32_t kSectorsA401[] = {0, 0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x70000, 0x80000};
constexpr uint32_t kSectors2001[] = {0, 0x4000, 0x8000, 0xC000, 0x10000, 0x14000, 0x18000, 0x1C000, 0x20000};
// clang-format off
constexpr SectorTable kFlB32DSectors[] = {
    {0x5D04, kSectors5D04}, {0x3401, kSectors5D04}, {0x3404, kSectors5D04},
    {0xB001, kSectorsB001}, {0xB004, kSectorsB001}, {0xDC04, kSectorsB001},
    {0xA401, kSectorsA401}, {0x2001, kSectors2001},
};
// clang-format on

const SectorTable* FindSectors(std::span<const SectorTable> tables, uint32_t id)
{
    for (const SectorTable& t : tables)
        if (t.id == id)
            return &t;
    return nullptr;
}

} // namespace

int FlB32E::Config()
{
    FlB24A::Config();
    pProgramBatch = FlB32E_ProgramBatch;
    pReadBatch = FlB32E_ReadBatch;
    pBlankCheckBatch = FlB32D_BlankCheckBatch;
    FlBC_CFG_STRUCT* cfg = FlCfg();
    if (cfg == nullptr)
        return 0;
    if (const SectorTable* t = FindSectors(kFlB32ESectors, cfg->DeviceId))
        SetSectorTable(t->words);
    return 1;
}

short FlB32E::Program(unsigned char* buffer) { return XBatchExecute(pProgramBatch, buffer); }
short FlB32E::Read(unsigned char* buffer) { return XBatchExecute(pReadBatch, buffer); }
short FlB32E::BlankCheck() { return BatchExecute(pBlankCheckBatch, nullptr, 1) != 0 ? 1 : -1; }

short FlB32E::GetSPM()
{
    ProgramSetup();
    const unsigned short s = WriteCommand(Commands[1], 2, 0);
    WriteCommand(ResetList(), 0, 0);
    AfterProgramSetup();
    return static_cast<short>(s & 1);
}

short FlB32E::DisplayDetectBBLockout(unsigned char*, unsigned short)
{
    if (GetSPM() == 1)
        Q4ShowMessage(kMsgFlB32EBootLocked, 0L, static_cast<long>(FlCfg()->LowBootEnd) - 1);
    return 0;
}

short FlB32E::BootBlockLockout(unsigned char*, unsigned short)
{
    ProgramSetup();
    SetActionText(kMsgBootBlockLockout);
    WriteCommand(kBootblockLockoutSequence, 0, 0);
    StopClock.Start();
    short r = 0;
    while (StopClock.End() <= kLockoutWaitMs) {
        if (Cancel() != 0) {
            r = -1;
            break;
        }
        cpu.udelay(1);
        mHdw->Busy(); // runs the queued delay
    }
    AfterProgramSetup();
    return r;
}

void FlB32E::DisplaySectorName(short n) { SetActionText(n == 0 ? 2311 : n == 1 ? 2312 : 0); }

short FlB32E::OrgProgram(unsigned char* buffer, unsigned short) { return StepResult(FlBC::Program(buffer)); }
short FlB32E::OrgRead(unsigned char* buffer, unsigned short) { return StepResult(FlBC::Read(buffer)); }
short FlB32E::OrgBlankCheck(unsigned char*, unsigned short) { return StepResult(FlBC::BlankCheck()); }

// ---- FlB32D ----------------------------------------------------------------------------------

namespace {

// VCP2 driver bits of socket pins 28 and 30 (the device's OE and A9) and of the unprotect
// mode's pins 1, 26, 28 and 30.
constexpr unsigned long kVcp2Pin30 = 0x20;
constexpr unsigned long kVcp2Pins28And30 = 0xA0;
constexpr unsigned long kVcp2UnprotectPins = 0x800A4;
constexpr unsigned long kProtectStatusOffset = 0x202;

void ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

} // namespace

int FlB32D::Config()
{
    if (FlB24A::Config() == 0)
        return 0;
    CfgBatch();
    return 1;
}

void FlB32D::CfgBatch()
{
    // The batch version word of the algorithm data: the older tables up to 1.
    if (pUiData == nullptr || pUiData->BatchVersion <= 1) {
        pProgramBatch = FlB32D_OldProgramBatch;
        pReadBatch = FlB32D_OldReadBatch;
        pBlankCheckBatch = FlB32D_OldBlankCheckBatch;
        pEraseBatch = FlB32D_OldEraseBatch;
        return;
    }
    pProgramBatch = FlB32D_ProgramBatch;
    pReadBatch = FlB32D_ReadBatch;
    pBlankCheckBatch = FlB32D_BlankCheckBatch;
    pEraseBatch = FlB32D_EraseBatch;
    if (FlCfg() != nullptr)
        if (const SectorTable* t = FindSectors(kFlB32DSectors, FlCfg()->DeviceId))
            SetSectorTable(t->words);
}

short FlB32D::Program(unsigned char* buffer) { return XBatchExecute(pProgramBatch, buffer); }
short FlB32D::Read(unsigned char* buffer) { return XBatchExecute(pReadBatch, buffer); }
short FlB32D::Erase() { return BatchExecute(pEraseBatch, nullptr, 0); }
short FlB32D::BlankCheck() { return BatchExecute(pBlankCheckBatch, nullptr, 1) != 0 ? 1 : -1; }

void FlB32D::WE_Set() { mHdw->SetA18(); }
void FlB32D::WE_Reset() { mHdw->ResetA18(); }

void FlB32D::ProgramSetup()
{
    FlBC29::ProgramSetup();
    mHdw->SetVcp2(FlCfg()->IdVoltage);
    cpu.delay(10);
}

void FlB32D::Vcp2Pins(unsigned long mask) { mHdw->ConfigVcp2DriverReg(mask); }

short FlB32D::GetSPM()
{
    ReadSetup();
    mHdw->SetVcp2(FlCfg()->IdVoltage);
    cpu.delay(10);
    Vcp2Pins(0);
    mHdw->SetVcp2_OE();
    Rd_SetAdress(0x200);
    Vcp2Pins(kVcp2Pin30);
    WE_Set();
    mHdw->Reset_Oel();
    unsigned map = 0;
    for (unsigned i = SectorCount(); i-- > 0;) {
        map <<= 1;
        Rd_SetAdress(SectorStart(i) | kProtectStatusOffset);
        if ((mHdw->ReadEpromData() & 0xFF) == 1)
            map |= 1;
    }
    Vcp2Pins(0);
    mHdw->ResetVcp2_OE();
    WriteCommand(ResetList(), 0, 0);
    AfterProgramSetup();
    return static_cast<short>(map);
}

short FlB32D::RdProtect(unsigned char*, unsigned short)
{
    FlCfg()->ProtectMap = static_cast<uint16_t>(GetSPM());
    return 0;
}

short FlB32D::Protect(unsigned char*, unsigned short)
{
    ReadSetup();
    const short failed = ProtectSectors(FlCfg()->ProtectMap);
    AfterProgramSetup();
    // A sector that would not protect fails the batch.
    return failed;
}

short FlB32D::ProtectSectors(unsigned short mask)
{
    WE_Set();
    mHdw->SetVcp2(FlCfg()->IdVoltage);
    cpu.delay(10);
    Vcp2Pins(0);
    mHdw->SetVcp2_OE();
    bool failed = false;
    for (unsigned i = 0; i < SectorCount() && !failed; ++i) {
        if ((mask & (1u << i)) == 0)
            continue;
        const uint32_t start = SectorStart(i);
        Rd_SetAdress(start);
        bool done = false;
        for (int tries = 0; tries < kProtectTries && !done; ++tries) {
            mHdw->Set_Oel();
            Rd_SetAdress(start | kProtectStatusOffset);
            Vcp2Pins(kVcp2Pins28And30);
            ShortDelay(2);
            mHdw->Reset_Cel();
            ShortDelay(4);
            WE_Reset();
            ShortDelay(100);
            Vcp2Pins(kVcp2Pin30);
            WE_Set();
            mHdw->Reset_Oel();
            Rd_SetAdress(start | kProtectStatusOffset);
            done = (mHdw->ReadEpromData() & 0xFF) == 1;
        }
        failed = !done;
    }
    Vcp2Pins(0);
    mHdw->ResetVcp2_OE();
    mHdw->SetEndo();
    WriteCommand(ResetList(), 0, 0);
    mHdw->ResetEndo();
    return failed ? 1 : 0;
}

void FlB32D::SetupSectorUnprotectMode()
{
    Rd_SetAdress(0x1080);
    mHdw->SetVcp1(FlCfg()->Voltage0);
    cpu.delay(10);
    Rd_SetAdress(0x1280);
    mHdw->Set_Oel();
    mHdw->Set_Cel();
    ShortDelay(2);
    Vcp2Pins(kVcp2UnprotectPins);
}

short FlB32D::SetupSectorUnprotectVerify()
{
    Vcp2Pins(0);
    ShortDelay(2);
    mHdw->Reset_Oel();
    mHdw->Reset_Cel();
    mHdw->SetVcp1(4.25f);
    cpu.delay(10);
    mHdw->Set_Oel();
    mHdw->SetEndo();
    WriteCommand(GetASCommandSequence(FlCfg()->DeviceId), 0, 0);
    mHdw->ResetEndo();
    return 2;
}

short FlB32D::Unprotect(unsigned char*, unsigned short)
{
    ReadSetup();
    // Every sector is protected first, so that all of them unprotect together.
    bool protectedLeft = ProtectSectors(0xFF) != 0;
    bool cancelled = false;
    if (!protectedLeft) {
        mHdw->SetVcp2(FlCfg()->IdVoltage);
        cpu.delay(10);
        Vcp2Pins(0);
        mHdw->SetVcp2_OE();
        protectedLeft = true;
        for (int round = 0; round < kUnprotectRounds && protectedLeft && !cancelled; ++round) {
            SetupSectorUnprotectMode();
            ShortDelay(4);
            WE_Reset();
            cpu.delay(10);
            WE_Set();
            const unsigned long status = static_cast<unsigned long>(SetupSectorUnprotectVerify());
            mHdw->Reset_Oel();
            mHdw->Reset_Cel();
            protectedLeft = false;
            for (unsigned i = 0; i < SectorCount() && !protectedLeft; ++i) {
                Rd_SetAdress(SectorStart(i) | status);
                protectedLeft = (mHdw->ReadEpromData() & 0xFF) != 0;
            }
            if (protectedLeft) {
                mHdw->SetEndo();
                WriteCommand(ResetList(), 0, 0);
                mHdw->ResetEndo();
            }
            cancelled = Cancel() != 0;
        }
        mHdw->SetVcp1(FlCfg()->Voltage0);
        cpu.delay(10);
        Vcp2Pins(0);
        mHdw->SetEndo();
        WriteCommand(ResetList(), 0, 0);
        mHdw->ResetEndo();
    }
    AfterProgramSetup();
    if (cancelled)
        return -1;
    return protectedLeft ? 1 : 0;
}

void FlB32D::DisplaySectorName(short n) { Q4ShowMessage(2316, static_cast<long>(n)); }

short FlB32D::OrgProgram(unsigned char* buffer, unsigned short) { return StepResult(FlBC::Program(buffer)); }
short FlB32D::OrgRead(unsigned char* buffer, unsigned short) { return StepResult(FlBC::Read(buffer)); }
short FlB32D::OrgErase(unsigned char*, unsigned short) { return StepResult(FlB24A::Erase()); }
short FlB32D::OrgBlankCheck(unsigned char*, unsigned short) { return StepResult(FlBC::BlankCheck()); }

// ---- FlB32X ----------------------------------------------------------------------------------

short FlB32X::Program(unsigned char* buffer) { return pProgramBatch ? XBatchExecute(pProgramBatch, buffer) : -1; }
short FlB32X::Read(unsigned char* buffer) { return pReadBatch ? XBatchExecute(pReadBatch, buffer) : -1; }
short FlB32X::Erase() { return pEraseBatch ? BatchExecute(pEraseBatch, nullptr, 0) : -1; }
short FlB32X::BlankCheck() { return pBlankCheckBatch && BatchExecute(pBlankCheckBatch, nullptr, 1) != 0 ? 1 : -1; }
