// The wiring and power sequences of the EPROM size bases.
#include "EpBC.h"

namespace {

using namespace epstep;
using enum EpOp;
using enum EpVolt;

// Common first steps of the 8-bit set-ups: ground on socket pin 20.
#define PROG8 op(LedBusy), op(Timer), gnd(0x800), op(Oetri)
#define READ8 op(LedBusy), op(ResetEndo), gnd(0x800), op(Oetri)
// 16-bit: ground on socket pins 11 and 30.
#define GND16 gnd(0x4040)

// ---- EpBC16: VCP1 pin 32, VCP2 pin 29 --------------------------------------------------
// clang-format off
constexpr EpStep k16Prog[] = {PROG8, adr(0x2800), op(ResetCel), op(ResetOel), op(High), pin(3), v1(Prog1), w(10),
                              cfg1(0x1000), op(On1), v2(Prog2), w(10), cfg2(0x40), op(On2)};
constexpr EpStep k16AfterProg[] = {op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off2), op(Off1),
                                   op(ResetOel), op(ResetCel), adr(0), op(LedReady)};
constexpr EpStep k16Read[] = {READ8, adr(0x2800), v1(Read), w(10), cfg1(0x1000), op(On1), v2(Read), w(10),
                              cfg2(0x40), op(On2), op(ResetCel), op(ResetOel)};
// clang-format on
constexpr EpStep kOff21Ready[] = {op(Off2), op(Off1), adr(0), op(LedReady)};
constexpr EpStep k16Verify[] = {op(ResetEndo), op(ResetCel), op(ResetOel), v2(Verify), w(10), v1(Verify), w(10)};

// ---- EpBC32: VCP1 pin 32, VCP2 pin 28 switched per pulse ---------------------------------
// clang-format off
constexpr EpStep k32Prog[] = {PROG8, adr(0x2000), op(ResetCel), op(ResetOel), op(Low), pin(3), v1(Prog1), w(10),
                              cfg1(0x1000), op(On1), v2(Prog2), w(10), cfg2(0x80)};
constexpr EpStep k32AfterProg[] = {op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off1), op(High), adr(0),
                                   op(LedReady)};
// clang-format on
constexpr EpStep k32Read[] = {READ8, adr(0x2000), v1(Read), w(10), cfg1(0x1000), op(On1), op(ResetCel), op(ResetOel)};
constexpr EpStep kOff1Ready[] = {op(Off1), adr(0), op(LedReady)};
// clang-format off
constexpr EpStep k32Verify[] = {op(ResetEndo), v2(Verify), w(10), v1(Verify), w(10), op(Off2), op(ResetOel),
                                op(High), op(ResetCel)};
// clang-format on

// ---- EpBC64 and EpBC128: VCP1 pin 34, VCP2 pin 7 -----------------------------------------
// clang-format off
constexpr EpStep k64Prog[] = {PROG8, op(ResetCel), op(ResetOel), adr(0x28000), op(Low), pin(1), v1(Prog1), w(10),
                              cfg1(0x800), op(On1), v2(Prog2), w(10), cfg2(0x20000), op(On2)};
constexpr EpStep k64AfterProg[] = {op(SetOel), op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off2), op(Off1),
                                   adr(0), op(ResetOel), op(LedReady)};
constexpr EpStep k64Read[] = {READ8, adr(0x28000), v1(Read), w(10), cfg1(0x800), op(On1), v2(Read), w(10),
                              cfg2(0x20000), op(On2), op(Low), pin(1), op(ResetCel), op(ResetOel)};
// clang-format on
constexpr EpStep k64Verify[] = {op(ResetOel), op(ResetCel), v2(Verify), w(10), v1(Verify), w(10), op(ResetEndo)};

// ---- EpBC256: VCP1 pin 34, VCP2 pin 7 ----------------------------------------------------
// clang-format off
constexpr EpStep k256Prog[] = {PROG8, op(ResetCel), op(ResetOel), adr(0x28000), op(Low), pin(3), v1(Prog1), w(10),
                               cfg1(0x800), op(On1), v2(Prog2), w(10), cfg2(0x20000), op(On2)};
