#include "AlgoBasePld.h"

#include <algorithm>
#include <cstring>

#include "Algostrc.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr uint32_t kTimerMaxTicks = 0xFFFF;
} // namespace

AlgoBasePld::AlgoBasePld(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBase(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        EpNumber = 1;
    if (hdw != nullptr && devicePara != nullptr)
        pHdw = hdw;
}

const BASE_PARAM_STRUCT* AlgoBasePld::PldCfg() const { return CfgRecordAs<BASE_PARAM_STRUCT>(pCfgStruct); }

uint32_t AlgoBasePld::FuseCount() const
{
    const BASE_PARAM_STRUCT* cfg = PldCfg();
    return cfg != nullptr ? cfg->LastAddr : 0;
}

unsigned char AlgoBasePld::EmptyValue() const
{
    const BASE_PARAM_STRUCT* cfg = PldCfg();
    return cfg != nullptr ? PldEmptyValue(*cfg, false) : 0;
}

int AlgoBasePld::Init()
{
    if (PldCfg() == nullptr)
        return 0;
    const uint32_t count = FuseCount();
    if (count < MinFuseCount() || count > kMaxFuseCount)
        return 0;
    if (pUiData != nullptr && pUiData->BufSize > 0 && static_cast<uint32_t>(pUiData->BufSize) < FusesNeeded())
        return 0;
    return 1;
}

short AlgoBasePld::Read()
{
    const short r = AlgoBase::Read();
    if (r == 0) {
        // Bit 0 as a fuse: the empty state while the security fuse is not programmed.
        const unsigned char empty = EmptyValue();
        DefineRangeTail(FusesEnd(), SecurityRead() ? static_cast<unsigned char>(empty ^ 1) : empty);
    }
    return r;
}

std::size_t AlgoBasePld::MapSize() const { return std::max<std::size_t>(FuseCount(), FusesNeeded()); }

int AlgoBasePld::BindMap(unsigned char* map)
{
    std::size_t length = MapSize();
    // The device's buffer holds no more than its size.
    if (pUiData != nullptr && pUiData->BufSize > 0 && map != nullptr && map == CurrentData())
        length = static_cast<std::size_t>(pUiData->BufSize);
    return JD_io_ready(map, std::min(length, kMaxFuseCount));
}

FuseMapPtr AlgoBasePld::MakeEmptyBuffer() { return AllocFuseMap(MapSize(), EmptyValue()); }

long AlgoBasePld::CompareBuffer(const unsigned char* a, const unsigned char* b, unsigned long first) const
{
    const uint32_t count = FuseCount();
    for (unsigned long i = first; i < count; ++i) {
        if ((a[i] & 1) != (b[i] & 1))
            return static_cast<long>(i);
    }
    return -1;
}

long AlgoBasePld::GetWrongFuseNum(const unsigned char* expected)
{
    FuseMapPtr fresh = AllocFuseMap(MapSize(), 0);
    if (!fresh)
        return kFuseMapNoMemory;
    SetJedec(fresh.get());
    const long i = CompareBuffer(fresh.get(), expected, 0);
    if (i != -1) {
        ErrorInfo.ErrExpected = expected[i];
        ErrorInfo.ErrRead = fresh[i];
    }
    return i;
}

long AlgoBasePld::GetNotEmptyFuse()
{
    FuseMapPtr rows = AllocFuseMap(MapSize(), 0);
    if (!rows)
        return kFuseMapNoMemory;
    FuseMapPtr empty = MakeEmptyBuffer();
    if (!empty)
        return kFuseMapNoMemory;
    SetJedec(rows.get());
    const long i = CompareBuffer(rows.get(), empty.get(), 0);
    // Also fills expected/read so the log names both.
    if (i >= 0) {
        ErrorInfo.ErrExpected = empty[i];
        ErrorInfo.ErrRead = rows[i];
    }
    return i;
}

void AlgoBasePld::WaitMs(unsigned long ms) { cpu.delay(ms); }

void AlgoBasePld::LoadPulse(uint32_t us)
{
    PulseParts = 1;
    if (pHdw == nullptr)
        return;
    // Tick length of this object's timer, from a pulse that surely fits.
    const uint32_t probeTicks = (0x10000u - pHdw->CalcTimerWert(1024)) & 0xFFFF;
    const uint32_t tickUs = probeTicks != 0 ? 1024 / probeTicks : 2;
    const uint32_t ticks = tickUs != 0 ? us / tickUs : us;
    if (ticks > kTimerMaxTicks)
        PulseParts = static_cast<uint16_t>((ticks + kTimerMaxTicks - 1) / kTimerMaxTicks);
    PartUs = (us + PulseParts - 1) / PulseParts;
    pHdw->LoadTimerSerReg(static_cast<unsigned short>(pHdw->CalcTimerWert(PartUs) & 0xFFFF));
}

bool AlgoBasePld::Cancelled()
{
    const TAG_GLOBAL_ALGOCTRL_DATA* rec = CtrlManager.GetAlgoCtrlData();
    return rec != nullptr && rec->CancelFlag.load() != 0;
}

uint8_t AlgoBasePld::BusyBit() { return pHdw->Busy() != 0 ? 1 : 0; }

bool AlgoBasePld::AwaitPulse()
{
    StopClock.Start();
    pHdw->SetReadbackChannel(6);
    while (pHdw->Busy() != 0) {
        if (StopClock.End() > kPldPulseTimeOutMs || Cancelled())
            return false;
    }
    return !Cancelled();
}

bool AlgoBasePld::PulseAndAwait()
{
    for (uint16_t i = 0; i < PulseParts; ++i) {
        pHdw->StartPgmImpuls();
        // The pulse cannot end sooner: wait its whole milliseconds before polling.
        if (PartUs >= 2000)
            WaitMs(PartUs / 1000 - 1);
        if (!AwaitPulse())
            return false;
    }
    return true;
}

short AlgoBasePld::FailMap()
{
    ErrorInfo.ErrCode = galmsg::kFuseMapOutside;
    ErrorInfo.ErrKind = 5;
    return kGalFailed;
}

short AlgoBasePld::VerifyFuse(long fuse, uint8_t read)
{
    const unsigned char* f = JD_GetFuse(static_cast<short>(fuse), 0, 1);
    if (f == nullptr)
        return -1;
    if ((f[0] & 1) == (read & 1))
        return 0;
    ErrorInfo.ErrAddr = static_cast<uint32_t>(fuse);
    ErrorInfo.ErrExpected = f[0] & 1u;
    ErrorInfo.ErrRead = read & 1u;
    ErrorInfo.ErrCode = 1;
    return -1;
}

void AlgoBasePld::RampVcp1(float v)
{
    pHdw->SetVcp1Slope(v);
    pHdw->SetVcp1(v);
}

void AlgoBasePld::RampVcp2(float v)
{
    pHdw->SetVcp2Slope(v);
    pHdw->SetVcp2(v);
}

namespace {
constexpr uint32_t kGndMask = 0x800;
constexpr uint32_t kVppMask = 0x4000; // VCP2, the edit pin
constexpr uint32_t kVccMask = 0x1000; // VCP1
} // namespace

void AlgoBasePld::SerialEditEntry(float vcc, float vpp, unsigned long settleMs)
{
    pHdw->LedBusyOn();
    pHdw->ConfigGndDriverReg(kGndMask);
    pHdw->SetGnd_OE();
    pHdw->ResetLvpp();
    pHdw->SetEnlvpp();
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    pHdw->ResetP_V();
    pHdw->SetPgmImpHIGH_Activ();
    pHdw->SelectPgmImpPin(1);
    pHdw->ResetEnOpUp();
    pHdw->ResetPessave();
    pHdw->ResetArch();
    pHdw->ResetBe();
    pHdw->ResetClr();
    pHdw->ResetAndBe();
    RampVcp2(vpp);
    pHdw->ConfigVcp2DriverReg(kVppMask);
    WaitMs(10);
    RampVcp1(vcc);
    pHdw->ConfigVcp1DriverReg(kVccMask);
    pHdw->SetVcp1_OE();
    WaitMs(settleMs);
    StepWait();
    pHdw->SetPgmImpLOW_Activ();
    StepWait();
    pHdw->ResetEnlvpp();
    pHdw->SetVcp2_OE();
    StepWait();
    pHdw->SetEnOpUp();
}

void AlgoBasePld::SerialEditExit(float vpp)
{
    pHdw->ResetEnOpUp();
    pHdw->SetVcp2(vpp);
    StepWait();
    pHdw->ResetVcp2_OE();
    pHdw->SetVcp2(5.0f);
    StepWait();
    pHdw->ResetVcp1_OE();
    pHdw->SetVcp1(5.0f);
    StepWait();
    pHdw->ResetSdin();
    pHdw->ResetSclk();
    pHdw->ResetP_V();
    pHdw->ResetPessave();
    pHdw->ResetArch();
    pHdw->ResetBe();
    pHdw->ResetClr();
    pHdw->ResetAndBe();
    StepWait();
    pHdw->SetPgmImpHIGH_Activ();
    StepWait();
    StepWait();
    pHdw->LedReadyOn();
}

void AlgoBasePld::EditPinCycle(float low, float vpp)
{
    pHdw->ResetEnOpUp();
    StepWait();
    pHdw->SetVcp2(low);
    StepWait();
    pHdw->ResetVcp2_OE();
    pHdw->SetEnlvpp();
    StepWait();
    pHdw->ResetEnlvpp();
    pHdw->SetVcp2_OE();
    StepWait();
    pHdw->SetVcp2(vpp);
    StepWait();
    pHdw->SetEnOpUp();
}
