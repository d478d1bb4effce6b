#include "mcAVRProgrInterface.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {
constexpr unsigned kReadyTimeOutMs = 2000;
} // namespace

// ---- parallel -------------------------------------------------------------------

void mcAVR_PI_Parallel::PulseXTAL1()
{
    pPins->SetXTAL1();
    pPins->ResetXTAL1();
}

void mcAVR_PI_Parallel::PulsePAGEL()
{
    pPins->SetPAGEL();
    pPins->ResetPAGEL();
}

void mcAVR_PI_Parallel::Strobe(unsigned short value)
{
    pPins->SetEndo();
    pPins->LoadDataRegister(value);
    PulseXTAL1();
    pPins->ResetEndo();
}

void mcAVR_PI_Parallel::WritePulse()
{
    pPins->WritePin().Pulse();
    wait_4_Ready();
}

void mcAVR_PI_Parallel::LoadCommand(unsigned char c)
{
    pPins->SetXA1();
    pPins->ResetXA0();
    pPins->ResetBS1();
    pPins->ResetBS2();
    Strobe(c);
    AddressCache = 0x80000000;
}

void mcAVR_PI_Parallel::LoadAddress(unsigned long a)
{
    if (a == AddressCache)
        return;
    pPins->ResetXA0();
    pPins->ResetXA1();
    pPins->SetEndo();
    if ((a >> 8) != (AddressCache >> 8)) {
        pPins->SetBS1();
        pPins->LoadDataRegister((a >> 8) & 0xFF);
        PulseXTAL1();
    }
    pPins->ResetBS1();
    pPins->LoadDataRegister(a & 0xFF);
    PulseXTAL1();
    pPins->ResetEndo();
    AddressCache = static_cast<uint32_t>(a);
}

void mcAVR_PI_Parallel::LoadDataByte(unsigned char d)
{
    pPins->SetXA0();
    pPins->ResetXA1();
    Strobe(d);
}

unsigned char mcAVR_PI_Parallel::ReadDataByte()
{
    pPins->ResetOE();
    const unsigned char v = static_cast<unsigned char>(pPins->ReadDataRegister() & 0xFF);
    pPins->SetOE();
    return v;
}

void mcAVR_PI_Parallel::wait_4_Ready()
{
    pPins->SetReadbackChannel(14);
    StopClock.Start();
    while (pPins->Busy() == 0) {
        if (StopClock.End() > kReadyTimeOutMs || CancelRequested()) {
            mStatus = -1;
            return;
        }
    }
}

void mcAVR_PI_Parallel::PowerOn()
{
    pPins->SetVcc(pCfg->Voltage0);
    pPins->SetVpp(pCfg->Voltage2);
    pPins->SetGnd_OE();
    cpu.delay(100);
    pPins->SetLVcc();
    pPins->SetVcc_OE();
    cpu.delay(80);
    for (int i = 0; i < 12; ++i)
        PulseXTAL1();
    cpu.delay(0);
    pPins->SetRST();
    pPins->SetVpp_OE();
    cpu.delay(0);
    pPins->SetXA0();
    pPins->SetXA1();
    pPins->WritePin().Select(1, 0);
    pPins->SetOE();
    cpu.delay(10);
    pPins->WritePin().SetImpulseLength(pCfg->PowerOnTime);
}

void mcAVR_PI_Parallel::PowerOff()
{
    pPins->SetXA0();
    pPins->SetXA1();
    pPins->ResetBS1();
    pPins->ResetBS2();
    pPins->ResetVpp_OE();
    pPins->ResetRST();
    pPins->WritePin().Select(0, 0);
    pPins->ResetOE();
    pPins->ResetXA0();
    pPins->ResetXA1();
    pPins->ResetVcc_OE();
    pPins->ResetLVcc();
    pPins->ResetGnd_OE();
}

void mcAVR_PI_Parallel::SetMode_WriteFLASH()
{
    LoadCommand(0x10);
    StartPages(pCfg->FlashPageSize);
}

void mcAVR_PI_Parallel::SetMode_WriteEEPROM()
{
    LoadCommand(0x11);
    StartPages(pCfg->EepromPageSize);
    PageMarker = 0xFFFFFFFF; // a page at address 0 is a page like any other
}

unsigned char mcAVR_PI_Parallel::ReadDataByteFLASH(unsigned long a)
{
    LoadAddress(a >> 1);
    (a & 1) != 0 ? pPins->SetBS1() : pPins->ResetBS1();
    return ReadDataByte();
}

