#include "UcHdwApiVariants.h"

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

void Wait(unsigned long ms) { cpu.delay(ms); }

void ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

} // namespace

void HDWAPI1::Head(float vcc, float vpp)
{
    m_pHdw->SelectPgmImpPin(m_pCfg->PgmPulsePin);
    SetVcc(vcc);
    SetVpp(vpp);
    SetGnd_OE();
    Wait(100);
}

void HDWAPI1::Tail()
{
    m_pHdw->SelectPgmImpPin(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->LoadDataReg(0);
    ResetGnd_OE();
}

HDWAPI1* MakeUcHdwApi(unsigned short selector, Hdw* hdw, UC_CFG_STRUCT* cfg)
{
    if (hdw == nullptr || cfg == nullptr)
        return new HDWAPI_Null(hdw, cfg);
    switch (selector) {
    case 0:
        return new HDWAPI_Default(hdw, cfg);
    case 1:
        return new HDWAPI_Ep8Hdw_ReverseAddr(hdw, cfg);
    case 2:
        return new HDWAPI_MB90F523Hdw(hdw, cfg);
    case 3:
        return new Ep16in8BitMode(hdw, cfg);
    case 4:
        return new HDWAPI_28F200B5(hdw, cfg);
    case 5:
        return new HDWAPI_Ep8Hdw_VampireWE(hdw, cfg);
    case 6:
        return new HDWAPI_Ep8Hdw(hdw, cfg);
    case 7:
        return new HDWAPI_Ep8Hdw_v2(hdw, cfg);
    case 8:
        return new HDWAPI_MB91F361(hdw, cfg);
    case 9:
        return new HDWAPI_C505(hdw, cfg);
    case 10:
        return new HDWAPI_C164(hdw, cfg);
    case 11:
        return new HDWAPI_C513(hdw, cfg);
    case 12:
        return new HDWAPI_Ep8Hdw_v3(hdw, cfg);
    case 13:
        return new HDWAPI_Ep8Hdw_v4(hdw, cfg);
    case 14:
        return new HDWAPI_P87C51Rx(hdw, cfg);
    case 15:
        return new HDWAPI_SST89Cxx(hdw, cfg);
    case 17:
        return new HDWAPI_28F200BV(hdw, cfg);
    case 18:
        return new HDWAPI_nvRAM(hdw, cfg);
    case 19:
        return new HDWAPI_8748(hdw, cfg);
    case 20:
        return new HDWAPI_82S18Hdw(hdw, cfg);
    default:
        return nullptr;
    }
}

// ---- HDWAPI_Default ----------------------------------------------------------

void HDWAPI_Default::SetAdress(unsigned long a) { m_pHdw->SetAdress(a); }

void HDWAPI_Default::VccTrick_VccOn()
{
    m_pHdw->FloatPin36();
    SetVcc_OE();
}

void HDWAPI_Default::VccTrick_VccOff()
{
    ResetVcc_OE();
    m_pHdw->ResetPin36();
    Wait(0);
}

short HDWAPI_Default::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    m_pHdw->SetDeviceMode("0000000");
    m_pHdw->SelectPgmImpPin(m_pCfg->PgmPulsePin);
    m_pHdw->SetLvpp();
    m_pHdw->ResetPin36();
    Wait(100);
    SetVcc(vcc);
    SetVpp(vpp);
    Wait(100);
    SetGnd_OE();
    m_pHdw->FloatPin36();
    m_pHdw->SetAdress(setupAddr);
    SetVcc_OE();
    m_pHdw->SetPsen();
    m_pHdw->SetQuarz(1);
    m_pHdw->SetRst();
    Wait(0);
    m_pHdw->ResetPsen();
    if (vpp != 0.0f)
        SetVpp_OE();
    m_pHdw->Set_Cel();
    m_pHdw->Set_Oel();
    m_pHdw->SetOetri();
    m_pHdw->SetPgmImpLOW_Activ();
    m_pHdw->SetEnLvpp();
    Reset_Oel();
    SetAdress(setupAddr | 0x30);
    SetAdress(setupAddr | 0x31);
    Wait(1);
    Set_Oel();
    return 0;
}

