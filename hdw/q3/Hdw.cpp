#include "Hdw.h"

#include "BasicIo.h"
#include "HdwTiming.h"

Hdw::Hdw(short hdwFileId) : Q3_Q4_HdwSwitch(hdwFileId) { mHdwObjectId = 1; }

Hdw::~Hdw() = default;

uint32_t Hdw::LinkFailureCount() { return CBH.FailedExecutions(); }

unsigned char Hdw::FpgaTest(unsigned short, unsigned short*) { return 0; }
short Hdw::MeasureBusySpeed() { return 0; }
unsigned char Hdw::ReadQuarnHdw() { return 0; }
short Hdw::GetDataWidth() { return 0; }

void Hdw::LoadBattOn()
{
    SetL1_Q50();
    EndKrnlOperation();
}

void Hdw::LoadBattOff()
{
    ResetL1_Q50();
    EndKrnlOperation();
}

void Hdw::LoadAddrReg(unsigned long address, int kind)
{
    switch (kind) {
    case 0:
        LoadAdressReg(static_cast<unsigned short>(address & 0xFFFF));
        break;
    case 1:
        LoadAdress20Reg(address);
        break;
    case 3:
        CountAdressReg();
        break;
    default:
        // Callers pass 0, 1 or 3; anything else sends nothing.
        break;
    }
}

void Hdw::LedBusyOn() { SetL1_Q30(); }
void Hdw::LedReadyOn() { ResetL1_Q30(); }

void Hdw::RampDac(unsigned short channel, float volts)
{
    const unsigned target = ucCalcVcp(volts, channel);
    for (unsigned step = 41; step <= target; ++step) {
        SetDac(channel, static_cast<unsigned char>(step));
        cpu.delay(step <= 170 ? 1 : 10);
    }
}

void Hdw::SetVcp1Slope(float volts) { RampDac(kDacChannelVcp1, volts); }
void Hdw::SetVcp2Slope(float volts) { RampDac(kDacChannelVcp2, volts); }
