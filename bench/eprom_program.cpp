// Host time of programming on the simulated programmer, a whole device per iteration: a 64 KiB
// EPROM (the 27C512 algorithm), a 512 KiB page-write flash (32-pin page line) and a 256 KiB
// pulse-programmed flash. The counter
// "share_of_1us" is the host time per port access divided by the 1 microsecond a real port
// access takes; "host_share_of_1us" leaves out the time spent in the simulator (driver,
// instrument, socket and chip; goal: below 0.02) and "sim_share_of_1us" is that time alone.
// "accesses" is the port accesses of one device.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "Algostrc.h"
#include "EpFlashHdw.h"
#include "EpHdw.h"
#include "HdwFileData.h"
#include "InterfaceDat.h"
#include "Makealgo.h"
#include "PinDefArrays.h"
#include "RecordHandle.h"
#include "SimEpromChip.h"
#include "SimFlashChip.h"
#include "SimImages.h"
#include "SimLink.h"
#include "SimProgrammer.h"
#include "SimQ3Socket.h"
#include "SimTimeSplit.h"
#include "StaticHdwData.h"

namespace {

struct Bench {
    SimProgrammer sim;
    std::filesystem::path dir;
    std::string dirText;
    std::unique_ptr<SimQ3Socket> socket;
    std::unique_ptr<Hdw> hdw;
    std::vector<uint8_t> record;
    std::vector<uint8_t> buffer;
    uint32_t handle = 0;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::unique_ptr<simsplit::Split> split;

    explicit Bench(bool flash)
    {
        split = simsplit::AttachQ3ForJobs(sim);
        dir = std::filesystem::temp_directory_path() / ("qrnbench-ep-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream crc(dir / kHdwCrcFileName);
        for (const char* n : {"EP8.HDW", "FLASH8.HDW"}) {
            const auto image = MakeSimImage(n, SimImageDataWidth(n));
            std::ofstream(dir / n, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            char line[64];
            std::snprintf(line, sizeof line, "%s %04X\n", n, HdwCrc(image));
            crc << line;
        }
        crc.close();
        dirText = dir.string() + "/";
        InterfaceDat.HdwDir = dirText.c_str();
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
        if (flash)
            hdw = std::make_unique<Flash8Hdw>(6);
        else
            hdw = std::make_unique<Ep8Hdw>(2);
        hdw->LoadFPGA();
        sim.Instrument().SetDataWidth(8);
        record.assign(GetMaxCfgStructSize(), 0);
    }
    ~Bench()
    {
        socket.reset();
        hdw.reset();
        ReleaseRecordPointer(handle);
        AttachSimProgrammer(nullptr);
        InterfaceDat.HdwDir = nullptr;
        std::filesystem::remove_all(dir);
    }

    void Buffer(size_t bytes)
    {
        buffer.resize(bytes);
        for (size_t i = 0; i < bytes; ++i)
            buffer[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
        handle = RegisterRecordPointer(buffer.data());
        ui.BufSize = static_cast<int32_t>(bytes);
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.Range[0].BufEnd = static_cast<uint32_t>(bytes - 1);
        ui.Range[0].Data = handle;
    }

    template <class T>
    T* Record(uint32_t number, uint32_t last)
    {
        auto* r = reinterpret_cast<T*>(record.data());
        AlgoStrC<T>(r).SetIdent();
        r->DataWidth = 8;
        r->LastAddr = last;
        r->Voltage0 = r->Voltage1 = 5.0f;
        r->Voltage2 = 12.75f;
        r->Voltage3 = 6.25f;
        r->SelectedOptions = 1;
        para.AlgoNumber = number;
        para.CfgStruct = r;
        return r;
    }

    // Programs the device once; false when the program action failed.
    bool Program()
    {
        std::unique_ptr<AlgoBase> algo(CreateQrn3Algo(hdw.get(), &para, &ui));
        algo->SetAlgoCtrlData(&ctrl);
        algo->Config();
        return algo->Program() == 0;
    }
};

// Runs program once per iteration after prepare, outside the timing, and reports.
template <class Prepare>
void Run(benchmark::State& state, Bench& b, Prepare prepare)
{
    uint64_t accesses = 0;
    const uint64_t host0 = simsplit::Split::HostTicks(), sim0 = simsplit::Split::SimulatorTicks();
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        const uint64_t start = b.sim.Port().AccessCount();
        state.ResumeTiming();
        simsplit::Split::Begin();
        const bool ok = b.Program();
        simsplit::Split::End();
        if (!ok)
            state.SkipWithError("program failed");
        accesses += b.sim.Port().AccessCount() - start;
    }
    simsplit::Report(state, accesses, simsplit::Split::HostTicks() - host0, simsplit::Split::SimulatorTicks() - sim0);
}

void BM_ProgramEprom64K(benchmark::State& state)
{
    Bench b(false);
    SimEpromChip chip(0x10000, 8, SimPackage{28, 28, 22, 24});
    b.socket->Insert(&chip);
    auto* cfg = b.Record<EP_CFG_STRUCT>(17, 0xFFFF);
    cfg->PulseTime = 100;
    cfg->MaxPulses = 25;
    cfg->BlankValue = 0xFF;
    b.Buffer(0x10000);
    Run(state, b, [&] { chip.EraseAll(); });
}
BENCHMARK(BM_ProgramEprom64K)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_ProgramFlash256K(benchmark::State& state)
{
    Bench b(true);
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    SimFlashChip chip(0x40000, 8, SimPackage{32, 32, 1, 26}, o);
    b.socket->Insert(&chip);
    auto* cfg = b.Record<FlBC_CFG_STRUCT>(50, 0x3FFFF);
    cfg->Voltage2 = 12.0f;
    cfg->Voltage3 = 5.0f;
    cfg->PulseTime = 10;
    cfg->MaxPulses = 25;
    cfg->BlankValue = 0xFF;
    b.Buffer(0x40000);
    Run(state, b, [&] { chip.EraseAll(); });
}
BENCHMARK(BM_ProgramFlash256K)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_ProgramPageFlash512K(benchmark::State& state)
{
    Bench b(true);
    SimFlashOptions o;
    o.we = simlines::A18;
    o.pageSize = 256;
    SimFlashChip chip(0x80000, 8, SimPackage{32, 32, 0, 0}, o);
    chip.SetAddressLine(19, 18);
    b.socket->Insert(&chip);
    auto* cfg = b.Record<FlBC_CFG_STRUCT>(64, 0x7FFFF);
    cfg->PulseTime = 100;
    cfg->EraseCount = 256; // page size
    cfg->BlankValue = 0xFF;
    b.Buffer(0x80000);
    Run(state, b, [&] { chip.EraseAll(); });
}
BENCHMARK(BM_ProgramPageFlash512K)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
