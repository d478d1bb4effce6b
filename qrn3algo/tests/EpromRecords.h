// The EPROM and MX26C records as the tests fill them: the pulse, blank and erase words of a
// 256-word range, and the MX26C pins and signature.
#pragma once

#include <cstring>

#include "EpErasable.h"
#include "MX26C.h"

inline void FillEp3Record(EP3_CFG_STRUCT* cfg, int width, uint16_t flags)
{
    cfg->PulseTime = 100;
    cfg->MaxPulses = 25;
    cfg->OverPulseTime = 300;
    cfg->BlankValue = width == 16 ? 0xFFFF : 0xFF;
    cfg->AlgoOptions = flags;
    cfg->EraseTime = 50000;
    cfg->MaxErasePulses = 5;
    cfg->EraseVoltage = 5.0f;
    cfg->Voltage4 = 14.0f;
}

inline void FillMx26Record(MX26CxxxP_CFG_STRUCT* cfg, const char* vcc, const char* vpp, uint32_t id)
{
    std::strcpy(cfg->GndPins, "20");
    std::strcpy(cfg->VccPins, vcc);
    std::strcpy(cfg->VppPins, vpp);
    cfg->DeviceCode = id;
    cfg->Voltage2 = 12.5f;
    cfg->Voltage3 = 6.25f;
    cfg->Voltage4 = 5.0f;
    cfg->BlankValue = 0xFF;
    cfg->ProgramParam = 100;
    cfg->EraseDelay = 20;
    cfg->ErasePulses = 1;
}
