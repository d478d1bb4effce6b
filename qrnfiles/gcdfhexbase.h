// Common base of the line-oriented hex formats (Intel hex, Motorola S-record):
// record line search, hex digit conversion, probing, the read and write loops,
// the line buffer of the paged writer, and the paged writer's page visitor.
#pragma once

#include "gcdatafile.h"
#include "gcdfhexscan.h"
#include "gctextfile.h"
#include "gcvmmpagehandler.h"

#include <array>
#include <cstring>
#include <map>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Called by a record reader for every byte it takes, with the byte's buffer index.
using tDataStorage = void (*)(void* target, uint64_t index, char byte);

void handleDataStoragePM(void* target, uint64_t index, char byte);
void handleDataStorageVMM(void* target, uint64_t index, char byte);
// Target: a gcDFStagedBytes.
void handleDataStorageStaged(void* target, uint64_t index, char byte);

// The bytes a read takes, in file order, kept until the read has succeeded
// and then copied into the buffer or memory (a later byte wins).
class gcDFStagedBytes {
public:
    void put(uint64_t index, const char* data, size_t count);
    void reserve(size_t bytes) { m_bytes.reserve(bytes); }
    void commit(char* buffer) const;
    void commit(gcVMM* memory) const;

private:
    struct tRun {
        uint64_t index;
        size_t offset; // into m_bytes
        size_t count;
    };
    std::vector<tRun> m_runs;
    std::string m_bytes;
};

class gcDFHexBase : public gcDataFile, public gcTextFile {
public:
    gcDFHexBase();
    ~gcDFHexBase() override;

    using gcDataFile::doReadFile;
    using gcDataFile::doWriteFile;

    // Hands queued lines to the file before closing it.
    void close() override;
    // Records are read line by line: opening finds the line ends and counts no lines.
    bool analyseTextFile() override;

    bool hasCheck4CheckSum() override;
    bool doProbeFileType(std::string fileName) override;
    bool doReadFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                    uint64_t fileOffset) override;
    bool doWriteFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                     uint64_t fileOffset) override;
    bool doReadFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                    uint64_t fileOffset) override;
    bool doWriteFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                     uint64_t fileOffset) override;

    virtual void initHexBytePut();
    // The line buffer: false when a record could not be written.
    virtual bool putHexByte(uint64_t address, char byte);
    virtual bool putHexBytes(uint64_t address, uint64_t count, const char* data);
    virtual bool putRestHexBytes();
    virtual bool getNextHexLine(std::string& line, bool probing);
    virtual bool putHexLine(std::string line);
    virtual int getHexNibble(const std::string* line, int index);
    virtual int getHexByte(const std::string* line, int index, int offset);
    virtual int64_t getHexWord16(const std::string* line, int index, int offset);
    virtual int64_t getHexWord16(const std::string* line, int index, bool& ok, int offset);
    virtual std::string getHexStringFromByte(int value);
    virtual std::string getHexStringFromWord16(int value);
    virtual bool isHexDigit(char c);
    virtual bool doAbstractReadFile(std::string fileName, tDataStorage store, void* target, uint64_t bufStart,
                                    uint64_t bufEnd, uint64_t fileOffset) = 0;
    // 0 record line (start character removed), 1 skip, 2 stop.
    virtual int prepareLine(std::string& line) = 0;
    // prepareLine on a word of the file read last: on 0, text is the record without its start character.
    virtual int prepareRecord(std::string_view& text) = 0;
    virtual int64_t calcLineCheckSum(const std::string* line) = 0;
    virtual int getPreferredDataBytesPerLine();
    virtual bool writeHexLines(uint64_t address, const char* data, uint64_t count) = 0;
    // Writes count bytes from address as records of perLine bytes each (the last one shorter), as one
    // writeHexLines call a record would; runs of 16-byte records go to writeFullRecords first.
    virtual bool writeHexRun(uint64_t address, const char* data, uint64_t count, uint64_t perLine);
    // Writes up to lines records of 16 bytes from address in one go, as long as each is exactly
    // what writeHexLines would write for it; returns how many, -1 when writing failed. None here.
    virtual int64_t writeFullRecords(uint64_t address, const char* data, uint64_t lines);
    virtual bool writeHexHeader(uint64_t endAddress) = 0;
    virtual bool writeHexTrailor() = 0;
    virtual bool getNextLineFromFile(std::string& token);

