#include "Q4UniversalAlgo.h"

#include <algorithm>
#include <iterator>

#include "Algostrc.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "RecordHandle.h"
#include "TS48Adapters.h"
#include "UC4Adapters.h"
#include "UcSupport.h"

namespace q4 {

namespace {

constexpr uint64_t kReadyTimeoutMs = 60000;

} // namespace

// ---- pulse ----------------------------------------------------------------------------------

void UcPulse::SetImpulseLength(unsigned long microseconds)
{
    mLength = static_cast<uint32_t>(microseconds);
    if (mPins != nullptr)
        mPins->LoadTimerSerReg(HDWInterface::CalcTimerWert(microseconds));
}

void UcPulse::Pulse()
{
    if (mPins == nullptr || mLength == 0)
        return;
    mPins->StartPgmImpuls();
    ShortT.SetDelayCount(mLength);
    ShortT.delay();
}

void UcPulse::PulseLong()
{
    if (mPins == nullptr || mLength == 0)
        return;
    mPins->SetPgmImpHIGH_Activ();
    cpu.delay(mLength / 1000);
    mPins->SetPgmImpLOW_Activ();
}

// ---- life cycle -----------------------------------------------------------------------------

Q4UniversalAlgo::Q4UniversalAlgo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters,
                                 TAG_UI_ALGODATA_QRN3* algorithmData, Q4UC_FIELDS* record, AdapterMaker makeAdapter)
    : Qrn4AlgoBase(hardware, deviceParameters, algorithmData), m_pHdw(hardware),
      m_pCfg(deviceParameters != nullptr && algorithmData != nullptr ? record : nullptr), mMakeAdapter(makeAdapter)
{
}

Q4UniversalAlgo::~Q4UniversalAlgo()
{
    if (m_Powered != 0 && m_pAdapter != nullptr)
        ShutDown();
    m_pAdapter.reset();
}

int Q4UniversalAlgo::RegionCount() const { return std::min<int>(m_pCfg->RegionCount, static_cast<int>(kQ4RegionMax)); }

int Q4UniversalAlgo::Init()
{
    if (m_pCfg == nullptr || m_pHdw == nullptr)
        return 0;
    if (m_Walk.Init(m_pCfg->DataWidth, m_pCfg->LastAddr, pUiData, &CtrlManager) == 0)
        return 0;
    // The region table holds 32 entries; a page buffer holds 512 bytes, and the page mask
    // needs a power of two.
    if (m_pCfg->RegionCount > kQ4RegionMax)
        return 0;
    const uint32_t page = m_pCfg->PageSize;
    const uint32_t maxPage = m_pCfg->DataWidth == 16 ? 256 : 512;
    if (page != 0 && (page > maxPage || (page & (page - 1)) != 0))
        return 0;
    m_pAdapter = mMakeAdapter(m_pCfg->AdapterSelect, m_pHdw);
    if (m_pAdapter == nullptr)
        return 0;
    m_pAdapter->Initialize(&m_pCfg->Hdw);
    m_Pulse.Bind(m_pAdapter.get());
    return 1;
}

// ---- actions --------------------------------------------------------------------------------

short Q4UniversalAlgo::RunAction(unsigned short action, unsigned char* buffer)
{
    // An action needs the adapter of a successful Init.
    if (m_pAdapter == nullptr || m_pCfg == nullptr)
        return -1;
    const bool withBuffer = action <= 2;
    if (action != 1)
        m_SkipMask = 0;
    m_StartEpNumber = GetEpNumber();
    if (withBuffer)
        m_Buffer = buffer;
    if (action == 1) {
        if (Err().ErrWord != 0) {
            Err().ErrCode = m_SavedErrCode;
            Err().ErrKind = m_SavedErrKind;
        } else {
            m_SkipMask = 0;
            m_SavedErrCode = 0;
            m_SavedErrKind = 0;
            m_ProgramDone = 0;
            Err().ErrAddr = 0xFFFFFFFFu;
        }
    }
    ProcessAction(action);
    if (withBuffer && m_Result == 0)
        FinishAction();
    return m_Result;
}