unsigned char mcAVR_PI_Parallel::ReadDataByteEEPROM(unsigned long a)
{
    LoadAddress(a);
    pPins->ResetBS1();
    return ReadDataByte();
}

void mcAVR_PI_Parallel::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    LoadAddress(a >> 1);
    pPins->SetXA0();
    pPins->ResetXA1();
    (a & 1) != 0 ? pPins->SetBS1() : pPins->ResetBS1();
    pPins->ResetBS2();
    Strobe(d);
    WritePulse();
}

void mcAVR_PI_Parallel::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    LoadAddress(a);
    LoadDataByte(d);
    if (PageMask == 0) {
        WritePulse();
        return;
    }
    PulsePAGEL();
    if ((a & PageMask) == PageMask)
        WritePageEEPROM(a);
}

// Byte mode has written every byte already: a page write there would program the last byte
// a second time.
void mcAVR_PI_Parallel::WritePageEEPROM(unsigned long a)
{
    if (PageMask == 0 || a == PageMarker)
        return;
    PageMarker = static_cast<uint32_t>(a);
    pPins->ResetBS1();
    WritePulse();
}

uint32_t mcAVR_PI_Parallel::ReadSignature()
{
    LoadCommand(0x08);
    uint32_t signature = 0;
    for (unsigned long i = 0; i < 3; ++i) {
        LoadAddress(i);
        signature = (signature << 8) | ReadDataByte();
    }
    return signature;
}

unsigned char mcAVR_PI_Parallel::ReadCalibrationByte(unsigned char index)
{
    LoadCommand(0x08);
    LoadAddress(index);
    pPins->SetBS1();
    return ReadDataByte();
}

void mcAVR_PI_Parallel::EraseChip()
{
    LoadCommand(0x80);
    WritePulse();
}

unsigned short mcAVR_PI_Parallel::ReadFuseBits()
{
    LoadCommand(0x04);
    const unsigned char low = ReadDataByte();
    if (pCfg->AvrVariant != 2)
        return low;
    pPins->SetBS1();
    pPins->SetBS2();
    const unsigned char high = ReadDataByte();
    return static_cast<unsigned short>(high << 8 | low);
}

unsigned short mcAVR_PI_Parallel::ReadLockBits()
{
    LoadCommand(0x04);
    pPins->SetBS1();
    return static_cast<unsigned short>(0xFF00 | ReadDataByte());
}

void mcAVR_PI_Parallel::ProgrFuseBits(unsigned short v)
{
    LoadCommand(0x40);
    LoadDataByte(static_cast<unsigned char>(v & 0xFF));
    pPins->ResetBS1();
    pPins->ResetBS2();
    WritePulse();
    if (mStatus != 0 || pCfg->AvrVariant != 2)
        return;
    LoadCommand(0x40);
    LoadDataByte(static_cast<unsigned char>(v >> 8));
    pPins->SetBS1();
    WritePulse();
    pPins->ResetBS1();
}

void mcAVR_PI_Parallel::ProgrLockBits(unsigned short v)
{
    LoadCommand(0x20);
    LoadDataByte(static_cast<unsigned char>(v & 0xFF));
    WritePulse();
}

void mcAVR_PI_Parallel_Page::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if ((a & 1) == 0) {
        pPins->ResetXA0();
        pPins->ResetXA1();
        pPins->ResetBS1();
        pPins->ResetBS2();
        Strobe(static_cast<unsigned short>((a >> 1) & 0xFFFF));
    }
    pPins->SetXA0();
    pPins->ResetXA1();
    (a & 1) != 0 ? pPins->SetBS1() : pPins->ResetBS1();
    pPins->ResetBS2();
    Strobe(d);
    if ((a & 1) != 0) {
        PulsePAGEL();
        if ((a & PageMask) == PageMask)
            WritePageFLASH(a);
    }
}

void mcAVR_PI_Parallel_Page::WritePageFLASH(unsigned long a)
{
    if (a == PageMarker)
        return;
    PageMarker = static_cast<uint32_t>(a);
    pPins->ResetXA0();
    pPins->ResetXA1();
    pPins->SetBS1();
    pPins->ResetBS2();
    Strobe(static_cast<unsigned short>((a >> 9) & 0xFF));
    pPins->ResetBS1();
    WritePulse();
}

