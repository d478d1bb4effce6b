#include "Q4HdwRegs.h"

#include "BasicIo.h"
#include "GenericInterfaceHdw.h"
#include "InterfaceDat.h"

// ---- address register ------------------------------------------------------

void GCQ4AdrReg::SetAco_Ld() { m_hdw->SetL1_Q01(); }
void GCQ4AdrReg::ResetAco_Ld() { m_hdw->ResetL1_Q01(); }

void GCQ4AdrReg::SendNibbles(unsigned long a, int nibbles)
{
    ResetAco_Ld();
    m_hdw->SwitchInterfaceMode(0);
    for (int i = nibbles - 1; i >= 0; --i)
        m_hdw->DataOut(static_cast<unsigned char>(0x10 | ((a >> (4 * i)) & 0xF)));
}

void GCQ4AdrReg::LoadAddrReg(unsigned short a) { SendNibbles(a, 4); }
void GCQ4AdrReg::LoadAddr20Reg(unsigned long a) { SendNibbles(a, 5); }
void GCQ4AdrReg::LoadAddr24Reg(unsigned long a) { SendNibbles(a, 6); }

void GCQ4AdrReg::IncAddrReg()
{
    SetAco_Ld();
    m_hdw->SwitchInterfaceMode(0);
    m_hdw->DataOut(0x10);
}

void GCQ4AdrReg::LoadAddrReg(unsigned long a, int kind)
{
    switch (kind) {
    case 0:
        LoadAddrReg(static_cast<unsigned short>(a & 0xFFFF));
        break;
    case 1:
        LoadAddr20Reg(a);
        break;
    case 2:
        LoadAddr24Reg(a);
        break;
    case 3:
        IncAddrReg();
        break;
    default:
        break;
    }
}

// ---- data register ---------------------------------------------------------

GCQ4DataReg::GCQ4DataReg(GenericInterfaceHdw* hdw) : m_hdw(hdw)
{
    if (KH.KernelMode != 0) {
        m_read16 = &GCQ4DataReg::ReadDataRegKernel_16Bit;
        m_read8 = &GCQ4DataReg::ReadDataRegKernel_8Bit;
        m_readPins1 = &GCQ4DataReg::ReadDataRegPin1_20_Kernel;
        m_readPins21 = &GCQ4DataReg::ReadDataRegPin21_40_Kernel;
    } else {
        m_read16 = &GCQ4DataReg::ReadDataRegClassic_16Bit;
        m_read8 = &GCQ4DataReg::ReadDataRegClassic_8Bit;
        m_readPins1 = &GCQ4DataReg::ReadDataRegPin1_20_Classic;
        m_readPins21 = &GCQ4DataReg::ReadDataRegPin21_40_Classic;
    }
}

void GCQ4DataReg::SetM0() { m_hdw->SetL1_Q10(); }
void GCQ4DataReg::ResetM0() { m_hdw->ResetL1_Q10(); }
void GCQ4DataReg::SetM1() { m_hdw->SetL1_Q11(); }
void GCQ4DataReg::ResetM1() { m_hdw->ResetL1_Q11(); }
void GCQ4DataReg::SetEndo() { m_hdw->SetL1_Q00(); }
void GCQ4DataReg::ResetEndo() { m_hdw->ResetL1_Q00(); }

void GCQ4DataReg::SendNibbles(unsigned long v, int nibbles, unsigned char base)
{
    ResetM0();
    ResetM1();
    m_hdw->SwitchInterfaceMode(0);
    for (int i = nibbles - 1; i >= 0; --i)
        m_hdw->DataOut(static_cast<unsigned char>(base | ((v >> (4 * i)) & 0xF)));
}

void GCQ4DataReg::LoadDataReg_16Bit(unsigned short v) { SendNibbles(v, 4, 0x00); }
void GCQ4DataReg::LoadDataReg_8Bit(unsigned short v) { SendNibbles(v & 0xFF, 2, 0x00); }
void GCQ4DataReg::LoadDataRegPin01_20(unsigned long v) { SendNibbles(v, 5, 0x00); }
void GCQ4DataReg::LoadDataRegPin21_40(unsigned long v) { SendNibbles(v, 5, 0x10); }

void GCQ4DataReg::LoadDataReg(unsigned long v, int kind)
{
    switch (kind) {
    case 0:
        switch (m_hdw->GetDataWidth()) {
        case 8:
            LoadDataReg_8Bit(static_cast<unsigned short>(v));
            break;
        case 16:
            LoadDataReg_16Bit(static_cast<unsigned short>(v));
            break;
        default:
            break;
        }
        break;
    case 1:
        LoadDataRegPin01_20(v);
        break;
    case 2:
        LoadDataRegPin21_40(v);
        break;
    default:
        break;
    }
}

