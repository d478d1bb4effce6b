// Direct port access of the platform shim: DRVInPortB / DRVSOutPortB.
// The accesses go to an installed port bus (the simulated port in tests and in simulation);
// real port registers are used only after EnableRealPortAccess was called explicitly.
#pragma once

#include <cstdint>

// A set of byte-wide I/O ports.
class PortBus {
public:
    virtual ~PortBus() = default;
    virtual uint8_t In(uint16_t port) = 0;
    virtual void Out(uint16_t port, uint8_t value) = 0;
};

// Installs the bus that DRVInPortB/DRVSOutPortB reach (nullptr: none); returns the previous one.
PortBus* SetPortBus(PortBus* bus);
PortBus* GetPortBus();

// Grants this process the three registers of a parallel port at base (needs the privilege to do
// so) and makes them the port bus. Returns false, leaving the bus unchanged, when refused.
bool EnableRealPortAccess(uint16_t base);

// The byte read from port; 0xFF when no bus is installed (an open bus reads high).
int DRVInPortB(int port);
// Writes the low byte of value to port; dropped when no bus is installed.
void DRVSOutPortB(int port, int value);
