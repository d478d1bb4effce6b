// Host time of the programmer link per port access, against the simulated driver: full command
// blocks of data-out commands, and one image load (30,840 data-out commands). The counter
// "share_of_1us" is the host time per port access divided by the 1 microsecond a real port
// access takes; the goal is below 0.05. (Google Benchmark prints both inverted rates with an
// "s" suffix: "ns_per_access" is in nanoseconds and "share_of_1us" is a plain ratio.)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SimLinkWiring.h"

namespace {

struct Link {
    SimProgrammer sim;
    std::unique_ptr<BareHdw> hdw;
    explicit Link(bool kernel)
    {
        sim.SetQuiet(true);
        WireSimLink(sim, kernel);
        hdw = std::make_unique<BareHdw>(9);
    }
    ~Link()
    {
        hdw.reset();
        AttachSimProgrammer(nullptr);
    }
};

void Report(benchmark::State& state, uint64_t accesses)
{
    const double a = static_cast<double>(accesses);
    state.counters["ns_per_access"] =
        benchmark::Counter(a * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["share_of_1us"] =
        benchmark::Counter(a * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 4,998 data-out commands per block: queued, then executed by the automatic flush.
void BM_FullCommandBlocks(benchmark::State& state)
{
    Link link(true);
    const uint64_t start = link.sim.Port().AccessCount();
    for (auto _ : state)
        for (int i = 0; i < 4998; ++i)
            link.hdw->DataOut(static_cast<unsigned char>(i & 0x0F));
    Report(state, link.sim.Port().AccessCount() - start);
}
BENCHMARK(BM_FullCommandBlocks)->Unit(benchmark::kMicrosecond);

// One image load: reset check, 30,840 data-out commands in seven executions.
void BM_ImageLoad(benchmark::State& state)
{
    const auto dir = std::filesystem::temp_directory_path() / ("qrnbench-" + std::to_string(::getpid()));
    WriteHdwDir(dir, {"4TEST1.HDW"});
    const std::string dirText = dir.string() + "/";
    {
        Link link(true);
        InterfaceDat.HdwDir = dirText.c_str();
        InterfaceDat.SetHdwApi(1);
        const uint64_t start = link.sim.Port().AccessCount();
        for (auto _ : state)
            if (link.hdw->LoadFPGA() != -1)
                state.SkipWithError("image load failed");
        Report(state, link.sim.Port().AccessCount() - start);
    }
    InterfaceDat.HdwDir = nullptr;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ImageLoad)->Unit(benchmark::kMicrosecond);

// Peer: the same data-out commands written straight to the simulated port, without the link.
void BM_SimPortOnly(benchmark::State& state)
{
    SimProgrammer sim;
    sim.SetQuiet(true);
    uint8_t data = 0;
    const uint64_t start = sim.Port().AccessCount();
    for (auto _ : state)
        for (int i = 0; i < 4998; ++i) {
            data = static_cast<uint8_t>(((data ^ 0x80) & 0x80) | (i & 0x0F));
            sim.Port().Out(0x378, data);
        }
    Report(state, sim.Port().AccessCount() - start);
}
BENCHMARK(BM_SimPortOnly)->Unit(benchmark::kMicrosecond);

} // namespace
