#include "Q3AvrDevices.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint32_t Bit(unsigned n) { return 1u << n; }
bool Has(uint32_t word, unsigned n) { return (word & Bit(n)) != 0; }

} // namespace

// ---- AT90S1200 ------------------------------------------------------------------------------

void AT90S1200::ReadLFBits()
{
    LoadCommand(0x04);
    SetBS(1);
    const uint8_t v = ReadDataByte();
    uint32_t s = pCfg->AvrSelected & ~(Bit(2) | Bit(3) | Bit(10) | Bit(11) | Bit(12));
    s |= (v & 0x80) == 0 ? Bit(2) : 0;
    s |= (v & 0x40) == 0 ? Bit(3) : 0;
    s |= (v & 0x20) == 0 ? Bit(12) : 0;
    s |= (v & 0x01) == 0 ? Bit(10) | Bit(11) : 0;
    pCfg->AvrSelected = s;
}

unsigned AT90S1200::FuseBit0Expected() const
{
    const uint32_t offered = pCfg->AvrOffered, s = pCfg->AvrSelected;
    if (Has(offered, 10) && !Has(offered, 11))
        return Has(s, 10) ? 0 : 1;
    if (Has(offered, 11) && !Has(offered, 10))
        return Has(s, 11) ? 0 : 1;
    return 0;
}

void AT90S1200::VerifyLFBits()
{
    LoadCommand(0x04);
    const uint32_t s = pCfg->AvrSelected;
    const unsigned expected =
        (Has(s, 2) ? 0 : 0x80) | (Has(s, 3) ? 0 : 0x40) | (Has(s, 12) ? 0 : 0x20) | FuseBit0Expected();
    SetBS(1);
    FuseMatches(expected, ReadDataByte() & 0xE1);
}

void AT90S1200::BCheckLFBits()
{
    LoadCommand(0x04);
    SetBS(1);
    const unsigned v = ReadDataByte() & 0xE1;
    const bool offersBit0 = Has(pCfg->AvrDefaults, 10) || Has(pCfg->AvrDefaults, 11);
    FuseMatches(offersBit0 ? 0xC0u : 0xC1u, v);
}

void AT90S1200::ProgrLFBits()
{
    const uint32_t s = pCfg->AvrSelected;
    LoadCommand(0x40);
    const unsigned fuses = ((Has(s, 10) || Has(s, 11)) ? 0x01 : 0) | (Has(s, 12) ? 0x20 : 0);
    WriteFuseBits(static_cast<unsigned char>(~fuses));
    if (Status != 0)
        return;
    const unsigned locks = (Has(s, 3) ? 0x04 : 0) | (Has(s, 2) ? 0x02 : 0);
    if (locks != 0) {
        LoadCommand(0x20);
        WriteLockBits(static_cast<unsigned char>(~locks));
    }
}

void AT90S1200::EraseChip()
{
    for (int pass = 0; pass < 2; ++pass) {
        LoadCommand(0x80);
        PulseWR();
        cpu.delay(12);
        if (pass == 1)
            break;
        LoadCommand(0x04);
        SetBS(1);
        if ((ReadDataByte() & 0xC0) == 0xC0)
            break;
        // Lock bits still programmed: once more at a lower Vcc.
        SetVcc(3.7f);
        cpu.delay(300);
    }
    SetVcc(pCfg->Voltage3);
    cpu.delay(30);
    LoadCommand(0x40);
    WriteFuseBits((Has(pCfg->AvrDefaults, 10) || Has(pCfg->AvrDefaults, 11)) ? 0xDE : 0xDF);
}

// ---- AT90SxxP_exp ---------------------------------------------------------------------------

void AT90SxxP_exp::PowerOn()
{
    pHdw->SelectPgmImpPin(1);
    cpu.delay(0);
    pHdw->SetLvcc();
    pHdw->SetEn_Lvcc();
    EnterMode();
}

void AT90SxxP_exp::PowerOff()
{
    LeaveMode();
    SetXA(0, 0); // else the next entry finds the mode pins set
    pHdw->ResetEn_Lvcc();
    pHdw->ResetLvcc();
}

// ---- AT90S2333 ------------------------------------------------------------------------------

uint8_t AT90S2333::FuseValue(uint32_t s, uint8_t clock)
{
    return static_cast<uint8_t>((Has(s, 12) ? 0x20 : 0) | (Has(s, 13) ? 0x10 : 0) | (Has(s, 14) ? 0x08 : 0) |
                                (~clock & 0x07));
}

uint8_t AT90S2333::LockValue(uint32_t s)
{
    return static_cast<uint8_t>((Has(s, 3) ? 0x04 : 0) | (Has(s, 2) ? 0x02 : 0));
}