constexpr EpStep k256AfterProg[] = {op(SetOel), op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off2), op(Off1),
                                    adr(0), op(High), op(ResetOel), op(LedReady)};
constexpr EpStep k256Read[] = {READ8, adr(0x28000), v1(Read), w(10), cfg1(0x800), op(On1), op(High), op(ResetCel),
                               op(ResetOel)};
constexpr EpStep k256Verify[] = {op(ResetOel), v2(Verify), w(10), op(Off2), v1(Verify), w(10), op(ResetEndo),
                                 op(High), op(ResetCel)};
// clang-format on

// ---- EpBC512: VCP1 pin 34, VCP2 pin 28 switched per pulse --------------------------------
// clang-format off
constexpr EpStep k512Prog[] = {PROG8, op(ResetCel), op(ResetOel), op(SetA17), v1(Prog1), w(10), cfg1(0x800), op(On1),
                               op(Low), pin(3), v2(Prog2), cfg2(0x80), w(30)};
constexpr EpStep k512AfterProg[] = {op(SetOel), op(ResetEndo), v2(Read), w(10), op(Off2), v1(Read), w(30), op(Off1),
                                    adr(0), op(High), op(ResetOel), op(LedReady)};
constexpr EpStep k512Read[] = {READ8, op(SetA17), v1(Read), cfg1(0x800), w(10), op(On1), op(High), op(ResetCel),
                               op(ResetOel)};
constexpr EpStep kVerifyPerPulse[] = {v2(Verify), w(10), op(Off2), v1(Verify), w(10), op(ResetOel), op(High),
                                      op(ResetCel), op(ResetEndo)};
// clang-format on

// ---- EpBC1001 / EpBC2001: VCP1 pin 36, VCP2 pin 5 ----------------------------------------
// clang-format off
constexpr EpStep k1001Prog[] = {PROG8, op(ResetCel), op(ResetOel), adr(0x80000), op(Low), pin(2), v1(Prog1), w(10),
                                cfg1(0x400), op(On1), v2(Prog2), w(10), cfg2(0x40000), op(On2)};
constexpr EpStep k1001AfterProg[] = {op(ResetOel), op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off2),
                                     op(Off1), adr(0), op(LedReady)};
constexpr EpStep k1001Read[] = {READ8, adr(0xC0000), v1(Read), w(10), cfg1(0x400), op(On1), v2(Read), w(10),
                                cfg2(0x40000), op(On2), op(Low), pin(2), op(ResetCel), op(ResetOel)};
constexpr EpStep k1001Verify[] = {op(ResetOel), op(ResetCel), v2(Fixed, 1.0f), adr(0), w(20), adr(0xC0000),
                                  v2(Verify), w(10), v1(Verify), w(10), op(ResetEndo)};
constexpr EpStep k2001AfterProg[] = {op(SetOel), op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off2),
                                     op(Off1), adr(0), op(ResetOel), op(LedReady)};
constexpr EpStep k2001Verify[] = {op(ResetEndo), op(SetOel), op(SetCel), op(Off1), v2(Fixed, 2.1f), v1(Verify),
                                  adr(0), w(20), adr(0xC0000), v2(Verify), w(10), op(On1), w(10), op(ResetOel),
                                  op(ResetCel)};
// clang-format on

// ---- EpBC4001: VCP1 pin 36, VCP2 pin 5 ---------------------------------------------------
// clang-format off
constexpr EpStep k4001Prog[] = {PROG8, op(ResetCel), op(ResetOel), adr(0x80000), op(Low), pin(3), v1(Prog1), w(10),
                                cfg1(0x400), op(On1), v2(Prog2), w(10), cfg2(0x40000), op(On2)};
constexpr EpStep k4001AfterProg[] = {op(ResetOel), op(ResetEndo), v2(Read), w(10), v1(Read), w(10), op(Off2),
                                     op(Off1), adr(0), op(High), op(LedReady)};
