// Definition lines: gcDeviceQRNXItem and the definition-line operations of gcDefDeviceInfo.
#include "gcdefrecords.h"
#include "gcdeviceqrnxitem.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {

// Words of a definition line: commas become words of their own.
class LineWords {
public:
    explicit LineWords(std::string line)
    {
        qrndef::replace(line, ",", " , ");
        std::istringstream in(line);
        std::string word;
        while (in >> word)
            m_words.push_back(word);
    }
    // Next word, or nullopt past the end.
    std::optional<std::string> next()
    {
        if (m_index >= m_words.size())
            return std::nullopt;
        return m_words[m_index++];
    }

private:
    std::vector<std::string> m_words;
    size_t m_index = 0;
};

int32_t decimal(const std::string& word) { return static_cast<int32_t>(qrndef::leadingDecimal(word)); }

uint16_t low16(const std::string& word) { return static_cast<uint16_t>(qrndef::leadingDecimal(word)); }

// Reads an id list starting at first: id { "," id }. Returns the word at which it stopped
// (empty when the line ended).
std::string readIdList(LineWords& words, const std::string& first, std::vector<uint16_t>& ids)
{
    std::string current = first;
    ids.push_back(low16(current));
    for (;;) {
        if (current.empty())
            break;
        current = words.next().value_or("");
        if (current != ",")
            break;
        current = words.next().value_or("");
        ids.push_back(low16(current));
    }
    return current;
}

bool containsNoCase(const std::string& text, const std::string& part)
{
    return qrndef::compareStrings(text, part, false, 1);
}

} // namespace

// ---- gcDeviceQRNXItem ----

gcDeviceQRNXItem::gcDeviceQRNXItem() { clear(); }

gcDeviceQRNXItem::~gcDeviceQRNXItem() = default;

void gcDeviceQRNXItem::clear()
{
    generation = 0;
    entryNumber = 0;
    packageIds.clear();
    secondNumber = 0;
    secondIds.clear();
    algoData1 = algoData2 = programmerGeneration = algoNumber = bufferEndMode = 0;
    value11 = value12 = deviceWord1 = deviceWord2 = value15 = value16 = 0;
    defLine.clear();
}

bool gcDeviceQRNXItem::valid() const { return entryNumber != 0; }

char* gcDeviceQRNXItem::getQRNXArguments() const
{
    size_t first = defLine.find(':');
    if (first == std::string::npos)
        return nullptr;
    size_t second = defLine.find(':', first + 1);
    if (second == std::string::npos)
        return nullptr;
    std::string arguments = defLine.substr(second + 1) + " \n";
    char* result = new char[arguments.size() + 1];
    std::memcpy(result, arguments.c_str(), arguments.size() + 1);
    return result;
}

std::string gcDeviceQRNXItem::getQRNXDefLine() const { return defLine; }

bool gcDeviceQRNXItem::hasPackage(int id) const
{
    if (id < 0 || id > 0xFFFF)
        return false;
    return std::find(packageIds.begin(), packageIds.end(), static_cast<uint16_t>(id)) != packageIds.end();
}

// ---- gcDefDeviceInfo: definition lines ----

bool gcDefDeviceInfo::getQrnXLineInformation(std::string line, gcDeviceQRNXItem* item) const
{
    if (!item)
        return false;
    LineWords words(line);
    if (!words.next())
        return false;
    if (containsNoCase(line, "qrn3def"))
        item->generation = 1;
    if (containsNoCase(line, "qrn4def"))
        item->generation = 2;
    if (containsNoCase(line, "qrn5def"))
        item->generation = 3;

    std::optional<std::string> word = words.next();
    if (!word)
        return false;
    item->entryNumber = decimal(*word);

    if (!(word = words.next()))
        return false;
    item->secondNumber = decimal(readIdList(words, *word, item->packageIds));

    if (!(word = words.next()))
        return false;
    item->algoData1 = decimal(readIdList(words, *word, item->secondIds));

    struct Field {
        int32_t gcDeviceQRNXItem::*field;
        bool hex;
    };
    static constexpr Field fields[] = {
        {&gcDeviceQRNXItem::algoData2, false},   {&gcDeviceQRNXItem::programmerGeneration, false},
        {&gcDeviceQRNXItem::algoNumber, false},  {&gcDeviceQRNXItem::bufferEndMode, false},
        {&gcDeviceQRNXItem::value11, true},      {&gcDeviceQRNXItem::value12, false},
        {&gcDeviceQRNXItem::deviceWord1, false}, {&gcDeviceQRNXItem::deviceWord2, true},
        {&gcDeviceQRNXItem::value15, false},     {&gcDeviceQRNXItem::value16, true},
    };
    for (const Field& f : fields) {
        if (!(word = words.next()))
            return false;
        if (f.hex) {
            std::optional<long> v = qrndef::leadingHex(*word);
            if (!v)
                return false;
            item->*f.field = static_cast<int32_t>(*v);
        } else {
            item->*f.field = decimal(*word);
        }
    }
    return words.next().has_value();
}

bool gcDefDeviceInfo::applyDeviceInformation(std::string keyword, int package, gcDeviceQRNXItem* item) const
{
    if (!item)
        return false;
    item->clear();
    for (size_t number = 0; number < m_defLines.size(); ++number) {
        const std::string& line = m_defLines[number];
        gcDeviceQRNXItem fresh;
        if (!getQrnXLineInformation(line, &fresh))
            continue;
        fresh.defLine = line;
        if (keyword.empty()) {
            *item = fresh;
            return true;
        }
        if (containsNoCase(line, keyword) && fresh.hasPackage(package)) {
            // Trace line in UTF-8.
            std::cout << "W\xc3\xa4hle Def-Line " << number << "f\xc3\xbcr Package-ID " << package << "." << std::endl;
            *item = fresh;
            return true;
        }
    }
    return false;
}

unsigned long gcDefDeviceInfo::getNumDefLines(unsigned long generation) const
{
    unsigned long count = 0;
    for (const std::string& line : m_defLines) {
        gcDeviceQRNXItem item;
        if (getQrnXLineInformation(line, &item) && static_cast<unsigned long>(item.generation) == generation)
            ++count;
    }
    return count;
}

std::vector<int> gcDefDeviceInfo::getHousingIdList() const
{
    std::vector<int> ids;
    for (const std::string& line : m_defLines) {
        LineWords words(line);
        words.next();
        words.next();
        std::string current = words.next().value_or("");
        if (current.empty())
            continue;
        while (!current.empty()) {
            int id = static_cast<int>(qrndef::leadingDecimal(current));
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
            if (words.next().value_or("") != ",")
                break;
            current = words.next().value_or("");
        }
    }
    return ids;
}
