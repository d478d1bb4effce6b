#include "gcdfhexbase.h"
#include "gcdfhexscan.h"

#include "gcvmmbase.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>

namespace {
constexpr uint64_t vmmLastAddress = 0xFFFFFFFFu;

constexpr std::array<bool, 256> blanks = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '\v', '\f'})
        t[c] = true;
    return t;
}();

bool isBlank(char c) { return blanks[static_cast<unsigned char>(c)]; }
} // namespace

void handleDataStoragePM(void* target, uint64_t index, char byte) { static_cast<char*>(target)[index] = byte; }

void handleDataStorageVMM(void* target, uint64_t index, char byte)
{
    if (target && index <= vmmLastAddress)
        static_cast<gcVMM*>(target)->setByte(static_cast<vmm_int>(index), byte);
}

void handleDataStorageStaged(void* target, uint64_t index, char byte)
{
    if (target)
        static_cast<gcDFStagedBytes*>(target)->put(index, &byte, 1);
}

void gcDFStagedBytes::put(uint64_t index, const char* data, size_t count)
{
    if (count == 0)
        return;
    if (!m_runs.empty()) {
        tRun& last = m_runs.back();
        if (last.index + last.count == index) {
            m_bytes.append(data, count);
            last.count += count;
            return;
        }
    }
    m_runs.push_back({index, m_bytes.size(), count});
    m_bytes.append(data, count);
}

void gcDFStagedBytes::commit(char* buffer) const
{
    for (const tRun& r : m_runs)
        std::memcpy(buffer + r.index, m_bytes.data() + r.offset, r.count);
}

void gcDFStagedBytes::commit(gcVMM* memory) const
{
    for (const tRun& r : m_runs)
        memory->setBlock(static_cast<vmm_int>(r.index), m_bytes.data() + r.offset, static_cast<vmm_int>(r.count));
}

gcDFHexBase::gcDFHexBase() = default;

gcDFHexBase::~gcDFHexBase() { flushPending(); }

void gcDFHexBase::close()
{
    flushPending();
    gcTextFile::close();
}

bool gcDFHexBase::analyseTextFile()
{
    detectLineEnds();
    return true;
}

bool gcDFHexBase::hasCheck4CheckSum() { return true; }

bool gcDFHexBase::isHexDigit(char c) { return digitValue(c) >= 0; }

int gcDFHexBase::getHexNibble(const std::string* line, int index)
{
    if (!line || index < 0)
        return -1;
    const size_t p = 2 * static_cast<size_t>(index);
    if (p + 1 >= line->size())
        return -1;
    return digitValue((*line)[p]);
}

int gcDFHexBase::getHexByte(const std::string* line, int index, int offset)
{
    if (!line)
        return -1;
    const int64_t p = 2 * int64_t{index} + offset;
    if (p < 0 || static_cast<uint64_t>(p) + 1 >= line->size())
        return -1;
    const int hi = digitValue((*line)[static_cast<size_t>(p)]);
    const int lo = digitValue((*line)[static_cast<size_t>(p) + 1]);
    if (hi < 0 || lo < 0)
        return -1;
    return hi << 4 | lo;
}

int64_t gcDFHexBase::getHexWord16(const std::string* line, int index, int offset)
{
    const int hi = getHexByte(line, index, offset);
    if (hi < 0)
        return -1;
    const int lo = getHexByte(line, index + 1, offset);
    if (lo < 0)
        return -2;
    return hi << 8 | lo;
}

int64_t gcDFHexBase::getHexWord16(const std::string* line, int index, bool& ok, int offset)
{
    const int64_t v = getHexWord16(line, index, offset);
    ok = v >= 0;
    return ok ? v : 0;
}

std::string gcDFHexBase::getHexStringFromByte(int value)
{
    std::string s;
    appendHexByte(s, static_cast<unsigned>(value) & 0xFF);
    return s;
}

std::string gcDFHexBase::getHexStringFromWord16(int value)
{
    std::string s;
    appendHexByte(s, (static_cast<unsigned>(value) >> 8) & 0xFF);
    appendHexByte(s, static_cast<unsigned>(value) & 0xFF);
    return s;
}

int gcDFHexBase::getPreferredDataBytesPerLine() { return 16; }

bool gcDFHexBase::putHexLine(std::string line) { return emitLine(line.data(), line.size()); }

