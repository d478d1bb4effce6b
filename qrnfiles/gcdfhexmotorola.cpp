#include "gcdfhexmotorola.h"

#include <algorithm>

gcDataFile* gcDFHexMotorola::createObject() { return new gcDFHexMotorola; }

std::string gcDFHexMotorola::getShortDesc() { return "Motorola s-record file"; }

std::string gcDFHexMotorola::getFilter()
{
    return "*.mhx *.MHX *.ms1 *.ms2 *.ms3 *.s1 *.s2 *.s3 *.s19 *.s28 *.s37 *.srec *.mot";
}

bool gcDFHexMotorola::canRead() { return true; }

bool gcDFHexMotorola::canWrite() { return true; }

bool gcDFHexMotorola::hasSignature() { return true; }

void gcDFHexMotorola::setSignature(std::string signature)
{
    if (signature.size() > maxSignatureLength) {
        reportWarning("signature cut to " + std::to_string(maxSignatureLength) + " characters");
        signature.resize(maxSignatureLength);
    }
    m_signature = std::move(signature);
}

int gcDFHexMotorola::prepareLine(std::string& line) { return prepareLineAsRecord(line); }

int gcDFHexMotorola::prepareRecord(std::string_view& text)
{
    return prepareStartedRecord(
        text, 'S', [this] { reportError("currupt file (line " + std::to_string(getCurrentLine()) + ")"); });
}

int64_t gcDFHexMotorola::getLineRecType(const std::string* line)
{
    if (!line || line->empty())
        return -1;
    const int v = digitValue((*line)[0]);
    return v >= 0 && v <= 9 ? v : -1;
}

int gcDFHexMotorola::addressLength(int64_t type)
{
    switch (type) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 0;
    }
}

int gcDFHexMotorola::getLineAddressLength(const std::string* line) { return addressLength(getLineRecType(line)); }

int64_t gcDFHexMotorola::getLineNumDataBytes(const std::string* line)
{
    const int n = getHexByte(line, 0, 1);
    if (n < 0)
        return -1;
    return n - getLineAddressLength(line) - 1;
}

uint64_t gcDFHexMotorola::getLineStartAddr(const std::string* line, bool& ok)
{
    const int length = getLineAddressLength(line);
    ok = true;
    uint64_t address = 0;
    for (int i = 1; i <= length; ++i) {
        const int b = getHexByte(line, i, 1);
        if (b < 0) {
            ok = false;
            return 0;
        }
        address = address << 8 | static_cast<uint64_t>(b);
    }
    return address;
}

int64_t gcDFHexMotorola::getLineDataByte(const std::string* line, int index)
{
    return getHexByte(line, getLineAddressLength(line) + 1 + index, 1);
}

int64_t gcDFHexMotorola::getLineCheckSum(const std::string* line)
{
    const int n = getHexByte(line, 0, 1);
    if (n < 0)
        return -2;
    const int c = getHexByte(line, n, 1);
    return c < 0 ? -2 : c;
}

int64_t gcDFHexMotorola::calcLineCheckSum(const std::string* line)
{
    const int n = getHexByte(line, 0, 1);
    if (n < 0)
        return -1;
    unsigned sum = 0;
    for (int i = 0; i < n; ++i) {
        const int b = getHexByte(line, i, 1);
        if (b < 0)
            return -1;
        sum += static_cast<unsigned>(b);
    }
    return 0xFF - (sum & 0xFF);
}

std::string gcDFHexMotorola::handleS0Tag(const std::string* line)
{
    if (!line)
        return {};
    std::string text;
    const int n = getHexByte(line, 0, 1);
    for (int i = 0; i < n - 3; ++i) {
        const int b = getHexByte(line, 3 + i, 1);
        text += static_cast<char>(b < 0 ? 0xFF : b);
    }
    return text;
}

gcDFPatchEntry* gcDFHexMotorola::handleDataRecord(const std::string* line, uint64_t, tDataStorage store, void* target,
                                                  uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd,
                                                  bool* ignored)
{
    if (!ignored || !line)
        return nullptr;
    tRecordBytes r;
    decodeRecord(*line, 1, r);
    return newEntry(
        dataRecord(static_cast<int>(getLineRecType(line)), r, store, target, fileOffset, bufStart, bufEnd, ignored));
}

