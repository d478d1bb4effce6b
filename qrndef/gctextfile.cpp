#include "gctextfile.h"

#include <emmintrin.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

gcTextFile::gcTextFile() : m_readBuffer(std::make_unique_for_overwrite<char[]>(lineBufferSize)) { init(); }

gcTextFile::~gcTextFile() { close(); }

void gcTextFile::init()
{
    m_stream.reset();
    m_chunkPos = m_chunkEnd = 0;
    m_fileName.clear();
    m_indentation = 2;
    m_fileType = ftNone;
    m_numLines = 0;
    m_maxLineLength = 0;
    m_currentLine = 0;
    m_openRead = false;
    m_openWrite = false;
    m_lineTooLong = false;
    m_nulInLine = false;
    m_afterCarriageReturn = false;
    m_noLineEndInScan = false;
}

bool gcTextFile::tryOpenRead(std::string name)
{
    close();
    init();
    m_fileName = name;
    if (name.empty())
        return false;
    // A folder opens as a stream here but holds no text.
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec))
        return false;
    auto stream = std::make_unique<std::fstream>(name, std::ios::in | std::ios::binary);
    if (!stream->is_open())
        return false;
    m_stream = std::move(stream);
    m_openRead = true;
    return analyseTextFile();
}

bool gcTextFile::tryOpenWrite(std::string name, tFileType type, int indentation)
{
    if (type == ftNone)
        return false;
    close();
    init();
    m_indentation = std::max(indentation, 1);
    m_fileType = type;
    m_fileName = name;
    m_currentLine = 1;
    if (name.empty())
        return false;
    // Create (or truncate) with the file's permission bits before the stream takes it over.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
        return false;
    ::close(fd);
    auto stream = std::make_unique<std::fstream>(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream->is_open())
        return false;
    m_stream = std::move(stream);
    m_openWrite = true;
    return true;
}

void gcTextFile::closeCurrentFile()
{
    close();
    init();
}

void gcTextFile::close()
{
    if (m_stream && m_stream->is_open())
        m_stream->close();
    m_stream.reset();
    m_openRead = false;
    m_openWrite = false;
}

bool gcTextFile::isUnixText() { return m_fileType == ftUnix; }

bool gcTextFile::isDosText() { return m_fileType == ftDos; }

unsigned long gcTextFile::getNumLines() { return m_numLines; }

unsigned long gcTextFile::getMaxLineLength() { return m_maxLineLength; }

unsigned long gcTextFile::getCurrentLine() { return m_currentLine; }

void gcTextFile::reset()
{
    if (!m_stream)
        return;
    m_stream->clear();
    m_chunkPos = m_chunkEnd = 0;
    m_stream->seekg(0, std::ios::beg);
    m_stream->seekp(0, std::ios::beg);
    m_currentLine = 0;
    m_lineTooLong = false;
    m_nulInLine = false;
    m_afterCarriageReturn = false;
}

bool gcTextFile::eof() { return !m_stream || m_stream->eof(); }

void gcTextFile::handleTextLineRead(unsigned long) {}

// A line ends at a line feed, a carriage return, or both, whatever the file's
// type, so a file with mixed line ends loses no line. In a DOS file the line
// feed after a carriage return starts the next line (and becomes a space); in
// a Unix file a carriage return before the line feed stays in its line.
bool gcTextFile::readTextLine(char* buffer, int size)
{
    if (!m_stream || buffer == nullptr || size < 1)
        return false;
    if (m_fileType != ftUnix && m_fileType != ftDos) {
        // No line end within the scanned start of the file: its first line is too long.
        m_lineTooLong = m_noLineEndInScan;
        return false;
    }
    buffer[0] = '\0';
    if (!*m_stream)
        return false;
    const int limit = size - 1;
    int stored = 0;
    bool extracted = false;
    bool hasNul = false;
    bool fits = true;
    if (m_fileType == ftDos && m_afterCarriageReturn && peekChar() == '\n') {
        // The line feed after a carriage return starts the next line, as a space.
        ++m_chunkPos;
        extracted = true;
        fits = limit >= 1;
        if (fits)
            buffer[stored++] = ' ';
    }
    m_afterCarriageReturn = false;
    while (fits) {
        if (m_chunkPos == m_chunkEnd && !refillChunk())
            break;
        // The run of plain characters up to the next line end or zero byte.
        const char* p = m_chunk.get() + m_chunkPos;
        const char* end = m_chunk.get() + m_chunkEnd;
        const char* q = findLineStop(p, end);
        const auto run = static_cast<int>(q - p);
        if (run > limit - stored) {
            fits = false;
            break;
        }
        std::memcpy(buffer + stored, p, static_cast<size_t>(run));
        stored += run;
        m_chunkPos += static_cast<size_t>(run);
        extracted = extracted || run > 0;
        if (q == end)
            continue;
        const char c = *q;
        ++m_chunkPos;
        extracted = true;
        if (c == '\0') {
            if (stored >= limit) {
                fits = false;
                break;
            }
            hasNul = true;
            buffer[stored++] = c;
            continue;
        }
        if (c == '\r') {
            if (m_fileType == ftUnix && peekChar() == '\n') {
                // A carriage return before the line feed stays in the line, as a space.
                if (stored >= limit) {
                    fits = false;
                    break;
                }
                buffer[stored++] = ' ';
                ++m_chunkPos;
            } else {
                m_afterCarriageReturn = m_fileType == ftDos;
            }
        }
        break;
    }
    if (!fits || !extracted) {
        // Either nothing was left to read or the line did not end within the buffer.
        m_lineTooLong = !fits;
        m_stream->setstate(std::ios::failbit);
        buffer[0] = '\0';
        return false;
    }
    buffer[stored] = '\0';
    m_lastLineLength = static_cast<uint32_t>(stored);
    if (hasNul) {
        // A zero byte would cut the line short unseen.
        m_nulInLine = true;
        m_stream->setstate(std::ios::failbit);
        buffer[0] = '\0';
        return false;
    }
    ++m_currentLine;
    handleTextLineRead(m_currentLine);
    return true;
}

