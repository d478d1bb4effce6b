// Power pins from pin-list texts (two-digit socket pins, read from the end): the parser,
// and DCInterface, the power-pin object a family embeds for its DC_CFG_STRUCT block.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "AlgostrcBase.h"
#include "HDWInterface.h"

class Hdw;

// The text of a pin-list field: up to its zero, never past the field.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

uint32_t GetLogPinVcc(unsigned short select, unsigned short pin);
uint32_t GetLogPinVpp(unsigned short select, unsigned short pin);
uint32_t GetLogPinGnd(unsigned short pin);

// Pin lists and masks of one record, and the supplies they route.
class PowerPinLists {
public:
    // Parses GndPins, VccPins and VppPins in that order into the three masks (a list is
    // read from its first 63 characters); with checkDigits stops at the first list with a
    // non-digit (false), leaving the masks of the lists after it 0.
    bool Parse(std::string_view gnd, std::string_view vcc, std::string_view vpp, unsigned short select,
               bool checkDigits, uint32_t& gndMask, uint32_t& vccMask, uint32_t& vppMask);
};

class DCInterface {
public:
    DCInterface() = default;

    int Init(Hdw* hdw, DC_CFG_STRUCT* block);
    void ConfigVxx();
    void SetVcc(float v);
    void SetVpp(float v);
    void SetVcc_OE();
    void ResetVcc_OE();
    void SetVpp_OE();
    void ResetVpp_OE();
    void SetGnd_OE();
    void ResetGnd_OE();
    unsigned short GetPinGnd() const { return pBlock ? static_cast<unsigned short>(pBlock->GndPinMask) : 0; }
    uint32_t GetPinVcc() const { return pBlock ? pBlock->VccPinMask : 0; }
    uint32_t GetPinVpp() const { return pBlock ? pBlock->VppPinMask : 0; }
    uint32_t GetLogPinVcc(unsigned short select, unsigned short pin) const { return ::GetLogPinVcc(select, pin); }
    uint32_t GetLogPinVpp(unsigned short select, unsigned short pin) const { return ::GetLogPinVpp(select, pin); }
    uint32_t GetLogPinGnd(unsigned short pin) const { return ::GetLogPinGnd(pin); }

private:
    bool Bound() const { return pHdw != nullptr && pBlock != nullptr && mRouted; }

    float VccValue = 0.0f;
    float VppValue = 0.0f;
    Hdw* pHdw = nullptr;
    DC_CFG_STRUCT* pBlock = nullptr;
    SupplyRouting Routing;
    bool mRouted = false;
};