short Q4UniversalAlgo::Read(unsigned char* buffer) { return RunAction(0, buffer); }
short Q4UniversalAlgo::Program(unsigned char* buffer) { return RunAction(1, buffer); }
short Q4UniversalAlgo::Verify(unsigned char* buffer) { return RunAction(2, buffer); }
short Q4UniversalAlgo::BlankCheck() { return RunAction(3, nullptr); }
short Q4UniversalAlgo::Erase() { return RunAction(4, nullptr); }

void Q4UniversalAlgo::ProcessAction(unsigned short action)
{
    static constexpr OpRow kOpTable[] = {
        {0x01, &Q4UniversalAlgo::ReadArray},
        {0x02, &Q4UniversalAlgo::ProgrArray},
        {0x03, &Q4UniversalAlgo::VerifyArray},
        {0x04, &Q4UniversalAlgo::EraseArray},
        {0x05, &Q4UniversalAlgo::BCheckArray},
        {0x06, &Q4UniversalAlgo::EraseArray_FF},
        {0x1D, &Q4UniversalAlgo::ReadIdentData_90},
        {0x32, &Q4UniversalAlgo::SW_Protect},
        {0x33, &Q4UniversalAlgo::SW_UnProtect},
        {0x34, &Q4UniversalAlgo::BBL_Protect},
        {0x2E, &Q4UniversalAlgo::ProtectSectorsHV},
        {0x2F, &Q4UniversalAlgo::UnProtectSectorsHV},
        {0x30, &Q4UniversalAlgo::UnProtectSectorsHV_98406},
        {0xFFFF, nullptr},
    };
    m_Result = 0;
    m_ProtectMask = 0;
    const UClassActionScript& scripts = m_pCfg->ActionScript;
    // clang-format off
    const uint16_t *const byAction[] = {scripts.Read, scripts.Program, scripts.Verify, scripts.BlankCheck,
                                        scripts.Erase};
    // clang-format on
    m_Script = action < std::size(byAction) ? byAction[action] : nullptr;
    // A script without its end word stops after its sixteenth word.
    for (std::size_t i = 0; m_Script != nullptr && i < kStepListSize && m_Result == 0; ++i) {
        const uint16_t w = m_Script[i];
        if (w == 0)
            break;
        const uint16_t n = w & 0x0FFF;
        switch (w >> 12) {
        case 0x1:
            Setup(n);
            break;
        case 0x2:
            ShutDown();
            break;
        case 0x3: {
            const OpRow* row = kOpTable;
            while (row->code != 0xFFFF && row->code != n)
                ++row;
            if (row->op != nullptr) {
                (this->*row->op)();
            } else {
                CtrlManager.Q4ShowMessage(kMsgOperationNotFound);
                m_Result = -1;
            }
            break;
        }
        default:
            break;
        }
    }
    if (m_Result != 0)
        ShutDown();
}

void Q4UniversalAlgo::Setup(unsigned long mode)
{
    static constexpr WaitMethod kWaits[] = {
        &Q4UniversalAlgo::wait_for_READY_Null,
        &Q4UniversalAlgo::wait_for_READY_Timing,
        &Q4UniversalAlgo::wait_for_READY_PollingBit7,
        &Q4UniversalAlgo::wait_for_READY_PollingBit7Q5,
        &Q4UniversalAlgo::wait_for_READY_PollingBit7Hard,
        &Q4UniversalAlgo::wait_for_READY_PollingBit7Hard_CEToggle,
        &Q4UniversalAlgo::wait_for_READY_PollingData,
        &Q4UniversalAlgo::wait_for_READY_PollingDataHard,
        &Q4UniversalAlgo::wait_for_READY_PollingDataHard_CEToggle,
        &Q4UniversalAlgo::wait_for_READY_ToggleBit6,
        &Q4UniversalAlgo::wait_for_READY_ToggleBit6_CEToggle,
        &Q4UniversalAlgo::wait_for_READY_RegStatus,
    };
    const auto waitOf = [](uint16_t code) {
        return code < std::size(kWaits) ? kWaits[code] : &Q4UniversalAlgo::wait_for_READY_Null;
    };
    m_ProgWait = waitOf(m_pCfg->ProgramWait);
    m_EraseWait = waitOf(m_pCfg->EraseWait);
    const float vcc = m_pCfg->Voltage0;
    float vpp = 0.0f;
    const float vppVolts = m_pCfg->Voltage2;
    switch (mode) {
    case 0:
        m_SetupAddr = m_pCfg->ModeWord[0];
        break;
    case 1:
        m_SetupAddr = m_pCfg->ModeWord[2];
        vpp = m_pCfg->VppPinsErase != 0 ? vppVolts : 0.0f;
        break;
    case 2:
        m_SetupAddr = m_pCfg->ModeWord[1];
        vpp = m_pCfg->VppPinsProgram != 0 ? vppVolts : 0.0f;
        break;
    case 3:
        m_SetupAddr = m_pCfg->ModeWord[3];
        vpp = m_pCfg->VppPinsSpecial != 0 ? vppVolts : 0.0f;
        break;
    default:
        break;
    }
    if (m_Powered != 0)
        ShutDown();
    m_pAdapter->LedBusyOn();
    m_pAdapter->Setup(vcc, vpp, m_SetupAddr, mode);
    m_Powered = 1;
    cpu.delay(200);
    m_Pulse.SetImpulseLength(m_pCfg->CmdPulse);
    BlockUnlock();
    BlockLockClear();
}

