#include "SimLink.h"

#include <cstdlib>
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
int gDefaultType = 0;

bool IsProgrammerType(int type) { return type == 0 || type == 1 || type == 2 || type == 4; }

// The instrument, its Q4 board and the socket station set up for the type.
void ApplyDefaultType(SimProgrammer& sim, SimSocketStation& station, int type)
{
    sim.Instrument().SetProgrammerType(static_cast<uint8_t>(type));
    if (type == 2) {
        sim.Q4Board().Attach();
        station.UseQ4Socket(&sim.Q4Board());
    } else {
        station.UseQ4Socket(nullptr);
        sim.Q4Board().Detach();
    }
}

std::string DescribeType(int type)
{
    return std::string(type == 2 ? "Quarn4" : "Quarn3") + ", programmer type " + std::to_string(type);
}

std::string FitDefaultSocket(const SelectedDevice& device)
{
    SimSocketStation* station = DefaultSimSocket();
    return station ? FitChipForDevice(device, *station) : std::string();
}

} // namespace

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
    // An original Q3 programmer with its board and a socket that takes a chip per device (or a
    // Q4, see SetDefaultSimProgrammerType). A whole session runs on it: no trace, no execution
    // record.
    static SimProgrammer& sim = []() -> SimProgrammer& {
        static SimProgrammer s;
        s.SetQuiet(true);
        static SimQ3Board board(s.Instrument());
        static SimSocketStation station(s.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                        std::span<const uint32_t, 41>(PinVCP2DefArray),
                                        std::span<const uint32_t, 41>(PinGNDDefArray));
        std::lock_guard lock(gMutex);
        ApplyDefaultType(s, station, gDefaultType);
        gDefaultSim = &s;
        gDefaultStation = &station;
        return s;
    }();
    return sim;
}

bool SetDefaultSimProgrammerType(int type)
{
    if (!IsProgrammerType(type))
        return false;
    SimProgrammer& sim = DefaultSimProgrammer();
    std::lock_guard lock(gMutex);
    gDefaultType = type;
    ApplyDefaultType(sim, *gDefaultStation, type);
    return true;
}

int DefaultSimProgrammerType()
{
    std::lock_guard lock(gMutex);
    return gDefaultType;
}

std::string ApplySimProgrammerSetting(const std::string& value)
{
    int type = -1;
    if (value.empty() || value == "q3" || value == "Q3")
        type = 0;
    else if (value == "q4" || value == "Q4")
        type = 2;
    else if (value.size() == 1 && value[0] >= '0' && value[0] <= '9')
        type = value[0] - '0';
    if (!SetDefaultSimProgrammerType(type)) {
        SetDefaultSimProgrammerType(0);
        return DescribeType(0) + "; " + kSimProgrammerSetting + "=\"" + value + "\" not understood, use q3 or q4";
    }
    return DescribeType(type);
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
    const char* setting = std::getenv(kSimProgrammerSetting);
    const std::string programmer = ApplySimProgrammerSetting(setting != nullptr ? setting : "");
    AttachSimProgrammer(&DefaultSimProgrammer());
    SetDeviceSelectedHook(FitDefaultSocket);
    DescribeLinkTransport(std::string("no driver node ") + quarndrv::kDeviceNode +
                          ", using the simulated instrument (" + programmer + ")");
    return true;
}
