// Motorola S-record files: S0 header text, S1/S2/S3 data, S7/S8/S9 end records.
#pragma once

#include "gcdfhexbase.h"

class gcDFHexMotorola : public gcDFHexBase {
public:
    // Longest signature that fits one S0 record (its count byte holds length + 3).
    static constexpr size_t maxSignatureLength = 252;

    gcDFHexMotorola() = default;

    gcDataFile* createObject() override;
    std::string getShortDesc() override;
    std::string getFilter() override;
    bool canRead() override;
    bool canWrite() override;
    bool hasSignature() override;
    // A longer signature than fits the header record is cut to fit.
    void setSignature(std::string signature) override;
    gcDFInfo* doReadFileInfo(std::string fileName) override;

    bool doAbstractReadFile(std::string fileName, tDataStorage store, void* target, uint64_t bufStart, uint64_t bufEnd,
                            uint64_t fileOffset) override;
    int prepareLine(std::string& line) override;
    int prepareRecord(std::string_view& text) override;
    int64_t calcLineCheckSum(const std::string* line) override;
    bool writeHexLines(uint64_t address, const char* data, uint64_t count) override;
    int64_t writeFullRecords(uint64_t address, const char* data, uint64_t lines) override;
    bool writeHexHeader(uint64_t endAddress) override;
    bool writeHexTrailor() override;

    virtual gcDFPatchEntry* handleDataRecord(const std::string* line, uint64_t base, tDataStorage store, void* target,
                                             uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored);
    virtual std::string handleS0Tag(const std::string* line);
    virtual int64_t getLineNumDataBytes(const std::string* line);
    virtual int64_t getLineDataByte(const std::string* line, int index);
    virtual uint64_t getLineStartAddr(const std::string* line, bool& ok);
    virtual int64_t getLineRecType(const std::string* line);
    virtual int getLineAddressLength(const std::string* line);
    virtual int64_t getLineCheckSum(const std::string* line);
    virtual bool checkCurrentAddressType(uint64_t address, bool close);
    virtual bool closeAddressType(int type);
    virtual uint64_t getMaxAddressFromType(int type);
    virtual int getPreferredTypeFromAddress(uint64_t address);
    virtual std::string getAddressStringFromAddr(uint64_t address);

    std::string getHeaderText() const { return m_headerText; }
    std::string getSignature() const { return m_signature; }

private:
    tBlock dataRecord(int type, const tRecordBytes& r, tDataStorage store, void* target, uint64_t fileOffset,
                      uint64_t bufStart, uint64_t bufEnd, bool* ignored);
    static int addressLength(int64_t type);

    tRecordBytes m_record;
    int m_currentType = 0;
    std::string m_headerText;
    std::string m_signature = "Vantrel";
};
