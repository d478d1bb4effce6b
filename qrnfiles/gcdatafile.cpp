#include "gcdatafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>

gcDFReplacement::~gcDFReplacement()
{
    if (!m_committed && !m_name.empty())
        ::unlink(m_name.c_str());
}

bool gcDFReplacement::create()
{
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // A link keeps pointing at the file it names: the file is replaced, not the link.
    if (std::filesystem::is_symlink(m_target, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(m_target, ec);
        if (!ec)
            m_target = resolved.string();
    }
    // A file that exists keeps its permission bits.
    struct stat old {};
    const bool exists = ::stat(m_target.c_str(), &old) == 0;
    const std::filesystem::path target(m_target);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter++);
        // The permission bits a new data file gets (less the umask).
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
        if (fd >= 0) {
            if (exists)
                ::fchmod(fd, old.st_mode & 07777);
            ::close(fd);
            m_name = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool gcDFReplacement::commit()
{
    if (m_name.empty() || std::rename(m_name.c_str(), m_target.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
}

void gcDFInfo::clear()
{
    m_first = m_last = m_segments = m_fileOffset = 0;
    m_id.clear();
    m_hasFirst = m_hasLast = m_hasSegments = m_hasId = m_hasFileOffset = false;
}

gcDataFile::gcDataFile() : m_patchList(std::make_unique<gcDFPatchList>()) {}

gcDataFile::~gcDataFile() = default;

gcDataFile* gcDataFile::createObject() { return nullptr; }

std::string gcDataFile::getShortDesc() { return "template-file-class"; }

std::string gcDataFile::getFilter() { return "*.*"; }

bool gcDataFile::canRead() { return false; }

bool gcDataFile::canWrite() { return false; }

bool gcDataFile::hasCheck4CheckSum() { return false; }

void gcDataFile::setCheck4CheckSum(bool check) { m_check4CheckSum = check; }

bool gcDataFile::getCheck4CheckSum() { return m_check4CheckSum; }

bool gcDataFile::hasSignature() { return false; }

void gcDataFile::setSignature(std::string) {}

void gcDataFile::setFileWatch(std::string fileName, tFileWatch mode)
{
    m_fileWatch = mode;
    m_fileWatchName = mode == fwNone ? std::string() : std::move(fileName);
}

bool gcDataFile::isFileWatch() { return m_fileWatch == fwWatch || m_fileWatch == fwWatchAsk; }

bool gcDataFile::isFileWatchAskBeforeReload() { return m_fileWatch == fwWatchAsk; }

std::string gcDataFile::getFileWatchName() { return m_fileWatchName; }

void gcDataFile::handleError(std::string text)
{
    if (m_mute)
        return;
    if (m_sink)
        m_sink(true, text);
    else
        std::cerr << "Error: " << text << std::endl;
}

void gcDataFile::handleWarning(std::string text)
{
    if (m_mute)
        return;
    if (m_sink)
        m_sink(false, text);
    else
        std::cerr << "Warning: " << text << std::endl;
}

void gcDataFile::reportError(const std::string& text)
{
    ++m_errorCount;
    handleError(m_messageFile.empty() ? text : text + " (" + m_messageFile + ")");
}

void gcDataFile::reportWarning(const std::string& text)
{
    handleWarning(m_messageFile.empty() ? text : text + " (" + m_messageFile + ")");
}

bool gcDataFile::refuseFolder(const std::string& name, const char* text)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(name, ec))
        return false;
    ++m_errorCount;
    handleError(std::string(text) + " (" + name + " is a directory)");
    return true;
}

bool gcDataFile::beginReplacement(const std::string& target)
{
    m_replacement.reset();
    if (refuseFolder(target, "unable to open file for writing"))
        return false;
    auto replacement = std::make_unique<gcDFReplacement>(target);
    if (!replacement->create()) {
        reportError("unable to open file for writing");
        return false;
    }
    m_replacement = std::move(replacement);
    return true;
}

const std::string& gcDataFile::replacementName() const
{
    static const std::string none;
    return m_replacement ? m_replacement->name() : none;
}

bool gcDataFile::commitReplacement()
{
    const bool ok = m_replacement && m_replacement->commit();
    m_replacement.reset();
    if (!ok)
        reportError("write operation failed");
    return ok;
}

bool gcDataFile::doProbeFileType(std::string) { return false; }

gcDFInfo* gcDataFile::doReadFileInfo(std::string) { return nullptr; }

bool gcDataFile::doReadFile(std::string, void*, uint64_t, uint64_t, uint64_t) { return false; }

bool gcDataFile::doWriteFile(std::string, void*, uint64_t, uint64_t, uint64_t) { return false; }

bool gcDataFile::doReadFile(std::string, gcVMM*, uint64_t, uint64_t, uint64_t) { return false; }

bool gcDataFile::doWriteFile(std::string, gcVMM*, uint64_t, uint64_t, uint64_t) { return false; }

bool gcDataFile::windowFits(uint64_t size, uint64_t bufStart, uint64_t bufEnd)
{
    if (bufEnd < bufStart || bufEnd >= size) {
        reportError("invalid buffer settings");
        return false;
    }
    return true;
}

bool gcDataFile::doReadFile(std::string fileName, std::span<char> buffer, uint64_t bufStart, uint64_t bufEnd,
                            uint64_t fileOffset)
{
    setMessageFile(fileName);
    if (!windowFits(buffer.size(), bufStart, bufEnd)) {
        clrPatchList();
        return false;
    }
    return doReadFile(std::move(fileName), static_cast<void*>(buffer.data()), bufStart, bufEnd, fileOffset);
}

bool gcDataFile::doWriteFile(std::string fileName, std::span<const char> buffer, uint64_t bufStart, uint64_t bufEnd,
                             uint64_t fileOffset)
{
    setMessageFile(fileName);
    if (!windowFits(buffer.size(), bufStart, bufEnd))
        return false;
    return doWriteFile(std::move(fileName), const_cast<void*>(static_cast<const void*>(buffer.data())), bufStart,
                       bufEnd, fileOffset);
}

gcDFPatchList* gcDataFile::getPatchList() { return m_patchList.get(); }

int gcDataFile::getNumPatchBlocks() { return m_patchList ? static_cast<int>(m_patchList->size()) : 0; }

gcDFPatchEntry* gcDataFile::getPatchBlock(int index)
{
    if (!m_patchList || index < 0 || static_cast<size_t>(index) >= m_patchList->size())
        return nullptr;
    return (*m_patchList)[static_cast<size_t>(index)].get();
}

uint64_t gcDataFile::getFirstAddr()
{
    if (!m_patchList || m_patchList->empty())
        return 0;
    uint64_t first = m_patchList->front()->getStartInBuffer();
    for (const auto& e : *m_patchList)
        first = std::min(first, e->getStartInBuffer());
    return first;
}

uint64_t gcDataFile::getLastAddr()
{
    if (!m_patchList || m_patchList->empty())
        return 0;
    uint64_t last = m_patchList->front()->getBufferEndAddr();
    for (const auto& e : *m_patchList)
        last = std::max(last, e->getBufferEndAddr());
    return last;
}

void gcDataFile::noPatchListSupport()
{
    if (!m_patchList)
        return;
    clrPatchList();
    m_patchList.reset();
}

void gcDataFile::addPatch(gcDFPatchEntry* entry) { addPatch_expensive(entry); }

void gcDataFile::indexBlock(uint64_t end, uint32_t position)
{
    auto& positions = m_endIndex[end];
    positions.insert(std::upper_bound(positions.begin(), positions.end(), position), position);
}

void gcDataFile::unindexBlock(uint64_t end, uint32_t position)
{
    auto it = m_endIndex.find(end);
    if (it == m_endIndex.end())
        return;
    auto& positions = it->second;
    positions.erase(std::remove(positions.begin(), positions.end(), position), positions.end());
    if (positions.empty())
        m_endIndex.erase(it);
}

void gcDataFile::makeHot(uint32_t position)
{
    if (m_hot != noBlock && m_hot != position)
        indexBlock((*m_patchList)[m_hot]->getBufferEndAddr(), m_hot);
    m_hot = position;
}

void gcDataFile::extendBlock(uint32_t position, const gcDFPatchEntry* entry)
{
    if (position != m_hot) {
        unindexBlock((*m_patchList)[position]->getBufferEndAddr(), position);
        makeHot(position);
    }
    (*m_patchList)[position]->append(entry);
}

void gcDataFile::appendBlock(gcDFPatchEntry* entry)
{
    m_patchList->emplace_back(entry);
    makeHot(static_cast<uint32_t>(m_patchList->size() - 1));
}

// The first block (in list order) whose end lies just before the new entry
// absorbs it. The block changed last is kept out of the end index, so a run
// of records that continue one block touches no index at all.
uint32_t gcDataFile::blockEndingAt(uint64_t end) const
{
    uint32_t position = noBlock;
    if (m_hot != noBlock && (*m_patchList)[m_hot]->getBufferEndAddr() == end)
        position = m_hot;
    if (!m_endIndex.empty()) {
        auto it = m_endIndex.find(end);
        if (it != m_endIndex.end())
            position = std::min(position, it->second.front());
    }
    return position;
}

void gcDataFile::addPatch_expensive(gcDFPatchEntry* entry)
{
    if (!entry || !m_patchList) {
        delete entry;
        return;
    }
    const uint32_t position = blockEndingAt(entry->getStartInBuffer() - 1);
    if (position == noBlock) {
        appendBlock(entry);
        return;
    }
    extendBlock(position, entry);
    delete entry;
}

void gcDataFile::addPatchBlock(uint64_t first, uint64_t count)
{
    if (!m_patchList)
        return;
    const uint32_t position = blockEndingAt(first - 1);
    if (position == noBlock) {
        appendBlock(new gcDFPatchEntry(first, count));
        return;
    }
    const gcDFPatchEntry entry(first, count);
    extendBlock(position, &entry);
}

void gcDataFile::addPatch_cheap(gcDFPatchEntry* entry)
{
    if (!entry || !m_patchList) {
        delete entry;
        return;
    }
    if (!m_patchList->empty() && m_patchList->back()->getBufferEndAddr() == entry->getStartInBuffer() - 1) {
        extendBlock(static_cast<uint32_t>(m_patchList->size() - 1), entry);
        delete entry;
    } else {
        appendBlock(entry);
    }
}

void gcDataFile::clrPatchList()
{
    if (m_patchList)
        m_patchList->clear();
    m_endIndex.clear();
    m_hot = noBlock;
}

void gcDataFile::suppressMessages(bool mute) { m_mute = mute; }