protected:
    // Queues one line for the open file; false once writing has failed.
    bool emitLine(const char* text, size_t length);
    // Room for a line of up to length characters, built in place and queued by endLine.
    char* lineSpace(size_t length)
    {
        // The line, its line end, and no more than that.
        if (m_pending.size() - m_pendingSize < length + 2)
            m_pending.resize(m_pendingSize + length + 2);
        return m_pending.data() + m_pendingSize;
    }
    // Queues the line built at lineSpace() up to end; false once writing has failed.
    bool endLine(char* end) { return endLines(putLineEnd(end, isDosText())); }
    // A line end (CR LF when dos) at p; returns the position after it.
    static char* putLineEnd(char* p, bool dos)
    {
        if (dos) {
            std::memcpy(p, "\r\n", 2);
            return p + 2;
        }
        *p = '\n';
        return p + 1;
    }
    // Queues the lines built at lineSpace() up to end, line ends included; false once writing has failed.
    bool endLines(char* end)
    {
        if (m_writeFailed)
            return false;
        m_pendingSize = static_cast<size_t>(end - m_pending.data());
        return m_pendingSize < pendingLimit || flushPending();
    }
    bool flushPending();
    // Writes the hex digits of count data bytes at p, adding the bytes to sum; returns the position after them.
    static char* putHexData(char* p, const char* data, uint64_t count, unsigned& sum)
    {
        for (; count >= 16; count -= 16, data += 16, p += 32) {
            hexscan::encode16(data, p);
            sum += hexscan::byteSum16(data);
        }
        for (; count > 0; --count) {
            const auto b = static_cast<unsigned char>(*data++);
            p = putHexPair(p, b);
            sum += b;
        }
        return p;
    }

    // prepareLine through prepareRecord.
    int prepareLineAsRecord(std::string& line);
    // prepareRecord of a format whose records begin with start; corrupt() reports a broken record.
    template <class Corrupt>
    static int prepareStartedRecord(std::string_view& text, char start, Corrupt corrupt)
    {
        if (text.size() < 2) {
            // A lone character is no record; a lone start character is a broken one.
            if (text.size() == 1 && text[0] == start) {
                corrupt();
                return 2;
            }
            return 1;
        }
        if (text[0] != start)
            return 1;
        text.remove_prefix(1);
        if (hexscan::hexRunLength(text.data(), text.size(), [](char c) { return digitValue(c) >= 0; }) != text.size()) {
            corrupt();
            return 2;
        }
        return 0;
    }
    // The next record of the file, as getNextHexLine gives it; valid until the next read.
    bool nextRecord(std::string_view& record, bool probing);

    // Buffer indices a data record gave; count 0 when none.
    struct tBlock {
        uint64_t first = 0;
        uint64_t count = 0;
    };
    static gcDFPatchEntry* newEntry(tBlock block)
    {
        return block.count == 0 ? nullptr : new gcDFPatchEntry(block.first, block.count);
    }

    // Stores the bytes of one data record that fall into the window; byteAt(i)
    // gives data byte i or a negative value when it is unreadable. Empty when no
    // byte was taken (*ignored tells whether bytes fell outside the window).
    template <class ByteAt>
    tBlock takeRecordBytes(uint64_t address, int64_t count, ByteAt byteAt, tDataStorage store, void* target,
                           uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored)
    {
        uint64_t first = 0;
        uint64_t taken = 0;
        for (int64_t i = 0; i < count; ++i) {
            const uint64_t a = address + static_cast<uint64_t>(i);
            const uint64_t index = a - fileOffset + bufStart;
            if (a < fileOffset || index > bufEnd || index < bufStart) {
                *ignored = true;
                ++m_ignoredBytes;
                continue;
            }
            const int64_t b = byteAt(static_cast<int>(i));
            if (b < 0) {
                reportError("corrupt file");
                return {};
            }
            if (taken == 0)
                first = index;
            if (target)
                store(target, index, static_cast<char>(b));
            ++taken;
        }
        return {first, taken};
    }
    // The bytes of one record line, decoded once; byte(i) is -1 past the end.
    struct tRecordBytes {
        std::vector<uint8_t> bytes;
        int byte(int64_t i) const { return i >= 0 && static_cast<size_t>(i) < bytes.size() ? bytes[i] : -1; }
        // Low 8 bits of the sum of bytes first..last; -1 when one is missing.
        int64_t sum(int64_t first, int64_t last) const
        {
            if (first < 0 || last >= static_cast<int64_t>(bytes.size()))
                return -1;
            unsigned s = 0;
            for (int64_t i = first; i <= last; ++i)
                s += bytes[static_cast<size_t>(i)];
            return s & 0xFF;
        }
    };
    // Decodes the full digit pairs of a record line from character offset on.
    static void decodeRecord(std::string_view line, int offset, tRecordBytes& out);

    // The data bytes of a decoded record (available of them at data): a
    // record that lies wholly inside the window is copied in one go.
    tBlock takeDecodedBytes(uint64_t address, int64_t count, const uint8_t* data, int64_t available, tDataStorage store,
                            void* target, uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored);

    // Checksum of a data record: false ends the read (check on); a mismatch
    // only warns with the check off.
    bool checkRecordSum(int64_t stored, int64_t computed);
    // Files a data record's block; false when the read must end.
    bool fileDataRecord(tBlock block, bool recordIgnored, bool& ignored, uint64_t& stored);
    // Result of a read that found no further record line.
    bool endOfRecords(bool ignored, uint64_t stored);
    // Result of a read that met its end record.
    bool endRecordRead(uint64_t stored);
    // Opens a file for a read and starts its counts; false (with a message) when it cannot be read.
    bool openForRead(const std::string& fileName);
    // Warns of bytes outside the window and bytes given more than once.
    void warnAboutSkippedBytes();

    // True when the last getNextHexLine stopped on a bad line rather than at
    // the end of the file; the reason has been reported.
    bool stoppedOnBadLine() const { return m_badLine; }
    // Value of one hex digit, -1 for any other character.
    static int digitValue(char c) { return hexDigitValues[static_cast<unsigned char>(c)]; }
    // clang-format off
    static constexpr std::array<int8_t, 256> hexDigitValues = [] {
        std::array<int8_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<int8_t>(i >= '0' && i <= '9' ? i - '0'
                                       : i >= 'A' && i <= 'F' ? i - 'A' + 10
                                       : i >= 'a' && i <= 'f' ? i - 'a' + 10
                                                              : -1);
        return t;
    }();
    // clang-format on
    // Two upper-case hex digits of value at p; returns the position after them.
    static char* putHexPair(char* p, unsigned value)
    {
        std::memcpy(p, hexPairs[value & 0xFF].data(), 2);
        return p + 2;
    }
    static constexpr std::array<std::array<char, 2>, 256> hexPairs = [] {
        constexpr char digits[] = "0123456789ABCDEF";
        std::array<std::array<char, 2>, 256> t{};
        for (unsigned v = 0; v < 256; ++v)
            t[v] = {digits[v >> 4], digits[v & 0xF]};
        return t;
    }();
    static void appendHexByte(std::string& s, unsigned value)
    {
        char pair[2];
        putHexPair(pair, value);
        s.append(pair, 2);
    }