void HDWAPI_Default::ShutDown()
{
    ResetVpp_OE();
    m_pHdw->ResetEnLvpp();
    m_pHdw->ResetQuarz();
    ResetVcc_OE();
    m_pHdw->ResetRst();
    m_pHdw->SetDeviceMode("0000000");
    m_pHdw->SetAdress(0);
    m_pHdw->ResetPin36();
    m_pHdw->Reset_Oel();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->Reset_Cel();
    m_pHdw->SelectPgmImpPin(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->LoadDataReg(0);
    m_pHdw->ResetLvpp();
    ResetGnd_OE();
}

// ---- HDWAPI_Ep8Hdw and its leaves --------------------------------------------

short HDWAPI_Ep8Hdw::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    m_pHdw->ResetPin36();
    Head(vcc, vpp);
    m_pHdw->SetOetri();
    m_pHdw->Set_Cel();
    m_pHdw->FloatPin36();
    SetAdress(setupAddr);
    SetVcc_OE();
    m_pHdw->Set_Oel();
    m_pHdw->SetPgmImpLOW_Activ();
    if (vpp != 0.0f)
        SetVpp_OE();
    return 0;
}

void HDWAPI_Ep8Hdw::ShutDown()
{
    ResetVpp_OE();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->Reset_Oel();
    ResetVcc_OE();
    SetAdress(0);
    m_pHdw->ResetPin36();
    m_pHdw->Reset_Cel();
    m_pHdw->ResetOetri();
    Tail();
}

void HDWAPI_Ep8Hdw_ReverseAddr::SetA18() { m_pHdw->SetA19(); }

void HDWAPI_Ep8Hdw_ReverseAddr::ResetA18() { m_pHdw->ResetA19(); }

short HDWAPI_Ep8Hdw_VampireWE::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode)
{
    Head(vcc, vpp);
    m_pHdw->FloatPin36();
    SetAdress(setupAddr);
    m_pHdw->SetOetri();
    SetVcc_OE();
    m_pHdw->Set_Cel();
    m_pHdw->Set_Oel();
    if (mode == 0 || mode == 3)
        m_pHdw->SetPgmImpHIGH_Activ();
    else if (mode == 1 || mode == 2)
        m_pHdw->SetPgmImpLOW_Activ();
    if (vpp != 0.0f)
        SetVpp_OE();
    return 0;
}

void HDWAPI_Ep8Hdw_v2::SetAdress(unsigned long a) { CountedAdress((a & ~0xC000ul) | ((a << 1) & 0x8000)); }

short HDWAPI_nvRAM::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    m_pHdw->ResetPin36();
    Head(vcc, vpp);
    m_pHdw->Set_Cel();
    m_pHdw->SetPgmImpLOW_Activ();
    SetStorePin();
    SetRecallPin();
    m_pHdw->FloatPin36();
    SetVcc_OE();
    Wait(100);
    return 0;
}

void HDWAPI_nvRAM::ShutDown()
{
    SetAdress(0);
    ResetVcc_OE();
    m_pHdw->ResetPin36();
    ResetStorePin();
    ResetRecallPin();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->Reset_Cel();
    Tail();
}

// ---- HDWAPI_MB90F523Hdw, HDWAPI_MB91F361 ---------------------------------------

void HDWAPI_MB90F523Hdw::Set_Cel() { m_pHdw->SetL1_Q21(); }

void HDWAPI_MB90F523Hdw::Reset_Cel() { m_pHdw->ResetL1_Q21(); }

short HDWAPI_MB90F523Hdw::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    Head(vcc, vpp);
    Disable();
    m_pHdw->Set_Cel();
    m_pHdw->SetPgmImpLOW_Activ();
    SetVcc_OE();
    ShortWait(30000);
    m_pHdw->SetMD0();
    m_pHdw->SetMD2();
    m_pHdw->SetMD1();
    ShortWait(2);
    SetRst();
    Enable();
    ShortWait(40000);
    m_pHdw->Set_Oel();
    SetVpp_OE();
    Wait(10);
    return 0;
}

