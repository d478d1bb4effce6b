#include "Q4HDWInterface.h"

#include "Q4Hdw.h"

namespace q4 {

void HDWInterface::SendPins(unsigned long pins, uint32_t command)
{
    for (int field = 0; field < kPinWordFields; ++field) {
        const unsigned pin = PinOfWord(pins, field);
        if (pin == 0)
            continue;
        // A pin the driver refuses (above 40) stays as it was.
        pHdw->SetCpdPinsActive(kCpdContinueCfg, 1, static_cast<uint32_t>(pin), command);
    }
}

void HDWInterface::SetData(unsigned short value) { pHdw->LoadDataReg(value, 0); }

void HDWInterface::AddPinVpp(unsigned long pins)
{
    SendPins(pins, VppPinCommandBase + 0x8000);
    for (int field = 0; field < kPinWordFields; ++field)
        if (const unsigned pin = PinOfWord(pins, field); pin != 0 && pin <= 40)
            AddedVppPins |= uint64_t{1} << pin;
}

void HDWInterface::SubPinVpp(unsigned long pins)
{
    SendPins(pins, VppPinCommandBase + 0x1000);
    for (int field = 0; field < kPinWordFields; ++field)
        if (const unsigned pin = PinOfWord(pins, field); pin != 0 && pin <= 40)
            AddedVppPins &= ~(uint64_t{1} << pin);
}

void HDWInterface::RepairVpp()
{
    for (unsigned pin = 1; pin <= 40; ++pin)
        if (AddedVppPins & (uint64_t{1} << pin))
            pHdw->SetCpdPinsActive(kCpdContinueCfg, 1, static_cast<uint32_t>(pin), kPinSupplyOff);
    AddedVppPins = 0;
}

void HDWInterface::AddPinVpp2(unsigned long pins) { SendPins(pins, kPinOnVcp3); }

void HDWInterface::SubPinVpp2(unsigned long pins) { SendPins(pins, kPinSupplyOff); }

HDWInterface::~HDWInterface()
{
    if (!Initialized)
        return;
    pHdw->SetVcp1(5.0f);
    pHdw->SetVcp2(5.0f);
    pHdw->SetVcp3(10.0f);
    pHdw->DisableCPD01();
    pHdw->DisableVCPs();
}

void HDWInterface::Initialize(HDW_CFG_STRUCT* config)
{
    pConfig = config;
    VccOnVcp2 = config->DriverSelect != 0;
    VppPinCommandBase = VccOnVcp2 ? 0x200 : 0x400;
    pHdw->EnableVCPs();
    pHdw->EnableCPD01();
    // Pin commands continue the configuration in use; an interface destroyed before this one
    // left none in use, and every pin command would be refused: start a new one, all pins off.
    if (pHdw->CpdState().GetCfgRegInUse() == 8)
        pHdw->SetCpdPinsActive(kCpdNewCfg, 4096, uint32_t{0});
    pHdw->SetVcp3(20.0f);
    pHdw->SetVcomp(config->Vcomp);
    pHdw->SetVls(config->Vls);
    Initialized = true;
}

void HDWInterface::ConfigPowerPins()
{
    SendPins(pConfig->PinsVcc, VccPinCommand());
    SendPins(pConfig->PinsVpp, VppPinCommand());
    SendPins(pConfig->PinsGnd, kPinOnGnd);
}

void HDWInterface::DisChargeVcc() { VccOnVcp2 ? pHdw->DisChargeVCP2() : pHdw->DisChargeVCP1(); }

void HDWInterface::DisChargeVpp() { VccOnVcp2 ? pHdw->DisChargeVCP1() : pHdw->DisChargeVCP2(); }

void HDWInterface::SetVcc(float volts)
{
    VccValue = volts;
    VccOnVcp2 ? pHdw->SetVcp2(volts) : pHdw->SetVcp1(volts);
}

void HDWInterface::SetVpp(float volts)
{
    VppValue = volts;
    VccOnVcp2 ? pHdw->SetVcp1(volts) : pHdw->SetVcp2(volts);
}

void HDWInterface::SetVpp2(float volts)
{
    Vpp2Value = volts;
    pHdw->SetVcp3(volts);
}

void HDWInterface::SetVcc_OE() { VccOnVcp2 ? pHdw->SetOE_VCP2() : pHdw->SetOE_VCP1(); }

void HDWInterface::ResetVcc_OE() { VccOnVcp2 ? pHdw->ResetOE_VCP2() : pHdw->ResetOE_VCP1(); }

void HDWInterface::SetVpp_OE() { VccOnVcp2 ? pHdw->SetOE_VCP1() : pHdw->SetOE_VCP2(); }

void HDWInterface::ResetVpp_OE() { VccOnVcp2 ? pHdw->ResetOE_VCP1() : pHdw->ResetOE_VCP2(); }

void HDWInterface::SetVpp2_OE() { pHdw->SetOE_VCP3(); }
void HDWInterface::ResetVpp2_OE() { pHdw->ResetOE_VCP3(); }
void HDWInterface::SetGnd_OE() { pHdw->SetOE_GND(); }
void HDWInterface::ResetGnd_OE() { pHdw->ResetOE_GND(); }
void HDWInterface::SetEndo() { pHdw->SetEndo(); }
void HDWInterface::ResetEndo() { pHdw->ResetEndo(); }
void HDWInterface::SetDirComp() { pHdw->EnableDirComp(); }
void HDWInterface::SetDirLS() { pHdw->EnableDirLs(); }
void HDWInterface::SetPgmImpLOW_Activ() { pHdw->SetL1_Q31(); }
void HDWInterface::SetPgmImpHIGH_Activ() { pHdw->ResetL1_Q31(); }

void HDWInterface::SelectPgmImpPin(unsigned short n)
{
    if (n > 3)
        return;
    (n & 1) ? pHdw->SetL1_Q40() : pHdw->ResetL1_Q40();
    (n & 2) ? pHdw->SetL1_Q41() : pHdw->ResetL1_Q41();
}

void HDWInterface::LoadTimerSerReg(unsigned short value) { pHdw->LoadTimerSerReg(value); }
void HDWInterface::StartPgmImpuls() { pHdw->StartPgmImpuls(); }
unsigned char HDWInterface::Busy() { return pHdw->Busy(); }
void HDWInterface::SetReadbackChannel(unsigned char channel) { pHdw->SetReadbackChannel(channel); }
unsigned char HDWInterface::GetReadbackChannel() { return pHdw->GetReadbackChannel(); }
void HDWInterface::IncAddrReg() { pHdw->LoadAddrReg(0, 3); }
void HDWInterface::LedBusyOn() { pHdw->LedBusyOn(); }
void HDWInterface::LedReadyOn() { pHdw->LedReadyOn(); }

unsigned short HDWInterface::CalcTimerWert(unsigned long microseconds)
{
    const auto steps = static_cast<long long>(static_cast<double>(microseconds) / 2.0);
    return static_cast<unsigned short>(-steps);
}

unsigned short HDWInterface::CalcTimerWert_ns(unsigned long nanoseconds)
{
    const unsigned long long steps = nanoseconds / 250 + (nanoseconds % 250 != 0 ? 1 : 0);
    return static_cast<unsigned short>(-static_cast<long long>(steps));
}

void xHDWInterface::SetEndo()
{
    SetDirLS();
    HDWInterface::SetEndo();
}

void xHDWInterface::ResetEndo()
{
    HDWInterface::ResetEndo();
    SetDirComp();
}

unsigned short xHDWInterface::ReadDataRegister() { return static_cast<unsigned short>(pHdw->ReadPinData(0)); }

void xHDWInterface::LoadDataRegister(unsigned short value) { pHdw->LoadDataReg(value, 0); }

} // namespace q4
