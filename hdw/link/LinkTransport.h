// Where the link's driver access objects send their requests: the real driver node when it
// exists, otherwise the simulated instrument; tests choose explicitly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "quarndrv/QuarnDriver.h"

class SimProgrammer;
class SimSocketStation;

using DriverTransportFactory = std::function<std::unique_ptr<quarndrv::DriverTransport>()>;

// Installs the factory for new driver access objects (empty: the automatic choice).
void SetDriverTransportFactory(DriverTransportFactory factory);
std::unique_ptr<quarndrv::DriverTransport> MakeDriverTransport();

// Wires the link to a simulated programmer: driver transports, direct port access and the
// stopwatch clock all reach it. nullptr undoes all three.
void AttachSimProgrammer(SimProgrammer* sim);

// The simulated programmer the program uses when no driver node exists: an original Q3.
SimProgrammer& DefaultSimProgrammer();

// The default simulated programmer's socket while that programmer is the link's instrument,
// else null (a driver node, or a simulated programmer of a test).
SimSocketStation* DefaultSimSocket();

// What the link chose last, in words for the message log.
std::string LinkTransportDescription();