void HDWAPI_MB90F523Hdw::ShutDown()
{
    m_pHdw->Set_Cel();
    Wait(0);
    ResetVpp_OE();
    SetAdress(0);
    Disable();
    m_pHdw->Reset_Oel();
    ResetRst();
    m_pHdw->ResetMD1();
    m_pHdw->ResetMD0();
    m_pHdw->ResetMD2();
    ResetVcc_OE();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->SelectPgmImpPin(0);
    m_pHdw->Reset_Cel();
    Enable();
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->LoadDataReg(0);
    Wait(80);
    ResetGnd_OE();
}

short HDWAPI_MB91F361::Setup(float vcc, float, unsigned long setupAddr, unsigned long)
{
    m_pHdw->SelectPgmImpPin(m_pCfg->PgmPulsePin);
    m_pHdw->SetAdress(setupAddr);
    SetVcc(vcc);
    SetGnd_OE();
    Wait(100);
    SetVcc_OE();
    Wait(0);
    m_pHdw->Set_Cel();
    m_pHdw->Set_Oel();
    m_pHdw->SetOetri();
    m_pHdw->SetPgmImpLOW_Activ();
    m_pHdw->SetRst();
    return 0;
}

void HDWAPI_MB91F361::ShutDown()
{
    ResetVpp_OE();
    ResetVcc_OE();
    m_pHdw->ResetRst();
    m_pHdw->SetAdress(0);
    m_pHdw->Reset_Oel();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->Reset_Cel();
    m_pHdw->ResetOetri();
    Tail();
}

// ---- Ep16in8BitMode and its leaves ---------------------------------------------

void Ep16in8BitMode::SetAdress(unsigned long a)
{
    (a & 1) ? m_pHdw->SetA_1() : m_pHdw->ResetA_1();
    CountedAdress(a >> 1);
}

short Ep16in8BitMode::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    SelectPgmImpPin(m_pCfg->PgmPulsePin);
    SetVcc(vcc);
    SetVpp(vpp);
    SetGnd_OE();
    Wait(100);
    EnableWP();
    if (m_pCfg->LastAddr > 0x7FFFF)
        SetEn_A18();
    SetVcc_OE();
    SetVpp_OE();
    Wait(0);
    Set_Cel();
    Set_Oel();
    SetPgmImpLOW_Activ();
    Wait(0);
    SetRst();
    SetAdress(setupAddr);
    return 0;
}

void Ep16in8BitMode::ShutDown()
{
    ResetRst();
    SetPgmImpHIGH_Activ();
    Reset_Oel();
    Reset_Cel();
    ResetVpp_OE();
    ResetVcc_OE();
    SetAdress(0);
    ResetEn_A18();
    DisableWP();
    Tail();
}

short HDWAPI_28F200B5::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long mode)
{
    const short r = Ep16in8BitMode::Setup(vcc, vpp, setupAddr, mode);
    if (r == 0)
        m_pHdw->SetEn_A18();
    return r;
}

// ---- HDWAPI_C505, HDWAPI_C513 ----------------------------------------------------

void HDWAPI_C505::SetEn_GND() { m_pHdw->SetL1_Q61(); }
void HDWAPI_C505::ResetEn_GND() { m_pHdw->ResetL1_Q61(); }
void HDWAPI_C505::SetEA() { m_pHdw->SetL1_Q70(); }
void HDWAPI_C505::ResetEA() { m_pHdw->ResetL1_Q70(); }

void HDWAPI_C505::SetAdress(unsigned long a)
{
    m_pHdw->SetALE();
    m_pHdw->LoadAdressReg(static_cast<unsigned short>((a >> 8) & 0xFF));
    Wait(0);
    m_pHdw->ResetALE();
    m_pHdw->LoadAdressReg(static_cast<unsigned short>(a & 0xFF));
    Wait(0);
}

void HDWAPI_C505::SetDeviceMode(const char* mode)
{
    if (mode == nullptr)
        return;
    // Character 0 drives MSEL1, character 1 MSEL0; a shorter text ends the mode.
    if (mode[0] == '1')
        m_pHdw->SetMSEL1();
    else if (mode[0] == '0')
        m_pHdw->ResetMSEL1();
    if (mode[0] == '\0')
        return;
    if (mode[1] == '1')
        m_pHdw->SetMSEL0();
    else if (mode[1] == '0')
        m_pHdw->ResetMSEL0();
}

