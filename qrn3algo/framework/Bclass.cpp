#include "Bclass.h"

#include "Hdw.h"

int I_BaseClass::Init()
{
    if (ParseMasks())
        ConfigVxx();
    return 1;
}

short I_BaseClass::ProgrImpulse()
{
    pHdw->StartPgmImpuls();
    pHdw->SetReadbackChannel(6);
    return WaitPulseEnd(pHdw) ? 0 : -1;
}

int I_BaseClass2::Init()
{
    if (ParseMasks()) {
        pRecord->Voltage0 = pRecord->VoltagePair[0].Vcc;
        if (pRecord->VppPinMask != 0) {
            pRecord->Voltage3 = pRecord->VoltagePair[3].Vcc;
            pRecord->Voltage2 = pRecord->VoltagePair[3].Vpp;
            pRecord->Voltage4 = pRecord->VoltagePair[1].Vpp;
        }
        ConfigVxx();
    }
    return 1;
}
