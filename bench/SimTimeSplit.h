// Splits a job's time on the simulated programmer into the host's own share and the
// simulator's (driver, instrument, socket and chip, and its clock): every call the host makes
// into the simulator marks itself, and a profiling timer that ticks with the process's CPU time
// counts where its ticks land. The machine's other load does not enter, and a mark costs two
// additions.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <csignal>
#include <cstdint>
#include <memory>

#include "InterfaceDat.h"
#include "LinkTransport.h"
#include "SimLink.h"
#include "PortIo.h"
#include "SimProgrammer.h"
#include "StaticHdwData.h"
#include "tStopClock.h"

namespace simsplit {

struct Samples {
    volatile std::sig_atomic_t inSimulator = 0;
    volatile std::sig_atomic_t counting = 0;
    volatile uint64_t host = 0;
    volatile uint64_t simulator = 0;
};

inline Samples& Counts()
{
    static Samples s;
    return s;
}

struct InSimulator {
    InSimulator() { Counts().inSimulator = Counts().inSimulator + 1; }
    ~InSimulator() { Counts().inSimulator = Counts().inSimulator - 1; }
};

class TimedPort final : public PortBus {
public:
    explicit TimedPort(PortBus& port) : mPort(port) {}
    uint8_t In(uint16_t port) override
    {
        InSimulator mark;
        return mPort.In(port);
    }
    void Out(uint16_t port, uint8_t value) override
    {
        InSimulator mark;
        mPort.Out(port, value);
    }

private:
    PortBus& mPort;
};

class TimedTransport final : public quarndrv::DriverTransport {
public:
    explicit TimedTransport(std::unique_ptr<quarndrv::DriverTransport> inner) : mInner(std::move(inner)) {}
    bool Open() override { return mInner->Open(); }
    void Close() override { mInner->Close(); }
    bool IsOpen() const override { return mInner->IsOpen(); }
    int Ioctl(unsigned long request, void* argument) override
    {
        InSimulator mark;
        return mInner->Ioctl(request, argument);
    }
    const char* Name() const override { return mInner->Name(); }

private:
    std::unique_ptr<quarndrv::DriverTransport> mInner;
};

inline void OnTick(int)
{
    Samples& s = Counts();
    if (!s.counting)
        return;
    if (s.inSimulator)
        s.simulator = s.simulator + 1;
    else
        s.host = s.host + 1;
}

// Routes the host's port accesses, driver requests and clock readings for sim through the
// marks (make it after AttachSimProgrammer) and runs the profiling timer while it lives.
class Split {
public:
    explicit Split(SimProgrammer& sim) : mPort(sim.Port())
    {
        SetPortBus(&mPort);
        SetDriverTransportFactory([&sim] { return std::make_unique<TimedTransport>(sim.MakeTransport()); });
        tStopClock::SetTimeSource([&sim] {
            InSimulator mark;
            return sim.Clock().NowUs();
        });
        struct sigaction action {};
        action.sa_handler = OnTick;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGPROF, &action, &mPrevious);
        itimerval every{{0, 200}, {0, 200}};
        setitimer(ITIMER_PROF, &every, nullptr);
    }
    ~Split()
    {
        itimerval off{};
        setitimer(ITIMER_PROF, &off, nullptr);
        sigaction(SIGPROF, &mPrevious, nullptr);
    }
    Split(const Split&) = delete;
    Split& operator=(const Split&) = delete;

    // Counts ticks only between Begin and End (the timed part of an iteration).
    static void Begin() { Counts().counting = 1; }
    static void End() { Counts().counting = 0; }
    static uint64_t HostTicks() { return Counts().host; }
    static uint64_t SimulatorTicks() { return Counts().simulator; }

private:
    TimedPort mPort;
    struct sigaction mPrevious {};
};

// Attaches sim as a quiet Q3 programmer on the kernel-driver link, with fresh port settings,
// and starts splitting its time.
inline std::unique_ptr<Split> AttachQ3ForJobs(SimProgrammer& sim)
{
    sim.SetQuiet(true);
    sim.Q4Board().Detach();
    AttachSimProgrammer(&sim);
    auto split = std::make_unique<Split>(sim);
    KH.KernelMode = 1;
    InterfaceDat = DAT_TAG();
    InterfaceDat.PortAdr = 0x378;
    InterfaceDat.SetHdwApi(0);
    InterfaceDat.SetQuarnDeviceHdw(0);
    StaticHdwData = {0, 0};
    return split;
}

// The timed iterations' CPU time per access, split by where the profiling ticks landed.
inline void Report(benchmark::State& state, uint64_t accesses, uint64_t hostTicks, uint64_t simTicks)
{
    const double a = static_cast<double>(accesses);
    const double ticks = static_cast<double>(hostTicks + simTicks);
    const double host = ticks > 0 ? static_cast<double>(hostTicks) / ticks : 0;
    using C = benchmark::Counter;
    state.counters["accesses"] = C(a, C::kAvgIterations);
    state.counters["ticks"] = C(ticks);
    // Time per access against the 1 microsecond a real port access takes: all of it, the
    // host's own part and the simulator's.
    state.counters["share_of_1us"] = C(a * 1e-6, C::kIsRate | C::kInvert);
    state.counters["host_share_of_1us"] = C(a * 1e-6 / (host > 0 ? host : 1e-12), C::kIsRate | C::kInvert);
    state.counters["sim_share_of_1us"] = C(a * 1e-6 / (host < 1 ? 1 - host : 1e-12), C::kIsRate | C::kInvert);
}

} // namespace simsplit