constexpr EpStep k4001Read[] = {READ8, adr(0x80000), v1(Read), w(10), cfg1(0x400), op(On1), v2(Read), w(10),
                                cfg2(0x40000), op(On2), op(High), pin(3), op(ResetCel), op(ResetOel)};
constexpr EpStep k4001Verify[] = {op(ResetEndo), op(SetOel), op(SetCel), op(High), op(Off1), v2(Fixed, 2.1f),
                                  v1(Verify), adr(0), w(20), adr(0x80000), v2(Verify), w(10), op(On1), w(10),
                                  op(ResetOel), op(ResetCel)};
// clang-format on

// ---- EpBC8001: VCP1 pin 36, VCP2 pin 28 switched per pulse -------------------------------
// clang-format off
constexpr EpStep k8001Prog[] = {PROG8, adr(0), op(ResetCel), op(ResetOel), v1(Prog1), w(10), cfg1(0x400), op(On1),
                                op(Low), pin(3), v2(Prog2), cfg2(0x80), w(10)};
constexpr EpStep k8001AfterProg[] = {op(ResetEndo), v2(Read), w(10), op(Off2), v1(Read), w(10), op(Off1), adr(0),
                                     op(High), op(ResetOel), op(ResetCel), op(LedReady)};
constexpr EpStep k8001Read[] = {READ8, adr(0), v1(Read), cfg1(0x400), w(10), op(On1), op(High), op(ResetCel),
                                op(ResetOel)};
// clang-format on

// ---- 16-bit bases: VCP1 pin 40, VCP2 pin 1 -----------------------------------------------
// clang-format off
constexpr EpStep k1024Prog[] = {op(LedBusy), op(Timer), GND16, op(Oetri), op(SetCel), op(SetOel), op(Low), pin(1),
                                adr(0x40000), v1(Prog1), cfg1(0x200), w(10), op(On1), v2(Prog2), cfg2(0x80000),
                                w(10), op(On2)};
constexpr EpStep k1024AfterProg[] = {op(SetCel), op(SetOel), op(ResetEndo), v2(Read), v1(Read), w(10), op(Off2),
                                     op(Off1), adr(0), op(ResetCel), op(ResetOel), op(LedReady)};
constexpr EpStep k1024Read[] = {op(LedBusy), op(ResetEndo), GND16, op(Oetri), op(ResetOel), adr(0x60000),
                                op(ResetCel), v1(Read), cfg1(0x200), w(10), op(On1)};
constexpr EpStep k1024Verify[] = {op(ResetEndo), op(SetCel), v2(Verify), w(10), v1(Verify), w(10), op(ResetCel),
                                  op(ResetOel)};
// clang-format on
constexpr EpStep kOff2[] = {op(Off2)};

// clang-format off
constexpr EpStep k2048Prog[] = {op(LedBusy), op(Timer), GND16, op(Oetri), op(SetCel), op(SetOel), op(Low), pin(1),
                                adr(0x40000), v1(Prog1), w(10), cfg1(0x200), op(On1), v2(Prog2), cfg2(0x80000),
                                w(10), op(On2)};
constexpr EpStep k2048AfterProg[] = {op(ResetOel), op(SetCel), op(ResetEndo), v2(Read), v1(Read), w(10), op(Off2),
                                     op(Off1), adr(0), op(ResetCel), op(LedReady)};
constexpr EpStep k2048Read[] = {op(LedBusy), op(ResetEndo), GND16, op(Oetri), adr(0x60000), op(ResetOel),
                                op(ResetCel), v1(Read), cfg1(0x200), w(10), op(On1)};
// clang-format on
constexpr EpStep k2048Verify[] = {op(ResetEndo), v2(Verify), w(10), v1(Verify), w(10), op(ResetOel)};

// clang-format off
constexpr EpStep k4002Prog[] = {op(LedBusy), op(Timer), GND16, op(SetCel), op(SetOel), op(Oetri), op(SetA18),
                                op(Low), pin(3), v1(Prog1), w(10), cfg1(0x200), op(On1), v2(Prog2), cfg2(0x80000),
                                w(10), op(On2)};
