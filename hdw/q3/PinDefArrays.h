// Socket-pin tables of the Q3 pin-driver registers: for pin 1..40 of the programmer's
// socket, the driver-register bit that connects VCP2, VCP1 or ground to it (0: none).
// Index 0 stands for no pin and holds 0.
#pragma once

#include <cstdint>

inline constexpr int kSocketPins = 40;

extern const uint32_t PinVCP2DefArray[kSocketPins + 1];
extern const uint32_t PinVCP1DefArray[kSocketPins + 1];
extern const uint32_t PinGNDDefArray[kSocketPins + 1];