void Q4UniversalAlgo::BlockUnlock()
{
    Q4UCCmdRec& unlock = m_pCfg->UnlockCmd;
    const int count = CountOf(unlock);
    if (count == 0)
        return;
    for (int i = 0; i < RegionCount(); ++i) {
        if ((m_pCfg->Regions[i].Attr & 0x40000) == 0)
            continue;
        unlock.Addr[1] = m_pCfg->Regions[i].Start;
        Window window;
        window.Close();
        for (int j = 0; j < count; ++j)
            WriteDataByte(unlock.Addr[j], static_cast<unsigned char>(unlock.Data[j] & 0xFF));
    }
}

void Q4UniversalAlgo::BlockLockClear()
{
    const LockBlockRun* run = LockBlocksOf(m_pCfg->DeviceSignature);
    for (int k = 0; run != nullptr && k < run->blocks; ++k) {
        Window window;
        window.Close();
        WriteDataByte(0x909, 0x60);
        WriteDataByte(run->first + static_cast<uint32_t>(k) * 0x8000, 0xD0);
    }
}

void Q4UniversalAlgo::ShutDown()
{
    m_pAdapter->ResetEndo();
    m_pAdapter->Set_OE();
    cpu.delay(1);
    m_pAdapter->Set_CE();
    cpu.delay(10);
    m_pAdapter->SetAddr(m_SetupAddr);
    m_pAdapter->ShutDown();
    m_Powered = 0;
    m_pAdapter->LedReadyOn();
    cpu.delay(100);
}

void Q4UniversalAlgo::FinishAction()
{
    const unsigned short number = GetEpNumber();
    if (number != 0 && number == m_StartEpNumber)
        while (m_Walk.SetNextAdr() != 0) {
        }
    m_CheckId = 1;
}

// ---- bus cycles ----------------------------------------------------------------------------

unsigned char Q4UniversalAlgo::ReadDataByte(unsigned long a)
{
    m_pAdapter->SetAddr(m_SetupAddr | a);
    return static_cast<unsigned char>(ReadDataWord() & 0xFF);
}

unsigned short Q4UniversalAlgo::ReadDataWord()
{
    m_pAdapter->SetDirComp();
    m_pAdapter->Reset_CE();
    m_pAdapter->Reset_OE();
    const unsigned short v = m_pAdapter->ReadDevData();
    m_pAdapter->Set_OE();
    m_pAdapter->Set_CE();
    return v;
}

unsigned short Q4UniversalAlgo::ReadDataWord(unsigned long a)
{
    m_pAdapter->SetAddr(m_SetupAddr | a);
    return ReadDataWord();
}

void Q4UniversalAlgo::WriteDataByte(unsigned long a, unsigned char b)
{
    m_pAdapter->SetAddr(m_SetupAddr | a);
    m_pAdapter->SetData(b);
    m_pAdapter->SetDirLS();
    m_pAdapter->SetEndo();
    m_pAdapter->Reset_CE();
    cpu.delay(0);
    m_Pulse.Pulse();
    m_pAdapter->Set_CE();
    m_pAdapter->ResetEndo();
}

void Q4UniversalAlgo::WriteDataWord(unsigned long a, unsigned short w)
{
    m_pAdapter->SetAddr(m_SetupAddr | a);
    m_pAdapter->SetData(w);
    m_pAdapter->SetDirLS();
    m_pAdapter->SetEndo();
    m_pAdapter->Reset_CE();
    m_Pulse.Pulse();
    m_pAdapter->Set_CE();
    m_pAdapter->ResetEndo();
}

