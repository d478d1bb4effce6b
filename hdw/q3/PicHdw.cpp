#include "PicHdw.h"

#include "InterfaceDat.h"

namespace {

constexpr short kQ4ProgrammerType = 2;

bool OnQ4Programmer() { return InterfaceDat.GetQuarnDeviceHdw() == kQ4ProgrammerType; }

} // namespace

Pic1Hdw::Pic1Hdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 4; }
Pic2Hdw::Pic2Hdw(short hdwFileId) : Pic1Hdw(hdwFileId) { mHdwObjectId = 5; }
Pic3Hdw::Pic3Hdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 23; }
PIC17CXXHdw::PIC17CXXHdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 26; }
Sx18ACHdw::Sx18ACHdw(short hdwFileId) : Pic1Hdw(hdwFileId) { mHdwObjectId = 35; }
Sx28ACHdw::Sx28ACHdw(short hdwFileId) : Pic2Hdw(hdwFileId) { mHdwObjectId = 36; }

void Pic1Hdw::SteerSupply(bool supply2)
{
    if (supply2) {
        ConfigVcp2DriverReg(0x30000);
        LoadVcp2Reg(0x10000);
    } else {
        ConfigVcp1DriverReg(0x12000);
        LoadVcp1Reg(0x2000);
    }
}

void Pic1Hdw::StartPulseSteered(bool supply2)
{
    if (!OnQ4Programmer() && GetPgmState() == 1)
        SteerSupply(supply2);
    Ep16And8Hdw::StartPgmImpuls();
}

void Pic1Hdw::HighActiveSteered(bool supply2)
{
    if (GetPgmState() != 1)
        return;
    if (!OnQ4Programmer())
        SteerSupply(supply2);
    Ep16And8Hdw::SetPgmImpHIGH_Activ();
    SetPgmState(0);
}

void Pic1Hdw::SetPgmImpLOW_Activ()
{
    if (GetPgmState() != 0)
        return;
    Ep16And8Hdw::SetPgmImpLOW_Activ();
    SetPgmState(1);
}

unsigned char Pic3Hdw::ReadRb7()
{
    SetReadbackChannel(8);
    return Busy() != 0 ? 1 : 0;
}

unsigned short SxHdw::CalcTimerWert(unsigned long us) { return Ep16And8Hdw::TimerCount(us, 32.0); }