short HDWAPI_C505::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    m_pHdw->SelectPgmImpPin(m_pCfg->PgmPulsePin);
    unsigned short q = 0;
    switch (m_pCfg->DeviceCode) {
    case 0xC505:
    case 0xC508:
    case 0xC583:
    case 0xC584:
        q = 1;
        break;
    case 0xC540:
    case 0xC541:
        q = 1;
        SetEn_GND();
        break;
    case 0xC595:
        q = 2;
        break;
    default:
        break;
    }
    SetVcc(vcc);
    SetVpp(vpp);
    SetGnd_OE();
    Wait(100);
    m_pHdw->SetRst();
    SetVcc_OE();
    m_pHdw->SetPSEL();
    m_pHdw->Set_Oel();
    m_pHdw->SetMSEL0();
    m_pHdw->SetQuarz(q);
    Wait(30);
    m_pHdw->ResetPSEL();
    m_pHdw->SetPgmImpLOW_Activ();
    Wait(10);
    SetEA();
    if (vpp != 0.0f)
        SetVpp_OE();
    return 0;
}

void HDWAPI_C505::ShutDown()
{
    m_pHdw->LoadAdressReg(0);
    ResetVpp_OE();
    ResetEA();
    m_pHdw->Reset_Oel();
    m_pHdw->SetPgmImpHIGH_Activ();
    SetDeviceMode("00");
    m_pHdw->ResetQuarz();
    ResetVcc_OE();
    m_pHdw->ResetRst();
    ResetEn_GND();
    Tail();
}

void HDWAPI_C513::SetAdress(unsigned long a)
{
    SetEndo();
    m_pHdw->SetALE();
    m_pHdw->LoadDataReg(static_cast<unsigned short>(a & 0xFF));
    m_pHdw->ResetALE();
    ResetEndo();
}

void HDWAPI_C513::Set_Cel() { m_pHdw->SetL1_Q20(); }
void HDWAPI_C513::Reset_Cel() { m_pHdw->ResetL1_Q20(); }

short HDWAPI_C513::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    m_pHdw->SelectPgmImpPin(m_pCfg->PgmPulsePin);
    const unsigned short q = m_pCfg->DeviceCode == 0xC513 ? 1 : 0;
    SetVcc(vcc);
    SetVpp(vpp);
    SetGnd_OE();
    Wait(100);
    SetVcc_OE();
    m_pHdw->SetRst();
    m_pHdw->SetMSEL0();
    m_pHdw->SetMSEL1();
    m_pHdw->SetQuarz(q);
    m_pHdw->Set_Oel();
    Set_Cel();
    m_pHdw->SetPgmImpLOW_Activ();
    Wait(12);
    m_pHdw->ResetRst();
    return 0;
}

void HDWAPI_C513::ShutDown()
{
    m_pHdw->Reset_Oel();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->ResetQuarz();
    Reset_Cel();
    ResetVcc_OE();
    Tail();
}

// ---- HDWAPI_C164 ---------------------------------------------------------------

void HDWAPI_C164::SetRst() { m_pHdw->SetL1_Q71(); }
void HDWAPI_C164::ResetRst() { m_pHdw->ResetL1_Q71(); }
void HDWAPI_C164::Set_Oel() { m_pHdw->SetL1_Q20(); }
void HDWAPI_C164::Reset_Oel() { m_pHdw->ResetL1_Q20(); }
void HDWAPI_C164::Set_Cel() { m_pHdw->SetL1_Q21(); }
void HDWAPI_C164::Reset_Cel() { m_pHdw->ResetL1_Q21(); }
void HDWAPI_C164::SetEnRst() { m_pHdw->SetL1_Q70(); }
void HDWAPI_C164::ResetEnRst() { m_pHdw->ResetL1_Q70(); }

namespace {

// The crystal of the controller sockets: 1 L2 Q51 and Q31, 2 L2 Q60 and Q40.
void SetCrystal(Hdw* hdw, unsigned short n)
{
    if (n == 1) {
        hdw->SetL2_Q51();
        hdw->SetL2_Q31();
    } else if (n == 2) {
        hdw->SetL2_Q60();
        hdw->SetL2_Q40();
    }
}

void ResetCrystal(Hdw* hdw)
{
    hdw->ResetL2_Q31();
    hdw->ResetL2_Q40();
    hdw->ResetL2_Q41();
    hdw->ResetL2_Q51();
    hdw->ResetL2_Q60();
}

} // namespace

