#include "UC4HDWInterface.h"

#include <array>
#include <utility>

#include "HdwTiming.h"
#include "Q4Hdw.h"

namespace q4 {

namespace {

template <std::size_t... I>
int CallWithPairs(Q4Hdw* hardware, unsigned short mode, int count, const std::array<uint32_t, 80>& args,
                  std::index_sequence<I...>)
{
    return hardware->SetCpdPinsActive(mode, count, args[I]...);
}

} // namespace

int SendPinRuns(Q4Hdw* hardware, unsigned short mode, std::span<const PinRun> runs)
{
    std::array<uint32_t, 80> args{};
    int count = 0;
    for (const PinRun& run : runs)
        for (unsigned pin = run.first; pin <= run.last && count < 40; ++pin) {
            args[static_cast<std::size_t>(2 * count)] = pin;
            args[static_cast<std::size_t>(2 * count + 1)] = run.command;
            ++count;
        }
    return CallWithPairs(hardware, mode, count, args, std::make_index_sequence<80>{});
}

void UC4HDWInterface::InitializeSocket(HDW_CFG_STRUCT* config, std::span<const PinRun> mode3,
                                       std::span<const PinRun> mode1)
{
    HDWInterface::Initialize(config);
    pHdw->SetCpdPinsActive(kCpdNewCfg, 4096, uint32_t{0x2});
    SendPinRuns(pHdw, kCpdNewCfgOnlyPins, mode3);
    if (!mode1.empty())
        SendPinRuns(pHdw, kCpdContinueCfg, mode1);
    ConfigPowerPins();
    cpu.delay(100);
}

void UC4HDWInterface::CountAddr() { pHdw->LoadAddrReg(0, 3); }

void UC4HDWInterface::SetUpperAddr(unsigned long a)
{
    (a & 0x10000) ? SetA16() : ResetA16();
    (a & 0x20000) ? SetA17() : ResetA17();
    (a & 0x40000) ? SetA18() : ResetA18();
    (a & 0x80000) ? SetA19() : ResetA19();
}

void UC4HDWInterface::LoadExtReg()
{
    if (ExtPhase != 0) {
        ExtPhase = 0;
        Reset_XLDE();
    } else {
        ExtPhase = 1;
        Set_XLDE();
    }
    ShortT.SetDelayCount(16);
    ShortT.delay();
}

void UC4HDWInterface::SetAddr(unsigned long a)
{
    const auto address = static_cast<uint32_t>(a);
    if (address == LastAddr)
        return;
    if (address == LastAddr + 1) {
        CountAddr();
        if ((address & 0xFFFF) == 0)
            SetUpperAddr(address);
    } else {
        pHdw->LoadAddrReg(address & 0xFFFF, 0);
        SetUpperAddr(address);
    }
    LastAddr = address;
}

void UC4HDWInterface::SetAddr24(unsigned long a)
{
    const auto address = static_cast<uint32_t>(a);
    if (address == LastAddr)
        return;
    if (address == LastAddr + 1)
        CountAddr();
    else
        pHdw->LoadAddrReg(address, 2);
    LastAddr = address;
}

void UC4HDWInterface::SetAddr24ER(unsigned long a)
{
    SetAddr24(a);
    LoadExtReg();
}

void UC4HDWInterface::SetAddr24WER(unsigned long a)
{
    const auto address = static_cast<uint32_t>(a);
    if (address == LastAddr)
        return;
    if (address == 0x5555 || address == 0x2AAA) {
        if (LastAddr + 1 == address) {
            CountAddr();
            LastAddr = address;
        }
        if (address == 0x5555) {
            if (SpecialAddr == 0x5555)
                Set_XAWA();
            Reset_XAWA();
        } else {
            if (SpecialAddr == 0x2AAA)
                Reset_XAWA();
            Set_XAWA();
        }
        SpecialAddr = address;
    } else {
        // Leaving a command address counts once, whatever comes next.
        if (LastAddr == 0x5555 || LastAddr == 0x2AAA)
            CountAddr();
        if (address == LastAddr + 1)
            CountAddr();
        else
            pHdw->LoadAddrReg(address, 2);
        LastAddr = address;
    }
    LoadExtReg();
}

bool UC4HDWInterface::PowerHead(float vcc, float vpp)
{
    if (vcc == 0.0f)
        return false;
    SetVcc(vcc);
    DisChargeVcc();
    if (vpp != 0.0f)
        SetVpp(vpp);
    cpu.delay(100);
    pHdw->EnableDirComp();
    SetGnd_OE();
    return true;
}

void UC4HDWInterface::StandardShutDown(bool withResetLine)
{
    ResetVpp_OE();
    cpu.delay(10);
    Reset_OE();
    SetPgmImpHIGH_Activ();
    Reset_CE();
    ResetVcc_OE();
    SetAddr(0);
    if (withResetLine)
        pHdw->ResetL1_Q71();
    SelectPgmImpPin(0);
    pHdw->LoadDataReg(0, 0);
    ResetGnd_OE();
}

void UC4HDWInterface::ShutDownKeepingCe()
{
    ResetVpp_OE();
    cpu.delay(10);
    Reset_OE();
    SetPgmImpHIGH_Activ();
    ResetVcc_OE();
    SetAddr(0);
    SelectPgmImpPin(0);
    pHdw->LoadDataReg(0, 0);
    ResetGnd_OE();
}

template <class Base>
unsigned short WithSocketData<Base>::ReadDevData()
{
    return static_cast<unsigned short>(this->pHdw->ReadPinData(0) & 0xFFFF);
}

template <class Base>
unsigned char WithSocketData<Base>::DataIsEqual()
{
    this->SetReadbackChannel(0);
    return static_cast<unsigned char>(this->Busy() & 0xFF);
}

template class WithSocketData<UC4HDWInterface>;
template class WithSocketData<PM16HDWInterface>;

} // namespace q4