void Q4UniversalAlgo::ProgrImpulse() { m_Pulse.Pulse(); }

void Q4UniversalAlgo::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void Q4UniversalAlgo::EraseImpulse()
{
    const uint32_t pre = m_pCfg->ErasePreDelay, post = m_pCfg->ErasePostDelay;
    if (pre != 0)
        ShortDelay(pre);
    if (m_pCfg->ErasePulse > 130999) {
        m_Pulse.PulseLong();
        if (post != 0)
            cpu.delay(post / 1000);
        return;
    }
    ProgrImpulse();
    if (m_Result == 0 && post != 0)
        ShortDelay(post);
}

// ---- ready-waits ---------------------------------------------------------------------------

template <class Poll>
bool Q4UniversalAlgo::PollUntilReady(Poll poll)
{
    StopClock.Start();
    for (;;) {
        if (StopClock.End() > kReadyTimeoutMs || Cancelled())
            return false;
        if (poll())
            return true;
    }
}

void Q4UniversalAlgo::wait_for_READY_Null(unsigned long, unsigned short) {}

void Q4UniversalAlgo::wait_for_READY_Timing(unsigned long p, unsigned short)
{
    if (p != 0)
        ShortDelay(p);
}

template <class Ready>
void Q4UniversalAlgo::PollDataWithCeHeld(unsigned long p, Ready ready)
{
    if (p != 0)
        ShortDelay(p);
    UC4HDWInterface& io = *m_pAdapter;
    io.Reset_CE();
    io.SetDirComp();
    const bool done = PollUntilReady([&] {
        io.Reset_OE();
        const unsigned short value = io.ReadDevData();
        io.Set_OE();
        return ready(value);
    });
    io.Set_CE();
    if (!done)
        m_Result = -1;
}

template <class Ready>
void Q4UniversalAlgo::PollLine(unsigned long p, unsigned char channel, bool toggleCe, Ready ready)
{
    if (p != 0)
        ShortDelay(p);
    UC4HDWInterface& io = *m_pAdapter;
    if (toggleCe) {
        io.SetReadbackChannel(channel);
    } else if (channel == 2) {
        io.SetReadbackChannel(channel);
        io.Reset_CE();
    } else {
        io.Reset_CE();
        io.SetReadbackChannel(channel);
    }
    io.SetDirComp();
    const bool done = PollUntilReady([&] {
        if (toggleCe)
            io.Reset_CE();
        io.Reset_OE();
        if (toggleCe && channel == 0)
            cpu.delay(0);
        const bool equal = ready(io.Busy());
        io.Set_OE();
        if (toggleCe)
            io.Set_CE();
        return equal;
    });
    if (!toggleCe)
        io.Set_CE();
    if (!done)
        m_Result = -1;
}

void Q4UniversalAlgo::PollToggleBit(unsigned long p, bool toggleCe)
{
    UC4HDWInterface& io = *m_pAdapter;
    io.SetDirComp();
    if (p != 0)
        ShortDelay(p);
    io.Reset_CE();
    io.Reset_OE();
    unsigned short previous = io.ReadDevData();
    io.Set_OE();
    if (toggleCe)
        io.Set_CE();
    const bool done = PollUntilReady([&] {
        if (toggleCe)
            io.Reset_CE();
        io.Reset_OE();
        const unsigned short current = io.ReadDevData();
        io.Set_OE();
        if (toggleCe)
            io.Set_CE();
        const bool still = (previous & 0x40) == (current & 0x40);
        previous = current;
        return still;
    });
    if (toggleCe)
        cpu.delay(100);
    else
        io.Set_CE();
    if (!done)
        m_Result = -1;
}

void Q4UniversalAlgo::wait_for_READY_PollingBit7(unsigned long p, unsigned short d)
{
    PollDataWithCeHeld(p, [d](unsigned short v) { return (v & 0x80) == (d & 0x80); });
}