void HDWAPI_C164::SetQuarz(unsigned short n) { SetCrystal(m_pHdw, n); }
void HDWAPI_C164::ResetQuarz() { ResetCrystal(m_pHdw); }

short HDWAPI_C164::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    m_pHdw->SelectPgmImpPin(m_pCfg->PgmPulsePin);
    m_pHdw->LoadDataReg(0xEDDE);
    SetVcc(vcc);
    SetVpp(vpp);
    SetGnd_OE();
    Wait(100);
    SetEnRst();
    SetVcc_OE();
    m_pHdw->SetEndo();
    SetQuarz(1);
    Wait(10);
    SetRst();
    m_pHdw->ResetEndo();
    m_pHdw->SetPgmImpLOW_Activ();
    Set_Cel();
    Set_Oel();
    Wait(10);
    m_pHdw->SetL1_Q61();
    return 0;
}

void HDWAPI_C164::ShutDown()
{
    SetAdress(0);
    ResetVpp_OE();
    m_pHdw->ResetL1_Q61();
    Wait(60);
    ResetQuarz();
    ResetRst();
    m_pHdw->SetPgmImpHIGH_Activ();
    Reset_Oel();
    Reset_Cel();
    ResetVcc_OE();
    m_pHdw->SelectPgmImpPin(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->LoadDataReg(0);
    ResetEnRst();
    ResetGnd_OE();
}

// ---- HDWAPI_Ep8Hdw_v3, HDWAPI_Ep8Hdw_v4 ------------------------------------------

void HDWAPI_Ep8Hdw_v3::SetRst() { m_pHdw->SetL1_Q71(); }
void HDWAPI_Ep8Hdw_v3::ResetRst() { m_pHdw->ResetL1_Q71(); }

short HDWAPI_Ep8Hdw_v3::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    Head(vcc, vpp);
    SetVcc_OE();
    m_pHdw->Set_Cel();
    m_pHdw->Set_Oel();
    m_pHdw->SetPgmImpLOW_Activ();
    SetRst();
    if (vpp != 0.0f)
        SetVpp_OE();
    return 0;
}

void HDWAPI_Ep8Hdw_v3::ShutDown()
{
    ResetRst();
    ResetVpp_OE();
    ResetVcc_OE();
    SetAdress(0);
    m_pHdw->Reset_Oel();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->Reset_Cel();
    Tail();
}

void HDWAPI_Ep8Hdw_v4::VccTrick_VccOn()
{
    m_pHdw->FloatPin36();
    SetVcc_OE();
}

void HDWAPI_Ep8Hdw_v4::VccTrick_VccOff()
{
    ResetVcc_OE();
    m_pHdw->ResetPin36();
    Wait(0);
}

short HDWAPI_Ep8Hdw_v4::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    Head(vcc, vpp);
    m_pHdw->FloatPin36();
    SetVcc_OE();
    m_pHdw->Set_Cel();
    m_pHdw->Set_Oel();
    m_pHdw->SetPgmImpLOW_Activ();
    if (vpp != 0.0f)
        SetVpp_OE();
    return 0;
}

void HDWAPI_Ep8Hdw_v4::ShutDown()
{
    ResetVpp_OE();
    ResetVcc_OE();
    SetAdress(0);
    m_pHdw->Reset_Oel();
    m_pHdw->SetPgmImpHIGH_Activ();
    m_pHdw->Reset_Cel();
    m_pHdw->ResetPin36();
    Tail();
}

// ---- HDWAPI_P87C51Rx ---------------------------------------------------------------

