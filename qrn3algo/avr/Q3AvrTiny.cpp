#include "Q3AvrTiny.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint64_t kReadyTimeOutMs = 6000;
constexpr uint32_t Bit(unsigned n) { return 1u << n; }
bool Has(uint32_t word, unsigned n) { return (word & Bit(n)) != 0; }

} // namespace

// ---- frames ---------------------------------------------------------------------------------

void ATtiny::PulseXTAL1(long n)
{
    for (long i = 0; i < n; ++i) {
        pHdw->SetXtal1_L();
        cpu.delay(0);
        pHdw->ResetXtal1_L();
        cpu.delay(0);
    }
}

unsigned char ATtiny::Frame(unsigned char instruction, unsigned char data, bool sample)
{
    // A 0 start bit, the byte from bit 7, two 0 bits: instruction and data at once.
    const unsigned in = static_cast<unsigned>(instruction) << 2, dn = static_cast<unsigned>(data) << 2;
    unsigned result = 0;
    for (unsigned mask = 0x400; mask != 0; mask >>= 1) {
        (in & mask) != 0 ? pHdw->SetSdout_L() : pHdw->ResetSdout_L();
        (dn & mask) != 0 ? pHdw->SetL1_Q21() : pHdw->ResetL1_Q21();
        PulseXTAL1(1);
        if (sample && pHdw->Busy() != 0)
            result |= mask;
    }
    return static_cast<unsigned char>((result >> 3) & 0xFF);
}

void ATtiny::LoadInstruction(unsigned char instruction, unsigned char data) { Frame(instruction, data, false); }
void ATtiny::WriteData(unsigned char instruction, unsigned char data) { Frame(instruction, data, false); }
unsigned char ATtiny::ReadData(unsigned char instruction, unsigned char data) { return Frame(instruction, data, true); }

void ATtiny::WriteLoaded()
{
    LoadInstruction(0x64, 0);
    LoadInstruction(0x6C, 0);
}

// ---- power ----------------------------------------------------------------------------------

void ATtiny::PowerOn()
{
    FlashCache = 0xFFFF;
    pHdw->SetReadbackChannel(12);
    pHdw->SetEn_Sclk();
    SetVcc_OE();
    pHdw->ResetL1_Q00();
    pHdw->ResetL1_Q21();
    cpu.delay(0);
    PulseXTAL1(8);
    pHdw->SetL1_Q00();
    SetVpp_OE();
    pHdw->SetEn_Sdout_L();
    cpu.delay(20);
}

void ATtiny::PowerOff()
{
    ResetVpp_OE();
    ResetVcc_OE();
    pHdw->ResetL1_Q00();
    pHdw->ResetL1_Q21();
    pHdw->ResetEn_Sdout_L();
}

void ATtiny::wait_4_Ready()
{
    StopClock.Start();
    bool ready = false; // no sample taken yet
    for (;;) {
        if (ready)
            return;
        if (StopClock.End() > kReadyTimeOutMs || Cancel() != 0) {
            Status = -1;
            return;
        }
        ready = pHdw->Busy() != 0;
    }
}

// ---- bytes ----------------------------------------------------------------------------------

void ATtiny::LoadFlashAddress(unsigned long a)
{
    const auto word = static_cast<uint16_t>(a & ~1ul);
    if (word != FlashCache) {
        LoadInstruction(0x1C, static_cast<unsigned char>((a >> 9) & 0xFF));
        LoadInstruction(0x0C, static_cast<unsigned char>((a >> 1) & 0xFF));
    }
    FlashCache = word;
}

unsigned char ATtiny::ReadDataByteFLASH(unsigned long a)
{
    LoadFlashAddress(a);
    LoadInstruction((a & 1) == 0 ? 0x68 : 0x78, 0);
    return ReadData(0x6C, 0);
}

void ATtiny::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    LoadFlashAddress(a);
    WriteData(0x2C, d);
    if ((a & 1) == 0) {
        WriteLoaded();
    } else {
        LoadInstruction(0x74, 0);
        LoadInstruction(0x7C, 0);
    }
    wait_4_Ready();
}

