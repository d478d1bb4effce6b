// Wiring a simulated programmer into the link's seams: driver transports, direct port access
// and the stopwatch clock, plus the program's session-long simulated programmer and socket.
#pragma once

#include <string>

class SimProgrammer;
class SimSocketStation;

// Driver transports, direct port access and the stopwatch clock all reach sim; nullptr undoes
// all three.
void AttachSimProgrammer(SimProgrammer* sim);

// The simulated programmer the program uses when no driver node exists: an original Q3 with
// a socket that takes a chip per device, or a Q4 (see SetDefaultSimProgrammerType).
SimProgrammer& DefaultSimProgrammer();

// The programmer type the default simulated programmer answers: 0, 1 or 4 a Q3 with its Q4 board
// detached and the chip in the Q3 socket; 2 a Q4 with its board attached and the chip in the Q4
// socket. Any other type is refused (false, nothing changed). Takes effect at the next
// connection.
bool SetDefaultSimProgrammerType(int type);
int DefaultSimProgrammerType();

// The environment setting that chooses the default simulated programmer at start-up.
inline constexpr const char* kSimProgrammerSetting = "QUARN_SIM_PROGRAMMER";
// Applies a value of that setting ("q3", "q4", or a programmer type 0, 1, 2 or 4; empty: q3)
// and returns the words for the link's description: "Quarn4, programmer type 2", or, for a
// value it does not understand, the Q3 it falls back to with the reason.
std::string ApplySimProgrammerSetting(const std::string& value);

// The default simulated programmer's socket while that programmer is the link's instrument,
// else null (a driver node, or a simulated programmer of a test).
SimSocketStation* DefaultSimSocket();

// The program's start-up: when no driver node exists, applies the QUARN_SIM_PROGRAMMER setting,
// attaches the default simulated programmer, installs the "device selected" hook that fits its
// socket, and says so (with the programmer type) in the link's description. Returns whether it
// did.
bool InstallSimulatedInstrumentIfNoDriverNode();