void Q4UniversalAlgo::wait_for_READY_PollingBit7Q5(unsigned long p, unsigned short d)
{
    if (p != 0)
        ShortDelay(p);
    UC4HDWInterface& io = *m_pAdapter;
    io.Reset_CE();
    io.SetDirComp();
    bool failedCheck = false;
    const bool ready = PollUntilReady([&] {
        io.Reset_OE();
        unsigned short s = io.ReadDevData() & 0xFF;
        if ((s & 0x80) == (d & 0x80)) {
            io.Set_OE();
            return true;
        }
        if (s & 0x20) {
            // Bit 5 reports the time limit exceeded: one more read decides.
            s = io.ReadDevData();
            io.Set_OE();
            failedCheck = (s & 0x80) != (d & 0x80);
            return true;
        }
        io.Set_OE();
        return false;
    });
    io.Set_CE();
    if (!ready || failedCheck)
        m_Result = -1;
}

void Q4UniversalAlgo::wait_for_READY_PollingBit7Hard(unsigned long p, unsigned short d)
{
    PollLine(p, 2, false, [d](unsigned char busy) { return busy == (d & 0x80); });
}

void Q4UniversalAlgo::wait_for_READY_PollingBit7Hard_CEToggle(unsigned long p, unsigned short d)
{
    PollLine(p, 2, true, [d](unsigned char busy) { return busy == (d & 0x80); });
}

void Q4UniversalAlgo::wait_for_READY_PollingData(unsigned long p, unsigned short d)
{
    PollDataWithCeHeld(p, [d](unsigned short v) { return (v & 0xFF) == d; });
}

void Q4UniversalAlgo::wait_for_READY_PollingDataHard(unsigned long p, unsigned short)
{
    PollLine(p, 0, false, [](unsigned char busy) { return busy != 0; });
}

void Q4UniversalAlgo::wait_for_READY_PollingDataHard_CEToggle(unsigned long p, unsigned short)
{
    PollLine(p, 0, true, [](unsigned char busy) { return busy != 0; });
}

void Q4UniversalAlgo::wait_for_READY_ToggleBit6(unsigned long p, unsigned short) { PollToggleBit(p, false); }

void Q4UniversalAlgo::wait_for_READY_ToggleBit6_CEToggle(unsigned long p, unsigned short) { PollToggleBit(p, true); }

void Q4UniversalAlgo::wait_for_READY_RegStatus(unsigned long p, unsigned short)
{
    if (p != 0)
        ShortDelay(p);
    const Q4UC_FIELDS& cfg = *m_pCfg;
    if (CountOf(cfg.ReadStatusCmd) != 0)
        WriteDataWord(cfg.ReadStatusCmd.Addr[0], cfg.ReadStatusCmd.Data[0]);
    UC4HDWInterface& io = *m_pAdapter;
    io.SetDirComp();
    io.Reset_CE();
    unsigned short status = 0;
    const bool ready = PollUntilReady([&] {
        io.Reset_OE();
        status = io.ReadDevData() & 0xFF;
        io.Set_OE();
        return (status & 0x80) != 0;
    });
    io.Set_CE();
    if (CountOf(cfg.ClearStatusCmd) != 0)
        WriteDataWord(cfg.ClearStatusCmd.Addr[0], cfg.ClearStatusCmd.Data[0]);
    if (CountOf(cfg.ResetCmd) != 0)
        WriteDataWord(cfg.ResetCmd.Addr[0], cfg.ResetCmd.Data[0]);
    if (!ready || (status & 0x38) != 0)
        m_Result = -1;
}

// ---- walk helpers ---------------------------------------------------------------------------

bool Q4UniversalAlgo::WalkToRegion(uint32_t start)
{
    if (m_Walk.GetEpAdr() >= start)
        return true;
    return m_Walk.ForceAdr(start) != 0;
}

uint16_t Q4UniversalAlgo::BufferWord(unsigned long p) const
{
    const int32_t size = pUiData->BufSize;
    auto byteAt = [&](unsigned long i) -> uint16_t { return static_cast<int64_t>(i) < size ? m_Buffer[i] : 0xFF; };
    uint16_t w = byteAt(p);
    if (m_pCfg->DataWidth == 16)
        w = static_cast<uint16_t>(w | (byteAt(p + 1) << 8));
    return w;
}

