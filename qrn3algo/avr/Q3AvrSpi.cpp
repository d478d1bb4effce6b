#include "Q3AvrSpi.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint32_t Bit(unsigned n) { return 1u << n; }
bool Has(uint32_t word, unsigned n) { return (word & Bit(n)) != 0; }

// Clock pulses with a short wait of count in each half period.
void Clock(Hdw* hdw, long count, long n)
{
    ShortT.SetDelayCount(static_cast<unsigned long>(count));
    for (long i = 0; i < n; ++i) {
        hdw->SetSclk();
        ShortT.delay();
        hdw->ResetSclk();
        ShortT.delay();
    }
}

// Shifts b out from bit 7, sampling the device's output before each clock when asked.
unsigned char Shift(Hdw* hdw, long count, unsigned char b, bool drive, bool sample)
{
    unsigned char in = 0;
    for (int bit = 7; bit >= 0; --bit) {
        if (sample && hdw->Busy() != 0)
            in = static_cast<unsigned char>(in | (1u << bit));
        if (drive)
            ((b >> bit) & 1) != 0 ? hdw->SetSdin() : hdw->ResetSdin();
        Clock(hdw, count, 1);
    }
    return in;
}

} // namespace

// ---- AT89SPI --------------------------------------------------------------------------------

void AT89SPI::PulseCLOCK(long n) { Clock(pHdw, pCfg->ClockTime, n); }
void AT89SPI::LoadInstruction(unsigned char b) { Shift(pHdw, pCfg->ClockTime, b, true, false); }
unsigned char AT89SPI::ReadData() { return Shift(pHdw, pCfg->ClockTime, 0, false, true); }

void AT89SPI::PowerOn()
{
    pHdw->SetReadbackChannel(10);
    pHdw->ResetCs();
    pHdw->ResetSclk();
    pHdw->ResetSdin();
    SetVcc_OE();
    pHdw->SetCs();
    pHdw->SetL1_Q41();
    cpu.delay(120);
    LoadInstruction(0xAC);
    LoadInstruction(0x53);
    LoadInstruction(0x00);
    cpu.delay(40);
}

void AT89SPI::PowerOff()
{
    pHdw->ResetL1_Q41();
    pHdw->ResetSdin();
    pHdw->ResetCs();
    ResetVcc_OE();
}

namespace {

// Address bits 12-8 in bits 7-3 of the instruction byte, bit 13 in bit 2.
unsigned char High89(unsigned long a) { return static_cast<unsigned char>(((a >> 5) & 0xF8) | ((a >> 11) & 0x04)); }

} // namespace

unsigned char AT89SPI::ReadDataByteFLASH(unsigned long a)
{
    LoadInstruction(High89(a) | 0x01);
    LoadInstruction(a & 0xFF);
    return ReadData();
}

void AT89SPI::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    LoadInstruction(High89(a) | 0x02);
    LoadInstruction(a & 0xFF);
    WriteData(d);
    wait_4_Ready();
}

unsigned char AT89SPI::ReadDataByteEEPROM(unsigned long a)
{
    LoadInstruction(static_cast<unsigned char>(((a >> 5) & 0xF8) + 0x05));
    LoadInstruction(a & 0xFF);
    return ReadData();
}

void AT89SPI::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    LoadInstruction(static_cast<unsigned char>(((a >> 5) & 0xF8) + 0x06));
    LoadInstruction(a & 0xFF);
    WriteData(d);
    wait_4_Ready();
}

void AT89SPI::wait_4_Ready() { cpu.delay(3); }

void AT89SPI::EraseChip()
{
    LoadInstruction(0xAC);
    LoadInstruction(0x04);
    WriteData(0x00);
    cpu.delay(20);
}

void AT89SPI::ProgrLFBits()
{
    const uint32_t s = pCfg->AvrSelected;
    const unsigned v = Has(s, 4) ? 0xE0 : Has(s, 3) ? 0xC0 : Has(s, 2) ? 0x80 : 0;
    if (v == 0)
        return;
    LoadInstruction(0xAC);
    LoadInstruction(static_cast<unsigned char>(~v));
    WriteData(0x00);
    cpu.delay(20);
}

// ---- AT90SPI --------------------------------------------------------------------------------

