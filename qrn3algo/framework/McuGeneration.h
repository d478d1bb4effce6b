// The programmer generation the microcontroller framework and its families are compiled for.
// The Q3 library builds them in the global namespace over Hdw; the Q4 library builds the same
// sources a second time with QRN_MCU_GENERATION=4, in namespace q4 over Q4Hdw. So both
// builds live in one program without sharing a class name or a class-wide object. McuHdw
// names the generation's hardware object.
#pragma once

#ifndef QRN_MCU_GENERATION
#define QRN_MCU_GENERATION 3
#endif

#if QRN_MCU_GENERATION == 4
class Q4Hdw;
#define QRN_MCU_NAMESPACE_BEGIN namespace q4 {
#define QRN_MCU_NAMESPACE_END }
namespace q4 {
using McuHdw = ::Q4Hdw;
}
#elif QRN_MCU_GENERATION == 3
class Hdw;
#define QRN_MCU_NAMESPACE_BEGIN
#define QRN_MCU_NAMESPACE_END
using McuHdw = ::Hdw;
#else
#error "QRN_MCU_GENERATION is 3 or 4"
#endif
