#include "UcHdwApi.h"

#include <cstring>

#include "Hdw.h"
#include "Iutils.h"

// Every forwarder stands still without a hardware object (HDWAPI_Null).
#define QRN_UC_FORWARD(call) \
    do { \
        if (m_pHdw != nullptr) \
            m_pHdw->call; \
    } while (0)

void HDWAPI1::SetA16() { QRN_UC_FORWARD(SetA16()); }
void HDWAPI1::ResetA16() { QRN_UC_FORWARD(ResetA16()); }
void HDWAPI1::SetA17() { QRN_UC_FORWARD(SetA17()); }
void HDWAPI1::ResetA17() { QRN_UC_FORWARD(ResetA17()); }
void HDWAPI1::SetA18() { QRN_UC_FORWARD(SetA18()); }
void HDWAPI1::ResetA18() { QRN_UC_FORWARD(ResetA18()); }
void HDWAPI1::SetA19() { QRN_UC_FORWARD(SetA19()); }
void HDWAPI1::ResetA19() { QRN_UC_FORWARD(ResetA19()); }
void HDWAPI1::SetEn_A18() { QRN_UC_FORWARD(SetEn_A18()); }
void HDWAPI1::ResetEn_A18() { QRN_UC_FORWARD(ResetEn_A18()); }
void HDWAPI1::Set_Cel() { QRN_UC_FORWARD(Set_Cel()); }
void HDWAPI1::Reset_Cel() { QRN_UC_FORWARD(Reset_Cel()); }
void HDWAPI1::Set_Oel() { QRN_UC_FORWARD(Set_Oel()); }
void HDWAPI1::Reset_Oel() { QRN_UC_FORWARD(Reset_Oel()); }
void HDWAPI1::SetRst() { QRN_UC_FORWARD(SetRst()); }
void HDWAPI1::ResetRst() { QRN_UC_FORWARD(ResetRst()); }
void HDWAPI1::SetPsen() { QRN_UC_FORWARD(SetPsen()); }
void HDWAPI1::ResetPsen() { QRN_UC_FORWARD(ResetPsen()); }
void HDWAPI1::SetQuarz(unsigned short n) { QRN_UC_FORWARD(SetQuarz(n)); }
void HDWAPI1::ResetQuarz() { QRN_UC_FORWARD(ResetQuarz()); }
void HDWAPI1::SetLvpp() { QRN_UC_FORWARD(SetLvpp()); }
void HDWAPI1::ResetLvpp() { QRN_UC_FORWARD(ResetLvpp()); }
void HDWAPI1::SetEnLvpp() { QRN_UC_FORWARD(SetEnLvpp()); }
void HDWAPI1::ResetEnLvpp() { QRN_UC_FORWARD(ResetEnLvpp()); }
void HDWAPI1::SetDeviceMode(const char* mode)
{
    if (mode != nullptr)
        QRN_UC_FORWARD(SetDeviceMode(mode));
}
void HDWAPI1::SetPgmImpLOW_Activ() { QRN_UC_FORWARD(SetPgmImpLOW_Activ()); }
void HDWAPI1::SetPgmImpHIGH_Activ() { QRN_UC_FORWARD(SetPgmImpHIGH_Activ()); }
void HDWAPI1::SelectPgmImpPin(unsigned short n) { QRN_UC_FORWARD(SelectPgmImpPin(static_cast<unsigned char>(n))); }
void HDWAPI1::LoadTimerSerReg(unsigned short value) { QRN_UC_FORWARD(LoadTimerSerReg(value)); }
void HDWAPI1::StartPgmImpuls() { QRN_UC_FORWARD(StartPgmImpuls()); }
void HDWAPI1::LoadDataReg(unsigned short value) { QRN_UC_FORWARD(LoadDataReg(value)); }
void HDWAPI1::LoadAdressReg(unsigned short address) { QRN_UC_FORWARD(LoadAdressReg(address)); }
void HDWAPI1::SetEndo() { QRN_UC_FORWARD(SetEndo()); }
void HDWAPI1::ResetEndo() { QRN_UC_FORWARD(ResetEndo()); }
void HDWAPI1::LedReadyOn() { QRN_UC_FORWARD(LedReadyOn()); }
void HDWAPI1::LedBusyOn() { QRN_UC_FORWARD(LedBusyOn()); }
void HDWAPI1::SetReadbackChannel(unsigned char channel) { QRN_UC_FORWARD(SetReadbackChannel(channel)); }
void HDWAPI1::SetRecallPin() { QRN_UC_FORWARD(SetL2_Q41()); }
void HDWAPI1::ResetRecallPin() { QRN_UC_FORWARD(ResetL2_Q41()); }
void HDWAPI1::SetStorePin() { QRN_UC_FORWARD(SetL2_Q40()); }
void HDWAPI1::ResetStorePin() { QRN_UC_FORWARD(ResetL2_Q40()); }
void HDWAPI1::SetGnd_OE() { QRN_UC_FORWARD(SetGnd_OE()); }
void HDWAPI1::ResetGnd_OE() { QRN_UC_FORWARD(ResetGnd_OE()); }

#undef QRN_UC_FORWARD

unsigned short HDWAPI1::CalcTimerWert(unsigned long us)
{
    return m_pHdw ? static_cast<unsigned short>(m_pHdw->CalcTimerWert(us) & 0xFFFF) : 0;
}

unsigned char HDWAPI1::DataIsEqual() { return m_pHdw ? static_cast<unsigned char>(m_pHdw->DataIsEqual()) : 0; }
unsigned short HDWAPI1::ReadDatenReg() { return m_pHdw ? m_pHdw->ReadDatenReg() : 0; }
unsigned short HDWAPI1::ReadEpromData() { return m_pHdw ? m_pHdw->ReadEpromData() : 0; }
unsigned char HDWAPI1::Busy() { return m_pHdw ? static_cast<unsigned char>(m_pHdw->Busy()) : 0; }

