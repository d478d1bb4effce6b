#include "HDWInterface.h"

#include "Hdw.h"
#include "HdwCtrl.h"

namespace {

uint32_t TableBit(const uint32_t* table, unsigned pin)
{
    if (pin == 0 || pin > 40 || table == nullptr)
        return 0;
    return table[pin];
}

// The five 6-bit pin fields of a packed pin word.
template <class Bit>
uint32_t PackedPinsMask(uint32_t packed, Bit bit)
{
    uint32_t mask = 0;
    for (int k = 0; k < 5; ++k)
        mask |= bit((packed >> (6 * k)) & 0x3F);
    return mask;
}

} // namespace

uint32_t Vcp1PinBit(unsigned pin) { return TableBit(GetHdwCtrlClass()->pPinVCP1DefArray, pin); }

uint32_t Vcp2PinBit(unsigned pin) { return TableBit(GetHdwCtrlClass()->pPinVCP2DefArray, pin); }

uint32_t GndPinBit(unsigned pin) { return TableBit(GetHdwCtrlClass()->pPinGNDDefArray, pin); }

void SupplyRouting::SetVcc(Hdw* hdw, float v) const { VccOnVcp2 ? hdw->SetVcp2(v) : hdw->SetVcp1(v); }

void SupplyRouting::SetVpp(Hdw* hdw, float v) const { VccOnVcp2 ? hdw->SetVcp1(v) : hdw->SetVcp2(v); }

void SupplyRouting::SetVcc_OE(Hdw* hdw) const { VccOnVcp2 ? hdw->SetVcp2_OE() : hdw->SetVcp1_OE(); }

void SupplyRouting::ResetVcc_OE(Hdw* hdw) const { VccOnVcp2 ? hdw->ResetVcp2_OE() : hdw->ResetVcp1_OE(); }

void SupplyRouting::SetVpp_OE(Hdw* hdw) const { VccOnVcp2 ? hdw->SetVcp1_OE() : hdw->SetVcp2_OE(); }

void SupplyRouting::ResetVpp_OE(Hdw* hdw) const { VccOnVcp2 ? hdw->ResetVcp1_OE() : hdw->ResetVcp2_OE(); }

void SupplyRouting::ConfigVccDriverReg(Hdw* hdw, unsigned long mask) const
{
    VccOnVcp2 ? hdw->ConfigVcp2DriverReg(mask) : hdw->ConfigVcp1DriverReg(mask);
}

void SupplyRouting::ConfigVppDriverReg(Hdw* hdw, unsigned long mask) const
{
    VccOnVcp2 ? hdw->ConfigVcp1DriverReg(mask) : hdw->ConfigVcp2DriverReg(mask);
}

uint32_t SupplyRouting::VccPinBit(unsigned pin) const { return VccOnVcp2 ? Vcp2PinBit(pin) : Vcp1PinBit(pin); }

uint32_t SupplyRouting::VppPinBit(unsigned pin) const { return VccOnVcp2 ? Vcp1PinBit(pin) : Vcp2PinBit(pin); }

void HDWInterface::SetData(unsigned short value) { pHdw->LoadDataReg(value); }

void HDWInterface::Initialize(HDW_CFG_STRUCT* block)
{
    pBlock = block;
    Routing.VccOnVcp2 = block != nullptr && block->DriverSelect != 0;
}

void HDWInterface::ConfigPowerPins()
{
    if (pBlock == nullptr)
        return;
    VccMask = PackedPinsMask(pBlock->PinsVcc, [this](unsigned p) { return Routing.VccPinBit(p); });
    Routing.ConfigVccDriverReg(pHdw, VccMask);
    VppMask = PackedPinsMask(pBlock->PinsVpp, [this](unsigned p) { return Routing.VppPinBit(p); });
    Routing.ConfigVppDriverReg(pHdw, VppMask);
    GndMask = PackedPinsMask(pBlock->PinsGnd, GndPinBit);
    pHdw->ConfigGndDriverReg(static_cast<unsigned short>(GndMask & 0xFFFF));
}

void HDWInterface::AddPinVpp(unsigned long pins)
{
    if (pBlock == nullptr)
        return;
    uint32_t mask = VppMask;
    for (int k = 0; k < 5; ++k) {
        mask |= Routing.VppPinBit((pins >> (6 * k)) & 0x3F);
        if (mask != 0)
            Routing.ConfigVppDriverReg(pHdw, mask);
    }
}

void HDWInterface::RepairVpp()
{
    if (pBlock != nullptr)
        Routing.ConfigVppDriverReg(pHdw, VppMask);
}

void HDWInterface::SetVcc(float v)
{
    VccValue = v;
    if (pBlock != nullptr)
        Routing.SetVcc(pHdw, v);
}

void HDWInterface::SetVpp(float v)
{
    VppValue = v;
    if (pBlock != nullptr)
        Routing.SetVpp(pHdw, v);
}

void HDWInterface::SetVcc_OE()
{
    if (pBlock != nullptr)
        Routing.SetVcc_OE(pHdw);
}

void HDWInterface::ResetVcc_OE()
{
    if (pBlock != nullptr)
        Routing.ResetVcc_OE(pHdw);
}

void HDWInterface::SetVpp_OE()
{
    if (pBlock != nullptr)
        Routing.SetVpp_OE(pHdw);
}

void HDWInterface::ResetVpp_OE()
{
    if (pBlock != nullptr)
        Routing.ResetVpp_OE(pHdw);
}

void HDWInterface::SetGnd_OE() { pHdw->SetGnd_OE(); }

void HDWInterface::ResetGnd_OE() { pHdw->ResetGnd_OE(); }

void HDWInterface::SelectPgmImpPin(unsigned short n)
{
    if (n > 3)
        return;
    (n & 1) ? pHdw->SetL1_Q40() : pHdw->ResetL1_Q40();
    (n & 2) ? pHdw->SetL1_Q41() : pHdw->ResetL1_Q41();
}

void HDWInterface::SetPgmImpLOW_Activ() { pHdw->SetL1_Q31(); }

void HDWInterface::SetPgmImpHIGH_Activ() { pHdw->ResetL1_Q31(); }

unsigned short HDWInterface::CalcTimerWert(unsigned long us)
{
    return static_cast<unsigned short>((65536u - (us / 2) % 65536u) % 65536u);
}

void HDWInterface::LoadTimerSerReg(unsigned short value) { pHdw->LoadTimerSerReg(value); }

void HDWInterface::StartPgmImpuls() { pHdw->StartPgmImpuls(); }

void HDWInterface::LoadAddrReg(unsigned short address) { pHdw->LoadAdressReg(address); }

void HDWInterface::IncAddrReg() { pHdw->CountAdressReg(); }

unsigned char HDWInterface::Busy() { return pHdw->Busy(); }

void HDWInterface::SetReadbackChannel(unsigned char channel) { pHdw->SetReadbackChannel(channel); }

void HDWInterface::LedBusyOn() { pHdw->LedBusyOn(); }

void HDWInterface::LedReadyOn() { pHdw->LedReadyOn(); }

void xHDWInterface::SetEndo() { pHdw->SetEndo(); }

void xHDWInterface::ResetEndo() { pHdw->ResetEndo(); }

unsigned short xHDWInterface::ReadDataRegister() { return pHdw->ReadEpromData(); }

void xHDWInterface::LoadDataRegister(unsigned short value) { pHdw->LoadDataReg(value); }
