// Electrically erasable EPROMs (the W27E classes: erase pulses on the programming-voltage pin
// and one extra pin, a blank read after each, then a final blank check) and the MX27C4100,
// a 16-bit EPROM whose supply comes from VCP2 and programming voltage from VCP1.
#pragma once

#include <cstdint>

#include "EpDevices.h"

// One erase wiring of the PinInfo table.
struct PinInfoRow {
    uint16_t Key; // flag word & 0xFF0
    uint16_t GndMask;
    uint32_t Vcp1Mask;
    uint32_t Vcp2Mask;  // the device's programming-voltage pin
    uint32_t Vcp2Erase; // connected only during erase pulses
    uint16_t PulsePin;  // SelectPgmImpPin value
    uint16_t LowBit;    // address bit held low during the erase
};

inline constexpr PinInfoRow PinInfo[] = {
    {0x220, 0x800, 0x800, 0x20000, 0x20, 3, 0},  {0x240, 0x800, 0x800, 0x80, 0x20, 3, 0},
    {0x310, 0x800, 0x400, 0x40000, 0x20, 2, 18}, {0x320, 0x800, 0x400, 0x40000, 0x20, 3, 0},
    {0x420, 0x4040, 0x200, 0x80000, 0x10, 3, 0}, {0, 0, 0, 0, 0, 0, 0},
};

// Flag word bits of the erase.
inline constexpr uint16_t kEraseVcp2OffAfterPulse = 0x0040;
inline constexpr uint16_t kEraseNoData = 0x1000;
inline constexpr int kMsgErasePulse = 2348;
inline constexpr int kMsgEraseBlankRead = 2349;

// The row whose key equals code & 0xFF0, or null.
const PinInfoRow* GetPinInfo(unsigned short code);
// One pulse of the loaded width: 1 when it ended, 0 after the 2000 ms time-out or a cancel.
int Winbond_ProgPulse(Hdw* hdw, AlgoBaseEp* algo);
void Winbond_EraseSetup(Hdw* hdw, TAG_DEVICE_PARA* para, const PinInfoRow& row);
// The whole erase: 0 when the device is blank afterwards, -1 otherwise.
short Winbond_Erase(Hdw* hdw, TAG_DEVICE_PARA* para, AlgoBaseEp* algo);

template <class Base>
class W27E : public Base {
public:
    W27E(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Base(hdw, devicePara, ui), mPara(devicePara)
    {
    }
    short Erase() override { return Winbond_Erase(this->mHdw, mPara, this); }

private:
    TAG_DEVICE_PARA* mPara;
};

using W27E257 = W27E<NewEp256>;
using W27E512 = W27E<NewEp512>;
using W27E010 = W27E<NewEp1024>;
using W27E040 = W27E<NewEp4096>;
using W27E4096 = W27E<NewEp4096W>;

extern const EpMember kMX27C4100;

class MX27C4100 : public NewEp<EpBC> {
public:
    MX27C4100(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
        : NewEp<EpBC>(hdw, devicePara, ui, kMX27C4100)
    {
    }
};
