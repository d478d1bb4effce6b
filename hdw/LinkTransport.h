// Where the link's driver access objects send their requests: the real driver node when it
// exists, otherwise the simulated instrument; tests choose explicitly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "quarndrv/QuarnDriver.h"

class SimProgrammer;

using DriverTransportFactory = std::function<std::unique_ptr<quarndrv::DriverTransport>()>;

// Installs the factory for new driver access objects (empty: the automatic choice).
void SetDriverTransportFactory(DriverTransportFactory factory);
std::unique_ptr<quarndrv::DriverTransport> MakeDriverTransport();

// Wires the link to a simulated programmer: driver transports, direct port access and the
// stopwatch clock all reach it. nullptr undoes all three.
void AttachSimProgrammer(SimProgrammer* sim);

// The simulated programmer the program uses when no driver node exists.
SimProgrammer& DefaultSimProgrammer();

// What the link chose last, in words for the message log.
std::string LinkTransportDescription();
