// Intel hex files: data, end of file, extended segment and extended linear
// address records.
#pragma once

#include "gcdfhexbase.h"

class gcDFHexIntel : public gcDFHexBase {
public:
    gcDFHexIntel() = default;

    gcDataFile* createObject() override;
    std::string getShortDesc() override;
    std::string getFilter() override;
    bool canRead() override;
    bool canWrite() override;
    gcDFInfo* doReadFileInfo(std::string fileName) override;

    bool doAbstractReadFile(std::string fileName, tDataStorage store, void* target, uint64_t bufStart, uint64_t bufEnd,
                            uint64_t fileOffset) override;
    int prepareLine(std::string& line) override;
    int prepareRecord(std::string_view& text) override;
    int64_t calcLineCheckSum(const std::string* line) override;
    bool writeHexLines(uint64_t address, const char* data, uint64_t count) override;
    // Stops at the first record that needs an address record before it.
    int64_t writeFullRecords(uint64_t address, const char* data, uint64_t lines) override;
    bool writeHexHeader(uint64_t endAddress) override;
    bool writeHexTrailor() override;

    virtual gcDFPatchEntry* handleDataRecord(const std::string* line, uint64_t base, tDataStorage store, void* target,
                                             uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored);
    virtual bool handleSBARecord(const std::string* line, uint64_t* base);
    virtual bool handleLBARecord(const std::string* line, uint64_t* base);
    virtual int64_t getLineNumDataBytes(const std::string* line);
    virtual int64_t getLineDataByte(const std::string* line, int index);
    virtual int64_t getLineStartAddr(const std::string* line, bool& ok);
    virtual int64_t getLineCheckSum(const std::string* line);
    virtual bool handleWriteSBARecord(uint64_t address);
    virtual bool handleWriteLBARecord(uint64_t address);

private:
    tBlock dataRecord(const tRecordBytes& r, uint64_t base, tDataStorage store, void* target, uint64_t fileOffset,
                      uint64_t bufStart, uint64_t bufEnd, bool* ignored);
    bool handleExtendedAddress(const std::string* line, uint64_t* base, unsigned shift);
    bool writeRecord(uint64_t address, const char* data, uint64_t count);
    // True when a data record from address up to lineEnd needs an extended address record before it.
    bool needsAddressRecord(uint64_t address, uint64_t lineEnd) const;
    bool writeAddressRecord(int type, unsigned value, uint64_t address);

    uint64_t m_currentExtAddress = 0;
    tRecordBytes m_record;
};
