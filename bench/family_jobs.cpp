// One programming job of each device family, taken from the shipped definition file the way
// the program takes it: the device's definition line is loaded into its records, selecting it
// fits its chip model into the simulated socket, and the family's algorithm programs a pattern
// into the part. Counters as in bench_eprom: the time per port access against the 1 µs a real
// access takes, split into the host's own part and the simulator's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AlgoCtrlData.h"
#include "Algostrc.h"
#include "DeviceSelected.h"
#include "GCAlgoQrn3UiControl.h"
#include "Hdw.h"
#include "HdwFactoryTable.h"
#include "InterfaceDat.h"
#include "Makealgo.h"
#include "PinDefArrays.h"
#include "RecordHandle.h"
#include "SimChipFitters.h"
#include "SimImageSet.h"
#include "SimLink.h"
#include "SimProgrammer.h"
#include "SimQ3Board.h"
#include "SimSocketStation.h"
#include "SimTimeSplit.h"
#include "StaticHdwData.h"
#include "gcdefinterpreter.h"
#include "gcdefrecords.h"
#include "gcdeviceqrnxitem.h"
#include "gctextcontent.h"

namespace {

gcDefInterpreter& Definitions()
{
    static gcDefInterpreter def;
    static const bool loaded = [] {
        const bool ok = def.loadFile(QRN_SOURCE_DIR "/data/quarn32.def");
        def.getAdapterArray();
        def.getHousingArray();
        def.getBufferLayoutNameArray();
        def.getBufferLayoutArray();
        return ok;
    }();
    (void)loaded;
    return def;
}

struct Programmer {
    SimProgrammer sim;
    SimQ3Board board{sim.Instrument()};
    SimSocketStation station{sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                             std::span<const uint32_t, 41>(PinVCP2DefArray),
                             std::span<const uint32_t, 41>(PinGNDDefArray)};
    std::unique_ptr<simsplit::Split> split;
    std::filesystem::path dir;
    std::string dirText;

    Programmer()
    {
        split = simsplit::AttachQ3ForJobs(sim);
        dir = std::filesystem::temp_directory_path() / ("qrnbench-fam-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        dirText = dir.string() + "/";
        WriteSimImageSet(dirText);
        InterfaceDat.HdwDir = dirText.c_str();
    }
    ~Programmer()
    {
        split.reset();
        AttachSimProgrammer(nullptr);
        InterfaceDat.HdwDir = nullptr;
        std::filesystem::remove_all(dir);
    }
};

// A device of the shipped file with its records as device selection builds them.
struct Device {
    gcDeviceQRNXItem item;
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_DEVICE_PARA para{};
    GCAlgoQrn3UiControl facade;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint32_t> handles;
    std::unique_ptr<Hdw> hdw;
    SelectedDevice selected;
    std::string error;

    ~Device()
    {
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        delete[] static_cast<uint8_t*>(para.CfgStruct);
    }

    bool Select(const std::string& name, SimSocketStation& station)
    {
        gcDefInterpreter& def = Definitions();
        // The device's name and the block after it, as the device tree finds them.
        gcTextBlockContent* block = nullptr;
        if (gcTextContent* top = def.getMainContext(); top && top->getChilds()) {
            const gcTextContentList& nodes = *top->getChilds();
            for (auto it = nodes.begin(); it != nodes.end() && !block; ++it) {
                auto* s = dynamic_cast<gcTextStringContent*>(it->get());
                auto next = std::next(it);
                if (s && s->getString() == name && next != nodes.end())
                    block = dynamic_cast<gcTextBlockContent*>(next->get());
            }
        }
        gcDefDeviceInfo info;
        if (!block || !def.getDeviceInformation(name, block, &info, true))
            return Fail("not in the definition file");
        const std::vector<int> housings = info.getHousingIdList();
        if (housings.empty() || !info.applyDeviceInformation("QRN3DEF", housings.front(), &item))
            return Fail("no Q3 line");
        for (TAG_BUFFER_RANGE& r : ui.Range) {
            r.DevStart = r.BufStart = r.BufEnd = r.ViewDevEnd = r.DevEnd = 0xFFFFFFFFu;
            r.BufferId = -1;
        }
        facade.InitAlgoDocData(&ui, &para);
        // Buffers as the plug-in makes them: 4 MiB, or the size of the layout's largest buffer.
        ui.BufSize = 0x400000;
        if (const gcDefBufferLayoutInfo* layout = info.getBufferLayout())
            for (int i = 0; i < layout->getNumBuffers(); ++i)
                if (gcDefBufferInfo* entry = layout->getBuffer(i); entry && !entry->isVirtual())
                    ui.BufSize = std::max<int32_t>(ui.BufSize, static_cast<int32_t>(entry->getByteSize()));
        ui.PrepState = 2;
        facade.SetActiveQrnCfgDataPointer(&ui, &para);
        if (facade.CfgAlgoDataOnDeviceSelect(0, &item) == 0)
            return Fail("the line does not load");
        selected.name = name;
        selected.number = para.AlgoNumber;
        if (const auto* base = CfgRecordAs<BASE_PARAM_STRUCT>(para.CfgStruct)) {
            selected.lastAddr = base->LastAddr;
            selected.width = base->DataWidth;
        }
        if (const auto* flash = CfgRecordAs<FlBC_CFG_STRUCT>(para.CfgStruct))
            selected.flashId = flash->DeviceId;
        if (const auto* coded = CfgRecordAs<I_BaseClass_CFG_STRUCT>(para.CfgStruct))
            selected.deviceCode = coded->DeviceCode;
        selected.record = para.CfgStruct;
        if (!Fit(station))
            return Fail("no chip model fits");
        std::unique_ptr<AbstractHdwBase> made(
            MakeHdwObject(static_cast<short>(item.algoData1), static_cast<short>(item.algoData2)));
        hdw.reset(dynamic_cast<Hdw*>(made.release()));
        if (!hdw || hdw->LoadFPGA() != -1)
            return Fail("no hardware object");
        // The ranges the line's loader laid out, each on a buffer of its own as the program gives
        // them; the main range gets a pattern, the others (configuration, fuses, locks) stay erased.
        ui.RangeCount = 0;
        while (ui.RangeCount < kBufferRangeCount && ui.Range[ui.RangeCount].BufEnd != 0xFFFFFFFFu)
            ++ui.RangeCount;
        for (uint32_t i = 0; i < ui.RangeCount; ++i) {
            buffers.emplace_back(ui.BufSize > 0 ? static_cast<size_t>(ui.BufSize) : 0x400000, 0xFF);
            std::vector<uint8_t>& b = buffers.back();
            const TAG_BUFFER_RANGE& r = ui.Range[i];
            if (i == 0 && r.BufEnd < b.size())
                for (uint32_t a = r.BufStart; a <= r.BufEnd; ++a)
                    b[a] = static_cast<uint8_t>(a * 37 + (a >> 9));
            handles.push_back(RegisterRecordPointer(b.data()));
            ui.Range[i].Data = handles.back();
        }
        return true;
    }

