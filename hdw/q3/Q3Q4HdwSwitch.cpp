#include "Q3Q4HdwSwitch.h"

#include <cstdio>

#include "InterfaceDat.h"
#include "Q3EmuQ4.h"
#include "Q3VoltageOrigin.h"

Q3_Q4_HdwSwitch::Q3_Q4_HdwSwitch(short hdwFileId) : GenericInterfaceHdw(hdwFileId)
{
    Switcher(InterfaceDat.GetHdwApi(), hdwFileId);
}

Q3_Q4_HdwSwitch::~Q3_Q4_HdwSwitch()
{
    delete backEnd;
}

int Q3_Q4_HdwSwitch::Switcher(short api, short hdwFileId)
{
    delete backEnd;
    backEnd = nullptr;
    switch (api) {
    case -1:
    case 0:
        backEnd = new Q3HdwOrigin(hdwFileId);
        return 1;
    case 1:
        backEnd = static_cast<AbstractQ3EmuTemplate*>(new Q3HdwEmulation(hdwFileId));
        return 1;
    default:
        std::fprintf(stderr, "Q3_Q4_HdwSwitch: no voltage back-end for hardware API %d.\n", api);
        return 0;
    }
}

// Without a back-end the object drives no supply: class type 0 (neither Q3 kind), no
// calibration, and the "no hardware" reading of -1.0 V.
short Q3_Q4_HdwSwitch::GetHdwClassType() { return backEnd ? backEnd->GetHdwClassType() : 0; }
void Q3_Q4_HdwSwitch::SetVcp1(float volts) { if (backEnd) backEnd->SetVcp1(volts); }
void Q3_Q4_HdwSwitch::SetVcp2(float volts) { if (backEnd) backEnd->SetVcp2(volts); }
int Q3_Q4_HdwSwitch::CalibDac() { return backEnd ? backEnd->CalibDac() : 0; }
float Q3_Q4_HdwSwitch::ScanVsupply() { return backEnd ? backEnd->ScanVsupply() : -1.0f; }
float Q3_Q4_HdwSwitch::ScanVBatt() { return backEnd ? backEnd->ScanVBatt() : -1.0f; }

void Q3_Q4_HdwSwitch::CfgCPD01AfterFpgaLoadIfNecessary() { if (backEnd) backEnd->CfgCPD01AfterFpgaLoad(); }

unsigned char Q3_Q4_HdwSwitch::ucCalcVcp(float volts, unsigned short channel)
{
    return backEnd ? static_cast<unsigned char>(backEnd->ucCalcVcp(volts, channel) & 0xFF) : 0;
}

void Q3_Q4_HdwSwitch::SetDac(unsigned short channel, unsigned char value) { if (backEnd) backEnd->SetDac(channel, value); }
void Q3_Q4_HdwSwitch::ucSetVcp1(unsigned char value) { if (backEnd) backEnd->ucSetVcp1(value); }
void Q3_Q4_HdwSwitch::ucSetVcp2(unsigned char value) { if (backEnd) backEnd->ucSetVcp2(value); }
void Q3_Q4_HdwSwitch::SelectDacclk() { if (backEnd) backEnd->SelectDacclk(); }
void Q3_Q4_HdwSwitch::SelectVcp1Sclk() { if (backEnd) backEnd->SelectVcp1Sclk(); }
void Q3_Q4_HdwSwitch::SelectVcp2Sclk() { if (backEnd) backEnd->SelectVcp2Sclk(); }
void Q3_Q4_HdwSwitch::SelectGndSclk() { if (backEnd) backEnd->SelectGndSclk(); }
void Q3_Q4_HdwSwitch::SetDacCs() { if (backEnd) backEnd->SetDacCs(); }
void Q3_Q4_HdwSwitch::ResetDacCs() { if (backEnd) backEnd->ResetDacCs(); }
void Q3_Q4_HdwSwitch::SetVcp1_ST() { if (backEnd) backEnd->SetVcp1_ST(); }
void Q3_Q4_HdwSwitch::ResetVcp1_ST() { if (backEnd) backEnd->ResetVcp1_ST(); }
void Q3_Q4_HdwSwitch::SetVcp1_OE() { if (backEnd) backEnd->SetVcp1_OE(); }
void Q3_Q4_HdwSwitch::ResetVcp1_OE() { if (backEnd) backEnd->ResetVcp1_OE(); }
void Q3_Q4_HdwSwitch::SetVcp2_ST() { if (backEnd) backEnd->SetVcp2_ST(); }
void Q3_Q4_HdwSwitch::ResetVcp2_ST() { if (backEnd) backEnd->ResetVcp2_ST(); }
void Q3_Q4_HdwSwitch::SetVcp2_OE() { if (backEnd) backEnd->SetVcp2_OE(); }
void Q3_Q4_HdwSwitch::ResetVcp2_OE() { if (backEnd) backEnd->ResetVcp2_OE(); }
void Q3_Q4_HdwSwitch::SetGnd_ST() { if (backEnd) backEnd->SetGnd_ST(); }
void Q3_Q4_HdwSwitch::ResetGnd_ST() { if (backEnd) backEnd->ResetGnd_ST(); }
void Q3_Q4_HdwSwitch::SetGnd_OE() { if (backEnd) backEnd->SetGnd_OE(); }
void Q3_Q4_HdwSwitch::ResetGnd_OE() { if (backEnd) backEnd->ResetGnd_OE(); }
void Q3_Q4_HdwSwitch::ConfigVcp1DriverReg(unsigned long mask) { if (backEnd) backEnd->ConfigVcp1DriverReg(mask); }
void Q3_Q4_HdwSwitch::LoadVcp1Reg(unsigned long mask) { if (backEnd) backEnd->LoadVcp1Reg(mask); }
void Q3_Q4_HdwSwitch::ConfigVcp2DriverReg(unsigned long mask) { if (backEnd) backEnd->ConfigVcp2DriverReg(mask); }
void Q3_Q4_HdwSwitch::LoadVcp2Reg(unsigned long mask) { if (backEnd) backEnd->LoadVcp2Reg(mask); }
void Q3_Q4_HdwSwitch::ConfigGndDriverReg(unsigned short mask) { if (backEnd) backEnd->ConfigGndDriverReg(mask); }
int Q3_Q4_HdwSwitch::GetDacOffset(unsigned short channel) { return backEnd ? backEnd->GetDacOffset(channel) : 0; }
void Q3_Q4_HdwSwitch::Ep8Hdw_FloatPin36() { if (backEnd) backEnd->Ep8Hdw_FloatPin36(); }
void Q3_Q4_HdwSwitch::Ep8Hdw_ResetPin36() { if (backEnd) backEnd->Ep8Hdw_ResetPin36(); }
void Q3_Q4_HdwSwitch::Ep16And8Hdw_SetOetri() { if (backEnd) backEnd->Ep16And8Hdw_SetOetri(); }
void Q3_Q4_HdwSwitch::Ep16And8Hdw_ResetOetri() { if (backEnd) backEnd->Ep16And8Hdw_ResetOetri(); }
