// Where the link's driver access objects send their requests: the real driver node, or
// whatever transport the program or a test installed (the simulated instrument).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "quarndrv/QuarnDriver.h"

using DriverTransportFactory = std::function<std::unique_ptr<quarndrv::DriverTransport>()>;

// Installs the factory for new driver access objects (empty: the driver node).
void SetDriverTransportFactory(DriverTransportFactory factory);
std::unique_ptr<quarndrv::DriverTransport> MakeDriverTransport();

// What the link reaches, in words for the message log; a change is also written to stderr.
void DescribeLinkTransport(const std::string& text);
std::string LinkTransportDescription();
