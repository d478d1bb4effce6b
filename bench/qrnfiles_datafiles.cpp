// A 16 MiB image converted between binary and Intel hex / S-records, both
// directions, by our formats and by srec_cat and objcopy in the same run.
// Counters: seconds per conversion and the peers' time over ours
// (x_srec_cat >= 3 and x_objcopy >= 1 mean we are at least 3x / 1x as fast).
#include "gcdfbin.h"
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t imageSize = 16u << 20;

struct Workspace {
    std::filesystem::path dir;
    std::string image, intel, srec;
    bool peers = false;
    Workspace()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bench-qrnfiles-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        image = (dir / "image.bin").string();
        intel = (dir / "image.hex").string();
        srec = (dir / "image.s").string();
        std::vector<char> data(imageSize);
        std::mt19937 rng(1);
        for (char& c : data)
            c = static_cast<char>(rng());
        std::ofstream(image, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        peers = std::system("srec_cat -version > /dev/null 2>&1") == 0 &&
                std::system("objcopy --version > /dev/null 2>&1") == 0;
        // The files to read come from a neutral writer, 16 bytes a record.
        if (peers) {
            run("srec_cat '" + image + "' -binary -o '" + intel + "' -intel -Output_Block_Size=16");
            run("srec_cat '" + image + "' -binary -o '" + srec + "' -motorola -address-length=4 -Output_Block_Size=16");
        }
    }
    ~Workspace()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string out(const char* name) const { return (dir / name).string(); }
    static void run(const std::string& cmd)
    {
        if (std::system((cmd + " > /dev/null 2>&1").c_str()) != 0)
            std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

template <class F>
double timed(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::unique_ptr<gcDataFile> hexFormat(bool intel)
{
    if (intel)
        return std::make_unique<gcDFHexIntel>();
    return std::make_unique<gcDFHexMotorola>();
}

// Binary image to hex file (write) or hex file to binary image (read).
void Convert(benchmark::State& state, bool intel, bool write)
{
    Workspace& w = workspace();
    if (!w.peers) {
        state.SkipWithError("srec_cat or objcopy missing");
        return;
    }
    const std::string hexIn = intel ? w.intel : w.srec;
    const char* srecFormat = intel ? "-intel" : "-motorola";
    const char* objFormat = intel ? "ihex" : "srec";
    const std::string ours = w.out(write ? "ours.hex" : "ours.bin");
    const std::string bySrecCat = w.out(write ? "srec_cat.hex" : "srec_cat.bin");
    const std::string byObjcopy = w.out(write ? "objcopy.hex" : "objcopy.bin");
    std::vector<char> buffer(imageSize);
    double tOurs = 0, tSrecCat = 0, tObjcopy = 0;
    bool ok = true;
    for (auto _ : state) {
        const double t = timed([&] {
            gcDFBin bin;
            auto hex = hexFormat(intel);
            if (write)
                ok = bin.doReadFile(w.image, std::span<char>(buffer), 0, imageSize - 1, 0) &&
                     hex->doWriteFile(ours, std::span<const char>(buffer), 0, imageSize - 1, 0) && ok;
            else
                ok = hex->doReadFile(hexIn, std::span<char>(buffer), 0, imageSize - 1, 0) &&
                     bin.doWriteFile(ours, std::span<const char>(buffer), 0, imageSize - 1, 0) && ok;
        });
        state.SetIterationTime(t);
        tOurs += t;
        if (write) {
            tSrecCat += timed([&] {
                Workspace::run("srec_cat '" + w.image + "' -binary -o '" + bySrecCat + "' " + srecFormat +
                               " -Output_Block_Size=16");
            });
            tObjcopy += timed([&] {
                Workspace::run(std::string("objcopy -I binary -O ") + objFormat + " '" + w.image + "' '" + byObjcopy +
                               "'");
            });
        } else {
            // clang-format off
            tSrecCat += timed([&] {
                Workspace::run("srec_cat '" + hexIn + "' " + srecFormat + " -o '" + bySrecCat + "' -binary");
            });
            // clang-format on
            tObjcopy += timed([&] {
                Workspace::run(std::string("objcopy -I ") + objFormat + " -O binary '" + hexIn + "' '" + byObjcopy +
                               "'");
            });
        }
    }
    if (!ok)
        state.SkipWithError("our conversion failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(imageSize));
    using C = benchmark::Counter;
    state.counters["ours_s"] = C(tOurs, C::kAvgIterations);
    state.counters["srec_cat_s"] = C(tSrecCat, C::kAvgIterations);
    state.counters["objcopy_s"] = C(tObjcopy, C::kAvgIterations);
    state.counters["x_srec_cat"] = tSrecCat / tOurs;
    state.counters["x_objcopy"] = tObjcopy / tOurs;
}

BENCHMARK_CAPTURE(Convert, IntelWrite, true, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, IntelRead, true, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, SRecordWrite, false, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert, SRecordRead, false, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