// Lines are collected and handed to the text file many at a time: the lines
// inside a batch carry their line ends, the text file adds the last one.
bool gcDFHexBase::emitLine(const char* text, size_t length)
{
    if (m_writeFailed)
        return false;
    char* p = lineSpace(length);
    std::memcpy(p, text, length);
    return endLine(p + length);
}

bool gcDFHexBase::flushPending()
{
    if (m_pendingSize == 0 || m_writeFailed)
        return !m_writeFailed;
    const size_t length = m_pendingSize;
    if (writeText(m_pending.data(), length))
        m_written += length;
    else
        m_writeFailed = true;
    m_pendingSize = 0;
    return !m_writeFailed;
}

bool gcDFHexBase::getNextLineFromFile(std::string& token)
{
    token.clear();
    std::string_view word;
    if (!nextWord(word))
        return false;
    token.assign(word);
    return true;
}

// Hands out the words of the file one by one: a line may hold several records.
bool gcDFHexBase::nextWord(std::string_view& word)
{
    for (;;) {
        if (m_nextWord == nullptr) {
            if (!readTextLine(m_readBuffer.data(), gcTextFile::lineBufferSize - 1)) {
                // A line that does not fit or holds a zero byte is not silently taken as the end of the file.
                if (lastLineTooLong() || lastLineHasNul()) {
                    reportError(std::string(lastLineTooLong() ? "line too long" : "zero byte in line") + " (line " +
                                std::to_string(getCurrentLine() + 1) + ")");
                    m_badLine = true;
                }
                return false;
            }
            m_nextWord = m_readBuffer.data();
            m_lineEnd = m_nextWord + lastLineLength();
        }
        const char* p = m_nextWord;
        while (p != m_lineEnd && isBlank(*p))
            ++p;
        if (p == m_lineEnd) {
            m_nextWord = nullptr;
            continue;
        }
        const char* q = p + hexscan::wordLength(p, static_cast<size_t>(m_lineEnd - p), isBlank);
        word = std::string_view(p, static_cast<size_t>(q - p));
        m_nextWord = q;
        return true;
    }
}

int gcDFHexBase::prepareLineAsRecord(std::string& line)
{
    std::string_view text(line);
    const int kind = prepareRecord(text);
    if (kind == 0)
        line.erase(0, line.size() - text.size());
    return kind;
}

bool gcDFHexBase::getNextHexLine(std::string& line, bool probing)
{
    line.clear();
    std::string_view record;
    if (!nextRecord(record, probing))
        return false;
    line.assign(record);
    return true;
}

bool gcDFHexBase::nextRecord(std::string_view& record, bool probing)
{
    m_badLine = false;
    // A probe gives up after 30 lines without a record.
    int budget = 30;
    unsigned long skippedLine = 0;
    for (;;) {
        if (!nextWord(record))
            return false;
        const int kind = prepareRecord(record);
        if (kind == 0)
            return true;
        if (kind == 2) {
            m_badLine = true;
            return false;
        }
        if (probing && getCurrentLine() != skippedLine) {
            skippedLine = getCurrentLine();
            if (--budget == 0)
                return false;
        }
    }
}