unsigned char ATtiny::ReadDataByteEEPROM(unsigned long a)
{
    LoadInstruction(0x0C, static_cast<unsigned char>(a & 0xFF));
    LoadInstruction(0x68, 0);
    return ReadData(0x6C, 0);
}

void ATtiny::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    LoadInstruction(0x0C, static_cast<unsigned char>(a & 0xFF));
    WriteData(0x2C, d);
    WriteLoaded();
    wait_4_Ready();
}

void ATtiny::EraseChip()
{
    LoadInstruction(0x4C, 0x80);
    WriteLoaded();
    cpu.delay(20);
    LoadInstruction(0x4C, 0x00);
    wait_4_Ready();
    if (Status == 0)
        EraseFBits();
}

void ATtiny::CheckSignature()
{
    if (pCfg->DeviceCode == 0)
        return;
    LoadInstruction(0x4C, 0x08);
    uint32_t signature = 0;
    for (unsigned char i = 0; i < 3; ++i) {
        LoadInstruction(0x0C, i);
        LoadInstruction(0x68, 0);
        signature = signature << 8 | ReadData(0x6C, 0);
    }
    CompareSignature(signature, pCfg->DeviceCode); // all 32 bits
}

void ATtinyE::GetCalibrationByte(unsigned char* buffer)
{
    LoadInstruction(0x4C, 0x08);
    LoadInstruction(0x0C, 0x00);
    LoadInstruction(0x78, 0x00);
    CalibrationByte = ReadData(0x7C, 0x00);
    if (Has(pCfg->AvrSelected, 27) && buffer != nullptr && pUiData != nullptr &&
        pCfg->CalibOffset < static_cast<uint32_t>(pUiData->BufSize))
        buffer[pCfg->CalibOffset] = CalibrationByte;
}

// ---- fuse and lock bits ---------------------------------------------------------------------

namespace {

// The lock bits in the separate lock byte and in the combined byte.
constexpr ATtinyFuseBit kLockBits[2] = {{3, 0x04}, {2, 0x02}};
constexpr ATtinyFuseBit kCombinedLockBits[2] = {{2, 0x80}, {3, 0x40}};

// The fuse bits to program (1 = program) that options and code ask for.
uint8_t FuseValue(const ATtinyLayout& layout, uint32_t options, uint8_t code)
{
    unsigned f = ~code & layout.clockMask;
    for (const ATtinyFuseBit& b : layout.fuses)
        f |= b.option != 0 && Has(options, b.option) ? b.mask : 0;
    return static_cast<uint8_t>(f);
}

// The byte a device holds for the bits (0 = programmed) under the compare mask.
template <size_t N>
uint8_t Held(const ATtinyFuseBit (&bits)[N], uint32_t options)
{
    unsigned v = 0;
    for (const ATtinyFuseBit& b : bits)
        v |= Has(options, b.option) ? 0 : b.mask;
    return static_cast<uint8_t>(v);
}

} // namespace

void ATtiny::ReadFuses(const ATtinyLayout& layout)
{
    uint32_t s = pCfg->AvrSelected;
    auto take = [&s](uint8_t byte, const ATtinyFuseBit& b) {
        if (b.option == 0)
            return;
        s &= ~Bit(b.option);
        s |= (byte & b.mask) == 0 ? Bit(b.option) : 0;
    };
    LoadInstruction(0x4C, 0x04);
    if (layout.combined) {
        LoadInstruction(0x78, 0);
        const uint8_t v = ReadData(0x7C, 0);
        for (const ATtinyFuseBit& b : kCombinedLockBits)
            take(v, b);
        for (const ATtinyFuseBit& b : layout.fuses)
            take(v, b);
        pCfg->AvrSelected = s;
        return;
    }
    LoadInstruction(0x68, 0);
    const uint8_t f = ReadData(0x6C, 0);
    for (const ATtinyFuseBit& b : layout.fuses)
        take(f, b);
    pCfg->FuseField2 = f & layout.clockMask;
    LoadInstruction(0x4C, 0x04);
    LoadInstruction(0x78, 0);
    const uint8_t l = ReadData(0x7C, 0);
    for (const ATtinyFuseBit& b : kLockBits)
        take(l, b);
    pCfg->AvrSelected = s;
}