constexpr EpStep k4002AfterProg[] = {op(ResetOel), op(SetCel), op(ResetEndo), v2(Read), v1(Read), w(10), op(Off2),
                                     op(Off1), adr(0), op(High), op(ResetCel), op(LedReady)};
constexpr EpStep k4002Read[] = {op(LedBusy), op(ResetEndo), GND16, op(Oetri), op(ResetOel), op(SetA18), v1(Read),
                                cfg1(0x200), op(On1), w(10), op(ResetCel)};
constexpr EpStep k4002Verify[] = {op(ResetEndo), op(SetCel), op(High), v2(Verify), w(10), v1(Verify), w(10),
                                  w(500), op(ResetCel), op(ResetOel)};
// clang-format on

#undef PROG8
#undef READ8
#undef GND16

} // namespace

// clang-format off
const EpMember kEpBC16{"EpBC16", 0x2800, 0x2800, EpLoop::Framework, EpFlow::OutputHigh,
                       k16Prog, k16AfterProg, k16Read, kOff21Ready, k16Verify, {}};
const EpMember kEpBC32{"EpBC32", 0x2000, 0x2000, EpLoop::PulseVcp2, EpFlow::Plain,
                       k32Prog, k32AfterProg, k32Read, kOff1Ready, k32Verify, {}};
const EpMember kEpBC64{"EpBC64", 0x28000, 0x28000, EpLoop::Framework, EpFlow::OutputHigh,
                       k64Prog, k64AfterProg, k64Read, kOff21Ready, k64Verify, {}};
const EpMember kEpBC128{"EpBC128", 0x28000, 0x28000, EpLoop::Framework, EpFlow::OutputHigh,
                        k64Prog, k64AfterProg, k64Read, kOff21Ready, k64Verify, {}};
const EpMember kEpBC256{"EpBC256", 0x28000, 0x28000, EpLoop::Framework, EpFlow::OutputHigh,
                        k256Prog, k256AfterProg, k256Read, kOff1Ready, k256Verify, {}};
const EpMember kEpBC512{"EpBC512", 0x20000, 0x20000, EpLoop::PulseVcp2Over, EpFlow::Plain,
                        k512Prog, k512AfterProg, k512Read, kOff1Ready, kVerifyPerPulse, {}};
const EpMember kEpBC1001{"EpBC1001", 0x80000, 0xC0000, EpLoop::Framework, EpFlow::OutputHigh,
                         k1001Prog, k1001AfterProg, k1001Read, kOff21Ready, k1001Verify, {}};
const EpMember kEpBC2001{"EpBC2001", 0x80000, 0xC0000, EpLoop::Framework, EpFlow::OutputHigh,
                         k1001Prog, k2001AfterProg, k1001Read, kOff21Ready, k2001Verify, {}};
const EpMember kEpBC4001{"EpBC4001", 0x80000, 0x80000, EpLoop::Framework, EpFlow::OutputHigh,
                         k4001Prog, k4001AfterProg, k4001Read, kOff21Ready, k4001Verify, {}};
const EpMember kEpBC8001{"EpBC8001", 0, 0, EpLoop::PulseVcp2, EpFlow::Plain,
                         k8001Prog, k8001AfterProg, k8001Read, kOff1Ready, kVerifyPerPulse, {}};
const EpMember kEpBC1024{"EpBC1024", 0x40000, 0x60000, EpLoop::Framework, EpFlow::PowerCycle,
                         k1024Prog, k1024AfterProg, k1024Read, kOff1Ready, k1024Verify, kOff2};
const EpMember kEpBC2048{"EpBC2048", 0x40000, 0x60000, EpLoop::Framework, EpFlow::ChipEnable,
                         k2048Prog, k2048AfterProg, k2048Read, kOff1Ready, k2048Verify, kOff2};
const EpMember kEpBC4002{"EpBC4002", 0x40000, 0x40000, EpLoop::Framework, EpFlow::ChipEnable,
                         k4002Prog, k4002AfterProg, k4002Read, kOff1Ready, k4002Verify, kOff2};
// clang-format on