void gcDFHexBase::decodeRecord(std::string_view line, int offset, tRecordBytes& out)
{
    const size_t start = static_cast<size_t>(std::max(offset, 0));
    const size_t pairs = line.size() > start ? (line.size() - start) / 2 : 0;
    out.bytes.resize(pairs);
    const char* p = line.data() + start;
    size_t i = 0;
    for (; i + 8 <= pairs && hexscan::hexDigitMask(hexscan::load16(p)) == 0xFFFFu; i += 8, p += 16)
        hexscan::decode16(p, out.bytes.data() + i);
    for (; i < pairs; ++i, p += 2) {
        const int hi = digitValue(p[0]);
        const int lo = digitValue(p[1]);
        if (hi < 0 || lo < 0) {
            out.bytes.resize(i);
            break;
        }
        out.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
}

gcDFHexBase::tBlock gcDFHexBase::takeDecodedBytes(uint64_t address, int64_t count, const uint8_t* data,
                                                  int64_t available, tDataStorage store, void* target,
                                                  uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd,
                                                  bool* ignored)
{
    // Record addresses end at 4 GiB: a flat buffer has no room past it that a record may reach.
    if (m_flatRead && count > 0 && address + static_cast<uint64_t>(count) > vmmLastAddress + 1) {
        *ignored = false;
        reportError("record crosses 4 GiB (line " + std::to_string(getCurrentLine()) + ")");
        return {};
    }
    if (count > 0 && count <= available && address >= fileOffset) {
        const uint64_t first = address - fileOffset + bufStart;
        const uint64_t last = first + static_cast<uint64_t>(count) - 1;
        if (first >= bufStart && last >= first && last <= bufEnd) {
            if (target && store == handleDataStorageStaged)
                static_cast<gcDFStagedBytes*>(target)->put(first, reinterpret_cast<const char*>(data),
                                                           static_cast<size_t>(count));
            else if (target && store == handleDataStoragePM)
                std::memcpy(static_cast<char*>(target) + first, data, static_cast<size_t>(count));
            else if (target)
                for (int64_t i = 0; i < count; ++i)
                    store(target, first + static_cast<uint64_t>(i), static_cast<char>(data[i]));
            return {first, static_cast<uint64_t>(count)};
        }
    }
    return takeRecordBytes(
        address, count, [&](int i) { return i < available ? int64_t{data[i]} : int64_t{-1}; }, store, target,
        fileOffset, bufStart, bufEnd, ignored);
}

bool gcDFHexBase::checkRecordSum(int64_t stored, int64_t computed)
{
    if (stored == computed)
        return true;
    const std::string text = "check sum error (line " + std::to_string(getCurrentLine()) + ")";
    if (getCheck4CheckSum()) {
        reportError(text);
        return false;
    }
    reportWarning(text);
    return true;
}

bool gcDFHexBase::fileDataRecord(tBlock block, bool recordIgnored, bool& ignored, uint64_t& stored)
{
    // A record partly outside the window is stored in part and noted.
    ignored = ignored || recordIgnored;
    if (block.count == 0)
        return recordIgnored;
    noteCoverage(block.first, block.count);
    addPatchBlock(block.first, block.count);
    ++stored;
    return true;
}

void gcDFHexBase::noteCoverage(uint64_t first, uint64_t count)
{
    uint64_t last = first + count - 1;
    // The usual case, as below: the block continues the range changed last and reaches no further range.
    if (m_hasLastCovered && m_lastCovered->second != UINT64_MAX && m_lastCovered->second + 1 == first) {
        const auto next = std::next(m_lastCovered);
        if (next == m_covered.end() || next->first - 1 > last) {
            m_lastCovered->second = last;
            return;
        }
    }
    auto it = m_covered.upper_bound(first);
    if (it != m_covered.begin()) {
        auto before = std::prev(it);
        // The usual case: the block continues the range before it and reaches no further range.
        if (before->second != UINT64_MAX && before->second + 1 == first &&
            (it == m_covered.end() || it->first - 1 > last)) {
            before->second = last;
            m_lastCovered = before;
            m_hasLastCovered = true;
            return;
        }
        if (before->second >= (first == 0 ? 0 : first - 1))
            it = before;
    }
    // Merge with every range that overlaps or touches [first, last], counting the overlap.
    while (it != m_covered.end() && (it->first <= last || it->first - 1 == last)) {
        const uint64_t overlapFirst = std::max(first, it->first);
        const uint64_t overlapLast = std::min(last, it->second);
        if (overlapFirst <= overlapLast)
            m_overlapBytes += overlapLast - overlapFirst + 1;
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = m_covered.erase(it);
    }
    m_lastCovered = m_covered.emplace(first, last).first;
    m_hasLastCovered = true;
}

void gcDFHexBase::warnAboutSkippedBytes()
{
    if (m_ignoredBytes != 0)
        reportWarning("hex-data ignored (" + std::to_string(m_ignoredBytes) + " bytes outside the window)");
    if (m_overlapBytes != 0)
        reportWarning("overlapping records (" + std::to_string(m_overlapBytes) +
                      " bytes given more than once, the later ones kept)");
}

bool gcDFHexBase::endOfRecords(bool, uint64_t stored)
{
    if (stoppedOnBadLine())
        return false;
    warnAboutSkippedBytes();
    if (stored == 0) {
        reportError("no data read");
        return false;
    }
    return true;
}

bool gcDFHexBase::endRecordRead(uint64_t stored)
{
    warnAboutSkippedBytes();
    if (stored == 0 && m_ignoredBytes != 0)
        reportWarning("no data read");
    return true;
}

bool gcDFHexBase::openForRead(const std::string& fileName)
{
    clrPatchList();
    setMessageFile(fileName);
    m_nextWord = nullptr;
    m_ignoredBytes = 0;
    m_overlapBytes = 0;
    m_covered.clear();
    m_hasLastCovered = false;
    if (refuseFolder(fileName, "unable to open file"))
        return false;
    if (!tryOpenRead(fileName)) {
        reportError("unable to open file");
        return false;
    }
    return true;
}

bool gcDFHexBase::doProbeFileType(std::string fileName)
{
    return withQuietSettings(false, false, [&] {
        m_nextWord = nullptr;
        if (!tryOpenRead(fileName))
            return false;
        std::string line;
        const bool found = getNextHexLine(line, true);
        closeCurrentFile();
        return found;
    });
}

template <class Commit>
bool gcDFHexBase::stagedRead(std::string fileName, bool hasTarget, uint64_t bufStart, uint64_t bufEnd,
                             uint64_t fileOffset, Commit commit)
{
    gcDFStagedBytes staged;
    bool ok = false;
    try {
        std::error_code ec;
        // A hex file holds about one data byte for every three characters.
        if (const auto length = std::filesystem::file_size(fileName, ec); hasTarget && !ec)
            staged.reserve(static_cast<size_t>(std::min<uintmax_t>(length / 2, uintmax_t{1} << 28)));
        ok = doAbstractReadFile(std::move(fileName), handleDataStorageStaged, hasTarget ? &staged : nullptr, bufStart,
                                bufEnd, fileOffset);
    } catch (const std::bad_alloc&) {
        reportError("out of memory");
    }
    closeCurrentFile();
    if (!ok) {
        // Nothing of a failed read reaches the buffer.
        clrPatchList();
        return false;
    }
    if (hasTarget)
        commit(staged);
    return true;
}

bool gcDFHexBase::doReadFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                             uint64_t fileOffset)
{
    m_flatRead = true;
    const bool ok = stagedRead(std::move(fileName), buffer != nullptr, bufStart, bufEnd, fileOffset,
                               [&](const gcDFStagedBytes& staged) { staged.commit(static_cast<char*>(buffer)); });
    m_flatRead = false;
    return ok;
}