void AT90S2333::ReadLFBits()
{
    LoadCommand(0x04);
    uint32_t s = pCfg->AvrSelected & ~(Bit(2) | Bit(3) | Bit(12) | Bit(13) | Bit(14));
    SetBS(0);
    const uint8_t f = ReadDataByte();
    s |= (f & 0x20) == 0 ? Bit(12) : 0;
    s |= (f & 0x10) == 0 ? Bit(13) : 0;
    s |= (f & 0x08) == 0 ? Bit(14) : 0;
    pCfg->FuseField2 = f & 0x07;
    SetBS(1);
    const uint8_t l = ReadDataByte();
    s |= (l & 0x04) == 0 ? Bit(3) : 0;
    s |= (l & 0x02) == 0 ? Bit(2) : 0;
    pCfg->AvrSelected = s;
}

void AT90S2333::VerifyLFBits()
{
    LoadCommand(0x04);
    SetBS(0);
    const uint32_t s = pCfg->AvrSelected;
    const unsigned fuses =
        (Has(s, 12) ? 0 : 0x20) | (Has(s, 13) ? 0 : 0x10) | (Has(s, 14) ? 0 : 0x08) | (pCfg->FuseField2 & 0x07);
    if (!FuseMatches(fuses, ReadDataByte() & 0x3F))
        return;
    SetBS(1);
    FuseMatches((~LockValue(s)) & 0x06, ReadDataByte() & 0x06);
}

void AT90S2333::BCheckLFBits()
{
    LoadCommand(0x04);
    SetBS(0);
    if (!FuseMatches(0x1A, ReadDataByte() & 0x3F))
        return;
    SetBS(1);
    FuseMatches(0x06, ReadDataByte() & 0x06);
}

void AT90S2333::ProgrLFBits()
{
    const uint32_t s = pCfg->AvrSelected;
    LoadCommand(0x40);
    WriteFuseBits(static_cast<unsigned char>(~FuseValue(s, pCfg->FuseField2)));
    cpu.delay(2);
    if (Status != 0)
        return;
    const uint8_t locks = LockValue(s);
    if (locks != 0) {
        LoadCommand(0x20);
        WriteLockBits(static_cast<unsigned char>(~locks));
    }
}

void AT90S2333::EraseChip()
{
    LoadCommand(0x80);
    PulseWR(10.0f);
    cpu.delay(12);
    LoadCommand(0x40);
    WriteFuseBits(0xDA);
    cpu.delay(2);
}

// ---- ATmega163 ------------------------------------------------------------------------------

int ATmega163::Config()
{
    if (pCfg != nullptr)
        PageMask = pCfg->FlashPageSize != 0 ? pCfg->FlashPageSize - 1u : 0;
    return 1;
}

void ATmega163::LoadDataByte(unsigned char v)
{
    SetXA(0, 1);
    pHdw->SetEndo();
    pHdw->LoadDataReg(v);
    cpu.delay(0);
    PulseXTAL1();
    pHdw->ResetEndo();
}

void ATmega163::PulsePAGEL()
{
    pHdw->SetL2_Q61();
    ShortT.SetDelayCount(0);
    ShortT.delay();
    pHdw->ResetL2_Q61();
}

void ATmega163::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if ((a & 1) == 0) {
        SetXA(0, 0);
        SetBS(0);
        SetBS2(0);
        pHdw->SetEndo();
        pHdw->LoadDataReg((a >> 1) & 0xFF);
        cpu.delay(0);
        PulseXTAL1();
        pHdw->ResetEndo();
    }
    SetXA(0, 1);
    SetBS(static_cast<unsigned char>(a & 1));
    SetBS2(0);
    pHdw->SetEndo();
    pHdw->LoadDataReg(d);
    cpu.delay(0);
    PulseXTAL1();
    pHdw->ResetEndo();
    PulsePAGEL();
    if ((a & PageMask) == PageMask)
        WritePageFLASH(a);
}

void ATmega163::WritePageFLASH(unsigned long a)
{
    if (a == LastPageAddr)
        return;
    LastPageAddr = static_cast<uint32_t>(a);
    pHdw->SetEndo();
    SetXA(0, 0);
    SetBS(1);
    SetBS2(0);
    pHdw->LoadDataReg((a >> 9) & 0xFF);
    cpu.delay(0);
    PulseXTAL1();
    pHdw->ResetEndo();
    SetBS(0);
    SetBS2(0);
    PulseWR();
    wait_4_Ready();
}

void ATmega163::GetCalibrationByte(unsigned char* buffer)
{
    LoadCommand(0x08);
    LoadAddress(0);
    SetBS(1);
    SetBS2(0);
    CalibrationByte = ReadDataByte();
    if (Has(pCfg->AvrSelected, 27) && buffer != nullptr && pUiData != nullptr &&
        pCfg->CalibOffset < static_cast<uint32_t>(pUiData->BufSize))
        buffer[pCfg->CalibOffset] = CalibrationByte;
}