short HDWAPI1::Setup(float, float, unsigned long, unsigned long) { return -1; }

int HDWAPI1::Init()
{
    m_LastAddr = 0xFFFFFFF0u;
    if (m_pCfg == nullptr)
        return 0;
    m_pCfg->GndPinMask = m_pCfg->VccPinMask = m_pCfg->VppPinMask = 0;
    // A list fills its 32-character field without its closing zero: longer than 31, refused.
    for (const char* list : {m_pCfg->GndPins, m_pCfg->VccPins, m_pCfg->VppPins})
        if (strnlen(list, kPinListSize) >= kPinListSize)
            return 0;
    uint32_t gnd = 0, vcc = 0, vpp = 0;
    const bool ok = PowerPinLists().Parse(FieldText(m_pCfg->GndPins), FieldText(m_pCfg->VccPins),
                                          FieldText(m_pCfg->VppPins), m_pCfg->DriverSelect, true, gnd, vcc, vpp);
    m_pCfg->GndPinMask = gnd;
    m_pCfg->VccPinMask = vcc;
    m_pCfg->VppPinMask = vpp;
    if (!ok)
        return 0;
    // Base voltages: Vcc of set-up mode 0; with a Vpp pin the program pair and the erase Vpp.
    m_pCfg->Voltage0 = m_pCfg->VoltagePair[0].Vcc;
    if (m_pCfg->VppPinMask != 0) {
        m_pCfg->Voltage3 = m_pCfg->VoltagePair[3].Vcc;
        m_pCfg->Voltage2 = m_pCfg->VoltagePair[3].Vpp;
        m_pCfg->Voltage4 = m_pCfg->VoltagePair[1].Vpp;
    }
    ConfigVxx();
    return 1;
}

void HDWAPI1::ConfigVxx()
{
    if (m_pCfg == nullptr)
        return;
    m_Routing.VccOnVcp2 = m_pCfg->DriverSelect != 0;
    if (m_pHdw == nullptr)
        return;
    m_pHdw->ConfigGndDriverReg(static_cast<unsigned short>(m_pCfg->GndPinMask & 0xFFFF));
    m_Routing.ConfigVccDriverReg(m_pHdw, m_pCfg->VccPinMask);
    m_Routing.ConfigVppDriverReg(m_pHdw, m_pCfg->VppPinMask);
}

uint32_t HDWAPI1::GetLogPinVcc(unsigned short wiring, unsigned short pin) const { return ::GetLogPinVcc(wiring, pin); }

uint32_t HDWAPI1::GetLogPinVpp(unsigned short wiring, unsigned short pin) const { return ::GetLogPinVpp(wiring, pin); }

uint32_t HDWAPI1::GetLogPinGnd(unsigned short pin) const { return ::GetLogPinGnd(pin); }

void HDWAPI1::SetVcc(float v)
{
    if (m_pHdw != nullptr)
        m_Routing.SetVcc(m_pHdw, v);
}

void HDWAPI1::SetVpp(float v)
{
    if (m_pHdw != nullptr && v != 0.0f)
        m_Routing.SetVpp(m_pHdw, v);
}

void HDWAPI1::SetVcc_OE()
{
    if (m_pHdw != nullptr)
        m_Routing.SetVcc_OE(m_pHdw);
}

void HDWAPI1::ResetVcc_OE()
{
    if (m_pHdw != nullptr)
        m_Routing.ResetVcc_OE(m_pHdw);
}

void HDWAPI1::SetVpp_OE()
{
    if (m_pHdw != nullptr)
        m_Routing.SetVpp_OE(m_pHdw);
}

void HDWAPI1::ResetVpp_OE()
{
    if (m_pHdw != nullptr)
        m_Routing.ResetVpp_OE(m_pHdw);
}

void HDWAPI1::AddPinVpp(unsigned long pinWord)
{
    if (m_pHdw == nullptr || m_pCfg == nullptr)
        return;
    uint32_t mask = m_pCfg->VppPinMask;
    for (int k = 0; k < 5; ++k) {
        const unsigned pin = (pinWord >> (6 * k)) & 0x3F;
        if (pin == 0)
            break;
        mask |= GetLogPinVpp(m_pCfg->DriverSelect, static_cast<unsigned short>(pin));
    }
    m_Routing.ConfigVppDriverReg(m_pHdw, mask);
}

void HDWAPI1::RepairVpp()
{
    if (m_pHdw != nullptr && m_pCfg != nullptr)
        m_Routing.ConfigVppDriverReg(m_pHdw, m_pCfg->VppPinMask);
}

void HDWAPI1::SetUpperAdr(unsigned long a)
{
    (a & 0x10000) ? SetA16() : ResetA16();
    (a & 0x20000) ? SetA17() : ResetA17();
    (a & 0x40000) ? SetA18() : ResetA18();
    (a & 0x80000) ? SetA19() : ResetA19();
}

void HDWAPI1::CountedAdress(unsigned long a)
{
    const uint32_t address = static_cast<uint32_t>(a);
    if (address == m_LastAddr)
        return;
    if (m_pHdw != nullptr) {
        if (address == m_LastAddr + 1) {
            m_pHdw->CountAdressReg();
            if ((address & 0xFFFF) == 0)
                SetUpperAdr(address);
        } else {
            m_pHdw->LoadAdressReg(static_cast<unsigned short>(address & 0xFFFF));
            SetUpperAdr(address);
        }
    }
    m_LastAddr = address;
}

void HDWAPI1::SetAdress(unsigned long a) { CountedAdress(a); }