bool gcDFHexBase::doReadFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                             uint64_t fileOffset)
{
    // The paged memory has 32-bit addresses: bytes past its end count as outside the window.
    if (memory) {
        if (bufStart > vmmLastAddress) {
            clrPatchList();
            setMessageFile(fileName);
            reportError("invalid buffer settings");
            return false;
        }
        bufEnd = std::min(bufEnd, vmmLastAddress);
    }
    return stagedRead(std::move(fileName), memory != nullptr, bufStart, bufEnd, fileOffset,
                      [&](const gcDFStagedBytes& staged) { staged.commit(memory); });
}

bool gcDFHexBase::openForWrite(std::string fileName, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    m_written = 0;
    m_writeFailed = false;
    m_pendingSize = 0;
    m_pending.resize(pendingLimit + 1024);
    setMessageFile(fileName);
    m_errorsAtStart = errorCount();
    // The window is checked before anything is created: a refused write leaves the target alone.
    const uint64_t end = fileOffset + (bufEnd - bufStart) + 1;
    if (bufEnd < bufStart || end <= fileOffset) {
        reportError("invalid buffer settings");
        return false;
    }
    if (!beginReplacement(fileName))
        return false;
    if (!tryOpenWrite(replacementName(), gcTextFile::ftDos, 2)) {
        reportError("unable to open file for writing");
        return abandonWrite();
    }
    if (!writeHexHeader(end))
        return abandonWrite();
    return true;
}

bool gcDFHexBase::doWriteFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                              uint64_t fileOffset)
{
    if (!buffer) {
        setMessageFile(fileName);
        reportError("invalid buffer settings");
        return false;
    }
    if (!openForWrite(std::move(fileName), bufStart, bufEnd, fileOffset))
        return false;
    const char* data = static_cast<const char*>(buffer);
    const auto perLine = static_cast<uint64_t>(getPreferredDataBytesPerLine());
    if (!writeHexRun(fileOffset, data + bufStart, bufEnd - bufStart + 1, perLine) || !writeHexTrailor())
        return abandonWrite();
    return closeWrittenFile();
}

bool gcDFHexBase::doWriteFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                              uint64_t fileOffset)
{
    if (!memory)
        return false;
    if (!openForWrite(std::move(fileName), bufStart, bufEnd, fileOffset))
        return false;
    initHexBytePut();
    gcVMMHexBasePageHandler handler(this, bufStart, bufEnd, fileOffset);
    memory->forAllMappedPages(&handler, false);
    if (handler.wasError() || !writeHexTrailor())
        return abandonWrite();
    return closeWrittenFile();
}

