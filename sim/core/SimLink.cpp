#include "SimLink.h"

#include <mutex>
#include <span>
#include <string>

#include "DeviceSelected.h"
#include "LinkTransport.h"
#include "PinDefArrays.h"
#include "PortIo.h"
#include "SimChipFitters.h"
#include "SimProgrammer.h"
#include "SimQ3Board.h"
#include "SimSocketStation.h"
#include "quarndrv/QuarnDriver.h"
#include "tStopClock.h"

namespace {

std::mutex gMutex;
SimProgrammer* gAttached = nullptr;
SimProgrammer* gDefaultSim = nullptr;
SimSocketStation* gDefaultStation = nullptr;

std::string FitDefaultSocket(const SelectedDevice& device)
{
    SimSocketStation* station = DefaultSimSocket();
    return station ? FitChipForDevice(device, *station) : std::string();
}

}  // namespace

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
    DescribeLinkTransport("simulated instrument");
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

bool InstallSimulatedInstrumentIfNoDriverNode()
{
    if (quarndrv::DeviceNodeExists())
        return false;
    AttachSimProgrammer(&DefaultSimProgrammer());
    SetDeviceSelectedHook(FitDefaultSocket);
    DescribeLinkTransport(std::string("no driver node ") + quarndrv::kDeviceNode +
                          ", using the simulated instrument");
    return true;
}
