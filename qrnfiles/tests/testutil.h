// Shared helpers of the data file tests: a scratch folder, file I/O, peers.
#pragma once

#include "gcdfhexbase.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace testutil {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qrnfiles-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void writeFile(const std::string& name, const std::string& content)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string s(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

// Messages as a read or write of file gives them: each line names the file.
inline std::string named(const std::string& messages, const std::string& file)
{
    std::string out;
    for (char c : messages) {
        if (c == '\n')
            out += " (" + file + ")";
        out += c;
    }
    return out;
}

// A paged memory of the fast model; its set-up report is swallowed.
inline std::unique_ptr<gcVMM> fastMemory()
{
    auto vmm = std::make_unique<gcVMM>();
    testing::internal::CaptureStderr();
    vmm->setMemoryModell(new gcVMM32BitFast);
    testing::internal::GetCapturedStderr();
    return vmm;
}

inline std::vector<char> bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

// Full path of a program on PATH, or empty.
inline std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

// Runs a shell command; its exit status.
inline int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testutil

// Fails the test when a peer program is missing (the test command installs it).
#define REQUIRE_PEER(name) \
    const std::string name##_path = testutil::findProgram(#name); \
    if (name##_path.empty()) { \
        FAIL() << "the peer program " #name " is not on PATH; install srecord and binutils (scripts/deps.sh)"; \
    }

namespace testutil {

// The helpers below append to one string instead of adding temporaries: g++ 12
// at -O3 reports a false -Wrestrict on `"literal" + std::string&&`.
inline void appendHexByte(std::string& s, unsigned v)
{
    static const char d[] = "0123456789ABCDEF";
    s.push_back(d[(v >> 4) & 0xF]);
    s.push_back(d[v & 0xF]);
}

inline std::string hexByte(unsigned v)
{
    std::string s;
    appendHexByte(s, v);
    return s;
}

// One Intel hex record with a correct checksum.
inline std::string ihex(unsigned type, unsigned address, const std::vector<unsigned>& data)
{
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::string s(1, ':');
    appendHexByte(s, static_cast<unsigned>(data.size()));
    appendHexByte(s, address >> 8);
    appendHexByte(s, address);
    appendHexByte(s, type);
    for (unsigned b : data) {
        appendHexByte(s, b);
        sum += b;
    }
    appendHexByte(s, (0x100 - (sum & 0xFF)) & 0xFF);
    return s;
}

// One S-record with a correct checksum; addressBytes 2, 3 or 4.
inline std::string srec(unsigned type, uint64_t address, int addressBytes, const std::vector<unsigned>& data)
{
    const unsigned count = static_cast<unsigned>(data.size()) + static_cast<unsigned>(addressBytes) + 1;
    unsigned sum = count;
    std::string s(1, 'S');
    s.append(std::to_string(type));
    appendHexByte(s, count);
    for (int i = addressBytes - 1; i >= 0; --i) {
        const unsigned b = static_cast<unsigned>(address >> (8 * i)) & 0xFF;
        appendHexByte(s, b);
        sum += b;
    }
    for (unsigned b : data) {
        appendHexByte(s, b);
        sum += b;
    }
    appendHexByte(s, 0xFF - (sum & 0xFF));
    return s;
}

inline std::string lines(const std::vector<std::string>& ls, const char* end = "\r\n")
{
    std::string s;
    for (const auto& l : ls)
        s.append(l).append(end);
    return s;
}

// A hex format that writes every data record through writeHexLines, one at a time.
template <class Format>
class RecordByRecord : public Format {
public:
    int64_t writeFullRecords(uint64_t, const char*, uint64_t) override { return 0; }
};

// Windows of writes: where the records start, how many bytes, whether the write succeeds.
struct RunWindow {
    uint64_t fileOffset, count;
    bool ok;
};
struct RunCases {
    std::vector<RunWindow> flat; // the flat write of a buffer
    std::vector<RunWindow> runs; // writeHexRun by hand, Unix line ends, header end 0xE8 past the start
    std::vector<vmm_int> pages;  // whole pages of a paged write, beside a partly written one
};

// Writes each case with Format and with its record-by-record twin: results and files must agree.
template <class Format>
void expectRunsWrittenRecordByRecord(const RunCases& cases)
{
    std::vector<char> data(0x3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + (i >> 8));
    TempDir dir;
    const auto both = [&](const std::string& what, auto write) {
        Format fast;
        RecordByRecord<Format> slow;
        testing::internal::CaptureStderr();
        const bool fastOk = write(static_cast<gcDFHexBase&>(fast), dir.file("fast"));
        const bool slowOk = write(static_cast<gcDFHexBase&>(slow), dir.file("slow"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(fastOk, slowOk) << what;
        EXPECT_EQ(readFile(dir.file("fast")), readFile(dir.file("slow"))) << what;
        return fastOk;
    };
    for (const RunWindow& w : cases.flat) {
        const std::string what = "flat " + std::to_string(w.fileOffset) + "+" + std::to_string(w.count);
        EXPECT_EQ(both(what,
                       [&](gcDFHexBase& f, const std::string& name) {
                           std::filesystem::remove(name);
                           return f.doWriteFile(name, std::span<const char>(data), 0, w.count - 1, w.fileOffset);
                       }),
                  w.ok)
            << what;
    }
    for (const RunWindow& w : cases.runs) {
        const std::string what = "run " + std::to_string(w.fileOffset);
        EXPECT_EQ(both(what,
                       [&](gcDFHexBase& f, const std::string& name) {
                           const bool ok = f.tryOpenWrite(name, gcTextFile::ftUnix, 2) &&
                                           f.writeHexHeader(w.fileOffset + 0xE8) &&
                                           f.writeHexRun(w.fileOffset, data.data(), w.count, 16) && f.writeHexTrailor();
                           f.closeCurrentFile();
                           return ok;
                       }),
                  w.ok)
            << what;
    }
    for (int model = 0; model < 3; ++model) {
        gcVMM vmm;
        testing::internal::CaptureStderr();
        if (model == 0)
            vmm.setMemoryModell(new gcVMM32BitCompact);
        else if (model == 1)
            vmm.setMemoryModell(new gcVMM32BitFast);
        else
            vmm.setMemoryModell(new gcVMM32BitSmall);
        for (vmm_int base : cases.pages)
            vmm.setBlock(base, data.data(), 0x1000);
        vmm.setBlock(0x20005, data.data(), 0x123);
        testing::internal::GetCapturedStderr();
        // The whole memory, and a window that starts inside a page.
        for (const RunWindow& w : {RunWindow{0, 0x100000000, true}, RunWindow{0xF008, 0xFFFF0FF8, true}}) {
            const std::string what = "paged model " + std::to_string(model) + " from " + std::to_string(w.fileOffset);
            EXPECT_TRUE(both(what, [&](gcDFHexBase& f, const std::string& name) {
                return f.doWriteFile(name, &vmm, w.fileOffset, w.fileOffset + w.count - 1, w.fileOffset);
            })) << what;
        }
    }
}

} // namespace testutil
