#include "LinkTransport.h"

#include <cstdio>
#include <mutex>

#include "PortIo.h"
#include "SimProgrammer.h"
#include "tStopClock.h"

namespace {

std::mutex gMutex;
DriverTransportFactory gFactory;
std::string gDescription = "no transport chosen yet";

void Describe(const std::string& text)
{
    if (text != gDescription)
        std::fprintf(stderr, "Programmer link: %s\n", text.c_str());
    gDescription = text;
}

}  // namespace

void SetDriverTransportFactory(DriverTransportFactory factory)
{
    std::lock_guard lock(gMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<quarndrv::DriverTransport> MakeDriverTransport()
{
    {
        std::lock_guard lock(gMutex);
        if (gFactory)
            return gFactory();
        if (quarndrv::DeviceNodeExists()) {
            Describe(std::string("driver node ") + quarndrv::kDeviceNode);
            return std::make_unique<quarndrv::DeviceNodeTransport>();
        }
    }
    SimProgrammer& sim = DefaultSimProgrammer();
    AttachSimProgrammer(&sim);
    std::lock_guard lock(gMutex);
    Describe(std::string("no driver node ") + quarndrv::kDeviceNode + ", using the simulated instrument");
    return sim.MakeTransport();
}

void AttachSimProgrammer(SimProgrammer* sim)
{
    if (!sim) {
        SetDriverTransportFactory(nullptr);
        SetPortBus(nullptr);
        tStopClock::SetTimeSource(nullptr);
        return;
    }
    SetDriverTransportFactory([sim] { return sim->MakeTransport(); });
    SetPortBus(&sim->Port());
    tStopClock::SetTimeSource([sim] { return sim->Clock().NowUs(); });
    std::lock_guard lock(gMutex);
    Describe("simulated instrument");
}

SimProgrammer& DefaultSimProgrammer()
{
    // A whole session runs on it: no trace, no execution record.
    static SimProgrammer& sim = [] () -> SimProgrammer& {
        static SimProgrammer s;
        s.SetQuiet(true);
        return s;
    }();
    return sim;
}

std::string LinkTransportDescription()
{
    std::lock_guard lock(gMutex);
    return gDescription;
}
