#include "McuHdw.h"

#include "HdwTiming.h"

namespace {

// Crystal selection shared by the 89C53x and C505 adapters.
void QuarzOn(GenericInterfaceHdw& hdw, unsigned short selection)
{
    if (selection == 1) {
        hdw.SetL2_Q51();
        hdw.SetL2_Q31();
    } else if (selection == 2) {
        hdw.SetL2_Q60();
        hdw.SetL2_Q40();
    }
}

void QuarzOff(GenericInterfaceHdw& hdw)
{
    hdw.ResetL2_Q31();
    hdw.ResetL2_Q40();
    hdw.ResetL2_Q41();
    hdw.ResetL2_Q51();
    hdw.ResetL2_Q60();
}

} // namespace

Mcu87C5xHdw::Mcu87C5xHdw(short hdwFileId) : McuClockLines<McuPortLines<Ep8Hdw>>(hdwFileId) { mHdwObjectId = 13; }
M87C575Hdw::M87C575Hdw(short hdwFileId) : Mcu87C5xHdw(hdwFileId) { mHdwObjectId = 19; }
M87C748Hdw::M87C748Hdw(short hdwFileId) : Mcu87C5xHdw(hdwFileId) { mHdwObjectId = 20; }
Mcu89C51RCHdw::Mcu89C51RCHdw(short hdwFileId) : Mcu87C5xHdw(hdwFileId) { mHdwObjectId = 47; }
W78C5XHdw::W78C5XHdw(short hdwFileId) : Mcu87C5xHdw(hdwFileId) { mHdwObjectId = 25; }
Mcu89C53xHdw::Mcu89C53xHdw(short hdwFileId) : McuPortLines<Ep8Hdw>(hdwFileId) { mHdwObjectId = 32; }
SST89C5xHdw::SST89C5xHdw(short hdwFileId) : Mcu89C53xHdw(hdwFileId) { mHdwObjectId = 39; }
C505Hdw::C505Hdw(short hdwFileId) : McuClockLines<Ep8Hdw>(hdwFileId) { mHdwObjectId = 43; }
At89C10xHdw::At89C10xHdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 18; }
P87LPC762Hdw::P87LPC762Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 45; }

void M87C748Hdw::LoadModeReg(unsigned short value)
{
    ResetMode_M1();
    ResetSel_Mode_Clk();
    SwitchInterfaceMode(0);
    for (int shift = 12; shift >= 0; shift -= 4)
        DataOut(static_cast<unsigned char>(0x40 | ((value >> shift) & 0xF)));
}

unsigned short Mcu89C51RCHdw::CalcTimerWert_ns(unsigned long ns)
{
    const uint32_t t = static_cast<uint32_t>(ns);
    auto q = static_cast<uint16_t>(t / 250);
    if (t % 250 != 0)
        q = static_cast<uint16_t>(q + 1);
    return static_cast<unsigned short>(-q);
}

void Mcu89C53xHdw::SetDeviceMode(const char* mode)
{
    if (mode == nullptr)
        return;
    using Line = void (Mcu89C53xHdw::*)();
    static constexpr Line kSet[] = {&Mcu89C53xHdw::SetP2_6, &Mcu89C53xHdw::SetP2_7, &Mcu89C53xHdw::SetP3_0,
                                    &Mcu89C53xHdw::SetP3_1, &Mcu89C53xHdw::SetP3_3, &Mcu89C53xHdw::SetP3_6,
                                    &Mcu89C53xHdw::SetP3_7};
    static constexpr Line kReset[] = {&Mcu89C53xHdw::ResetP2_6, &Mcu89C53xHdw::ResetP2_7, &Mcu89C53xHdw::ResetP3_0,
                                      &Mcu89C53xHdw::ResetP3_1, &Mcu89C53xHdw::ResetP3_3, &Mcu89C53xHdw::ResetP3_6,
                                      &Mcu89C53xHdw::ResetP3_7};
    for (int i = 0; i < 7 && mode[i] != '\0'; ++i) {
        if (mode[i] == '1')
            (this->*kSet[i])();
        else if (mode[i] == '0')
            (this->*kReset[i])();
    }
}

void Mcu89C53xHdw::SetDeviceMode_(unsigned short bits)
{
    if (bits & 0x4)
        SetP3_7();
    else
        ResetP3_7();
    if (bits & 0x2)
        SetP3_1();
    else
        ResetP3_1();
    if (bits & 0x1)
        SetP3_0();
    else
        ResetP3_0();
    if (bits & 0x8)
        SetP2_6();
    else
        ResetP2_6();
}

void Mcu89C53xHdw::SetQuarz(unsigned short selection) { QuarzOn(*this, selection); }
void Mcu89C53xHdw::ResetQuarz() { QuarzOff(*this); }
void C505Hdw::SetQuarz(unsigned short selection) { QuarzOn(*this, selection); }
void C505Hdw::ResetQuarz() { QuarzOff(*this); }

void At89C10xHdw::SetXtal1_AS()
{
    SetL1_Q71();
    xtalHandOver = 1;
}

void At89C10xHdw::ResetXtal1_AS()
{
    const bool handOver = xtalHandOver != 0;
    if (handOver)
        SetEn_Xtal1();
    ResetL1_Q71();
    if (handOver) {
        cpu.delay(0);
        ResetEn_Xtal1();
        xtalHandOver = 0;
    }
}