gcDFHexBase::tBlock gcDFHexMotorola::dataRecord(int type, const tRecordBytes& r, tDataStorage store, void* target,
                                                uint64_t fileOffset, uint64_t bufStart, uint64_t bufEnd, bool* ignored)
{
    const int length = addressLength(type);
    uint64_t address = 0;
    for (int i = 1; i <= length; ++i) {
        if (r.byte(i) < 0) {
            *ignored = false;
            reportError("corrupt file");
            return {};
        }
        address = address << 8 | static_cast<uint64_t>(r.byte(i));
    }
    const int64_t n = r.byte(0) < 0 ? -1 : r.byte(0) - length - 1;
    const auto available = static_cast<int64_t>(r.bytes.size()) - length - 1;
    return takeDecodedBytes(address, n, available > 0 ? r.bytes.data() + length + 1 : nullptr, available, store, target,
                            fileOffset, bufStart, bufEnd, ignored);
}

bool gcDFHexMotorola::doAbstractReadFile(std::string fileName, tDataStorage store, void* target, uint64_t bufStart,
                                         uint64_t bufEnd, uint64_t fileOffset)
{
    m_headerText.clear();
    if (!openForRead(fileName))
        return false;
    bool ignored = false;
    uint64_t stored = 0;
    std::string_view line;
    for (;;) {
        if (!nextRecord(line, false))
            return endOfRecords(ignored, stored);
        // A record holds its type digit at least.
        const int digit = digitValue(line[0]);
        const int64_t type = digit >= 0 && digit <= 9 ? digit : -1;
        switch (type) {
        case 0: {
            const std::string text(line);
            m_headerText = handleS0Tag(&text);
            break;
        }
        case 1:
        case 2:
        case 3: {
            // The record is decoded once; the checks below match the line accessors.
            decodeRecord(line, 1, m_record);
            const int n = m_record.byte(0);
            const int64_t storedSum = n < 0 || m_record.byte(n) < 0 ? -2 : m_record.byte(n);
            const int64_t sum = n < 0 ? -1 : m_record.sum(0, n - 1);
            if (!checkRecordSum(storedSum, sum < 0 ? -1 : 0xFF - sum))
                return false;
            bool recordIgnored = false;
            const tBlock block = dataRecord(static_cast<int>(type), m_record, store, target, fileOffset, bufStart,
                                            bufEnd, &recordIgnored);
            if (!fileDataRecord(block, recordIgnored, ignored, stored))
                return false;
            break;
        }
        case 7:
        case 8:
        case 9:
            if (const std::string text(line); getHexByte(&text, 0, 1) - 1 != 11 - type)
                reportWarning("invalid eof-record (line " + std::to_string(getCurrentLine()) +
                              ")Byte: " + std::to_string(type - 5));
            break;
        default:
            break;
        }
    }
}

gcDFInfo* gcDFHexMotorola::doReadFileInfo(std::string fileName)
{
    // clang-format off
    const bool ok = withQuietSettings(true, false, [&] {
        return doReadFile(fileName, static_cast<void *>(nullptr), 0, UINT64_MAX, 0);
    });
    // clang-format on
    if (!ok)
        return nullptr;
    auto* info = new gcDFInfo;
    info->setStartAddr(getFirstAddr());
    info->setLastAddr(getLastAddr());
    info->setNumSegments(static_cast<uint64_t>(getNumPatchBlocks()));
    info->setId(m_headerText);
    return info;
}

int gcDFHexMotorola::getPreferredTypeFromAddress(uint64_t address)
{
    if (address <= 0xFFFE)
        return 1;
    if (address <= 0xFFFFFE)
        return 2;
    if (address <= 0xFFFFFFFE)
        return 3;
    return -1;
}

uint64_t gcDFHexMotorola::getMaxAddressFromType(int type)
{
    switch (type) {
    case 1:
        return 0xFFFF;
    case 2:
        return 0xFFFFFF;
    case 3:
        return 0xFFFFFFFF;
    default:
        return 0;
    }
}

bool gcDFHexMotorola::closeAddressType(int type)
{
    switch (type) {
    case 1:
        return putHexLine("S9030000FC");
    case 2:
        return putHexLine("S804000000FB");
    case 3:
        return putHexLine("S70500000000FA");
    default:
        return true;
    }
}

bool gcDFHexMotorola::checkCurrentAddressType(uint64_t address, bool close)
{
    if (close) {
        if (!closeAddressType(m_currentType))
            return false;
        m_currentType = 0;
        return true;
    }
    if (getMaxAddressFromType(m_currentType) <= address) {
        if (!closeAddressType(m_currentType))
            return false;
        m_currentType = 0;
        m_currentType = getPreferredTypeFromAddress(address);
        if (m_currentType == -1)
            return false;
    }
    return true;
}