void AT90SPI::PulseCLOCK(long n) { Clock(pHdw, 2, n); }
void AT90SPI::LoadInstruction(unsigned char b) { Shift(pHdw, 2, b, true, false); }
void AT90SPI::LoadInstructionEx(unsigned char b) { Echo = Shift(pHdw, 2, b, true, true); }
unsigned char AT90SPI::ReadData() { return Shift(pHdw, 2, 0, false, true); }
void AT90SPI::CheckSynchronization(unsigned char x) { Status = Echo == x ? 0 : kOutOfSync; }

void AT90SPI::Send(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4, unsigned char check)
{
    LoadInstruction(b1);
    LoadInstruction(b2);
    LoadInstructionEx(b3);
    WriteData(b4);
    CheckSynchronization(check);
}

unsigned char AT90SPI::Query(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char check)
{
    LoadInstruction(b1);
    LoadInstruction(b2);
    LoadInstructionEx(b3);
    const unsigned char v = ReadData();
    CheckSynchronization(check);
    return v;
}

void AT90SPI::PowerOn()
{
    pHdw->SetReadbackChannel(10);
    pHdw->SetL2_Q50();
    SetVcc_OE();
    pHdw->SetL1_Q41();
    cpu.delay(100);
    pHdw->SetCs();
    cpu.delay(0);
    pHdw->ResetCs();
    cpu.delay(40);
    for (int attempt = 0; attempt < 33; ++attempt) {
        Send(0xAC, 0x53, 0x00, 0x00, 0x53);
        if (Status == 0)
            break;
        PulseCLOCK(1); // one bit further on
    }
    cpu.delay(40);
}

void AT90SPI::PowerOff()
{
    pHdw->ResetSdin();
    pHdw->ResetL1_Q41();
    pHdw->SetCs();
    cpu.delay(0);
    ResetVcc_OE();
    pHdw->ResetL2_Q50();
    pHdw->ResetCs();
    cpu.delay(40);
}

unsigned char AT90SPI::ReadDataByteFLASH(unsigned long a)
{
    const auto high = static_cast<unsigned char>((a >> 9) & 0xFF);
    return Query((a & 1) != 0 ? 0x28 : 0x20, high, (a >> 1) & 0xFF, high);
}

unsigned char AT90SPI::ReadDataByteEEPROM(unsigned long a)
{
    const auto high = static_cast<unsigned char>((a >> 8) & 0xFF);
    return Query(0xA0, high, a & 0xFF, high);
}

void AT90SPI::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    const auto high = static_cast<unsigned char>((a >> 9) & 0xFF);
    Send((a & 1) != 0 ? 0x48 : 0x40, high, (a >> 1) & 0xFF, d, high);
    if (Status == 0)
        wait_4_Ready();
}

void AT90SPI::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    const auto high = static_cast<unsigned char>((a >> 8) & 0xFF);
    Send(0xC0, high, a & 0xFF, d, high);
    if (Status == 0)
        wait_4_Ready();
}

void AT90SPI::wait_4_Ready() { cpu.delay(8); }

void AT90SPI::ChipErase(unsigned long ms)
{
    LoadInstruction(0xAC);
    LoadInstruction(0x80);
    LoadInstructionEx(0x00);
    LoadInstruction(0x00);
    cpu.delay(ms);
    CheckSynchronization(0x80);
}

void AT90SPI::EraseChip() { ChipErase(40); }

void AT90SPI::CheckSignature()
{
    if (pCfg->DeviceCode == 0)
        return;
    uint32_t signature = 0;
    for (unsigned char i = 0; i < 3; ++i) {
        signature = signature << 8 | Query(0x30, 0x00, i, 0x00);
        if (Status != 0)
            return;
    }
    CompareSignature(signature, pCfg->DeviceCode); // all 32 bits
}

void AT90SPI::WriteLockByte()
{
    const uint32_t s = pCfg->AvrSelected;
    const auto k = static_cast<unsigned char>((Has(s, 3) ? 0x04 : 0) | (Has(s, 2) ? 0x02 : 0));
    if (k == 0)
        return;
    const auto written = static_cast<unsigned char>(~k);
    Send(0xAC, written, 0x00, 0x00, written);
    if (Status == 0)
        cpu.delay(20);
}

void AT90SPI::ProgrLFBits() { WriteLockByte(); }

// ---- ATmegaSPI ------------------------------------------------------------------------------