const std::array<bool, 256> gcTextFile::lineStops = [] {
    std::array<bool, 256> t{};
    t['\n'] = t['\r'] = t[0] = true;
    return t;
}();

const char* gcTextFile::findLineStop(const char* p, const char* end)
{
    // Sixteen characters at a time while they last.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, zero));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    while (p != end && !lineStops[static_cast<unsigned char>(*p)])
        ++p;
    return p;
}

bool gcTextFile::refillChunk()
{
    m_chunkPos = 0;
    m_chunkEnd = 0;
    if (!m_chunk)
        m_chunk = std::make_unique_for_overwrite<char[]>(chunkSize);
    const std::streamsize n = m_stream->rdbuf()->sgetn(m_chunk.get(), chunkSize);
    if (n <= 0) {
        m_stream->setstate(std::ios::eofbit);
        return false;
    }
    m_chunkEnd = static_cast<size_t>(n);
    return true;
}

int gcTextFile::peekChar()
{
    if (m_chunkPos == m_chunkEnd && !refillChunk())
        return std::char_traits<char>::eof();
    return static_cast<unsigned char>(m_chunk[m_chunkPos]);
}

bool gcTextFile::readTextLine(std::string& line)
{
    if (!readTextLine(m_readBuffer.get(), lineBufferSize - 1))
        return false;
    line.assign(m_readBuffer.get(), m_lastLineLength);
    return true;
}

bool gcTextFile::writeTextLine(std::string line, int level)
{
    if (!m_stream)
        return false;
    if (!addLineDelimiter(line))
        return false;
    addLineIndention(line, level);
    m_stream->write(line.data(), static_cast<std::streamsize>(line.size()));
    if (m_stream->fail())
        return false;
    ++m_currentLine;
    ++m_numLines;
    m_maxLineLength = std::max<uint32_t>(m_maxLineLength, static_cast<uint32_t>(line.size()));
    return true;
}

bool gcTextFile::writeText(const char* text, size_t length)
{
    if (!m_stream || (m_fileType != ftDos && m_fileType != ftUnix))
        return false;
    m_stream->write(text, static_cast<std::streamsize>(length));
    if (m_stream->fail())
        return false;
    ++m_currentLine;
    ++m_numLines;
    m_maxLineLength = std::max<uint32_t>(m_maxLineLength, static_cast<uint32_t>(length));
    return true;
}

bool gcTextFile::addLineDelimiter(std::string& line)
{
    if (m_fileType == ftDos) {
        line += "\r\n";
        return true;
    }
    if (m_fileType == ftUnix) {
        line += "\n";
        return true;
    }
    return false;
}

void gcTextFile::addLineIndention(std::string& line, int level)
{
    if (level <= 0)
        return;
    line.insert(0, static_cast<size_t>(m_indentation) * static_cast<size_t>(level), ' ');
}

bool gcTextFile::analyseTextFile()
{
    if (!m_stream)
        return false;
    detectLineEnds();
    m_numLines = 0;
    m_maxLineLength = 0;
    while (readTextLine(m_readBuffer.get(), lineBufferSize - 1)) {
        ++m_numLines;
        m_maxLineLength = std::max(m_maxLineLength, m_lastLineLength);
    }
    reset();
    return true;
}

void gcTextFile::detectLineEnds()
{
    reset();
    m_fileType = ftNone;
    m_noLineEndInScan = false;
    int scanned = 0;
    for (; scanned < detectLimit; ++scanned) {
        int c = m_stream->get();
        if (c == std::char_traits<char>::eof())
            break;
        if (c == '\n') {
            m_fileType = ftUnix;
            break;
        }
        if (c == '\r') {
            m_fileType = ftDos;
            break;
        }
    }
    m_noLineEndInScan = m_fileType == ftNone && scanned == detectLimit;
    reset();
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}
