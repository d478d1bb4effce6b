// Wiring a simulated programmer into the link's seams: driver transports, direct port access
// and the stopwatch clock, plus the program's session-long simulated programmer and socket.
#pragma once

class SimProgrammer;
class SimSocketStation;

// Driver transports, direct port access and the stopwatch clock all reach sim; nullptr undoes
// all three.
void AttachSimProgrammer(SimProgrammer* sim);

// The simulated programmer the program uses when no driver node exists: an original Q3 with
// a socket that takes a chip per device.
SimProgrammer& DefaultSimProgrammer();

// The default simulated programmer's socket while that programmer is the link's instrument,
// else null (a driver node, or a simulated programmer of a test).
SimSocketStation* DefaultSimSocket();

// The program's start-up: when no driver node exists, attaches the default simulated
// programmer, installs the "device selected" hook that fits its socket, and says so in the
// link's description. Returns whether it did.
bool InstallSimulatedInstrumentIfNoDriverNode();
