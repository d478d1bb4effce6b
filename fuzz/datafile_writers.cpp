// Fuzz target: the data file writers. A random buffer and window are written
// flat or from paged memory in one of the three formats and read back: the
// read gives the same bytes, or the write was refused and left the old file.
//
// Input: format, mode, window start, window length, 8 bytes of file offset,
// then the buffer.
#include "datafile_fuzz.h"
#include "gcdfbin.h"
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t headerSize = 12;
const std::string oldContents = "old contents";

std::unique_ptr<gcDataFile> makeFormat(int kind)
{
    if (kind == 0)
        return std::make_unique<gcDFHexIntel>();
    if (kind == 1)
        return std::make_unique<gcDFHexMotorola>();
    return std::make_unique<gcDFBin>();
}

std::string slurp(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& outputFile()
{
    static std::string name;
    if (name.empty()) {
        name = datafilefuzz::writeInput("writers", nullptr, 0) + ".out";
        datafilefuzz::scratchFiles().names.push_back(name);
    }
    return name;
}

void checkFlat(int kind, const std::vector<char>& buffer, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    std::vector<char> back(buffer.size());
    for (size_t i = 0; i < back.size(); ++i)
        back[i] = static_cast<char>(~buffer[i]);
    auto reader = makeFormat(kind);
    if (!reader->doReadFile(outputFile(), std::span<char>(back), bufStart, bufEnd, fileOffset))
        std::abort();
    datafilefuzz::checkBlocks(*reader, {bufStart, bufEnd, fileOffset});
    if (!std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(bufStart),
                    buffer.begin() + static_cast<std::ptrdiff_t>(bufEnd) + 1,
                    back.begin() + static_cast<std::ptrdiff_t>(bufStart)))
        std::abort();
}

void checkPaged(int kind, gcVMM& memory, const std::vector<char>& buffer, uint64_t bufStart, uint64_t bufEnd,
                uint64_t fileOffset)
{
    auto copy = datafilefuzz::newMemory(1);
    auto reader = makeFormat(kind);
    // Binary files hold positions relative to the window; hex records hold
    // memory addresses and leave out those below the offset.
    const bool binary = kind == 2;
    const uint64_t first = binary ? bufStart : std::max(bufStart, fileOffset);
    const uint64_t last = std::min<uint64_t>(bufEnd, buffer.size() - 1);
    const bool read =
        reader->doReadFile(outputFile(), copy.get(), binary ? bufStart : 0, UINT64_MAX, binary ? fileOffset : 0);
    if (first > last) {
        // Nothing was taken: the file holds no data.
        if (read && reader->getNumPatchBlocks() != 0)
            std::abort();
        return;
    }
    if (!read)
        std::abort();
    datafilefuzz::checkSameMappedBytes(*copy, memory);
    // Every byte of the window that the writer takes is back.
    for (uint64_t a = first; a <= last; ++a) {
        const auto addr = static_cast<vmm_int>(a);
        if (!copy->isByteMapped(addr) || copy->getByte(addr) != buffer[a])
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    datafilefuzz::quiet();
    if (size <= headerSize)
        return 0;
    const int kind = data[0] % 3;
    const bool paged = data[1] & 1;
    const std::vector<char> buffer(data + headerSize, data + size);
    const uint64_t n = buffer.size();
    const uint64_t bufStart = data[2] % n;
    const uint64_t bufEnd = bufStart + (uint64_t{data[3]} * 131) % (n - bufStart);
    uint64_t fileOffset = 0;
    for (size_t i = 0; i < 8; ++i)
        fileOffset = fileOffset << 8 | data[4 + i];
    // Offsets of every size, from small to past 4 GiB; a binary file stays below 8 GiB.
    static constexpr uint64_t masks[] = {0xFF, 0xFFFF, 0xFFFFFFFF, UINT64_MAX};
    fileOffset &= masks[(data[1] >> 1) % 4];
    if (kind == 2)
        fileOffset &= 0x1FFFFFFFF;

    {
        std::ofstream old(outputFile(), std::ios::binary | std::ios::trunc);
        old << oldContents;
    }
    auto writer = makeFormat(kind);
    bool written = false;
    std::unique_ptr<gcVMM> memory;
    if (paged) {
        memory = datafilefuzz::newMemory(data[1] >> 3 & 3);
        memory->setBlock(0, buffer.data(), static_cast<vmm_int>(n));
        written = writer->doWriteFile(outputFile(), memory.get(), bufStart, bufEnd, fileOffset);
    } else {
        written = writer->doWriteFile(outputFile(), std::span<const char>(buffer), bufStart, bufEnd, fileOffset);
    }
    if (!written) {
        // A refused or failed write leaves the old file.
        if (slurp(outputFile()) != oldContents)
            std::abort();
        return 0;
    }
    if (paged)
        checkPaged(kind, *memory, buffer, bufStart, bufEnd, fileOffset);
    else
        checkFlat(kind, buffer, bufStart, bufEnd, fileOffset);
    return 0;
}
