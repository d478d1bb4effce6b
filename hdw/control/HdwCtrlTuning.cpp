// Port timing tuning: each delay is lowered from its start value until some byte value no
// longer crosses the port, then set to the failing value plus the safety margin.
#include <cstdint>

#include "HdwCtrl.h"

namespace {

bool AllByteValuesPass(AbstractHdwBase& hdw)
{
    for (unsigned v = 0; v <= 0xFF; ++v)
        if (!hdw.FpgaTest(static_cast<unsigned short>(v), nullptr))
            return false;
    return true;
}

} // namespace

int GCHdwCtrl::TuneDelay(int16_t& delay, void (AbstractHdwBase::*apply)(unsigned long))
{
    if (!mpHdw || !mpHdw->FpgaTest(0xAA, nullptr))
        return 0;
    for (int16_t d = delay; d >= 0; d = delay) {
        (mpHdw->*apply)(static_cast<unsigned long>(d));
        if (!AllByteValuesPass(*mpHdw)) {
            delay = static_cast<int16_t>(d + pInterfaceDat->SafetyMargin);
            (mpHdw->*apply)(static_cast<unsigned long>(delay > 0 ? delay : 0));
            return AllByteValuesPass(*mpHdw) ? 1 : 0;
        }
        delay = static_cast<int16_t>(d - 1);
    }
    // Even delay 0 passed: only the margin stays.
    delay = pInterfaceDat->SafetyMargin;
    (mpHdw->*apply)(static_cast<unsigned long>(delay > 0 ? delay : 0));
    return 1;
}

int GCHdwCtrl::ConfigLptSpeed() { return TuneDelay(pInterfaceDat->LptDelay, &AbstractHdwBase::SetLptDelay); }

int GCHdwCtrl::ConfigBusyDelay() { return TuneDelay(pInterfaceDat->BusyDelay, &AbstractHdwBase::SetBusyDelay); }
