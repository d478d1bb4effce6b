#include "EpFlashHdw.h"

#include "HdwTiming.h"

Ep513Hdw::Ep513Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 22; }

void Ep513Hdw::LoadDataReg(unsigned short value)
{
    lastDataWord = value;
    LoadDataReg16(value);
}

void Ep513Hdw::SetAdress(unsigned long address)
{
    const uint32_t a = static_cast<uint32_t>(address);
    if (a == lastAddress)
        return;
    const bool next = a == lastAddress + 1;
    if (next)
        CountAdressReg();
    else
        LoadAdressReg(static_cast<unsigned short>(a & 0xFFFF));
    if ((a & 0x3FFF) != 0 && next) {
        lastAddress = a;
        return;
    }
    WritePage(a);
    lastAddress = a;
}

void Ep513Hdw::WritePage(unsigned long address)
{
    const bool oe = GetL1_Q20() != 0;
    const bool ce = GetL1_Q21() != 0;
    const bool vpp = GetL2_Q20() != 0;
    const bool inv = GetL1_Q31() != 0;
    const bool pulseOnWe = GetL1_Q40() != 0 && GetL1_Q41() == 0;
    const unsigned short dataWord = lastDataWord;

    if (vpp) {
        ResetVcp2_OE();
        cpu.delay(0);
    }
    if (!pulseOnWe && inv)
        ResetPgminv();
    if (ce)
        Reset_Cel();
    if (!oe)
        Set_Oel();
    LoadDataReg(static_cast<unsigned short>((address >> 14) & 0xFF));
    SetEndo();
    Reset_WE();
    if (pulseOnWe) {
        ResetPgminv();
        SetPgminv();
    } else {
        Set_WE();
    }
    if (!oe)
        Reset_Oel();
    if (ce)
        Set_Cel();
    if (inv)
        SetPgminv();
    if (vpp) {
        SetVcp2_OE();
        cpu.delay(0);
    }
    ResetEndo();
    LoadDataReg(dataWord);
}

Fl28F002Hdw::Fl28F002Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 33; }

unsigned char Fl28F002Hdw::ReadEPD7()
{
    SetM0();
    ResetM1();
    ResetEndo();
    SetReadbackChannel(2);
    DataOut(0x00);
    SetReadbackChannel(2);
    return Busy() != 0 ? 1 : 0;
}

Flash8Hdw::Flash8Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 7; }

AM29F400Hdw::AM29F400Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 42; }
