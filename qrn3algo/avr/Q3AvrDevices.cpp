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
    if ((ReadDataByte() & 0xE1) != expected)
        Status = -1;
}

void AT90S1200::BCheckLFBits()
{
    LoadCommand(0x04);
    SetBS(1);
    const unsigned v = ReadDataByte() & 0xE1;
    const bool offersBit0 = Has(pCfg->AvrDefaults, 10) || Has(pCfg->AvrDefaults, 11);
    if (v != (offersBit0 ? 0xC0u : 0xC1u))
        Status = -1;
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
    if ((ReadDataByte() & 0x3F) != fuses) {
        Status = -1;
        return;
    }
    SetBS(1);
    if ((ReadDataByte() & 0x06) != ((~LockValue(s)) & 0x06))
        Status = -1;
}

void AT90S2333::BCheckLFBits()
{
    LoadCommand(0x04);
    SetBS(0);
    if ((ReadDataByte() & 0x3F) != 0x1A) {
        Status = -1;
        return;
    }
    SetBS(1);
    if ((ReadDataByte() & 0x06) != 0x06)
        Status = -1;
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