bool gcDFHexBase::abandonWrite()
{
    closeCurrentFile();
    dropReplacement();
    if (errorCount() == m_errorsAtStart)
        reportError("write operation failed");
    return false;
}

bool gcDFHexBase::closeWrittenFile()
{
    // The text file does not report its last flush: a file that ends up
    // shorter than what was written (a full disk) fails the write.
    const bool flushed = flushPending();
    const std::string name = getFileName();
    closeCurrentFile();
    std::error_code ec;
    if (!flushed || !std::filesystem::is_regular_file(name, ec) || std::filesystem::file_size(name, ec) != m_written)
        return abandonWrite();
    return commitReplacement();
}

void gcDFHexBase::initHexBytePut()
{
    m_putStart = 0;
    m_putCount = 0;
    m_lineBuffer.fill(0);
}

bool gcDFHexBase::putRestHexBytes()
{
    if (m_putCount == 0)
        return true;
    const bool ok = writeHexLines(m_putStart, m_lineBuffer.data(), m_putCount);
    initHexBytePut();
    return ok;
}

bool gcDFHexBase::putHexByte(uint64_t address, char byte)
{
    bool ok = true;
    if (address != m_putStart + m_putCount)
        ok = putRestHexBytes();
    if (m_putCount == 0)
        m_putStart = address;
    m_lineBuffer[m_putCount++] = byte;
    if (m_putCount >= static_cast<uint64_t>(getPreferredDataBytesPerLine()) || m_putCount >= m_lineBuffer.size())
        ok = putRestHexBytes() && ok;
    return ok;
}

bool gcDFHexBase::putHexBytes(uint64_t address, uint64_t count, const char* data)
{
    return putRestHexBytes() &&
           writeHexRun(address, data, count, static_cast<uint64_t>(getPreferredDataBytesPerLine()));
}

bool gcDFHexBase::writeHexRun(uint64_t address, const char* data, uint64_t count, uint64_t perLine)
{
    while (count > 0) {
        const uint64_t n = std::min(perLine, count);
        if (n == 16) {
            const int64_t lines = writeFullRecords(address, data, count / 16);
            if (lines < 0)
                return false;
            if (lines > 0) {
                const auto bytes = 16 * static_cast<uint64_t>(lines);
                address += bytes;
                data += bytes;
                count -= bytes;
                continue;
            }
        }
        if (!writeHexLines(address, data, n))
            return false;
        address += n;
        data += n;
        count -= n;
    }
    return true;
}

int64_t gcDFHexBase::writeFullRecords(uint64_t, const char*, uint64_t) { return 0; }

// ------------------------------------------------------------ page visitor

gcVMMHexBasePageHandler::gcVMMHexBasePageHandler(gcDFHexBase* format, uint64_t bufStart, uint64_t bufEnd,
                                                 uint64_t fileOffset)
    : m_format(format), m_bufStart(bufStart), m_bufEnd(bufEnd), m_fileOffset(fileOffset)
{
}

bool gcVMMHexBasePageHandler::handlePage(gcVMMPage* page)
{
    if (!m_format)
        return false;
    if (!page) {
        m_error = true;
        return false;
    }
    const uint64_t base = page->getVAddr();
    const uint64_t size = page->getMaxSize();
    bool ok = true;
    if (page->isAllPageDataMapped() && m_bufStart <= base && base + size - 1 <= m_bufEnd && m_fileOffset <= base) {
        ok = m_format->putHexBytes(base, size, page->getPageBuffer());
    } else {
        const uint64_t from = std::max({base, m_bufStart, m_fileOffset});
        const uint64_t to = std::min(base + size - 1, m_bufEnd);
        const char* data = page->getPageBuffer();
        const auto* bitmap = reinterpret_cast<const unsigned char*>(data ? data + size : nullptr);
        for (uint64_t address = from; bitmap && ok && address <= to && from <= to; ++address) {
            const uint64_t offset = address - base;
            // Skip a whole bitmap byte of unwritten bytes at once.
            if (bitmap[offset / 8] == 0) {
                address |= 7;
                continue;
            }
            if (bitmap[offset / 8] & (0x80u >> (offset % 8)))
                ok = m_format->putHexByte(address, data[offset]);
        }
    }
    if (!ok) {
        m_error = true;
        return false;
    }
    return true;
}

void gcVMMHexBasePageHandler::finish()
{
    if (m_format && !m_format->putRestHexBytes())
        m_error = true;
}

bool gcVMMHexBasePageHandler::wasError() { return m_error; }
