// Loading a generated definition file of 5,000 devices: tokenizing alone, and tokenizing
// plus filling every device record the way the device tree does.
#include "gcdefinterpreter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int deviceCount = 5000;

std::string writeDefinitionFile()
{
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench-qrndef-" + std::to_string(::getpid()) + ".def");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "def_layout_version = 1.20\n"
           "housing_list { \"DIP28\", \"PLCC32\", \"SOIC8\", \"TSOP48\" }\n"
           "buffer_names { \"Memory\", \"Config\", \"Shadow\" }\n"
           "buffer_layouts {\n"
           "  BLYT_MEM ( size ) { { \"P\", 0, 0, size, 0 } }\n"
           "  BLYT_MCU ( codesize, org ) {\n"
           "    { \"P\", 0, 0, codesize, org }\n"
           "    { \"P\", 1, 0x10000, 16, 0 }\n"
           "    { \"IM\", 2, 0x20000, 64, 0 }\n"
           "  }\n"
           "}\n"
           "adapter_list { \"1_ADP001_DIP_NULL\", \"3_ADP028_PLCC32_Arlen\" }\n";
    for (int i = 0; i < deviceCount; ++i) {
        if (i % 100 == 0)
            out << ":Category " << i / 100 << "\nMaker" << i / 100 << ":\n";
        bool mcu = i % 3 == 0;
        out << "\"Device " << i << "\" {   // generated\n"
            << "  device_housing_list { 0, " << (i % 4) << " }\n";
        if (mcu)
            out << "  BL { BLYT_MCU ( 0x" << std::hex << (0x1000 + i) << std::dec << ", 0 ) }\n";
        else
            out << "  BL { BLYT_MEM ( 0x" << std::hex << (0x2000 + i) << std::dec << " ) }\n";
        out << "  QRN3DEF: 1 0," << (i % 4) << " 0 0 8 1 0 " << (10 + i % 50)
            << " 0 0 0 8 FF 0 0 : VPP=12.5, PULSE=100, NAME=\"D" << i << "\"\n"
            << "  QRN4DEF: 2 0 0 0 8 1 4 " << (10 + i % 50) << " 0 0 0 8 FF 0 0 : VPP=12.5\n"
            << "}\n";
    }
    return path.string();
}

const std::string& definitionFile()
{
    static const std::string name = writeDefinitionFile();
    return name;
}

void perDeviceCounter(benchmark::State& state)
{
    state.counters["per_device"] =
        benchmark::Counter(deviceCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadDefinitionFile(benchmark::State& state)
{
    const std::string& file = definitionFile();
    gcDefInterpreter def;
    for (auto _ : state) {
        bool ok = def.loadFile(file);
        benchmark::DoNotOptimize(ok);
    }
    perDeviceCounter(state);
}
BENCHMARK(BM_LoadDefinitionFile)->Unit(benchmark::kMillisecond);

void BM_LoadAndReadAllDevices(benchmark::State& state)
{
    const std::string& file = definitionFile();
    gcDefInterpreter def;
    for (auto _ : state) {
        if (!def.loadFile(file)) {
            state.SkipWithError("load failed");
            break;
        }
        def.getAdapterArray();
        def.getHousingArray();
        def.getBufferLayoutNameArray();
        def.getBufferLayoutArray();
        int filled = 0;
        const gcTextContentList& top = *def.getMainContext()->getChilds();
        for (auto it = top.begin(); it != top.end(); ++it) {
            auto* name = dynamic_cast<gcTextStringContent*>(it->get());
            auto next = std::next(it);
            if (!name || !name->isQuoted() || next == top.end())
                continue;
            gcDefDeviceInfo info;
            if (def.getDeviceInformation(name->getString(), dynamic_cast<gcTextBlockContent*>(next->get()), &info,
                                         true))
                ++filled;
        }
        if (filled != deviceCount) {
            state.SkipWithError("not every device was read");
            break;
        }
    }
    perDeviceCounter(state);
}
BENCHMARK(BM_LoadAndReadAllDevices)->Unit(benchmark::kMillisecond);

} // namespace
