// DAC calibration corrections shared by the Q3 voltage back-ends and the Q4 classic
// VCP calculator: one signed correction per programmable supply, 0 until calibrated.
#pragma once

#include <cstddef>
#include <cstdint>

struct TStaticHdwData {
    int16_t Vcp1DacOffset; // added to every VCP1 DAC value
    int16_t Vcp2DacOffset; // added to every VCP2 DAC value
};
static_assert(sizeof(TStaticHdwData) == 4);
static_assert(offsetof(TStaticHdwData, Vcp2DacOffset) == 2);

extern TStaticHdwData StaticHdwData;
