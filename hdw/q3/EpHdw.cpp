#include "EpHdw.h"

#include <cmath>

#include "AddressCounter.h"
#include "BasicIo.h"
#include "DebugOutput.h"
#include "InterfaceDat.h"

Ep16And8Hdw::Ep16And8Hdw(short hdwFileId) : Hdw(hdwFileId) { mHdwObjectId = 52; }

bool Ep16And8Hdw::KernelMode() const { return KH.KernelMode != 0; }

unsigned char Ep16And8Hdw::FpgaTest(unsigned short value, unsigned short* readBack)
{
    LoadDataReg(value);
    const unsigned short read = ReadDatenReg();
    if (readBack != nullptr)
        *readBack = read;
    if (read == value)
        return 1;
    OutputDebugString("\n");
    OutputDebugString("!!! ==> hdw\\Ep16And8Hdw, UCHAR Ep16And8Hdw::FpgaTest(WORD uiData,WORD *pReadData) :\n");
    OutputDebugString("!!! ==> ReadData != WriteData\n");
    return 0;
}

unsigned char Ep16And8Hdw::DataIsEqual()
{
    SetReadbackChannel(0);
    return Busy() != 0 ? 1 : 0;
}

unsigned short Ep16And8Hdw::ReadEpromData()
{
    SetM0();
    ResetM1();
    ResetEndo();
    SwitchInterfaceMode(0);
    DataOut(0x00);
    return ReadDatenReg() & 0xFFFF;
}

void Ep16And8Hdw::LoadAdressReg(unsigned short address)
{
    ResetAco_Ld();
    SwitchInterfaceMode(0);
    for (int shift = 12; shift >= 0; shift -= 4)
        DataOut(static_cast<unsigned char>(0x10 | ((address >> shift) & 0xF)));
}

void Ep16And8Hdw::LoadAdress20Reg(unsigned long address)
{
    ResetAco_Ld();
    SwitchInterfaceMode(0);
    for (int shift = 16; shift >= 0; shift -= 4)
        DataOut(static_cast<unsigned char>(0x10 | ((address >> shift) & 0xF)));
}

void Ep16And8Hdw::CountAdressReg()
{
    SetAco_Ld();
    SwitchInterfaceMode(0);
    DataOut(0x10);
}

void Ep16And8Hdw::SetUpperAdr(unsigned long address)
{
    if (address & 0x10000)
        SetA16();
    else
        ResetA16();
    if (address & 0x20000)
        SetA17();
    else
        ResetA17();
    if (address & 0x40000)
        SetA18();
    else
        ResetA18();
    if (address & 0x80000)
        SetA19();
    else
        ResetA19();
}

void Ep16And8Hdw::SetAdress(unsigned long address) { MoveAddressCounter(*this, lastAddress, address); }

bool Ep16And8Hdw::SetAdress16(unsigned long address)
{
    const uint32_t a = static_cast<uint32_t>(address);
    if (a == lastAddress)
        return false;
    if (a == lastAddress + 1)
        CountAdressReg();
    else
        LoadAdressReg(static_cast<unsigned short>(a & 0xFFFF));
    lastAddress = a;
    return true;
}

unsigned short Ep16And8Hdw::TimerCount(unsigned long t, double unit)
{
    const auto count = static_cast<long long>(std::trunc(static_cast<uint32_t>(t) / unit));
    return static_cast<unsigned short>(-count);
}

unsigned short Ep16And8Hdw::CalcTimerWert(unsigned long us) { return TimerCount(us, 2.0); }
unsigned short Ep16And8Hdw::CalcTimerWertMin8(unsigned long us) { return TimerCount(us, 8.0); }

void Ep16And8Hdw::LoadTimerSerReg(unsigned short value)
{
    SwitchInterfaceMode(0);
    for (int bit = 15; bit >= 0; --bit)
        DataOut(static_cast<unsigned char>(((value >> bit) & 1) ? 0x31 : 0x30));
}