// ---- serial ---------------------------------------------------------------------

void mcAVR_PI_Serial::Initialize(AVR_HDWInterface* pins, AVR_CFG_STRUCT* cfg)
{
    mcAVR_ProgrInterface::Initialize(pins, cfg);
    Link.Bind(pins, cfg != nullptr ? cfg->ClockTime : 1);
}

void mcAVR_PI_Serial::wait_4_Ready() { cpu.delay(10); }

void mcAVR_PI_Serial::PowerOn()
{
    pPins->SetReadbackChannel(10);
    pPins->SetVcc(pCfg->Voltage0);
    pPins->SetVpp(pCfg->Voltage2);
    pPins->SetGnd_OE();
    cpu.delay(100);
    pPins->SetLVcc();
    pPins->SetVcc_OE();
    pPins->SetEnXTAL1();
    cpu.delay(100);
    pPins->SetRST();
    cpu.delay(0);
    pPins->ResetRST();
    cpu.delay(40);
    for (int tries = 0;; ++tries) {
        if (Link.Send(0xAC, 0x53, 0x00, 0x00))
            break;
        Link.PulseCLOCK(1);
        if (tries > 31)
            break;
    }
    cpu.delay(40);
}

void mcAVR_PI_Serial::PowerOff()
{
    pPins->ResetSDIN();
    pPins->SetRST();
    cpu.delay(0);
    pPins->ResetEnXTAL1();
    pPins->ResetVcc_OE();
    pPins->ResetLVcc();
    pPins->ResetRST();
    cpu.delay(40);
    pPins->ResetGnd_OE();
}

unsigned char mcAVR_PI_Serial::ReadDataByteFLASH(unsigned long a) { return Link.ReadFlash(a); }

unsigned char mcAVR_PI_Serial::ReadDataByteEEPROM(unsigned long a) { return Link.ReadEeprom(a); }

void mcAVR_PI_Serial::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if (Link.WriteFlash(a, d))
        wait_4_Ready();
}

void mcAVR_PI_Serial::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    if (Link.WriteEeprom(a, d))
        wait_4_Ready();
}

uint32_t mcAVR_PI_Serial::ReadSignature()
{
    uint32_t signature = 0;
    for (unsigned char i = 0; i < 3; ++i) {
        const unsigned char b = Link.Read(0x30, 0x00, i);
        if (mStatus != 0)
            return 0;
        signature = (signature << 8) | b;
    }
    return signature;
}

unsigned char mcAVR_PI_Serial::ReadCalibrationByte(unsigned char index) { return Link.Read(0x38, 0x00, index); }

void mcAVR_PI_Serial::EraseChip()
{
    Link.Send(0xAC, 0x80, 0x00, 0x00);
    cpu.delay(40);
}

unsigned short mcAVR_PI_Serial::ReadFuseBits()
{
    const unsigned char low = Link.Read(0x50, 0x00, 0x00);
    if (mStatus != 0)
        return 0;
    if (pCfg->AvrVariant != 2)
        return low;
    const unsigned char high = Link.Read(0x58, 0x08, 0x00);
    if (mStatus != 0)
        return 0;
    return static_cast<unsigned short>(high << 8 | low);
}

unsigned short mcAVR_PI_Serial::ReadLockBits() { return Link.Read(0x58, 0x00, 0x00); }

void mcAVR_PI_Serial::ProgrFuseBits(unsigned short v)
{
    if (!Link.Send(0xAC, 0xA0, 0x00, v & 0xFF))
        return;
    wait_4_Ready();
    if (pCfg->AvrVariant == 2 && Link.Send(0xAC, 0xA8, 0x00, v >> 8))
        wait_4_Ready();
}

void mcAVR_PI_Serial::ProgrLockBits(unsigned short v)
{
    if (Link.Send(0xAC, 0xFF, 0x00, v & 0xFF))
        wait_4_Ready();
}

void mcAVR_PI_Serial_Page::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if (!Link.LoadPage(a, PageMask, d))
        return;
    if ((a & PageMask) == PageMask)
        WritePageFLASH(a);
}

void mcAVR_PI_Serial_Page::WritePageFLASH(unsigned long a)
{
    if (a == PageMarker)
        return;
    PageMarker = static_cast<uint32_t>(a);
    if (Link.WritePage(a, 0xFF))
        wait_4_Ready();
}

QRN_MCU_NAMESPACE_END
