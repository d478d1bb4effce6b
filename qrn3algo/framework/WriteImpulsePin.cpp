#include "WriteImpulsePin.h"

#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

HDWInterface* xWriteImpulsePin::_hdw = nullptr;

xWriteImpulsePin::xWriteImpulsePin() { _hdw = nullptr; }

void xWriteImpulsePin::Select(unsigned short pin, unsigned short level)
{
    if (_hdw == nullptr)
        return;
    _hdw->SelectPgmImpPin(pin);
    if (level == 0)
        _hdw->SetPgmImpLOW_Activ();
    else if (level == 1)
        _hdw->SetPgmImpHIGH_Activ();
}

void xWriteImpulsePin::Pulse()
{
    if (_hdw == nullptr || Length == 0)
        return;
    _hdw->StartPgmImpuls();
    if (SettleCount != 0) {
        ShortT.SetDelayCount(SettleCount);
        ShortT.delay();
    }
}

unsigned short WriteImpulsePin2mcs::CalcTimerWert(unsigned long us) { return HDWInterface::CalcTimerWert(us); }

void WriteImpulsePin2mcs::SetImpulseLength(unsigned long us)
{
    Length = static_cast<uint32_t>(us);
    SettleCount = static_cast<uint32_t>(us);
    if (_hdw != nullptr)
        _hdw->LoadTimerSerReg(CalcTimerWert(us));
}

void WriteImpulsePin2mcs::PulseLong()
{
    if (_hdw == nullptr || Length == 0)
        return;
    _hdw->SetPgmImpHIGH_Activ();
    cpu.delay(Length / 1000);
    _hdw->SetPgmImpLOW_Activ();
}

unsigned short WriteImpulsePin250ns::CalcTimerWert(unsigned long ns)
{
    uint32_t ticks = static_cast<uint32_t>((ns / 250) % 65536u);
    if (ns % 250 != 0)
        ticks = (ticks + 1) % 65536u;
    return static_cast<unsigned short>((65536u - ticks) % 65536u);
}

void WriteImpulsePin250ns::SetImpulseLength(unsigned long ns)
{
    Length = static_cast<uint32_t>(ns);
    SettleCount = 2;
    if (_hdw != nullptr)
        _hdw->LoadTimerSerReg(CalcTimerWert(ns));
}

MCUxHDWInterface::MCUxHDWInterface(McuHdw* hdw) : xHDWInterface(hdw) { xWriteImpulsePin::SetHDW(this); }

void MCUxHDWInterface::InitializeSocket(HDW_CFG_STRUCT* block)
{
    HDWInterface::Initialize(block);
    ConfigLogicPins();
    ConfigPowerPins();
    cpu.delay(100);
}

MCUxHDWInterface::~MCUxHDWInterface()
{
    if (xWriteImpulsePin::GetHDW() == this)
        xWriteImpulsePin::SetHDW(nullptr);
}

QRN_MCU_NAMESPACE_END
