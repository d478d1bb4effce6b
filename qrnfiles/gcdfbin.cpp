#include "gcdfbin.h"

#include "gcvmmbase.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {
constexpr uint64_t vmmSpace = uint64_t{1} << 32;
constexpr size_t chunkSize = 16384;

bool seekTo(std::FILE* f, uint64_t position)
{
    if (position > static_cast<uint64_t>(INT64_MAX))
        return false;
    return fseeko(f, static_cast<off_t>(position), SEEK_SET) == 0;
}
} // namespace

gcDataFile* gcDFBin::createObject() { return new gcDFBin; }

std::string gcDFBin::getShortDesc() { return "Binaray file"; }

std::string gcDFBin::getFilter() { return "*.bin *.BIN *.*"; }

bool gcDFBin::canRead() { return true; }

bool gcDFBin::canWrite() { return true; }

bool gcDFBin::doProbeFileType(std::string) { return true; }

std::FILE* gcDFBin::openForRead(const std::string& fileName, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset,
                                uint64_t limit, uint64_t& wanted)
{
    clrPatchList();
    setMessageFile(fileName);
    if (refuseFolder(fileName, "unable to open file"))
        return nullptr;
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) {
        reportError("unable to open file");
        return nullptr;
    }
    auto fail = [&](const char* text) -> std::FILE* {
        reportError(text);
        std::fclose(f);
        return nullptr;
    };
    if (bufEnd < bufStart)
        return fail("invalid buffer settings");
    wanted = bufEnd - bufStart + 1; // 0: the window spans all indices
    if (limit != 0 && (wanted == 0 || wanted > limit))
        wanted = limit;
    if (fseeko(f, 0, SEEK_END) != 0)
        return fail("seek operation failed");
    const off_t size = ftello(f);
    if (size < 0)
        return fail("seek operation failed");
    const auto length = static_cast<uint64_t>(size);
    // An offset at or past the end leaves nothing to read.
    if (fileOffset >= length)
        return fail("invalid buffer size or offset");
    if (wanted == 0 || wanted > length - fileOffset)
        wanted = length - fileOffset;
    if (wanted == 0)
        return fail("invalid buffer size or offset");
    if (!seekTo(f, fileOffset))
        return fail("seek operation failed");
    return f;
}

bool gcDFBin::readAll(std::FILE* f, uint64_t wanted, tStaged& staged)
{
    staged = {};
    try {
        staged.bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc&) {
        reportError("out of memory");
        return false;
    }
    while (staged.size < wanted) {
        const size_t n = std::fread(staged.bytes.get() + staged.size, 1,
                                    static_cast<size_t>(std::min<uint64_t>(chunkSize * 64, wanted - staged.size)), f);
        if (n == 0)
            break;
        staged.size += n;
    }
    if (std::ferror(f) || staged.size == 0) {
        reportError("read operation failed");
        staged = {};
        return false;
    }
    return true;
}

bool gcDFBin::doReadFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    uint64_t wanted = 0;
    std::FILE* f = openForRead(fileName, bufStart, bufEnd, fileOffset, 0, wanted);
    if (!f)
        return false;
    uint64_t count = wanted;
    if (buffer) {
        // The buffer changes only once the whole read has succeeded.
        tStaged staged;
        if (!readAll(f, wanted, staged)) {
            std::fclose(f);
            return false;
        }
        count = staged.size;
        std::memcpy(static_cast<char*>(buffer) + bufStart, staged.bytes.get(), staged.size);
    }
    addPatch(new gcDFPatchEntry(bufStart, count));
    std::fclose(f);
    return true;
}

bool gcDFBin::doReadFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    // The paged memory ends at 0xFFFFFFFF.
    if (memory && bufStart >= vmmSpace) {
        clrPatchList();
        setMessageFile(fileName);
        reportError("invalid buffer settings");
        return false;
    }
    uint64_t wanted = 0;
    std::FILE* f = openForRead(fileName, bufStart, bufEnd, fileOffset, memory ? vmmSpace - bufStart : 0, wanted);
    if (!f)
        return false;
    if (memory) {
        // The memory changes only once the whole read has succeeded.
        tStaged staged;
        if (!readAll(f, wanted, staged) || staged.size != wanted) {
            if (staged.bytes)
                reportError("read operation failed");
            std::fclose(f);
            return false;
        }
        for (uint64_t done = 0; done < wanted;) {
            const uint64_t n = std::min<uint64_t>(uint64_t{1} << 30, wanted - done);
            memory->setBlock(static_cast<vmm_int>(bufStart + done), staged.bytes.get() + done, static_cast<vmm_int>(n));
            done += n;
        }
    }
    addPatch(new gcDFPatchEntry(bufStart, wanted));
    std::fclose(f);
    return true;
}