unsigned long Q4UniversalAlgo::DeviceAddressOf(unsigned long bufferAddress) const
{
    if (pUiData->ActiveRange >= kBufferRangeCount)
        return bufferAddress;
    const TAG_BUFFER_RANGE& range = pUiData->Range[pUiData->ActiveRange];
    const DeviceSetLayout layout = LayoutFor(m_pCfg->DataWidth, pUiData->BufWidth);
    if (layout.AdrStep == 0)
        return bufferAddress;
    const unsigned short number = m_Walk.GetEpNumber();
    const unsigned long lane = number > 0 ? static_cast<unsigned long>(layout.LaneStep) * (number - 1u) : 0;
    const unsigned long offset = bufferAddress - range.BufStart - lane;
    return range.DevStart + offset / layout.AdrStep;
}

// ---- read, verify, blank check, fill -------------------------------------------------------

template <class BeginRegion, class Work>
Q4UniversalAlgo::WalkEnd Q4UniversalAlgo::WalkRegions(BeginRegion beginRegion, Work work)
{
    bool done = false;
    for (int i = 0; i < RegionCount() && !done && m_Result == 0; ++i) {
        if (!WalkToRegion(m_pCfg->Regions[i].Start))
            return WalkEnd::Gap;
        const uint32_t end = RegionEnd(i);
        const RegionPlan plan = beginRegion(i, end);
        if (plan == RegionPlan::Skip)
            continue;
        if (plan == RegionPlan::Stop)
            return WalkEnd::Stopped;
        unsigned long a = m_Walk.GetEpAdr();
        while (!done && m_Walk.GetEpAdr() <= end) {
            a = m_Walk.GetEpAdr();
            const unsigned long p = m_Walk.GetPufferAdr();
            if (Cancelled()) {
                m_Walk.ShowAdr(0, a);
                m_Result = -1;
                return WalkEnd::Cancelled;
            }
            m_Walk.ShowAdr(1, a);
            if (!work(a, p))
                return WalkEnd::Stopped;
            done = m_Walk.SetNextAdr() == 0;
        }
        m_Walk.ShowAdr(0, a);
    }
    return WalkEnd::Finished;
}

unsigned char Q4UniversalAlgo::CompareAt(unsigned long a)
{
    m_pAdapter->SetAddr(m_SetupAddr | a);
    m_pAdapter->Reset_CE();
    m_pAdapter->Reset_OE();
    cpu.delay(0);
    const unsigned char equal = m_pAdapter->Busy();
    m_pAdapter->Set_OE();
    m_pAdapter->Set_CE();
    return equal;
}

void Q4UniversalAlgo::ReadArray()
{
    if (m_Walk.SetNextAdr() == 0) {
        m_Result = -1;
        return;
    }
    const int32_t size = pUiData->BufSize;
    const WalkEnd end = WalkRegions(
        [this](int, uint32_t) {
            m_pAdapter->ResetEndo();
            return RegionPlan::Work;
        },
        [&](unsigned long a, unsigned long p) {
            const unsigned short w = ReadDataWord(a);
            if (static_cast<int64_t>(p) < size)
                m_Buffer[p] = static_cast<unsigned char>(w & 0xFF);
            if (m_pCfg->DataWidth == 16 && static_cast<int64_t>(p) + 1 < size)
                m_Buffer[p + 1] = static_cast<unsigned char>(w >> 8);
            return true;
        });
    if (end == WalkEnd::Finished)
        m_pCfg->ProtectSelect = m_ProtectMask;
}

void Q4UniversalAlgo::VerifyArray()
{
    if ((m_pCfg->SelectedOptions & 1) == 0 || (Err().ErrWord != 0 && Err().ErrAddr >= m_pCfg->LastAddr))
        return;
    CtrlManager.Q4ShowMessage(kMsgVerifyStart);
    m_pAdapter->SetReadbackChannel(0);
    if (m_Walk.SetNextAdr() == 0) {
        m_Walk.ShowAdr(0, 0xFFFFFFFFu);
        m_Result = -1;
        return;
    }
    WalkRegions(
        [this](int i, uint32_t end) {
            if (((m_SkipMask >> i) & 1u) == 0)
                return RegionPlan::Work;
            while (m_Walk.GetEpAdr() <= end)
                if (m_Walk.ForceAdr(end + 1) == 0) {
                    RewindWalk();
                    return RegionPlan::Stop;
                }
            return RegionPlan::Skip;
        },
        [this](unsigned long a, unsigned long p) {
            const uint16_t expected = BufferWord(p);
            m_pAdapter->SetData(expected);
            m_pAdapter->SetDirComp();
            if (CompareAt(a) != 0)
                return true;
            m_Walk.ShowAdr(0, a);
            m_SavedErrCode = Err().ErrCode;
            m_SavedErrKind = Err().ErrKind;
            Err().BatchStep = static_cast<uint32_t>(p);
            Err().ErrAddr = static_cast<uint32_t>(a);
            Err().ErrUnit = kErrUnitDeviceWord;
            Err().ErrExpected = expected;
            Err().ErrRead = ReadDataWord(a);
            Err().ErrKind = 0;
            Err().ErrCode = 1;
            m_Result = -1;
            return false;
        });
}

