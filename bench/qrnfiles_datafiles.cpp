// A 16 MiB image converted between binary and Intel hex / S-records, both
// directions, by our formats and by srec_cat and objcopy in the same run.
// Each case runs once with the output absent ("new") and once over the
// output of the run before ("replace"), on the temp dir's file system and on
// tmpfs (/dev/shm). Each iteration runs the three tools in turn, ours first on
// even iterations and last on odd ones.
// ("tmpdir" is the temp dir's file system: ext4 on the machines we measure on.)
// No run pays for the writeback of another's files: the inputs are flushed to
// disk once made, and every output right after its run, outside the timing.
// Counters (medians over the iterations): ours_ms / ours_cpu_ms, the wall and
// CPU time (user + sys) of our conversion; x_objcopy / x_srec_cat, a peer's
// wall time over ours, and *_cpu the same for CPU time (x >= 2 means we are at
// least twice as fast). Replace cases also run our save with the old output
// unlinked first, as objcopy saves: unlink_first_ms, x_objcopy_unlink_first,
// and a label with what our safe replace costs over that.
#include "gcdfbin.h"
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr uint64_t imageSize = 16u << 20;

struct Times {
    double wall = 0;
    double cpu = 0; // user + sys
};

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

double cpuSeconds(const rusage& r) { return seconds(r.ru_utime) + seconds(r.ru_stime); }

double wallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs a command (no shell) with its output thrown away; false when it fails.
bool runTool(const std::vector<std::string>& args, Times* times = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double t0 = wallNow();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return false;
    if (times)
        *times = {wallNow() - t0, cpuSeconds(usage)};
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Flushes a file's data (or a folder's entries) to its disk; false when it cannot.
bool flushToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A folder holding the image and the peers' record files made from it.
struct Workspace {
    std::filesystem::path dir;
    std::string image, intel, srec;
    std::vector<char> data;
    bool ready = false;
    explicit Workspace(const std::filesystem::path& parent) : data(imageSize)
    {
        std::string tmpl = (parent / "bench-qrnfiles-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            return;
        dir = tmpl;
        image = (dir / "image.bin").string();
        intel = (dir / "image.hex").string();
        srec = (dir / "image.s").string();
        std::mt19937 rng(1);
        for (char& c : data)
            c = static_cast<char>(rng());
        std::ofstream(image, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        // The files to read come from a neutral writer, 16 bytes a record.
        ready = runTool({"srec_cat", image, "-binary", "-o", intel, "-intel", "-Output_Block_Size=16"}) &&
                runTool({"srec_cat", image, "-binary", "-o", srec, "-motorola", "-address-length=4",
                         "-Output_Block_Size=16"}) &&
                runTool({"objcopy", "--version"}) && flushToDisk(image) && flushToDisk(intel) && flushToDisk(srec) &&
                flushToDisk(dir.string());
    }
    ~Workspace()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
    std::string out(const std::string& name) const { return (dir / name).string(); }
};

Workspace& workspace(bool tmpfs)
{
    static Workspace ext(std::filesystem::temp_directory_path());
    if (!tmpfs)
        return ext;
    static Workspace shm("/dev/shm");
    return shm;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Case {
    bool intel;
    bool write;   // binary to records, else records to binary
    bool replace; // the output exists before each run
    bool tmpfs;
};

void Convert(benchmark::State& state, Case c)
{
    if (c.tmpfs && !std::filesystem::is_directory("/dev/shm")) {
        state.SkipWithError("no /dev/shm: the tmpfs case is not run");
        return;
    }
    Workspace& w = workspace(c.tmpfs);
    if (!w.ready) {
        state.SkipWithError("srec_cat or objcopy missing, or no room for the files");
        return;
    }
    const std::string hexIn = c.intel ? w.intel : w.srec;
    const std::string srecFormat = c.intel ? "-intel" : "-motorola";
    const std::string objFormat = c.intel ? "ihex" : "srec";
    const std::string ext = c.write ? ".hex" : ".bin";
    const std::string ours = w.out("ours" + ext);
    const std::string bySrecCat = w.out("srec_cat" + ext);
    const std::string byObjcopy = w.out("objcopy" + ext);
    std::vector<std::string> srecCat, objcopy;
    if (c.write) {
        srecCat = {"srec_cat", w.image, "-binary", "-o", bySrecCat, srecFormat, "-Output_Block_Size=16"};
        objcopy = {"objcopy", "-I", "binary", "-O", objFormat, w.image, byObjcopy};
    } else {
        srecCat = {"srec_cat", hexIn, srecFormat, "-o", bySrecCat, "-binary"};
        objcopy = {"objcopy", "-I", objFormat, "-O", "binary", hexIn, byObjcopy};
    }
    std::vector<char> buffer(imageSize);
    // unlinkFirst: the old output is removed inside the timing, the way objcopy saves.
    auto runOurs = [&](Times* times, bool unlinkFirst) {
        rusage r0{}, r1{};
        ::getrusage(RUSAGE_SELF, &r0);
        const double t0 = wallNow();
        if (unlinkFirst)
            std::filesystem::remove(ours);
        gcDFBin bin;
        std::unique_ptr<gcDataFile> hex;
        if (c.intel)
            hex = std::make_unique<gcDFHexIntel>();
        else
            hex = std::make_unique<gcDFHexMotorola>();
        const bool ok = c.write ? bin.doReadFile(w.image, std::span<char>(buffer), 0, imageSize - 1, 0) &&
                                      hex->doWriteFile(ours, std::span<const char>(buffer), 0, imageSize - 1, 0)
                                : hex->doReadFile(hexIn, std::span<char>(buffer), 0, imageSize - 1, 0) &&
                                      bin.doWriteFile(ours, std::span<const char>(buffer), 0, imageSize - 1, 0);
        const double t1 = wallNow();
        ::getrusage(RUSAGE_SELF, &r1);
        if (times)
            *times = {t1 - t0, cpuSeconds(r1) - cpuSeconds(r0)};
        return ok;
    };
    // Tools: ours, srec_cat, objcopy, and (replace only) ours with the old output unlinked first.
    enum { oursTool, srecCatTool, objcopyTool, unlinkFirstTool, tools };
    const std::string outputs[tools] = {ours, bySrecCat, byObjcopy, ours};
    // One timed run of a tool; its output and folder reach the disk before the next run starts.
    const auto run = [&](int tool, Times* times) {
        const bool ran = tool == srecCatTool   ? runTool(srecCat, times)
                         : tool == objcopyTool ? runTool(objcopy, times)
                                               : runOurs(times, tool == unlinkFirstTool);
        return flushToDisk(outputs[tool]) && flushToDisk(w.dir.string()) && ran;
    };
    bool ok = true;
    if (c.replace) // each tool's output is there before its first timed run
        ok = run(oursTool, nullptr) && run(srecCatTool, nullptr) && run(objcopyTool, nullptr);
    std::vector<double> wall[tools], cpu[tools];
    int iteration = 0;
    for (auto _ : state) {
        Times t[tools];
        // Ours first, then the peers; the other way round on odd iterations.
        const std::vector<int> order[2][2] = {
            {{oursTool, srecCatTool, objcopyTool}, {objcopyTool, srecCatTool, oursTool}},
            {{oursTool, unlinkFirstTool, srecCatTool, objcopyTool},
             {objcopyTool, srecCatTool, unlinkFirstTool, oursTool}},
        };
        for (int tool : order[c.replace][iteration++ % 2]) {
            if (!c.replace) {
                std::filesystem::remove(outputs[tool]);
                flushToDisk(w.dir.string());
            }
            ok = run(tool, &t[tool]) && ok;
            wall[tool].push_back(t[tool].wall);
            cpu[tool].push_back(t[tool].cpu);
        }
        state.SetIterationTime(t[oursTool].wall);
    }
    if (!ok) {
        state.SkipWithError("a conversion failed");
        return;
    }
    if (!c.write && buffer != w.data) {
        state.SkipWithError("our read differs from the image");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(imageSize));
    const double oursWall = median(wall[oursTool]), oursCpu = median(cpu[oursTool]);
    state.counters["ours_ms"] = oursWall * 1e3;
    state.counters["ours_cpu_ms"] = oursCpu * 1e3;
    state.counters["x_objcopy"] = median(wall[objcopyTool]) / oursWall;
    state.counters["x_srec_cat"] = median(wall[srecCatTool]) / oursWall;
    state.counters["x_objcopy_cpu"] = median(cpu[objcopyTool]) / oursCpu;
    state.counters["x_srec_cat_cpu"] = median(cpu[srecCatTool]) / oursCpu;
    if (c.replace) {
        // Our save renames a finished temporary file over the old one, so a failed save never
        // loses it; on ext4 that rename also starts the new file's writeback (objcopy unlinks
        // the old file first and escapes it). The same save with the old file unlinked first
        // shows what that safety costs.
        const double unlinkFirst = median(wall[unlinkFirstTool]);
        state.counters["unlink_first_ms"] = unlinkFirst * 1e3;
        state.counters["x_objcopy_unlink_first"] = median(wall[objcopyTool]) / unlinkFirst;
        char label[96];
        std::snprintf(label, sizeof label, "safe replace costs %.1f ms over unlink-then-write",
                      (oursWall - unlinkFirst) * 1e3);
        state.SetLabel(label);
    }
}

// Enough runs for a steady median; the two orders take turns.
constexpr int iterations = 11;

const bool registered = [] {
    for (bool tmpfs : {false, true})
        for (bool replace : {false, true})
            for (bool intel : {true, false})
                for (bool write : {true, false}) {
                    const std::string name = std::string("Convert/") + (intel ? "Intel" : "SRecord") +
                                             (write ? "Write" : "Read") + (replace ? "/replace" : "/new") +
                                             (tmpfs ? "/tmpfs" : "/tmpdir");
                    benchmark::RegisterBenchmark(name.c_str(), Convert, Case{intel, write, replace, tmpfs})
                        ->UseManualTime()
                        ->Iterations(iterations)
                        ->Unit(benchmark::kMillisecond);
                }
    return true;
}();

} // namespace
