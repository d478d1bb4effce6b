#include "SerialHdw.h"

#include "InterfaceDat.h"

Serial24Hdw::Serial24Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 17; }
Serial25Hdw::Serial25Hdw(short hdwFileId) : SerialCsLines<Ep8Hdw>(hdwFileId) { mHdwObjectId = 24; }
Serial93Hdw::Serial93Hdw(short hdwFileId) : SerialCsLines<Ep8Hdw>(hdwFileId) { mHdwObjectId = 16; }
Xc17sxxHdw::Xc17sxxHdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 34; }

void Serial93Hdw::SetSclk()
{
    SetL1_Q20();
    clockHigh = 1;
}

void Serial93Hdw::ResetSclk()
{
    if (InterfaceDat.GetQuarnDeviceHdw() != 2 && clockHigh == 1) {
        ConfigVcp1DriverReg(0xC000);
        LoadVcp1Reg(0x4000);
    }
    ResetL1_Q20();
    clockHigh = 0;
}

void Xc17sxxHdw::LoadNibble(unsigned short value)
{
    ResetM0();
    ResetM1();
    SwitchInterfaceMode(0);
    DataOut(static_cast<unsigned char>(value & 0x0F));
}
