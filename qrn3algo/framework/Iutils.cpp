#include "Iutils.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "Hdw.h"

uint32_t GetLogPinVcc(unsigned short select, unsigned short pin)
{
    return select == 0 ? Vcp1PinBit(pin) : Vcp2PinBit(pin);
}

uint32_t GetLogPinVpp(unsigned short select, unsigned short pin)
{
    return select == 0 ? Vcp2PinBit(pin) : Vcp1PinBit(pin);
}

uint32_t GetLogPinGnd(unsigned short pin) { return GndPinBit(pin); }

namespace {

enum class PinRole { Gnd, Vcc, Vpp };

uint32_t RoleBit(PinRole role, unsigned short select, unsigned pin)
{
    switch (role) {
    case PinRole::Gnd:
        return GetLogPinGnd(static_cast<unsigned short>(pin)) & 0xFFFF;
    case PinRole::Vcc:
        return GetLogPinVcc(select, static_cast<unsigned short>(pin));
    case PinRole::Vpp:
        return GetLogPinVpp(select, static_cast<unsigned short>(pin));
    }
    return 0;
}

bool AllDigits(std::string_view text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Two digits at a time from the end; an odd length leaves one digit at the front.
uint32_t ParseList(std::string_view text, PinRole role, unsigned short select)
{
    char copy[64] = {};
    const std::size_t n = std::min<std::size_t>(text.size(), 63);
    if (n == 0)
        return 0;
    std::memcpy(copy, text.data(), n);
    uint32_t mask = 0;
    long p = static_cast<long>(n) - 2;
    if (p < 0)
        p = 0;
    while (p >= 0) {
        char* end = nullptr;
        const unsigned long pin = std::strtoul(copy + p, &end, 10);
        if (end != copy + p)
            mask |= RoleBit(role, select, static_cast<unsigned>(pin > 99 ? 0 : pin));
        copy[p] = '\0';
        p -= 2;
        if (p == -1)
            p = 0;
        else if (p < -1)
            break;
    }
    return mask;
}

} // namespace

bool PowerPinLists::Parse(std::string_view gnd, std::string_view vcc, std::string_view vpp, unsigned short select,
                          bool checkDigits, uint32_t& gndMask, uint32_t& vccMask, uint32_t& vppMask)
{
    gndMask = vccMask = vppMask = 0;
    const struct {
        std::string_view text;
        PinRole role;
        uint32_t& mask;
    } lists[] = {{gnd, PinRole::Gnd, gndMask}, {vcc, PinRole::Vcc, vccMask}, {vpp, PinRole::Vpp, vppMask}};
    for (const auto& l : lists) {
        if (checkDigits && !AllDigits(l.text.substr(0, 63)))
            return false;
        l.mask = ParseList(l.text, l.role, select);
    }
    return true;
}

int DCInterface::Init(Hdw* hdw, DC_CFG_STRUCT* block)
{
    pHdw = hdw;
    pBlock = block;
    mRouted = false;
    if (block == nullptr)
        return 0;
    uint32_t gnd = 0, vcc = 0, vpp = 0;
    const bool ok =
        PowerPinLists().Parse(FieldText(block->GndPins), FieldText(block->VccPins), FieldText(block->VppPins),
                              static_cast<unsigned short>(block->DriverSelect & 0xFFFF), true, gnd, vcc, vpp);
    block->GndPinMask = gnd;
    block->VccPinMask = vcc;
    block->VppPinMask = vpp;
    return ok ? 1 : 0;
}

void DCInterface::ConfigVxx()
{
    if (pHdw == nullptr || pBlock == nullptr)
        return;
    Routing.VccOnVcp2 = (pBlock->DriverSelect & 0xFFFF) != 0;
    mRouted = true;
    pHdw->ConfigGndDriverReg(static_cast<unsigned short>(pBlock->GndPinMask & 0xFFFF));
    Routing.ConfigVccDriverReg(pHdw, pBlock->VccPinMask);
    Routing.ConfigVppDriverReg(pHdw, pBlock->VppPinMask);
}

void DCInterface::SetVcc(float v)
{
    VccValue = v;
    if (Bound())
        Routing.SetVcc(pHdw, v);
}

void DCInterface::SetVpp(float v)
{
    VppValue = v;
    if (Bound())
        Routing.SetVpp(pHdw, v);
}

void DCInterface::SetVcc_OE()
{
    if (Bound())
        Routing.SetVcc_OE(pHdw);
}

void DCInterface::ResetVcc_OE()
{
    if (Bound())
        Routing.ResetVcc_OE(pHdw);
}

void DCInterface::SetVpp_OE()
{
    if (Bound())
        Routing.SetVpp_OE(pHdw);
}

void DCInterface::ResetVpp_OE()
{
    if (Bound())
        Routing.ResetVpp_OE(pHdw);
}

void DCInterface::SetGnd_OE()
{
    if (pHdw != nullptr)
        pHdw->SetGnd_OE();
}

void DCInterface::ResetGnd_OE()
{
    if (pHdw != nullptr)
        pHdw->ResetGnd_OE();
}
