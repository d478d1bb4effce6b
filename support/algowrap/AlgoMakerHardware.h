// The hardware object a maker hands its algorithm: the definition line's hardware object and
// image (algorithm data values 1 and 2) are switched to first, when the line names one.
#pragma once

#include <cstdint>

#include "AlgoData.h"

class AbstractHdwBase;

// The programmer control's current hardware object after the switch; null, with
// kWrapErrNoHardware in *error, when the switch fails or the object is not the one named.
AbstractHdwBase* DefinitionHardware(const TAG_UI_ALGODATA_QRN3* ui, int16_t* error);