std::string gcDFHexMotorola::getAddressStringFromAddr(uint64_t address)
{
    std::string s;
    int bytes = 0;
    switch (m_currentType) {
    case 1:
        bytes = 2;
        break;
    case 2:
        bytes = 3;
        break;
    case 3:
        bytes = 4;
        break;
    default:
        return s;
    }
    s += static_cast<char>('0' + m_currentType);
    for (int i = bytes - 1; i >= 0; --i)
        appendHexByte(s, static_cast<unsigned>(address >> (8 * i)) & 0xFF);
    return s;
}

bool gcDFHexMotorola::writeHexHeader(uint64_t endAddress)
{
    m_currentType = getPreferredTypeFromAddress(endAddress);
    std::string s = "S0";
    const auto count = static_cast<unsigned>(m_signature.size() + 3);
    unsigned sum = count;
    appendHexByte(s, count);
    s += "0000";
    for (char c : m_signature) {
        const auto b = static_cast<unsigned char>(c);
        appendHexByte(s, b);
        sum += b;
    }
    appendHexByte(s, 0xFF - (sum & 0xFF));
    return putHexLine(std::move(s));
}

bool gcDFHexMotorola::writeHexLines(uint64_t address, const char* data, uint64_t count)
{
    if (address == 0xFFFFFFFFu) {
        // S3 holds the last address too, though no header type is chosen for it.
        if (m_currentType != 3) {
            if (!closeAddressType(m_currentType))
                return false;
            m_currentType = 3;
        }
    } else if (!checkCurrentAddressType(address, false)) {
        return false;
    }
    // The record's last byte must lie within its type's addresses too, or
    // other readers wrap it around.
    const uint64_t last = address + (count ? count - 1 : 0);
    if (getMaxAddressFromType(m_currentType) < last) {
        if (!closeAddressType(m_currentType))
            return false;
        m_currentType = last <= 0xFFFF ? 1 : last <= 0xFFFFFF ? 2 : last <= 0xFFFFFFFF ? 3 : -1;
        if (m_currentType == -1)
            return false;
    }
    // The address bytes of the type, as getAddressStringFromAddr writes them.
    const int length = addressLength(m_currentType);
    if (length == 0 || count > static_cast<uint64_t>(255 - length - 1))
        return false;
    const auto n = static_cast<unsigned>(count) + static_cast<unsigned>(length) + 1;
    // The line is built in place: at most 255 bytes after the type digit.
    char* p = lineSpace(8 + 2 * 255);
    *p++ = 'S';
    *p++ = static_cast<char>('0' + m_currentType);
    p = putHexPair(p, n);
    unsigned sum = n;
    for (int i = length - 1; i >= 0; --i) {
        const auto b = static_cast<unsigned>(address >> (8 * i)) & 0xFF;
        p = putHexPair(p, b);
        sum += b;
    }
    p = putHexData(p, data, count, sum);
    p = putHexPair(p, 0xFF - (sum & 0xFF));
    return endLine(p);
}

int64_t gcDFHexMotorola::writeFullRecords(uint64_t address, const char* data, uint64_t lines)
{
    // Records whose last byte still fits the current type: writeHexLines would
    // neither close nor change the type for any of them.
    const uint64_t max = getMaxAddressFromType(m_currentType);
    if (max == 0 || address > max || max - address < 15)
        return 0;
    lines = std::min(lines, (max - address - 15) / 16 + 1);
    const auto all = static_cast<int64_t>(lines);
    const int length = addressLength(m_currentType);
    const auto n = static_cast<unsigned>(16 + length + 1);
    char head[4] = {'S', static_cast<char>('0' + m_currentType)};
    putHexPair(head + 2, n);
    // 'S', type, count, address, 32 data digits, checksum, line end.
    const size_t lineLength = 4 + 2 * static_cast<size_t>(length) + 32 + 2 + 2;
    const bool dos = isDosText();
    constexpr uint64_t linesPerBatch = 1024;
    while (lines > 0) {
        const uint64_t batch = std::min(lines, linesPerBatch);
        char* p = lineSpace(batch * lineLength);
        for (uint64_t i = 0; i < batch; ++i, address += 16, data += 16) {
            std::memcpy(p, head, 4);
            p += 4;
            unsigned sum = n;
            for (int b = length - 1; b >= 0; --b) {
                const auto v = static_cast<unsigned>(address >> (8 * b)) & 0xFF;
                p = putHexPair(p, v);
                sum += v;
            }
            hexscan::encode16(data, p);
            p += 32;
            sum += hexscan::byteSum16(data);
            p = putLineEnd(putHexPair(p, 0xFF - (sum & 0xFF)), dos);
        }
        if (!endLines(p))
            return -1;
        lines -= batch;
    }
    return all;
}

bool gcDFHexMotorola::writeHexTrailor() { return checkCurrentAddressType(0, true); }