uint32_t GCQ4DataReg::ReadDataReg(int kind)
{
    switch (kind) {
    case 0:
        switch (m_hdw->GetDataWidth()) {
        case 8:
            return ReadDataReg_8Bit();
        case 16:
            return ReadDataReg_16Bit();
        default:
            return 0;
        }
    case 1:
        return ReadDataRegPin1_20();
    case 2:
        return ReadDataRegPin21_40();
    default:
        return 0;
    }
}

void GCQ4DataReg::Capture(unsigned char byte)
{
    SetM0();
    ResetM1();
    m_hdw->SwitchInterfaceMode(0);
    m_hdw->DataOut(byte);
}

uint32_t GCQ4DataReg::ReadPinData1_20()
{
    Capture(0x00);
    return ReadDataRegPin1_20();
}

uint32_t GCQ4DataReg::ReadPinData21_40()
{
    Capture(0x10);
    return ReadDataRegPin21_40();
}

uint32_t GCQ4DataReg::ReadPinData(int kind)
{
    switch (kind) {
    case 0:
        Capture(0x00);
        return ReadDataReg(0);
    case 1:
        return ReadPinData1_20();
    case 2:
        return ReadPinData21_40();
    default:
        return 0;
    }
}

uint32_t GCQ4DataReg::ReadBits(unsigned char channel, int bits)
{
    m_hdw->SetReadbackChannel(channel);
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        value = value * 2 + (m_hdw->Busy() ? 1u : 0u);
        m_hdw->DataOut(0x00);
    }
    return value;
}

uint32_t GCQ4DataReg::ReadKernel(quarndrv::Code code)
{
    CBH.SetFktNrAndArg(code, 0);
    CBH.SetLastCmd();
    CBH.SetInterfaceStatusToCmdBuf(m_hdw);
    CBH.GoToKernelMode();
    CBH.ReadInterfaceStatusFromCmdBuf(m_hdw);
    return static_cast<uint32_t>(CBH.GetRetVal(0));
}

unsigned short GCQ4DataReg::ReadDataRegClassic_16Bit()
{
    SetM1();
    ResetEndo();
    return static_cast<unsigned short>(ReadBits(2, 16));
}

unsigned short GCQ4DataReg::ReadDataRegClassic_8Bit()
{
    SetM1();
    ResetEndo();
    return static_cast<unsigned short>(ReadBits(2, 8));
}

uint32_t GCQ4DataReg::ReadDataRegPin1_20_Classic()
{
    SetM1();
    return ReadBits(10, 20);
}

uint32_t GCQ4DataReg::ReadDataRegPin21_40_Classic()
{
    SetM1();
    return ReadBits(12, 20);
}

unsigned short GCQ4DataReg::ReadDataRegKernel_16Bit()
{
    return static_cast<unsigned short>(ReadKernel(quarndrv::kReadData16) & 0xFFFF);
}
unsigned short GCQ4DataReg::ReadDataRegKernel_8Bit()
{
    return static_cast<unsigned short>(ReadKernel(quarndrv::kReadData8) & 0xFFFF);
}
uint32_t GCQ4DataReg::ReadDataRegPin1_20_Kernel() { return ReadKernel(quarndrv::kReadPins1_20); }
uint32_t GCQ4DataReg::ReadDataRegPin21_40_Kernel() { return ReadKernel(quarndrv::kReadPins21_40); }

// ---- EEPROM lines ----------------------------------------------------------

unsigned char GCQ4InternEeprom::ReadSda()
{
    switch (m_hdw->GetHdwFileId()) {
    case 9:
        m_hdw->SetReadbackChannel(0);
        break;
    case 97:
        m_hdw->SetReadbackChannel(6);
        break;
    default:
        break;
    }
    return m_hdw->Busy() ? 1 : 0;
}

void GCQ4InternEeprom::ResetSclk_EEP() { m_hdw->ResetL1_Q20(); }
void GCQ4InternEeprom::SetSclk_EEP() { m_hdw->SetL1_Q20(); }
void GCQ4InternEeprom::DisableSdaOut() { m_hdw->SetL1_Q71(); }
void GCQ4InternEeprom::EnableSdaOut() { m_hdw->ResetL1_Q71(); }
void GCQ4InternEeprom::ResetSdaOut() { m_hdw->ResetL1_Q70(); }
void GCQ4InternEeprom::SetSdaOut() { m_hdw->SetL1_Q70(); }
