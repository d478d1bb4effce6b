#include "PortIo.h"

#include <sys/io.h>

#include <atomic>

namespace {

std::atomic<PortBus*> gBus{nullptr};

// The port registers themselves, after ioperm granted them.
class RealPortBus final : public PortBus {
public:
    uint8_t In(uint16_t port) override { return inb(port); }
    void Out(uint16_t port, uint8_t value) override { outb(value, port); }
};

} // namespace

PortBus* SetPortBus(PortBus* bus) { return gBus.exchange(bus); }

PortBus* GetPortBus() { return gBus.load(); }

bool EnableRealPortAccess(uint16_t base)
{
    if (ioperm(base, 3, 1) != 0)
        return false;
    static RealPortBus realBus;
    SetPortBus(&realBus);
    return true;
}

int DRVInPortB(int port)
{
    PortBus* bus = gBus.load();
    if (!bus)
        return 0xFF;
    return bus->In(static_cast<uint16_t>(port));
}

void DRVSOutPortB(int port, int value)
{
    PortBus* bus = gBus.load();
    if (bus)
        bus->Out(static_cast<uint16_t>(port), static_cast<uint8_t>(value));
}