void HDWAPI_P87C51Rx::Set_Oel() { m_pHdw->SetL1_Q21(); }
void HDWAPI_P87C51Rx::Reset_Oel() { m_pHdw->ResetL1_Q21(); }
void HDWAPI_P87C51Rx::SetQuarz(unsigned short n) { SetCrystal(m_pHdw, n); }
void HDWAPI_P87C51Rx::ResetQuarz() { ResetCrystal(m_pHdw); }
void HDWAPI_P87C51Rx::SetP2_6() { m_pHdw->SetL1_Q20(); }
void HDWAPI_P87C51Rx::ResetP2_6() { m_pHdw->ResetL1_Q20(); }
void HDWAPI_P87C51Rx::SetP2_7() { m_pHdw->SetL1_Q21(); }
void HDWAPI_P87C51Rx::ResetP2_7() { m_pHdw->ResetL1_Q21(); }
void HDWAPI_P87C51Rx::SetP3_3() { m_pHdw->SetL1_Q71(); }
void HDWAPI_P87C51Rx::ResetP3_3() { m_pHdw->ResetL1_Q71(); }
void HDWAPI_P87C51Rx::SetP3_6() { m_pHdw->SetL1_Q51(); }
void HDWAPI_P87C51Rx::ResetP3_6() { m_pHdw->ResetL1_Q51(); }
void HDWAPI_P87C51Rx::SetP3_7() { m_pHdw->SetL1_Q60(); }
void HDWAPI_P87C51Rx::ResetP3_7() { m_pHdw->ResetL1_Q60(); }

void HDWAPI_P87C51Rx::SetDeviceMode(const char* mode)
{
    if (mode == nullptr)
        return;
    using Line = void (HDWAPI_P87C51Rx::*)();
    struct Pin {
        Line set;
        Line reset;
    };
    // clang-format off
    static constexpr Pin kPins[7] = {
        {&HDWAPI_P87C51Rx::SetP2_6, &HDWAPI_P87C51Rx::ResetP2_6}, {&HDWAPI_P87C51Rx::SetP2_7, &HDWAPI_P87C51Rx::ResetP2_7},
        {&HDWAPI_P87C51Rx::SetP3_0, &HDWAPI_P87C51Rx::ResetP3_0}, {&HDWAPI_P87C51Rx::SetP3_1, &HDWAPI_P87C51Rx::ResetP3_1},
        {&HDWAPI_P87C51Rx::SetP3_3, &HDWAPI_P87C51Rx::ResetP3_3}, {&HDWAPI_P87C51Rx::SetP3_6, &HDWAPI_P87C51Rx::ResetP3_6},
        {&HDWAPI_P87C51Rx::SetP3_7, &HDWAPI_P87C51Rx::ResetP3_7},
    };
    // clang-format on
    for (const Pin& pin : kPins) {
        const char c = *mode++;
        if (c == '\0')
            return;
        if (c == '1')
            (this->*pin.set)();
        else if (c == '0')
            (this->*pin.reset)();
    }
}

short HDWAPI_P87C51Rx::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    Head(vcc, vpp);
    m_pHdw->SetEnLvpp();
    SetVcc_OE();
    SetQuarz(1);
    Set_Cel();
    Set_Oel();
    m_pHdw->SetPgmImpLOW_Activ();
    m_pHdw->SetLvpp();
    return 0;
}

