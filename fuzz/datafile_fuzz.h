// Shared part of the data file fuzz targets: the input as a file, windows
// taken from the input, and checks that every read keeps to its window.
#pragma once

#include "gcdatafile.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace datafilefuzz {

// The library's diagnostics are not wanted on the fuzzer's output.
inline void quiet()
{
    static const bool done = [] {
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    (void)done;
}

// Scratch files of one fuzzing process, removed when it ends.
struct ScratchFiles {
    std::vector<std::string> names;
    ~ScratchFiles()
    {
        for (const std::string& n : names)
            std::remove(n.c_str());
    }
};

inline ScratchFiles& scratchFiles()
{
    static ScratchFiles files;
    return files;
}

inline std::string writeInput(const char* name, const uint8_t* data, size_t size)
{
    static std::string file;
    if (file.empty()) {
        char pattern[64];
        std::snprintf(pattern, sizeof pattern, "/tmp/fuzz-%s-XXXXXX", name);
        const int fd = ::mkstemp(pattern);
        if (fd < 0)
            std::abort();
        ::close(fd);
        file = pattern;
        scratchFiles().names.push_back(file);
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return file;
}

struct Window {
    uint64_t bufStart, bufEnd, fileOffset;
};

// A window inside a buffer of the given size, chosen by four input bytes.
inline Window windowFrom(const uint8_t* data, size_t size, uint64_t bufferSize)
{
    uint8_t b[4] = {};
    for (size_t i = 0; i < 4 && i < size; ++i)
        b[i] = data[i];
    Window w;
    w.bufStart = (uint64_t{b[0]} * 37) % bufferSize;
    w.bufEnd = w.bufStart + (uint64_t{b[1]} * 131) % (bufferSize - w.bufStart);
    w.fileOffset = (uint64_t{b[2]} << 8 | b[3]) * (b[3] & 1 ? 1 : 4099);
    return w;
}

// Every block a read reports lies inside its window.
inline void checkBlocks(gcDataFile& f, const Window& w)
{
    for (int i = 0; i < f.getNumPatchBlocks(); ++i) {
        const gcDFPatchEntry* e = f.getPatchBlock(i);
        if (e->getSizeInBuffer() == 0 || e->getStartInBuffer() < w.bufStart || e->getBufferEndAddr() > w.bufEnd ||
            e->getBufferEndAddr() < e->getStartInBuffer())
            std::abort();
    }
}

inline std::unique_ptr<gcVMM> newMemory(int model)
{
    auto vmm = std::make_unique<gcVMM>();
    if (model == 0)
        vmm->setMemoryModell(new gcVMM32BitCompact);
    else if (model == 1)
        vmm->setMemoryModell(new gcVMM32BitFast);
    else
        vmm->setMemoryModell(new gcVMM32BitSmall);
    return vmm;
}

// Every mapped byte of a is mapped in b with the same value.
inline void checkSameMappedBytes(gcVMM& a, gcVMM& b)
{
    struct Compare : gcVMMPageHandler {
        gcVMM* other;
        bool handlePage(gcVMMPage* page) override
        {
            const char* data = page->getPageBuffer();
            const auto* bitmap = reinterpret_cast<const unsigned char*>(data + page->getMaxSize());
            for (vmm_int i = 0; i < page->getMaxSize(); ++i) {
                if (bitmap[i / 8] == 0) {
                    i |= 7;
                    continue;
                }
                if (!page->isByteMapped(i))
                    continue;
                const vmm_int addr = page->getVAddr() + i;
                if (!other->isByteMapped(addr) || other->getByte(addr) != page->getByte(i))
                    std::abort();
            }
            return true;
        }
    } compare;
    compare.other = &b;
    a.forAllMappedPages(&compare, false);
}

// Reads the file flat (checksums checked and not), paged, and as information;
// what a paged read stored must survive a paged write and a second read.
inline void exerciseReader(gcDataFile& f, gcDataFile& again, const std::string& file, const uint8_t* data, size_t size,
                           const char* writeName)
{
    const uint64_t bufferSize = 4096;
    const Window w = windowFrom(data, size, bufferSize);
    std::vector<char> buffer(bufferSize, 0);
    for (bool check : {true, false}) {
        f.setCheck4CheckSum(check);
        if (f.doReadFile(file, std::span<char>(buffer), w.bufStart, w.bufEnd, w.fileOffset))
            checkBlocks(f, w);
    }
    delete f.doReadFileInfo(file);

    auto vmm = newMemory(data && size ? data[0] % 3 : 0);
    if (!f.doReadFile(file, vmm.get(), 0, UINT64_MAX, 0))
        return;
    static std::string out;
    if (out.empty()) {
        out = file + writeName;
        scratchFiles().names.push_back(out);
    }
    if (!f.doWriteFile(out, vmm.get(), 0, 0xFFFFFFFF, 0))
        std::abort();
    auto copy = newMemory(1);
    if (!again.doReadFile(out, copy.get(), 0, UINT64_MAX, 0)) {
        // Nothing mapped gives a file without data records.
        if (again.getNumPatchBlocks() != 0)
            std::abort();
        return;
    }
    checkSameMappedBytes(*vmm, *copy);
    checkSameMappedBytes(*copy, *vmm);
}

} // namespace datafilefuzz
