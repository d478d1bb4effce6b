#include "Q3ATmega.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint32_t Bit(unsigned n) { return 1u << n; }
bool Has(uint32_t word, unsigned n) { return (word & Bit(n)) != 0; }

} // namespace

// ---- Q3ATmega -------------------------------------------------------------------------------

int Q3ATmega::Config()
{
    if (pCfg != nullptr)
        PageMask = pCfg->FlashPageSize != 0 ? pCfg->FlashPageSize - 1u : 0;
    return 1;
}

void Q3ATmega::SetXA(unsigned char xa1, unsigned char xa0)
{
    if (xa1 <= 1)
        xa1 != 0 ? pHdw->SetX1() : pHdw->ResetX1();
    if (xa0 <= 1)
        xa0 != 0 ? pHdw->SetX0() : pHdw->ResetX0();
}

void Q3ATmega::SetBS(unsigned char b)
{
    if (b <= 1)
        b != 0 ? pHdw->SetBS1() : pHdw->ResetBS1();
}

void Q3ATmega::SetBS2(unsigned char b)
{
    if (b <= 1)
        b != 0 ? pHdw->SetBS2() : pHdw->ResetBS2();
}

void Q3ATmega::PulseXTAL1()
{
    pHdw->SetXtal1();
    ShortT.SetDelayCount(0);
    ShortT.delay();
    pHdw->ResetXtal1();
}

void Q3ATmega::PulseWR()
{
    pHdw->StartPgmImpuls();
    ShortT.SetDelayCount(pCfg->PowerOnTime);
    ShortT.delay();
}

unsigned char Q3ATmega::ReadDataByte()
{
    pHdw->ResetOE();
    const auto v = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
    pHdw->SetOE();
    pHdw->ResetEndo();
    return v;
}

unsigned char Q3ATmega::ReadDataByteFLASH(unsigned long a)
{
    LoadAddress(a >> 1);
    SetBS(static_cast<unsigned char>(a & 1));
    return ReadDataByte();
}

void Q3ATmega::PowerOn()
{
    pHdw->SelectPgmImpPin(1);
    pHdw->SetPgmImpLOW_Activ();
    pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(pCfg->PowerOnTime));
    SetXA(0, 0);
    SetBS(0);
    SetBS2(0);
    pHdw->ResetPAGEL();
    pHdw->SetOE();
    pHdw->ResetRST();
    pHdw->SetLvcc();
    SetVcc_OE();
    cpu.delay(0);
    for (int i = 0; i < 6; ++i) // the clocks the device needs before the entry
        PulseXTAL1();
    pHdw->SetRST();
    SetVpp_OE();
    cpu.delay(10);
    LoadAddress(0);
}

void Q3ATmega::PowerOff()
{
    pHdw->ResetEndo();
    ResetVpp_OE();
    pHdw->ResetRST();
    SetXA(0, 0);
    SetBS(0);
    SetBS2(0);
    ResetVcc_OE();
    pHdw->ResetLvcc();
    pHdw->SelectPgmImpPin(0);
}

void Q3ATmega::Latch(unsigned char xa1, unsigned char xa0, unsigned char v)
{
    SetXA(xa1, xa0);
    pHdw->SetEndo();
    pHdw->LoadDataReg(v);
    cpu.delay(0);
    PulseXTAL1();
    pHdw->ResetEndo();
}

void Q3ATmega::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if ((a & 1) == 0) {
        SetBS(0);
        SetBS2(0);
        Latch(0, 0, static_cast<unsigned char>((a >> 1) & 0xFF));
    }
    SetBS(static_cast<unsigned char>(a & 1));
    SetBS2(0);
    Latch(0, 1, d);
    pHdw->SetPAGEL();
    ShortT.SetDelayCount(0);
    ShortT.delay();
    pHdw->ResetPAGEL();
    if ((a & PageMask) == PageMask)
        WritePageFLASH(a);
}

