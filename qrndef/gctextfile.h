// gcTextFile: line-oriented text file reader and writer with DOS/Unix line-end detection.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

// Text of a definition file (ISO 8859-1) as UTF-8, for the terminal and the log.
std::string Latin1ToUtf8(std::string_view text);

class gcTextFile {
public:
    // Line-end type: 0 none found, 1 DOS ("\r\n"), 2 Unix ("\n").
    using tFileType = int;
    static constexpr tFileType ftNone = 0;
    static constexpr tFileType ftDos = 1;
    static constexpr tFileType ftUnix = 2;

    // Size of the buffer a line is read through (terminating zero included).
    static constexpr int lineBufferSize = 16384;
    // Characters looked at to find the line-end type.
    static constexpr int detectLimit = 16384;

    gcTextFile();
    virtual ~gcTextFile();

    gcTextFile(const gcTextFile&) = delete;
    gcTextFile& operator=(const gcTextFile&) = delete;

    virtual bool tryOpenRead(std::string name);
    virtual bool tryOpenWrite(std::string name, tFileType type, int indentation);
    virtual void closeCurrentFile();
    virtual bool isUnixText();
    virtual bool isDosText();
    virtual unsigned long getNumLines();
    virtual unsigned long getMaxLineLength();
    virtual void reset();
    virtual unsigned long getCurrentLine();
    virtual bool readTextLine(char* buffer, int size);
    virtual bool readTextLine(std::string& line);
    virtual bool writeTextLine(std::string line, int level);
    virtual bool eof();
    virtual void handleTextLineRead(unsigned long line);
    virtual bool addLineDelimiter(std::string& line);
    virtual void addLineIndention(std::string& line, int level);
    virtual void close();
    virtual bool analyseTextFile();

    // True when the last read failed because the line did not fit its buffer
    // (the number of that line is getCurrentLine() + 1).
    bool lastLineTooLong() const { return m_lineTooLong; }
    // True when the last read failed because the line holds a zero byte
    // (the number of that line is getCurrentLine() + 1).
    bool lastLineHasNul() const { return m_nulInLine; }
    const std::string& getFileName() const { return m_fileName; }
    // Characters of the line read last.
    uint32_t lastLineLength() const { return m_lastLineLength; }

protected:
    void init();
    // Writes text that holds its own line ends, counted as one line as writeTextLine counts.
    bool writeText(const char* text, size_t length);
    // The first half of analyseTextFile: finds the line-end type and rewinds, counting no lines.
    void detectLineEnds();

private:
    // Reads are taken from the stream a chunk at a time.
    bool refillChunk();
    int peekChar();
    static constexpr std::streamsize chunkSize = 65536;
    // Characters that end a run of plain line text.
    static const std::array<bool, 256> lineStops;
    // The first character in [p, end) that ends a run of plain line text, or end.
    static const char* findLineStop(const char* p, const char* end);

    std::string m_fileName;
    std::unique_ptr<std::fstream> m_stream;
    tFileType m_fileType = ftNone;
    uint32_t m_numLines = 0;
    uint32_t m_maxLineLength = 0;
    uint32_t m_currentLine = 0;
    bool m_openRead = false;
    bool m_openWrite = false;
    int m_indentation = 2;
    bool m_lineTooLong = false;
    bool m_nulInLine = false;
    bool m_afterCarriageReturn = false;   // the last line of a DOS file ended with a carriage return
    bool m_noLineEndInScan = false;       // the scan for a line end hit its limit
    std::unique_ptr<char[]> m_readBuffer; // lineBufferSize bytes, for the string variant
    std::unique_ptr<char[]> m_chunk;      // chunkSize bytes read ahead of the current position
    size_t m_chunkPos = 0;
    size_t m_chunkEnd = 0;
    uint32_t m_lastLineLength = 0; // characters of the line read last
};