void ATtiny::WriteFuse(const ATtinyLayout& layout, bool defaults)
{
    const uint8_t f = defaults ? FuseValue(layout, pCfg->AvrDefaults, pCfg->FuseField0)
                               : FuseValue(layout, pCfg->AvrSelected, pCfg->FuseField2);
    LoadInstruction(0x4C, 0x40);
    WriteData(0x2C, static_cast<unsigned char>(~f));
    LoadInstruction(0x64, 0);
    if (!layout.readyWait)
        cpu.delay(2);
    LoadInstruction(0x6C, 0);
    if (layout.readyWait)
        wait_4_Ready();
}

void ATtiny::WriteLock()
{
    const uint32_t s = pCfg->AvrSelected;
    const unsigned k = (Has(s, 3) ? 0x04 : 0) | (Has(s, 2) ? 0x02 : 0);
    if (k == 0)
        return;
    LoadInstruction(0x4C, 0x20);
    WriteData(0x2C, static_cast<unsigned char>(~k));
    WriteLoaded();
    wait_4_Ready();
}

void ATtiny::CompareFuses(const ATtinyLayout& layout, bool defaults)
{
    const uint32_t options = defaults ? pCfg->AvrDefaults : pCfg->AvrSelected;
    const uint8_t code = defaults ? pCfg->FuseField0 : pCfg->FuseField2;
    // The clock bits as the code holds them, the others from the options; only the bits the
    // compare looks at (in the combined byte without the lock bits).
    const unsigned held = (~FuseValue(layout, options, 0xFF) & ~layout.clockMask) | (code & layout.clockMask);
    const auto fuses = static_cast<uint8_t>(held & layout.compareMask & (layout.combined ? 0x3F : 0xFF));
    LoadInstruction(0x4C, 0x04);
    if (layout.combined) {
        LoadInstruction(0x78, 0);
        FuseMatches(static_cast<uint8_t>(fuses | Held(kCombinedLockBits, options)),
                    ReadData(0x7C, 0) & layout.compareMask);
        return;
    }
    LoadInstruction(0x68, 0);
    if (!FuseMatches(fuses, ReadData(0x6C, 0) & layout.compareMask))
        return;
    LoadInstruction(0x4C, 0x04);
    LoadInstruction(0x78, 0);
    FuseMatches(Held(kLockBits, options), ReadData(0x7C, 0) & 0x06);
}

// ---- ATtiny15 -------------------------------------------------------------------------------

void ATtiny15::PulseXTAL1(long n)
{
    for (long i = 0; i < n; ++i) {
        for (int p = 0; p < 16; ++p) {
            pHdw->SetXtal1_L();
            pHdw->ResetXtal1_L();
        }
        cpu.delay(0);
    }
}

void ATtiny15::PowerOn()
{
    FlashCache = 0xFFFF;
    pHdw->SetReadbackChannel(12);
    pHdw->SetXtal1_L();
    pHdw->SetEn_Sclk();
    SetVcc_OE();
    pHdw->ResetL1_Q00();
    pHdw->ResetL1_Q21();
    cpu.delay(0);
    pHdw->ResetXtal1_L();
    cpu.delay(0);
    pHdw->SetL1_Q00();
    SetVpp_OE();
    pHdw->SetEn_Sdout_L();
    cpu.delay(20);
}

void ATtiny15::PowerOff()
{
    ResetVpp_OE();
    pHdw->ResetL1_Q21();
    pHdw->ResetL1_Q00();
    ResetVcc_OE();
    pHdw->ResetEn_Sdout_L();
}

void ATtiny15::EraseChip()
{
    LoadInstruction(0x4C, 0x80);
    WriteLoaded();
    wait_4_Ready();
    LoadInstruction(0x4C, 0x00);
    if (Status == 0)
        EraseFBits();
}
