#include "gcfilesupport.h"

#include "gcdfbin.h"
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"

gcFileSupport::gcFileSupport() : m_formats(std::make_unique<std::vector<std::unique_ptr<gcDataFile>>>())
{
    internalInit();
}

gcFileSupport::~gcFileSupport() { cleanUp(); }

void gcFileSupport::internalInit()
{
    cleanUpFileFormats();
    addFileType(new gcDFHexIntel);
    addFileType(new gcDFHexMotorola);
    addFileType(new gcDFBin);
}

void gcFileSupport::addFileType(gcDataFile* format)
{
    if (!m_formats) {
        delete format;
        return;
    }
    m_formats->emplace_back(format);
}

void gcFileSupport::cleanUpFileFormats()
{
    if (m_formats)
        m_formats->clear();
}

void gcFileSupport::cleanUp()
{
    cleanUpFileFormats();
    m_formats.reset();
}

bool gcFileSupport::supports(gcDataFile& format, tFOperation op)
{
    if (op == foRead)
        return format.canRead();
    if (op == foWrite)
        return format.canWrite();
    return false;
}

int gcFileSupport::getNumFileTypes(tFOperation op)
{
    int n = 0;
    if (m_formats) {
        for (auto& f : *m_formats)
            n += supports(*f, op) ? 1 : 0;
    }
    return n;
}

gcDataFile* gcFileSupport::getFromIndex(tFOperation op, unsigned index)
{
    if (!m_formats)
        return nullptr;
    for (auto& f : *m_formats) {
        if (supports(*f, op) && index-- == 0)
            return f.get();
    }
    return nullptr;
}

std::string gcFileSupport::getFileType(tFOperation op, unsigned index)
{
    gcDataFile* f = getFromIndex(op, index);
    return f ? f->getShortDesc() : std::string();
}

std::string gcFileSupport::getFileFilter(tFOperation op, unsigned index)
{
    gcDataFile* f = getFromIndex(op, index);
    return f ? f->getFilter() : std::string();
}

gcDataFile* gcFileSupport::doAutoProbeFileType(std::string fileName)
{
    if (!m_formats)
        return nullptr;
    for (auto& f : *m_formats) {
        if (f->doProbeFileType(fileName))
            return f->createObject();
    }
    return nullptr;
}

gcDataFile* gcFileSupport::createFileSupport(std::string text)
{
    if (!m_formats)
        return nullptr;
    for (auto& f : *m_formats) {
        if (text.find(f->getShortDesc()) != std::string::npos)
            return f->createObject();
    }
    return nullptr;
}
