#include "gcdfhexintel.h"

#include <algorithm>

namespace {
// Record addresses of an Intel hex file reach 4 GiB at most.
constexpr uint64_t addressSpaceEnd = uint64_t{1} << 32;
} // namespace

gcDataFile* gcDFHexIntel::createObject() { return new gcDFHexIntel; }

std::string gcDFHexIntel::getShortDesc() { return "Intel hex-file"; }

std::string gcDFHexIntel::getFilter() { return "*.hex *.HEX *.ihx"; }

bool gcDFHexIntel::canRead() { return true; }

bool gcDFHexIntel::canWrite() { return true; }

int gcDFHexIntel::prepareLine(std::string& line) { return prepareLineAsRecord(line); }

int gcDFHexIntel::prepareRecord(std::string_view& text)
{
    return prepareStartedRecord(text, ':', [this] { reportError("corrupt file"); });
}

int64_t gcDFHexIntel::getLineNumDataBytes(const std::string* line) { return getHexByte(line, 0, 0); }

int64_t gcDFHexIntel::getLineStartAddr(const std::string* line, bool& ok) { return getHexWord16(line, 1, ok, 0); }

int64_t gcDFHexIntel::getLineDataByte(const std::string* line, int index) { return getHexByte(line, 4 + index, 0); }

int64_t gcDFHexIntel::getLineCheckSum(const std::string* line)
{
    const int n = getHexByte(line, 0, 0);
    if (n < 0)
        return -2;
    const int c = getHexByte(line, 4 + n, 0);
    return c < 0 ? -2 : c;
}

int64_t gcDFHexIntel::calcLineCheckSum(const std::string* line)
{
    const int n = getHexByte(line, 0, 0);
    if (n < 0)
        return -1;
    unsigned sum = 0;
    for (int i = 0; i <= 3 + n; ++i) {
        const int b = getHexByte(line, i, 0);
        if (b < 0)
            return -1;
        sum += static_cast<unsigned>(b);
    }
    return (0x100 - (sum & 0xFF)) & 0xFF;
}

gcDFPatchEntry* gcDFHexIntel::handleDataRecord(const std::string* line, uint64_t base, tDataStorage store, void* target,
                                               uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored)
{
    if (!ignored || !line)
        return nullptr;
    tRecordBytes r;
    decodeRecord(*line, 0, r);
    return newEntry(dataRecord(r, base, store, target, fileOffset, bufStart, bufEnd, ignored));
}

gcDFHexBase::tBlock gcDFHexIntel::dataRecord(const tRecordBytes& r, uint64_t base, tDataStorage store, void* target,
                                             uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored)
{
    if (r.byte(1) < 0 || r.byte(2) < 0) {
        *ignored = false;
        reportError("corrupt file");
        return {};
    }
    const uint64_t address = base + static_cast<uint64_t>(r.byte(1) << 8 | r.byte(2));
    const auto available = static_cast<int64_t>(r.bytes.size()) - 4;
    return takeDecodedBytes(address, r.byte(0), available > 0 ? r.bytes.data() + 4 : nullptr, available, store, target,
                            fileOffset, bufStart, bufEnd, ignored);
}

bool gcDFHexIntel::handleExtendedAddress(const std::string* line, uint64_t* base, unsigned shift)
{
    bool ok = false;
    const int64_t offset = getLineStartAddr(line, ok);
    if (!ok || offset != 0 || getLineNumDataBytes(line) != 2) {
        reportError("file corrupt");
        return false;
    }
    const int64_t value = getHexWord16(line, 4, ok, 0);
    if (!ok)
        return false;
    *base = static_cast<uint64_t>(value) << shift;
    return true;
}

bool gcDFHexIntel::handleSBARecord(const std::string* line, uint64_t* base)
{
    return handleExtendedAddress(line, base, 4);
}

bool gcDFHexIntel::handleLBARecord(const std::string* line, uint64_t* base)
{
    return handleExtendedAddress(line, base, 16);
}

bool gcDFHexIntel::doAbstractReadFile(std::string fileName, tDataStorage store, void* target, uint64_t bufStart,
                                      uint64_t bufEnd, uint64_t fileOffset)
{
    uint64_t base = 0;
    if (!openForRead(fileName))
        return false;
    bool ignored = false;
    uint64_t stored = 0;
    std::string_view line;
    for (;;) {
        if (!nextRecord(line, false))
            return endOfRecords(ignored, stored);
        // The record is decoded once; the checks below match the line accessors.
        decodeRecord(line, 0, m_record);
        const int n = m_record.byte(0);
        const int64_t storedSum = n < 0 || m_record.byte(4 + n) < 0 ? -2 : m_record.byte(4 + n);
        const int64_t sum = n < 0 ? -1 : m_record.sum(0, 3 + n);
        if (!checkRecordSum(storedSum, sum < 0 ? -1 : (0x100 - sum) & 0xFF))
            return false;
        switch (m_record.byte(3)) {
        case 0x00: {
            bool recordIgnored = false;
            const tBlock block =
                dataRecord(m_record, base, store, target, fileOffset, bufStart, bufEnd, &recordIgnored);
            if (!fileDataRecord(block, recordIgnored, ignored, stored))
                return false;
            break;
        }
        case 0x01:
            if (n != 0) {
                reportError("file corrupt");
                return false;
            }
            return endRecordRead(stored);
        case 0x02:
        case 0x04: {
            const std::string text(line);
            if (!(m_record.byte(3) == 0x02 ? handleSBARecord(&text, &base) : handleLBARecord(&text, &base)))
                return false;
            break;
        }
        default:
            break;
        }
    }
}