void Q4UniversalAlgo::BCheckArray()
{
    m_StartEpNumber = GetEpNumber();
    CtrlManager.Q4ShowMessage(kMsgBlankCheckStart);
    m_pAdapter->SetReadbackChannel(0);
    m_pAdapter->SetDirComp();
    if (m_Walk.SetNextAdr() == 0) {
        m_Result = -1;
        return;
    }
    WalkRegions(
        [this](int i, uint32_t end) {
            if (((m_SkipMask >> i) & 1u) == 0) {
                m_pAdapter->SetData(m_pCfg->ErasedValue);
                return RegionPlan::Work;
            }
            while (m_Walk.GetEpAdr() <= end)
                if (m_Walk.SetNextAdr() == 0) {
                    RewindWalk();
                    return RegionPlan::Stop;
                }
            return RegionPlan::Skip;
        },
        [this](unsigned long a, unsigned long) {
            if (CompareAt(a) != 0)
                return true;
            Err().ErrAddr = static_cast<uint32_t>(a);
            Err().ErrUnit = kErrUnitDeviceWord;
            Err().ErrExpected = m_pCfg->ErasedValue;
            Err().ErrRead = ReadDataWord(a);
            Err().ErrCode = 1;
            Err().ErrKind = 0;
            m_Walk.ShowAdr(0, a);
            m_Result = -1;
            return false;
        });
    if (m_Result == 0)
        RewindWalk();
}

void Q4UniversalAlgo::EraseArray_FF()
{
    m_Pulse.SetImpulseLength(m_pCfg->CmdPulse);
    m_pAdapter->SetData(m_pCfg->ErasedValue);
    unsigned long a = 0;
    for (; a <= m_pCfg->LastAddr; ++a) {
        if (Cancelled()) {
            m_Walk.ShowAdr(0, a);
            m_Result = -1;
            return;
        }
        m_Walk.ShowAdr(1, a);
        m_pAdapter->SetAddr(m_SetupAddr | a);
        m_pAdapter->SetDirLS();
        m_pAdapter->SetEndo();
        m_pAdapter->Reset_CE();
        ProgrImpulse();
        m_pAdapter->Set_CE();
        m_pAdapter->ResetEndo();
        (this->*m_ProgWait)(m_pCfg->ProgramTime, m_pCfg->ErasedValue);
        if (m_Result != 0) {
            m_Walk.ShowAdr(0, a);
            return;
        }
    }
    m_Walk.ShowAdr(0, a);
}

// ---- commands ------------------------------------------------------------------------------

void Q4UniversalAlgo::SendCommands(const Q4UCCmdRec& block, bool bytes, bool toOwnAddresses, uint32_t address)
{
    for (int j = 0; j < CountOf(block); ++j) {
        const uint32_t at = toOwnAddresses ? block.Addr[j] : address;
        if (bytes)
            WriteDataByte(at, static_cast<unsigned char>(block.Data[j] & 0xFF));
        else
            WriteDataWord(at, block.Data[j]);
    }
}

// ---- factory classes -------------------------------------------------------------------------

template <class Record>
Q4UC_FIELDS* UniversalRecord(TAG_DEVICE_PARA* deviceParameters)
{
    return deviceParameters != nullptr ? CfgRecordAs<Record>(deviceParameters->CfgStruct) : nullptr;
}

Q4UClass::Q4UClass(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Q4UniversalAlgo(hardware, deviceParameters, algorithmData, UniversalRecord<Record>(deviceParameters),
                      &MakeUC4Adapter)
{
}

PM16algo::PM16algo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Q4UniversalAlgo(hardware, deviceParameters, algorithmData, UniversalRecord<Record>(deviceParameters),
                      &MakePM16Adapter)
{
}

} // namespace q4