void ATmegaSPI::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    Send((a & 1) != 0 ? 0x48 : 0x40, 0x00, (a >> 1) & 0xFF, d, 0x00);
    if (Status == 0 && (a & PageMask) == PageMask)
        WritePageFLASH(a);
}

void ATmegaSPI::WritePageFLASH(unsigned long a)
{
    if (a == LastPageAddr)
        return;
    LastPageAddr = static_cast<uint32_t>(a);
    const auto high = static_cast<unsigned char>((a >> 9) & 0xFF);
    Send(0x4C, high, (a >> 1) & 0xFF, 0x00, high);
    cpu.delay(PageWriteMs);
}

// ---- ATmega103SPI ---------------------------------------------------------------------------

ATmega103SPI::ATmega103SPI(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : ATmegaSPI(hdw, devicePara, ui)
{
    PageMask = 255;
    PageWriteMs = 40;
}

void ATmega103SPI::ReadLFBits()
{
    const unsigned char f = ReadFuse();
    if (Status != 0)
        return;
    uint32_t s = pCfg->AvrSelected & ~(Bit(18) | Bit(19) | Bit(20));
    s |= (f & 0x01) == 0 ? Bit(18) : 0;
    s |= (f & 0x02) == 0 ? Bit(19) : 0;
    s |= (f & 0x08) == 0 ? Bit(20) : 0;
    const unsigned char l = ReadLock();
    if (Status != 0)
        return;
    s &= ~(Bit(2) | Bit(3));
    s |= (l & 0x02) == 0 ? Bit(2) : 0;
    s |= (l & 0x04) == 0 ? Bit(3) : 0;
    pCfg->AvrSelected = s;
}

void ATmega103SPI::ProgrLFBits()
{
    const uint32_t s = pCfg->AvrSelected;
    const auto written = static_cast<unsigned char>(
        ~(0x40 | (Has(s, 18) ? 0x01 : 0) | (Has(s, 19) ? 0x02 : 0) | (Has(s, 20) ? 0x04 : 0)));
    Send(0xAC, written, 0x00, 0x00, written);
    if (Status != 0)
        return;
    cpu.delay(20);
    WriteLockByte();
}

void ATmega103SPI::VerifyLFBits()
{
    const uint32_t s = pCfg->AvrSelected;
    const unsigned char f = ReadFuse();
    if (Status != 0)
        return;
    // The EEPROM-keeping fuse is compared where the device shows it, in bit 3 (it is written
    // through bit 2).
    const unsigned fuses = 0xF4 | (Has(s, 20) ? 0 : 0x08) | (Has(s, 19) ? 0 : 0x02) | (Has(s, 18) ? 0 : 0x01);
    if (!FuseMatches(fuses, f | 0xF4))
        return;
    const unsigned char l = ReadLock();
    if (Status != 0)
        return;
    FuseMatches(0xF9 | (Has(s, 3) ? 0 : 0x04) | (Has(s, 2) ? 0 : 0x02), l | 0xF9);
}

void ATmega103SPI::BCheckLFBits()
{
    const unsigned char l = ReadLock();
    if (Status == 0)
        FuseMatches(0xFF, l | 0xF9);
}

void ATmega103SPI::EraseChip()
{
    const unsigned char f = ReadFuse();
    if (Status != 0)
        return;
    const unsigned char l = ReadLock();
    if (Status != 0)
        return;
    const bool keepsEeprom = (f & 0x08) == 0;
    if (keepsEeprom && (l & 0x06) != 0x06) {
        ChipErase(120);
        if (Status != 0)
            return;
    }
    if (keepsEeprom) {
        const auto written = static_cast<unsigned char>(0xB8 | (f & 0x0F));
        LoadInstruction(0xAC);
        LoadInstruction(written);
        LoadInstructionEx(0x00);
        LoadInstruction(0x00);
        cpu.delay(20);
        CheckSynchronization(written);
        if (Status != 0)
            return;
    }
    ChipErase(120);
}

// ---- ATmega163SPI ---------------------------------------------------------------------------

ATmega163SPI::ATmega163SPI(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : ATmegaSPI(hdw, devicePara, ui)
{
    PageMask = 127;
    PageWriteMs = 20;
}

namespace {

// The bits to program (1 = program) of the low fuse, high fuse and lock byte.
struct Mega163Values {
    uint8_t low, high, lock;
};

Mega163Values Mega163(uint32_t s, uint8_t clock, uint8_t boot)
{
    Mega163Values v{};
    v.low = static_cast<uint8_t>((Has(s, 13) ? 0x80 : 0) | (Has(s, 14) ? 0x40 : 0) | (~clock & 0x0F));
    v.high =
        static_cast<uint8_t>((Has(s, 21) ? 0x01 : 0) | ((boot & 1) == 0 ? 0x02 : 0) | ((boot & 2) == 0 ? 0x04 : 0));
    v.lock = static_cast<uint8_t>((Has(s, 9) ? 0x20 : 0) | (Has(s, 8) ? 0x10 : 0) | (Has(s, 7) ? 0x08 : 0) |
                                  (Has(s, 6) ? 0x04 : 0) | (Has(s, 3) ? 0x03 : 0) | (Has(s, 2) ? 0x01 : 0));
    return v;
}

} // namespace

void ATmega163SPI::ReadLFBits()
{
    const unsigned char f = Query(0x50, 0x00, 0x00, 0x00);
    if (Status != 0)
        return;
    const unsigned char h = Query(0x58, 0x08, 0x00, 0x08);
    if (Status != 0)
        return;
    const unsigned char l = Query(0x58, 0x00, 0x00, 0x00);
    if (Status != 0)
        return;
    uint32_t s = pCfg->AvrSelected & ~(Bit(13) | Bit(14) | Bit(21));
    s |= (f & 0x80) == 0 ? Bit(13) : 0;
    s |= (f & 0x40) == 0 ? Bit(14) : 0;
    pCfg->FuseField2 = f & 0x0F;
    pCfg->FuseField5 = static_cast<uint8_t>(((h >> 2) & 1) << 1 | ((h >> 1) & 1));
    s |= (h & 0x01) == 0 ? Bit(21) : 0;
    s &= ~(Bit(2) | Bit(3) | Bit(6) | Bit(7) | Bit(8) | Bit(9));
    constexpr unsigned kLockOption[6] = {2, 3, 6, 7, 8, 9};
    for (unsigned i = 0; i < 6; ++i)
        s |= (l & (1u << i)) == 0 ? Bit(kLockOption[i]) : 0;
    pCfg->AvrSelected = s;
}

void ATmega163SPI::ProgrLFBits()
{
    const Mega163Values v = Mega163(pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5);
    const struct {
        unsigned char second;
        uint8_t value;
    } writes[] = {{0xA0, v.low}, {0xA8, v.high}, {0xFF, v.lock}};
    for (const auto& w : writes) {
        if (w.second == 0xFF && w.value == 0)
            break; // no lock bit to program
        Send(0xAC, w.second, 0x00, static_cast<unsigned char>(~w.value), w.second);
        if (Status != 0)
            return;
        cpu.delay(20);
    }
}

void ATmega163SPI::VerifyLFBits()
{
    const uint32_t s = pCfg->AvrSelected;
    const Mega163Values v = Mega163(s, pCfg->FuseField2, pCfg->FuseField5);
    const struct {
        unsigned char first, second;
        uint8_t forced, expected;
    } reads[] = {
        {0x50, 0x00, 0x30, static_cast<uint8_t>(~v.low | 0x30)},
        {0x58, 0x08, 0xF0, static_cast<uint8_t>(~v.high | 0xF0)},
        {0x58, 0x00, 0xC0, static_cast<uint8_t>(~v.lock | 0xC0)},
    };
    for (const auto& r : reads) {
        const unsigned char b = Query(r.first, r.second, 0x00, r.second);
        if (Status != 0)
            return;
        if (!FuseMatches(r.expected, b | r.forced))
            return;
    }
}

void ATmega163SPI::BCheckLFBits()
{
    const unsigned char l = Query(0x58, 0x00, 0x00, 0x00);
    if (Status == 0)
        FuseMatches(0xFF, l | 0xC0);
}

void ATmega163SPI::EraseChip() { ChipErase(120); }

void ATmega163SPI::GetCalibrationByte(unsigned char* buffer)
{
    CalibrationByte = Query(0x38, 0x00, 0x00, 0x00);
    if (Status != 0)
        return;
    if (Has(pCfg->AvrSelected, 27) && buffer != nullptr && pUiData != nullptr &&
        pCfg->CalibOffset < static_cast<uint32_t>(pUiData->BufSize))
        buffer[pCfg->CalibOffset] = CalibrationByte;
}
