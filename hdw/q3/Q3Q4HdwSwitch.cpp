#include "Q3Q4HdwSwitch.h"

#include <cstdio>

#include "InterfaceDat.h"
#include "Q3EmuQ4.h"
#include "Q3VoltageOrigin.h"

Q3_Q4_HdwSwitch::Q3_Q4_HdwSwitch(short hdwFileId) : GenericInterfaceHdw(hdwFileId)
{
    Switcher(InterfaceDat.GetHdwApi(), hdwFileId);
}

Q3_Q4_HdwSwitch::~Q3_Q4_HdwSwitch() { delete backEnd; }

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
void Q3_Q4_HdwSwitch::SetVcp1(float volts)
{
    if (backEnd)
        backEnd->SetVcp1(volts);
}
void Q3_Q4_HdwSwitch::SetVcp2(float volts)
{
    if (backEnd)
        backEnd->SetVcp2(volts);
}
int Q3_Q4_HdwSwitch::CalibDac() { return backEnd ? backEnd->CalibDac() : 0; }
float Q3_Q4_HdwSwitch::ScanVsupply() { return backEnd ? backEnd->ScanVsupply() : -1.0f; }
float Q3_Q4_HdwSwitch::ScanVBatt() { return backEnd ? backEnd->ScanVBatt() : -1.0f; }

void Q3_Q4_HdwSwitch::CfgCPD01AfterFpgaLoadIfNecessary()
{
    if (backEnd)
        backEnd->CfgCPD01AfterFpgaLoad();
}

unsigned char Q3_Q4_HdwSwitch::ucCalcVcp(float volts, unsigned short channel)
{
    return backEnd ? static_cast<unsigned char>(backEnd->ucCalcVcp(volts, channel) & 0xFF) : 0;
}

void Q3_Q4_HdwSwitch::SetDac(unsigned short channel, unsigned char value)
{
    if (backEnd)
        backEnd->SetDac(channel, value);
}
// The back-end operation of the same name; without a back-end nothing happens and a result reads 0.
#define QRN_Q3_SWITCH_SKIP(ret, name, params, args)
#define QRN_Q3_SWITCH_FORWARD(ret, name, params, args) \
    ret Q3_Q4_HdwSwitch::name params { return backEnd ? backEnd->name args : ret(); }
QRN_Q3_VOLTAGE_OPERATIONS(QRN_Q3_SWITCH_SKIP, QRN_Q3_SWITCH_SKIP, QRN_Q3_SWITCH_FORWARD)
#undef QRN_Q3_SWITCH_FORWARD
#undef QRN_Q3_SWITCH_SKIP
