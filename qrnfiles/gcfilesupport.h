// Registry of the data file formats: lists them for the file dialog, probes a
// file's format and makes a format object from a text that names it.
#pragma once

#include "gcdatafile.h"

#include <memory>
#include <string>
#include <vector>

class gcFileSupport {
public:
    using tFOperation = int;
    static constexpr tFOperation foRead = 0;
    static constexpr tFOperation foWrite = 1;

    gcFileSupport();
    virtual ~gcFileSupport();

    gcFileSupport(const gcFileSupport&) = delete;
    gcFileSupport& operator=(const gcFileSupport&) = delete;

    int getNumFileTypes(tFOperation op);
    // The registry's own prototype, or null.
    gcDataFile* getFromIndex(tFOperation op, unsigned index);
    std::string getFileType(tFOperation op, unsigned index);
    std::string getFileFilter(tFOperation op, unsigned index);
    // A new object of the first format that accepts the file, owned by the caller.
    gcDataFile* doAutoProbeFileType(std::string fileName);
    // A new object of the first format whose short description occurs in text.
    gcDataFile* createFileSupport(std::string text);

    void addFileType(gcDataFile* format);
    void cleanUpFileFormats();
    void cleanUp();

private:
    void internalInit();
    static bool supports(gcDataFile& format, tFOperation op);

    std::unique_ptr<std::vector<std::unique_ptr<gcDataFile>>> m_formats;
};
