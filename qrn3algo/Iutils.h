// Power pins from pin-list texts (two-digit socket pins, read from the end): the parser,
// and DCInterface, the power-pin object a family embeds for its DC_CFG_STRUCT block.
#pragma once

#include <cstdint>

#include "AlgostrcBase.h"
#include "HDWInterface.h"

class Hdw;

uint32_t GetLogPinVcc(unsigned short select, unsigned short pin);
uint32_t GetLogPinVpp(unsigned short select, unsigned short pin);
uint32_t GetLogPinGnd(unsigned short pin);

// Pin lists and masks of one record, and the supplies they route.
class PowerPinLists {
public:
    // Parses GndPins, VccPins and VppPins in that order into the three masks; with
    // checkDigits stops at the first list with a non-digit (false).
    bool Parse(const char *gnd, const char *vcc, const char *vpp, unsigned short select, bool checkDigits,
               uint32_t &gndMask, uint32_t &vccMask, uint32_t &vppMask);
};

class DCInterface {
public:
    DCInterface() = default;

    int Init(Hdw *hdw, DC_CFG_STRUCT *block);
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
    Hdw *pHdw = nullptr;
    DC_CFG_STRUCT *pBlock = nullptr;
    SupplyRouting Routing;
    bool mRouted = false;
};
