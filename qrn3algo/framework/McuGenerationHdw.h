// The hardware object of the generation the microcontroller framework is compiled for.
#pragma once

#include "McuGeneration.h"

#if QRN_MCU_GENERATION == 4
#include "Q4Hdw.h"
#else
#include "Hdw.h"
#endif
