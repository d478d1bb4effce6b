// Power set-up sequences of the EPROM size bases as data: each hook is a list of steps that
// the hardware object runs in order. Voltages name a field of the configuration record or
// give a fixed value.
#pragma once

#include <cstdint>
#include <span>

#include "Algostrc.h"

class Hdw;

enum class EpOp : uint8_t {
    V1,   // SetVcp1(volts)
    V2,   // SetVcp2(volts)
    Cfg1, // ConfigVcp1DriverReg(arg)
    Cfg2, // ConfigVcp2DriverReg(arg)
    On1,  // SetVcp1_OE
    Off1, // ResetVcp1_OE
    On2,  // SetVcp2_OE
    Off2, // ResetVcp2_OE
    Wait, // arg milliseconds
    Adr,  // SetAdress(arg)
    Pin,  // SelectPgmImpPin(arg)
    High, // SetPgmImpHIGH_Activ
    Low,  // SetPgmImpLOW_Activ
    SetCel,
    ResetCel,
    SetOel,
    ResetOel,
    ResetEndo,
    SetA17,
    SetA18,
    Gnd,   // ConfigGndDriverReg(arg), SetGnd_OE
    Oetri, // SetOetri
    Timer, // LoadTimerSerReg(CalcTimerWert(programming pulse width))
    LedBusy,
    LedReady,
};

// Which voltage a V1 / V2 step sets.
enum class EpVolt : uint8_t { Read, Verify, Prog2, Prog1, Fixed };

struct EpStep {
    EpOp Op;
    uint32_t Arg = 0;
    EpVolt Volt = EpVolt::Read;
    float Fixed = 0.0f;
};

namespace epstep {
constexpr EpStep op(EpOp op, uint32_t arg = 0) { return EpStep{op, arg}; }
constexpr EpStep v1(EpVolt v, float fixed = 0.0f) { return EpStep{EpOp::V1, 0, v, fixed}; }
constexpr EpStep v2(EpVolt v, float fixed = 0.0f) { return EpStep{EpOp::V2, 0, v, fixed}; }
constexpr EpStep w(uint32_t ms) { return EpStep{EpOp::Wait, ms}; }
constexpr EpStep adr(uint32_t a) { return EpStep{EpOp::Adr, a}; }
constexpr EpStep pin(uint32_t n) { return EpStep{EpOp::Pin, n}; }
constexpr EpStep cfg1(uint32_t m) { return EpStep{EpOp::Cfg1, m}; }
constexpr EpStep cfg2(uint32_t m) { return EpStep{EpOp::Cfg2, m}; }
constexpr EpStep gnd(uint32_t m) { return EpStep{EpOp::Gnd, m}; }
} // namespace epstep

// Runs the steps on hdw with the voltages and pulse width of cfg.
void RunEpSteps(Hdw* hdw, const EP_CFG_STRUCT* cfg, std::span<const EpStep> steps);
// The voltage a step names.
float EpStepVolts(const EP_CFG_STRUCT* cfg, const EpStep& step);