void HDWAPI_P87C51Rx::ShutDown()
{
    ResetVpp_OE();
    m_pHdw->ResetLvpp();
    SetDeviceMode("0000000");
    ResetQuarz();
    Reset_Oel();
    Reset_Cel();
    m_pHdw->SetPgmImpHIGH_Activ();
    ResetVcc_OE();
    m_pHdw->SelectPgmImpPin(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->ResetEnLvpp();
    m_pHdw->LoadDataReg(0);
    ResetGnd_OE();
}

// ---- HDWAPI_SST89Cxx ----------------------------------------------------------------

void HDWAPI_SST89Cxx::SetEnLvpp() { m_pHdw->SetL1_Q61(); }
void HDWAPI_SST89Cxx::ResetEnLvpp() { m_pHdw->ResetL1_Q61(); }

void HDWAPI_SST89Cxx::SetAdress(unsigned long a) { m_pHdw->SetAdress(a); }

short HDWAPI_SST89Cxx::Setup(float vcc, float vpp, unsigned long setupAddr, unsigned long)
{
    SetEnLvpp();
    Head(vcc, vpp);
    SetRst();
    SetPsen();
    SetLvpp();
    SetAdress(setupAddr);
    SetVcc_OE();
    SetQuarz(1);
    Wait(0);
    ResetPsen();
    if (vpp != 0.0f)
        SetVpp_OE();
    Set_Cel();
    Set_Oel();
    SetPgmImpLOW_Activ();
    Reset_Oel();
    SetAdress(setupAddr | 0x30);
    SetAdress(setupAddr | 0x31);
    Wait(1);
    Set_Oel();
    return 0;
}

void HDWAPI_SST89Cxx::ShutDown()
{
    SetDeviceMode("0xxxx00");
    ResetVpp_OE();
    ResetQuarz();
    Reset_Oel();
    SetPgmImpHIGH_Activ();
    Reset_Cel();
    ResetVcc_OE();
    ResetLvpp();
    SetAdress(0);
    ResetRst();
    ResetEnLvpp();
    Tail();
}

// ---- HDWAPI_8748 -----------------------------------------------------------------------

void HDWAPI_8748::SetRst() { m_pHdw->SetL1_Q20(); }
void HDWAPI_8748::ResetRst() { m_pHdw->ResetL1_Q20(); }
void HDWAPI_8748::Set_Oel() { m_pHdw->ResetL1_Q21(); }
void HDWAPI_8748::Reset_Oel()
{
    m_pHdw->SetL1_Q21();
    Wait(0);
}
void HDWAPI_8748::SetQuarz(unsigned short) { m_pHdw->SetL2_Q31(); }
void HDWAPI_8748::ResetQuarz() { m_pHdw->ResetL2_Q31(); }
void HDWAPI_8748::SetEA() { m_pHdw->SetL1_Q51(); }
void HDWAPI_8748::ResetEA() { m_pHdw->ResetL1_Q51(); }
void HDWAPI_8748::SetVDD() { m_pHdw->SetL1_Q60(); }
void HDWAPI_8748::ResetVDD() { m_pHdw->ResetL1_Q60(); }
void HDWAPI_8748::SetA8() { m_pHdw->SetL1_Q61(); }
void HDWAPI_8748::ResetA8() { m_pHdw->ResetL1_Q61(); }
void HDWAPI_8748::SetA9() { m_pHdw->SetL1_Q70(); }
void HDWAPI_8748::ResetA9() { m_pHdw->ResetL1_Q70(); }
void HDWAPI_8748::SetA10() { m_pHdw->SetL1_Q71(); }
void HDWAPI_8748::ResetA10() { m_pHdw->ResetL1_Q71(); }

void HDWAPI_8748::SetAdress(unsigned long a)
{
    (a & 0x100) ? SetA8() : ResetA8();
    (a & 0x200) ? SetA9() : ResetA9();
    (a & 0x400) ? SetA10() : ResetA10();
    m_pHdw->LoadDataReg(static_cast<unsigned short>(a & 0xFF));
    SetEndo();
    ResetRst();
    Wait(0);
    SetRst();
    Wait(0);
    ResetEndo();
}

short HDWAPI_8748::Setup(float vcc, float vpp, unsigned long, unsigned long)
{
    SetVcc(vcc);
    SetVpp(vpp);
    SetGnd_OE();
    Wait(100);
    SetQuarz(0);
    SetVDD();
    SetEA();
    SetVcc_OE();
    Wait(0);
    SetVpp_OE();
    Wait(0);
    SetRst();
    Wait(0);
    Set_Oel();
    Wait(10);
    return 0;
}

void HDWAPI_8748::ShutDown()
{
    ResetVpp_OE();
    Wait(0);
    ResetVcc_OE();
    ResetRst();
    ResetEA();
    ResetVDD();
    ResetQuarz();
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->LoadDataReg(0);
    ResetGnd_OE();
}

// ---- HDWAPI_82S18Hdw --------------------------------------------------------------------

void HDWAPI_82S18Hdw::SetAdress(unsigned long a)
{
    ShortWait(48);
    CountedAdress(a);
}

short HDWAPI_82S18Hdw::Setup(float vcc, float, unsigned long, unsigned long)
{
    SetVcc(vcc);
    SetGnd_OE();
    Wait(100);
    SetVcc_OE();
    Wait(100);
    return 0;
}

void HDWAPI_82S18Hdw::ShutDown()
{
    ResetVcc_OE();
    SetVpp(5.0f);
    SetVcc(5.0f);
    m_pHdw->LoadDataReg(0);
    ResetGnd_OE();
}
