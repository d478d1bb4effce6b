#include "LinkTransport.h"

#include <cstdio>
#include <mutex>

#include "PinDefArrays.h"
#include "PortIo.h"
#include "SimProgrammer.h"
#include "SimQ3Board.h"
#include "SimSocketStation.h"
#include "tStopClock.h"

namespace {

std::mutex gMutex;
DriverTransportFactory gFactory;
std::string gDescription = "no transport chosen yet";
SimProgrammer* gAttached = nullptr;
SimProgrammer* gDefaultSim = nullptr;
SimSocketStation* gDefaultStation = nullptr;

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
    {
        std::lock_guard lock(gMutex);
        gAttached = sim;
    }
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
    // An original Q3 programmer with its board and a socket that takes a chip per device. A
    // whole session runs on it: no trace, no execution record.
    static SimProgrammer& sim = [] () -> SimProgrammer& {
        static SimProgrammer s;
        s.SetQuiet(true);
        s.Instrument().SetProgrammerType(0);
        s.Q4Board().Detach();
        static SimQ3Board board(s.Instrument());
        static SimSocketStation station(s.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                        std::span<const uint32_t, 41>(PinVCP2DefArray),
                                        std::span<const uint32_t, 41>(PinGNDDefArray));
        std::lock_guard lock(gMutex);
        gDefaultSim = &s;
        gDefaultStation = &station;
        return s;
    }();
    return sim;
}

SimSocketStation* DefaultSimSocket()
{
    std::lock_guard lock(gMutex);
    return gDefaultSim != nullptr && gAttached == gDefaultSim ? gDefaultStation : nullptr;
}

std::string LinkTransportDescription()
{
    std::lock_guard lock(gMutex);
    return gDescription;
}