gcDFInfo* gcDFHexIntel::doReadFileInfo(std::string fileName)
{
    // clang-format off
    const bool ok = withQuietSettings(true, false, [&] {
        return doReadFile(fileName, static_cast<void *>(nullptr), 0, UINT64_MAX, 0);
    });
    // clang-format on
    if (!ok)
        return nullptr;
    auto* info = new gcDFInfo;
    info->setStartAddr(getFirstAddr());
    info->setLastAddr(getLastAddr());
    info->setNumSegments(static_cast<uint64_t>(getNumPatchBlocks()));
    return info;
}

bool gcDFHexIntel::writeHexHeader(uint64_t endAddress)
{
    m_currentExtAddress = 0;
    // Intel hex cannot carry addresses from 4 GiB up.
    if (endAddress > addressSpaceEnd) {
        reportError("invalid buffer settings");
        return false;
    }
    return true;
}

bool gcDFHexIntel::writeAddressRecord(int type, unsigned value, uint64_t address)
{
    std::string s = ":02000000";
    s[8] = static_cast<char>('0' + type);
    appendHexByte(s, value >> 8);
    appendHexByte(s, value & 0xFF);
    const unsigned sum = 2 + static_cast<unsigned>(type) + (value >> 8) + (value & 0xFF);
    appendHexByte(s, (0x100 - (sum & 0xFF)) & 0xFF);
    m_currentExtAddress = address;
    return putHexLine(std::move(s));
}

bool gcDFHexIntel::handleWriteSBARecord(uint64_t address)
{
    return writeAddressRecord(2, static_cast<unsigned>(((address >> 16) & 0x0F) << 12), address);
}

bool gcDFHexIntel::handleWriteLBARecord(uint64_t address)
{
    return writeAddressRecord(4, static_cast<unsigned>((address >> 16) & 0xFFFF), address);
}

bool gcDFHexIntel::needsAddressRecord(uint64_t address, uint64_t lineEnd) const
{
    // A record above the last extended address needs a new one; so does a
    // record below it, which a walk over a sparse memory model can bring.
    constexpr uint64_t blockMask = ~uint64_t{0xFFFF};
    return (lineEnd & blockMask) > m_currentExtAddress || (address & blockMask) < (m_currentExtAddress & blockMask);
}

bool gcDFHexIntel::writeRecord(uint64_t address, const char* data, uint64_t count)
{
    if (address + count > addressSpaceEnd)
        return false;
    const uint64_t lineEnd = address + count;
    if (needsAddressRecord(address, lineEnd)) {
        const bool ok =
            (lineEnd & ~uint64_t{0xFFFFF}) == 0 ? handleWriteSBARecord(address) : handleWriteLBARecord(address);
        if (!ok)
            return false;
    }
    // count is at most 255 here; the line is built in place.
    char* p = lineSpace(16 + 2 * 255);
    *p++ = ':';
    unsigned sum = static_cast<unsigned>(count) + ((address >> 8) & 0xFF) + (address & 0xFF);
    p = putHexPair(p, static_cast<unsigned>(count));
    p = putHexPair(p, (address >> 8) & 0xFF);
    p = putHexPair(p, address & 0xFF);
    *p++ = '0';
    *p++ = '0';
    p = putHexData(p, data, count, sum);
    p = putHexPair(p, (0x100 - (sum & 0xFF)) & 0xFF);
    return endLine(p);
}

bool gcDFHexIntel::writeHexLines(uint64_t address, const char* data, uint64_t count)
{
    // Records do not cross a 64 KiB boundary: other readers wrap the 16-bit
    // load offset there.
    while (count > 0) {
        const uint64_t room = 0x10000 - (address & 0xFFFF);
        const uint64_t n = std::min({count, room, uint64_t{255}});
        if (!writeRecord(address, data, n))
            return false;
        address += n;
        data += n;
        count -= n;
    }
    return true;
}

int64_t gcDFHexIntel::writeFullRecords(uint64_t address, const char* data, uint64_t lines)
{
    const bool dos = isDosText();
    // ':', count, offset, type, 32 data digits, checksum, line end.
    constexpr size_t lineLength = 1 + 2 + 4 + 2 + 32 + 2 + 2;
    constexpr uint64_t linesPerBatch = 1024;
    int64_t written = 0;
    while (lines > 0) {
        const uint64_t batch = std::min(lines, linesPerBatch);
        char* p = lineSpace(batch * lineLength);
        uint64_t i = 0;
        // Up to a record that needs an address record first. One that crosses
        // 64 KiB or passes 4 GiB always does, so writeHexLines still splits or refuses it.
        for (; i < batch && !needsAddressRecord(address, address + 16); ++i, address += 16, data += 16) {
            std::memcpy(p, ":10", 3);
            unsigned sum = 16 + ((address >> 8) & 0xFF) + (address & 0xFF);
            p = putHexPair(p + 3, (address >> 8) & 0xFF);
            p = putHexPair(p, address & 0xFF);
            std::memcpy(p, "00", 2);
            hexscan::encode16(data, p + 2);
            p += 34;
            sum += hexscan::byteSum16(data);
            p = putLineEnd(putHexPair(p, (0x100 - (sum & 0xFF)) & 0xFF), dos);
        }
        if (i > 0 && !endLines(p))
            return -1;
        written += static_cast<int64_t>(i);
        if (i < batch)
            break;
        lines -= batch;
    }
    return written;
}

bool gcDFHexIntel::writeHexTrailor() { return putHexLine(":00000001FF"); }