ATmega163::Values ATmega163::ValuesOf(uint32_t s, uint8_t clock, uint8_t boot)
{
    Values v{};
    v.high =
        static_cast<uint8_t>((Has(s, 21) ? 0x01 : 0) | ((boot & 1) == 0 ? 0x02 : 0) | ((boot & 2) == 0 ? 0x04 : 0));
    v.low = static_cast<uint8_t>((Has(s, 13) ? 0x80 : 0) | (Has(s, 14) ? 0x40 : 0) | (Has(s, 12) ? 0x20 : 0) |
                                 (~clock & 0x0F));
    v.lock = static_cast<uint8_t>((Has(s, 9) ? 0x20 : 0) | (Has(s, 8) ? 0x10 : 0) | (Has(s, 7) ? 0x08 : 0) |
                                  (Has(s, 6) ? 0x04 : 0) | (Has(s, 3) ? 0x03 : 0) | (Has(s, 2) ? 0x01 : 0));
    return v;
}

bool ATmega163::WriteFuses(const Values& v)
{
    SetBS(0);
    SetBS2(0);
    LoadDataByte(static_cast<unsigned char>(~v.high));
    SetBS(1);
    SetBS2(0);
    PulseWR();
    wait_4_Ready();
    if (Status != 0)
        return false;
    SetBS(0);
    SetBS2(0);
    LoadDataByte(static_cast<unsigned char>(~v.low));
    SetBS(0);
    SetBS2(0);
    PulseWR();
    wait_4_Ready();
    return Status == 0;
}

void ATmega163::ReadLFBits()
{
    LoadCommand(0x04);
    uint32_t s = pCfg->AvrSelected & ~(Bit(12) | Bit(13) | Bit(14) | Bit(21));
    SetBS(0);
    SetBS2(0);
    const uint8_t f = ReadDataByte();
    s |= (f & 0x80) == 0 ? Bit(13) : 0;
    s |= (f & 0x40) == 0 ? Bit(14) : 0;
    s |= (f & 0x20) == 0 ? Bit(12) : 0;
    pCfg->FuseField2 = f & 0x0F;
    SetBS(1);
    SetBS2(1);
    const uint8_t h = ReadDataByte();
    pCfg->FuseField5 = static_cast<uint8_t>(((h >> 2) & 1) << 1 | ((h >> 1) & 1));
    s |= (h & 0x01) == 0 ? Bit(21) : 0;
    s &= ~(Bit(2) | Bit(3) | Bit(6) | Bit(7) | Bit(8) | Bit(9));
    SetBS(1);
    SetBS2(0);
    const uint8_t l = ReadDataByte();
    constexpr unsigned kLockOption[6] = {2, 3, 6, 7, 8, 9};
    for (unsigned i = 0; i < 6; ++i)
        s |= (l & (1u << i)) == 0 ? Bit(kLockOption[i]) : 0;
    pCfg->AvrSelected = s;
}

void ATmega163::ProgrLFBits()
{
    const Values v = ValuesOf(pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5);
    LoadCommand(0x40);
    if (!WriteFuses(v))
        return;
    if ((v.lock & 0x3F) != 0) {
        LoadCommand(0x20);
        LoadDataByte(static_cast<unsigned char>(~v.lock));
        SetBS(0);
        SetBS2(0);
        PulseWR();
        wait_4_Ready();
    }
    if ((v.lock & 0x02) != 0)
        pCfg->AvrSelected |= Bit(2);
}

void ATmega163::CompareFuses(const Values& v, uint32_t s)
{
    // In the compare lock bit 2 counts alone.
    const uint8_t lock = static_cast<uint8_t>((v.lock & 0x3C) | (Has(s, 3) ? 0x02 : 0) | (Has(s, 2) ? 0x01 : 0));
    LoadCommand(0x04);
    const struct {
        unsigned char bs1, bs2;
        uint8_t value;
    } reads[] = {{0, 0, v.low}, {1, 1, v.high}, {1, 0, lock}};
    for (const auto& r : reads) {
        SetBS(r.bs1);
        SetBS2(r.bs2);
        if (!FuseMatches(static_cast<uint8_t>(~r.value), ReadDataByte()))
            return;
    }
}

void ATmega163::VerifyLFBits()
{
    CompareFuses(ValuesOf(pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5), pCfg->AvrSelected);
}

void ATmega163::BCheckLFBits()
{
    CompareFuses(ValuesOf(pCfg->AvrDefaults, pCfg->FuseField0, pCfg->FuseField3), pCfg->AvrDefaults);
}

void ATmega163::EraseChip()
{
    LoadCommand(0x80);
    PulseWR();
    wait_4_Ready();
    if (Status != 0)
        return;
    LoadCommand(0x40);
    WriteFuses(ValuesOf(pCfg->AvrDefaults, pCfg->FuseField0, pCfg->FuseField3));
}
