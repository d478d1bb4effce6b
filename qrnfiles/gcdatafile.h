// Data file interface: the abstract base of the Intel hex, Motorola S-record and
// binary formats, the patch list of blocks a read stored, and the file summary.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class gcVMM;

// One block of consecutive buffer bytes that a read stored.
class gcDFPatchEntry {
public:
    gcDFPatchEntry(uint64_t start, uint64_t size) : m_start(start), m_size(size) {}
    uint64_t getStartInBuffer() const { return m_start; }
    uint64_t getSizeInBuffer() const { return m_size; }
    // Index of the last byte (modulo 2^64).
    uint64_t getBufferEndAddr() const { return m_start + m_size - 1; }
    void append(const gcDFPatchEntry* other)
    {
        if (other)
            m_size += other->m_size;
    }

private:
    uint64_t m_start;
    uint64_t m_size;
};

using gcDFPatchList = std::vector<std::unique_ptr<gcDFPatchEntry>>;

// A file written beside its target and renamed over it only once it is
// complete, so a failed write leaves the old file as it was.
class gcDFReplacement {
public:
    explicit gcDFReplacement(std::string target) : m_target(std::move(target)) {}
    // Removes the temporary file unless it was committed.
    ~gcDFReplacement();
    gcDFReplacement(const gcDFReplacement&) = delete;
    gcDFReplacement& operator=(const gcDFReplacement&) = delete;

    // Creates an empty temporary file in the target's folder; false when that fails.
    bool create();
    const std::string& name() const { return m_name; }
    // Renames the temporary file over the target.
    bool commit();

private:
    std::string m_target;
    std::string m_name;
    bool m_committed = false;
};

// Summary of a data file; each value has a flag that says whether it is known.
class gcDFInfo {
public:
    gcDFInfo() { clear(); }
    virtual ~gcDFInfo() = default;

    virtual void setStartAddr(uint64_t a) { m_first = a, m_hasFirst = true; }
    virtual void setLastAddr(uint64_t a) { m_last = a, m_hasLast = true; }
    virtual void setNumSegments(uint64_t n) { m_segments = n, m_hasSegments = true; }
    virtual void setId(std::string id) { m_id = std::move(id), m_hasId = true; }
    virtual void setFileOffset(uint64_t o) { m_fileOffset = o, m_hasFileOffset = true; }
    virtual bool hasFirstAddr() const { return m_hasFirst; }
    virtual bool hasLastAddr() const { return m_hasLast; }
    virtual bool hasSegments() const { return m_hasSegments; }
    virtual bool hasId() const { return m_hasId; }
    virtual bool hasFileOffset() const { return m_hasFileOffset; }
    virtual uint64_t getFirstAddr() const { return m_first; }
    virtual uint64_t getLastAddr() const { return m_last; }
    virtual uint64_t getNumSegments() const { return m_segments; }
    virtual std::string getId() const { return m_id; }
    virtual uint64_t getFileOffset() const { return m_fileOffset; }

    void clear();

private:
    uint64_t m_first;
    uint64_t m_last;
    uint64_t m_segments;
    uint64_t m_fileOffset;
    std::string m_id;
    bool m_hasFirst;
    bool m_hasLast;
    bool m_hasSegments;
    bool m_hasId;
    bool m_hasFileOffset;
};

// Every read and write works on a window: buffer indices bufStart..bufEnd
// (inclusive); fileOffset is the file position of bufStart (record address for
// the hex formats, byte offset for binary files).
class gcDataFile {
public:
    using tFileWatch = int;
    static constexpr tFileWatch fwNone = 0;
    static constexpr tFileWatch fwWatch = 1;
    static constexpr tFileWatch fwWatchAsk = 2;

    gcDataFile();
    virtual ~gcDataFile();

    gcDataFile(const gcDataFile&) = delete;
    gcDataFile& operator=(const gcDataFile&) = delete;