gcDFInfo* gcDFBin::doReadFileInfo(std::string fileName)
{
    if (!doReadFile(fileName, static_cast<void*>(nullptr), 0, UINT64_MAX, 0))
        return nullptr;
    auto* info = new gcDFInfo;
    info->setStartAddr(getFirstAddr());
    info->setLastAddr(getLastAddr());
    return info;
}

std::FILE* gcDFBin::openForWrite(const std::string& fileName, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    setMessageFile(fileName);
    if (bufEnd < bufStart || bufEnd - bufStart + 1 == 0) {
        reportError("invalid buffer settings");
        return nullptr;
    }
    if (!beginReplacement(fileName))
        return nullptr;
    std::FILE* f = std::fopen(replacementName().c_str(), "wb");
    if (!f) {
        reportError("unable to open file for writing");
        dropReplacement();
        return nullptr;
    }
    if (!seekTo(f, fileOffset)) {
        reportError("seek operation failed");
        std::fclose(f);
        dropReplacement();
        return nullptr;
    }
    return f;
}

bool gcDFBin::finishWrite(std::FILE* f, bool ok)
{
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        reportError("write operation failed");
        dropReplacement();
        return false;
    }
    return commitReplacement();
}

bool gcDFBin::doWriteFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    if (!buffer) {
        setMessageFile(fileName);
        reportError("invalid buffer settings");
        return false;
    }
    std::FILE* f = openForWrite(fileName, bufStart, bufEnd, fileOffset);
    if (!f)
        return false;
    const uint64_t count = bufEnd - bufStart + 1;
    const size_t written = std::fwrite(static_cast<const char*>(buffer) + bufStart, 1, count, f);
    return finishWrite(f, written == count);
}

bool gcDFBin::doWriteFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd, uint64_t fileOffset)
{
    if (!memory)
        return false;
    std::FILE* f = openForWrite(fileName, bufStart, bufEnd, fileOffset);
    if (!f)
        return false;
    gcVMMBinPageHandler handler(this, f, bufStart, bufEnd, fileOffset);
    memory->forAllMappedPages(&handler, false);
    return finishWrite(f, !handler.wasError());
}

// ------------------------------------------------------------ page visitor

gcVMMBinPageHandler::gcVMMBinPageHandler(gcDFBin* format, std::FILE* stream, uint64_t bufStart, uint64_t bufEnd,
                                         uint64_t fileOffset)
    : m_format(format), m_stream(stream), m_bufStart(bufStart), m_bufEnd(bufEnd), m_fileOffset(fileOffset),
      m_writtenEnd(bufStart), m_position(fileOffset)
{
}

bool gcVMMBinPageHandler::handlePage(gcVMMPage* page)
{
    if (!page || !m_format) {
        m_error = true;
        return false;
    }
    const uint64_t base = page->getVAddr();
    const uint64_t size = page->getMaxSize();
    if (base + size <= m_bufStart || base > m_bufEnd)
        return true;
    const char* data = page->getPageBuffer();
    // A page without data reads as 0, which the file's holes already are.
    if (data && !doWriteMemoryBlock(base, size, data)) {
        m_error = true;
        return false;
    }
    return true;
}

void gcVMMBinPageHandler::finish()
{
    // The window's tail that no page covered.
    if (m_writtenEnd <= m_bufEnd && !doWriteEmptyBytes(m_writtenEnd, m_bufEnd - m_writtenEnd + 1, 0))
        m_error = true;
}

bool gcVMMBinPageHandler::wasError() { return m_error; }

bool gcVMMBinPageHandler::doWriteEmptyBytes(uint64_t address, uint64_t count, uint64_t fill)
{
    if (count == 0)
        return false;
    if (fill == 0) {
        // Bytes skipped by positioning read as 0: only the last one is written.
        const char zero = 0;
        return doWriteMemoryBlock(address + count - 1, 1, &zero);
    }
    std::vector<char> block(chunkSize, static_cast<char>(fill));
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min<uint64_t>(chunkSize, count - done);
        if (!doWriteMemoryBlock(address + done, n, block.data()))
            return false;
        done += n;
    }
    return true;
}

bool gcVMMBinPageHandler::doWriteMemoryBlock(uint64_t address, uint64_t count, const void* data)
{
    if (!m_stream)
        return false;
    if (count == 0 || address + count <= m_bufStart || address > m_bufEnd)
        return true;
    const uint64_t first = std::max(address, m_bufStart);
    const uint64_t last = std::min(address + count - 1, m_bufEnd);
    const uint64_t length = last - first + 1;
    const uint64_t position = first - m_bufStart + m_fileOffset;
    if (position != m_position && !seekTo(m_stream, position))
        return false;
    const size_t written = std::fwrite(static_cast<const char*>(data) + (first - address), 1, length, m_stream);
    m_position = position + written;
    if (written != length)
        return false;
    m_writtenEnd = std::max(m_writtenEnd, last + 1);
    return true;
}