void Q3ATmega::WritePageFLASH(unsigned long a)
{
    if (a == LastPageAddr)
        return;
    LastPageAddr = static_cast<uint32_t>(a);
    SetBS(1);
    SetBS2(0);
    Latch(0, 0, static_cast<unsigned char>((a >> 9) & 0xFF));
    SetBS(0);
    PulseWR();
    wait_4_Ready();
    CacheAddr.valid = 0; // the high address byte was loaded here
}

// ---- Q3ATmega161 ----------------------------------------------------------------------------

namespace {

// The ATmega161's fuse byte: clock select in bits 2-0, option 14 in bit 3, 13 in bit 4, the
// serial programming enable (12) in bit 5, the boot reset vector (21) in bit 6; the lock
// byte: lock bits 1 and 2 (options 2, 3) in bits 0 and 1, the boot lock bits (6-9) in 2-5.
constexpr unsigned kFuseOption[4][2] = {{14, 0x08}, {13, 0x10}, {12, 0x20}, {21, 0x40}};
constexpr unsigned kLockOption[6] = {2, 3, 6, 7, 8, 9};

} // namespace

uint8_t Q3ATmega161::FuseByte(uint32_t s, uint8_t code)
{
    unsigned v = 0xF8 | (code & 0x07);
    for (const auto& [option, mask] : kFuseOption)
        v &= Has(s, option) ? ~mask : ~0u;
    return static_cast<uint8_t>(v);
}

uint8_t Q3ATmega161::LockByte(uint32_t s)
{
    unsigned v = 0xFF;
    for (unsigned i = 0; i < 6; ++i)
        v &= Has(s, kLockOption[i]) ? ~(1u << i) : ~0u;
    return static_cast<uint8_t>(v);
}

void Q3ATmega161::LoadDataByte(unsigned char v) { Latch(0, 1, v); }

void Q3ATmega161::ReadBytes()
{
    LoadCommand(0x04);
    SetBS(0);
    SetBS2(0);
    Fuse = ReadDataByte();
    SetBS(1);
    Lock = ReadDataByte();
    SetBS(0);
}

void Q3ATmega161::ReadLFBits()
{
    ReadBytes();
    uint32_t s = pCfg->AvrSelected;
    for (const auto& [option, mask] : kFuseOption)
        s = (Fuse & mask) == 0 ? s | Bit(option) : s & ~Bit(option);
    for (unsigned i = 0; i < 6; ++i)
        s = (Lock & (1u << i)) == 0 ? s | Bit(kLockOption[i]) : s & ~Bit(kLockOption[i]);
    pCfg->AvrSelected = s;
    pCfg->FuseField2 = Fuse & 0x07;
}

bool Q3ATmega161::WriteIfChanged(unsigned char command, uint8_t v, uint16_t held)
{
    if (v == held)
        return true;
    LoadCommand(command);
    LoadDataByte(v);
    SetBS(0);
    SetBS2(0);
    PulseWR();
    wait_4_Ready();
    return Status == 0;
}

void Q3ATmega161::ProgrLFBits()
{
    ReadBytes();
    const uint32_t s = pCfg->AvrSelected;
    if (WriteIfChanged(0x40, FuseByte(s, pCfg->FuseField2), Fuse))
        WriteIfChanged(0x20, LockByte(s), Lock);
}

void Q3ATmega161::Compare(uint32_t options, uint8_t code)
{
    ReadBytes();
    if (FuseMatches(FuseByte(options, code), Fuse))
        FuseMatches(LockByte(options), Lock);
}

void Q3ATmega161::VerifyLFBits() { Compare(pCfg->AvrSelected, pCfg->FuseField2); }
void Q3ATmega161::BCheckLFBits() { Compare(pCfg->AvrDefaults, pCfg->FuseField0); }

void Q3ATmega161::EraseChip()
{
    LoadCommand(0x80);
    PulseWR();
    wait_4_Ready();
    if (Status != 0)
        return;
    ReadBytes();
    WriteIfChanged(0x40, FuseByte(pCfg->AvrDefaults, pCfg->FuseField0), Fuse);
}