    // A blank part in the socket, as selecting the device gives one.
    bool Fit(SimSocketStation& station)
    {
        const std::string fitted = FitChipForDevice(selected, station);
        return !fitted.empty() && fitted.find("no chip model") == std::string::npos;
    }

    bool Fail(const char* why)
    {
        error = why;
        return false;
    }
};

void BM_ProgramShippedDevice(benchmark::State& state, const char* name)
{
    Programmer p;
    Device d;
    if (!d.Select(name, p.station)) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    uint64_t accesses = 0;
    const uint64_t host0 = simsplit::Split::HostTicks(), sim0 = simsplit::Split::SimulatorTicks();
    // One job a blank part: one-time-programmable parts and fuse maps take a pattern only once.
    for (auto _ : state) {
        state.PauseTiming();
        const bool fitted = d.Fit(p.station);
        state.ResumeTiming();
        if (!fitted) {
            state.SkipWithError("no chip model fits");
            break;
        }
        std::unique_ptr<AlgoBase> algo(CreateQrn3Algo(d.hdw.get(), &d.para, &d.ui));
        const bool ready = algo && (algo->SetAlgoCtrlData(&ctrl), algo->Init() == 1);
        if (ready)
            algo->Config();
        const uint64_t start = p.sim.Port().AccessCount();
        simsplit::Split::Begin();
        const short result = ready ? algo->Program() : -1;
        simsplit::Split::End();
        if (result != 0) {
            const TAG_ALGO_ERRORINFO& e = d.ui.ErrorInfo;
            std::fprintf(stderr, "%s: result %d, error code %u kind %u at 0x%x, expected 0x%x, read 0x%x\n", name,
                         result, e.ErrCode, e.ErrKind, e.ErrAddr, e.ErrExpected, e.ErrRead);
            state.SkipWithError(ready ? "program failed" : "no algorithm or Init failed");
            break;
        }
        accesses += p.sim.Port().AccessCount() - start;
    }
    simsplit::Report(state, accesses, simsplit::Split::HostTicks() - host0, simsplit::Split::SimulatorTicks() - sim0);
}

// One shipped device of each family. Small parts program in a few milliseconds: each runs for
// two seconds of repeated jobs (the same pattern again, which every family accepts) so the
// profiling timer has ticks to count; the large flash runs a fixed few jobs.
struct ShippedJob {
    const char* label;
    const char* device;
};

// clang-format off
constexpr ShippedJob kShippedJobs[] = {
    {"AT89C51",        "AT89C51"},
    {"87C51",          "87C51"},
    {"P89C51RD2",      "P89C51RD2"},
    {"P89C51",         "P89C51 (comparator)"},
    {"PIC16F84A",      "PIC16F84A"},
    {"PIC16C54",       "PIC16C54"},
    {"PIC17C44",       "PIC17C44"},
    {"PIC18F452",      "PIC18F452"},
    {"SX28AC",         "SX28AC"},
    {"GAL16V8",        "GAL16V8"},
    {"PALCE16V8",      "PALCE16V8"},
    {"ATmega8515",     "ATmega8515"},
    {"AT90S8515_ser",  "AT90S8515 (serial)"},
    {"Serial24C16",    "24C16"},
    {"Serial93C46",    "93C46 (x16)"},
    {"Serial25LC160",  "25LC160"},
    {"SerialXC17S05",  "XC17S05"},
    {"NvramDS1286",    "DS1286"},
};

// Flash parts on the universal algorithm take a while a job.
constexpr ShippedJob kUniversalJobs[] = {
    {"UniversalFlash", "M29F010B (universal)"},
    {"UniversalMB90F", "MB90F523 (universal)"},
};
// clang-format on

const bool kRegistered = [] {
    for (const ShippedJob& job : kShippedJobs)
        benchmark::RegisterBenchmark((std::string("BM_ProgramShippedDevice/") + job.label).c_str(),
                                     BM_ProgramShippedDevice, job.device)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    for (const ShippedJob& job : kUniversalJobs)
        benchmark::RegisterBenchmark((std::string("BM_ProgramShippedDevice/") + job.label).c_str(),
                                     BM_ProgramShippedDevice, job.device)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(4);
    return true;
}();

} // namespace