private:
    bool openForWrite(std::string fileName, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset);
    // Closes a written file and renames it over the target; false when not all lines reached it.
    bool closeWrittenFile();
    // Ends a failed write: the target stays as it was.
    bool abandonWrite();
    // Counts the bytes of a stored block that earlier records gave already.
    void noteCoverage(uint64_t first, uint64_t count);
    // Runs a read through a staging copy; commit applies it when the read succeeded.
    template <class Commit>
    bool stagedRead(std::string fileName, bool hasTarget, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset,
                    Commit commit);

    unsigned long m_errorsAtStart = 0;
    uint64_t m_ignoredBytes = 0;
    uint64_t m_overlapBytes = 0;
    bool m_flatRead = false;
    const char* m_nextWord = nullptr;       // rest of the line read last, or null
    const char* m_lineEnd = nullptr;        // end of the line read last
    std::map<uint64_t, uint64_t> m_covered; // stored index ranges: first -> last
    // The range noteCoverage changed last, while m_covered holds it.
    std::map<uint64_t, uint64_t>::iterator m_lastCovered;
    bool m_hasLastCovered = false;

    uint64_t m_putStart = 0;
    uint64_t m_putCount = 0;
    std::array<char, 128> m_lineBuffer{};
    std::array<char, gcTextFile::lineBufferSize> m_readBuffer{};
    bool m_badLine = false;
    // The next word of the line read last (a line may hold several records); false at the end or on a bad line.
    bool nextWord(std::string_view& word);
    // Bytes written to the open file, line ends included.
    uint64_t m_written = 0;
    // Lines not yet handed to the text file: the first m_pendingSize characters.
    std::string m_pending;
    size_t m_pendingSize = 0;
    bool m_writeFailed = false;
    static constexpr size_t pendingLimit = 64 * 1024;
};

// Writes the mapped bytes of a paged memory's window through the format's line buffer.
class gcVMMHexBasePageHandler : public gcVMMPageHandler {
public:
    gcVMMHexBasePageHandler(gcDFHexBase* format, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset);
    bool handlePage(gcVMMPage* page) override;
    void finish() override;
    virtual bool wasError();

private:
    gcDFHexBase* m_format;
    uint64_t m_bufStart;
    uint64_t m_bufEnd;
    uint64_t m_fileOffset;
    bool m_error = false;
};
