#include "EpromSteps.h"

#include "Hdw.h"
#include "HdwTiming.h"

float EpStepVolts(const EP_CFG_STRUCT* cfg, const EpStep& step)
{
    switch (step.Volt) {
    case EpVolt::Read:
        return cfg->Voltage0;
    case EpVolt::Verify:
        return cfg->Voltage1;
    case EpVolt::Prog2:
        return cfg->Voltage2;
    case EpVolt::Prog1:
        return cfg->Voltage3;
    case EpVolt::Fixed:
        break;
    }
    return step.Fixed;
}

void RunEpSteps(Hdw* hdw, const EP_CFG_STRUCT* cfg, std::span<const EpStep> steps)
{
    for (const EpStep& s : steps) {
        switch (s.Op) {
        case EpOp::V1:
            hdw->SetVcp1(EpStepVolts(cfg, s));
            break;
        case EpOp::V2:
            hdw->SetVcp2(EpStepVolts(cfg, s));
            break;
        case EpOp::Cfg1:
            hdw->ConfigVcp1DriverReg(s.Arg);
            break;
        case EpOp::Cfg2:
            hdw->ConfigVcp2DriverReg(s.Arg);
            break;
        case EpOp::On1:
            hdw->SetVcp1_OE();
            break;
        case EpOp::Off1:
            hdw->ResetVcp1_OE();
            break;
        case EpOp::On2:
            hdw->SetVcp2_OE();
            break;
        case EpOp::Off2:
            hdw->ResetVcp2_OE();
            break;
        case EpOp::Wait:
            cpu.delay(s.Arg);
            break;
        case EpOp::Adr:
            hdw->SetAdress(s.Arg);
            break;
        case EpOp::Pin:
            hdw->SelectPgmImpPin(static_cast<unsigned char>(s.Arg));
            break;
        case EpOp::High:
            hdw->SetPgmImpHIGH_Activ();
            break;
        case EpOp::Low:
            hdw->SetPgmImpLOW_Activ();
            break;
        case EpOp::SetCel:
            hdw->Set_Cel();
            break;
        case EpOp::ResetCel:
            hdw->Reset_Cel();
            break;
        case EpOp::SetOel:
            hdw->Set_Oel();
            break;
        case EpOp::ResetOel:
            hdw->Reset_Oel();
            break;
        case EpOp::ResetEndo:
            hdw->ResetEndo();
            break;
        case EpOp::SetA17:
            hdw->SetA17();
            break;
        case EpOp::SetA18:
            hdw->SetA18();
            break;
        case EpOp::Gnd:
            hdw->ConfigGndDriverReg(static_cast<unsigned short>(s.Arg));
            hdw->SetGnd_OE();
            break;
        case EpOp::Oetri:
            hdw->SetOetri();
            break;
        case EpOp::Timer:
            hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->PulseTime));
            break;
        case EpOp::LedBusy:
            hdw->LedBusyOn();
            break;
        case EpOp::LedReady:
            hdw->LedReadyOn();
            break;
        }
    }
}
