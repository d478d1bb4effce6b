// Plain binary files: the file's bytes are the buffer's bytes, with a byte
// offset into the file; and the page visitor that writes a paged memory's window.
#pragma once

#include "gcdatafile.h"
#include "gcvmmpagehandler.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class gcDFBin : public gcDataFile {
public:
    gcDFBin() = default;

    using gcDataFile::doReadFile;
    using gcDataFile::doWriteFile;

    gcDataFile* createObject() override;
    std::string getShortDesc() override;
    std::string getFilter() override;
    bool canRead() override;
    bool canWrite() override;
    bool doProbeFileType(std::string fileName) override;
    gcDFInfo* doReadFileInfo(std::string fileName) override;
    bool doReadFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                    uint64_t fileOffset) override;
    bool doWriteFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                     uint64_t fileOffset) override;
    bool doReadFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                    uint64_t fileOffset) override;
    bool doWriteFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                     uint64_t fileOffset) override;

private:
    // Opens the file and works out how many bytes of the window it holds
    // (at most limit, when not 0); the file is positioned at fileOffset.
    std::FILE* openForRead(const std::string& fileName, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset,
                           uint64_t limit, uint64_t& wanted);
    std::FILE* openForWrite(const std::string& fileName, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset);
    // Closes a written file and renames it over the target when ok.
    bool finishWrite(std::FILE* f, bool ok);
    // Reads up to wanted bytes; false (with a message) on an error or when nothing was read.
    struct tStaged {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    bool readAll(std::FILE* f, uint64_t wanted, tStaged& staged);
};

// Writes each page of a paged memory at its own place in the window; bytes
// of the window that no page holds read as 0.
class gcVMMBinPageHandler : public gcVMMPageHandler {
public:
    gcVMMBinPageHandler(gcDFBin* format, std::FILE* stream, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset);
    bool handlePage(gcVMMPage* page) override;
    void finish() override;
    virtual bool wasError();
    virtual bool doWriteEmptyBytes(uint64_t address, uint64_t count, uint64_t fill);
    virtual bool doWriteMemoryBlock(uint64_t address, uint64_t count, const void* data);

private:
    gcDFBin* m_format;
    std::FILE* m_stream;
    uint64_t m_bufStart;
    uint64_t m_bufEnd;
    uint64_t m_fileOffset;
    bool m_error = false;
    // One past the highest buffer index written so far.
    uint64_t m_writtenEnd;
    // File position the stream stands at.
    uint64_t m_position;
};