void Ep16And8Hdw::StartPgmImpuls()
{
    SwitchInterfaceMode(0);
    DataOut(0x20);
}

void Ep16And8Hdw::SelectPgmImpPin(unsigned char pin)
{
    switch (pin) {
    case 0:
        ResetSpim0();
        ResetSpim1();
        break;
    case 1:
        SetSpim0();
        ResetSpim1();
        break;
    case 2:
        ResetSpim0();
        SetSpim1();
        break;
    case 3:
        SetSpim0();
        SetSpim1();
        break;
    default:
        break;
    }
}

void Ep16And8Hdw::CaptureDevicePins()
{
    SetM0();
    ResetM1();
    SwitchInterfaceMode(0);
    DataOut(0x00);
}

void Ep16And8Hdw::LoadDataReg16(unsigned short value)
{
    ResetM0();
    ResetM1();
    SwitchInterfaceMode(0);
    for (int shift = 12; shift >= 0; shift -= 4)
        DataOut(static_cast<unsigned char>((value >> shift) & 0xF));
}

unsigned long Ep16And8Hdw::ReadSerialRegister(unsigned char channel, int bits, bool resetEndo)
{
    unsigned long result = 0;
    SetM1();
    if (resetEndo)
        ResetEndo();
    SetReadbackChannel(channel);
    for (int i = 0; i < bits; ++i) {
        result = (result << 1) | (Busy() != 0 ? 1u : 0u);
        DataOut(0x00);
    }
    return result;
}

unsigned long Ep16And8Hdw::KernelRegisterRead(quarndrv::Code code, bool* ok)
{
    CBH.SetFktNrAndArg(code, 0);
    CBH.SetLastCmd();
    CBH.SetInterfaceStatusToCmdBuf(nullptr);
    // A failed execution is recorded as a hardware error; its stale words are not used.
    const bool ran = CBH.GoToKernelMode();
    CBH.ReadInterfaceStatusFromCmdBuf(nullptr);
    if (ok != nullptr)
        *ok = ran;
    return ran ? CBH.GetRetVal(0) : 0;
}

Ep8Hdw::Ep8Hdw(short hdwFileId) : Ep16And8Hdw(hdwFileId)
{
    mHdwObjectId = 3;
    readDatenReg = KernelMode() ? &Ep8Hdw::ReadDatenRegKernel : &Ep8Hdw::ReadDatenRegClassic;
}

void Ep8Hdw::LoadDataReg(unsigned short value)
{
    ResetM0();
    ResetM1();
    SwitchInterfaceMode(0);
    DataOut(static_cast<unsigned char>((value & 0xFF) >> 4));
    DataOut(static_cast<unsigned char>(value & 0x0F));
}

unsigned short Ep8Hdw::ReadDatenRegClassic() { return static_cast<unsigned short>(ReadSerialRegister(2, 8, true)); }

unsigned short Ep8Hdw::ReadDatenRegKernel()
{
    return static_cast<unsigned short>(KernelRegisterRead(quarndrv::kReadData8) & 0xFFFF);
}

Ep16Hdw::Ep16Hdw(short hdwFileId) : Ep16And8Hdw(hdwFileId)
{
    mHdwObjectId = 2;
    readDatenReg = KernelMode() ? &Ep16Hdw::ReadDatenRegKernel : &Ep16Hdw::ReadDatenRegClassic;
}

void Ep16Hdw::LoadDataReg(unsigned short value) { LoadDataReg16(value); }

unsigned short Ep16Hdw::ReadDatenRegClassic() { return static_cast<unsigned short>(ReadSerialRegister(2, 16, true)); }

unsigned short Ep16Hdw::ReadDatenRegKernel()
{
    return static_cast<unsigned short>(KernelRegisterRead(quarndrv::kReadData16) & 0xFFFF);
}