    virtual gcDataFile* createObject();
    virtual std::string getShortDesc();
    virtual std::string getFilter();
    virtual bool canRead();
    virtual bool canWrite();
    virtual bool hasCheck4CheckSum();
    virtual void setCheck4CheckSum(bool check);
    virtual bool getCheck4CheckSum();
    virtual bool hasSignature();
    virtual void setSignature(std::string signature);
    virtual void setFileWatch(std::string fileName, tFileWatch mode);
    virtual bool isFileWatch();
    virtual bool isFileWatchAskBeforeReload();
    virtual std::string getFileWatchName();
    virtual void handleError(std::string text);
    virtual void handleWarning(std::string text);
    virtual bool doProbeFileType(std::string fileName);
    virtual gcDFInfo* doReadFileInfo(std::string fileName);
    // Flat buffer forms: the buffer must hold at least bufEnd + 1 bytes (the
    // span forms below check that).
    virtual bool doReadFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                            uint64_t fileOffset);
    virtual bool doWriteFile(std::string fileName, void* buffer, uint64_t bufStart, uint64_t bufEnd,
                             uint64_t fileOffset);
    virtual bool doReadFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                            uint64_t fileOffset);
    virtual bool doWriteFile(std::string fileName, gcVMM* memory, uint64_t bufStart, uint64_t bufEnd,
                             uint64_t fileOffset);
    virtual gcDFPatchList* getPatchList();
    virtual int getNumPatchBlocks();
    virtual gcDFPatchEntry* getPatchBlock(int index);
    virtual uint64_t getFirstAddr();
    virtual uint64_t getLastAddr();
    virtual void noPatchListSupport();
    virtual void addPatch(gcDFPatchEntry* entry);
    virtual void addPatch_expensive(gcDFPatchEntry* entry);
    virtual void addPatch_cheap(gcDFPatchEntry* entry);
    virtual void clrPatchList();
    virtual void suppressMessages(bool mute);

    // Reads or writes only when the window lies inside the given buffer;
    // otherwise "invalid buffer settings".
    bool doReadFile(std::string fileName, std::span<char> buffer, uint64_t bufStart, uint64_t bufEnd,
                    uint64_t fileOffset);
    bool doWriteFile(std::string fileName, std::span<const char> buffer, uint64_t bufStart, uint64_t bufEnd,
                     uint64_t fileOffset);

    bool isMuted() const { return m_mute; }

    // Where the default handleError and handleWarning send their text instead of
    // standard error (error true for errors); muting still applies.
    using tMessageSink = std::function<void(bool error, const std::string& text)>;
    void setMessageSink(tMessageSink sink) { m_sink = std::move(sink); }

protected:
    // Every message of the current read or write names this file.
    void setMessageFile(std::string name) { m_messageFile = std::move(name); }
    void reportError(const std::string& text);
    void reportWarning(const std::string& text);
    // Errors reported so far: a failing step that said nothing can tell.
    unsigned long errorCount() const { return m_errorCount; }
    // True (with a message) when the file is a folder.
    bool refuseFolder(const std::string& name, const char* text);

    // A write goes to a temporary file until commitReplacement renames it over
    // the target; dropReplacement (or the next write) removes it.
    bool beginReplacement(const std::string& target);
    const std::string& replacementName() const;
    bool commitReplacement();
    void dropReplacement() { m_replacement.reset(); }

    // addPatch of a block of count indices from first, with no heap entry when it continues a block.
    void addPatchBlock(uint64_t first, uint64_t count);

    // Runs f with messages muted and, when given, the checksum check set to
    // check; both settings are restored afterwards.
    template <class F>
    auto withQuietSettings(bool changeCheck, bool check, F f)
    {
        const bool mute = m_mute;
        const bool checksum = m_check4CheckSum;
        suppressMessages(true);
        if (changeCheck)
            setCheck4CheckSum(check);
        auto result = f();
        suppressMessages(mute);
        if (changeCheck)
            setCheck4CheckSum(checksum);
        return result;
    }

private:
    bool windowFits(uint64_t size, uint64_t bufStart, uint64_t bufEnd);
    // Patch list positions by the end address of their block, ascending;
    // every block but the hot one (the one changed last) is indexed.
    void indexBlock(uint64_t end, uint32_t position);
    void unindexBlock(uint64_t end, uint32_t position);
    void makeHot(uint32_t position);
    // The block that absorbs a new one whose first index follows end, or noBlock.
    uint32_t blockEndingAt(uint64_t end) const;
    void extendBlock(uint32_t position, const gcDFPatchEntry* entry);
    void appendBlock(gcDFPatchEntry* entry);
    static constexpr uint32_t noBlock = UINT32_MAX;

    std::unique_ptr<gcDFPatchList> m_patchList;
    std::unique_ptr<gcDFReplacement> m_replacement;
    std::string m_messageFile;
    unsigned long m_errorCount = 0;
    tMessageSink m_sink;
    bool m_mute = false;
    bool m_check4CheckSum = true;
    tFileWatch m_fileWatch = fwNone;
    std::string m_fileWatchName;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_endIndex;
    uint32_t m_hot = noBlock;
};
