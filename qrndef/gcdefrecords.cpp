#include "gcdefrecords.h"

#include <sstream>

namespace {

gcTextStringContent* asString(const std::unique_ptr<gcTextContent>& node)
{
    return dynamic_cast<gcTextStringContent*>(node.get());
}

bool isComma(const gcTextStringContent* node) { return node->getString() == ","; }

} // namespace

// ---- gcDefBufferInfo ----

gcDefBufferInfo::gcDefBufferInfo() { clear(); }

gcDefBufferInfo::gcDefBufferInfo(const gcDefBufferInfo* other)
{
    clear();
    copyFrom(other);
}

gcDefBufferInfo::~gcDefBufferInfo() = default;

std::string gcDefBufferInfo::getName() const { return m_name; }

long gcDefBufferInfo::getByteStartAddr() const { return m_byteStartAddr; }

long gcDefBufferInfo::getVisibleByteStartAddr() const { return m_visibleByteStartAddr; }

long gcDefBufferInfo::getByteSize() const
{
    long factor = 1;
    if (m_preferredOrg == 1 || m_preferredOrg == 2)
        factor = 2;
    else if (m_preferredOrg == 3)
        factor = 4;
    long bytes = 0;
    if (__builtin_mul_overflow(m_size, factor, &bytes))
        return -1;
    return bytes;
}

bool gcDefBufferInfo::hasUsableSize() const
{
    const long bytes = getByteSize();
    return m_size >= 0 && bytes >= 0 && static_cast<unsigned long>(bytes) <= maxByteSize;
}

long gcDefBufferInfo::getPreferredOrg() const { return m_preferredOrg; }

bool gcDefBufferInfo::isVirtual() const { return m_virtual; }

int gcDefBufferInfo::getNumFixedArguments() const { return 5; }

bool gcDefBufferInfo::setDefinitionBlock(gcTextBlockContent* block)
{
    m_definitionBlock = block;
    return true;
}

bool gcDefBufferInfo::isVariable(gcTextStringContent* node) const
{
    if (!node || node->getString().empty() || node->isQuoted())
        return false;
    char first = node->getString()[0];
    return !(first >= '0' && first <= '9');
}

gcTextStringContent* gcDefBufferInfo::getPrm(gcTextBlockContent* block, int index) const
{
    if (!block || !block->getChilds())
        return nullptr;
    int commas = 0;
    for (const auto& child : *block->getChilds()) {
        gcTextStringContent* s = asString(child);
        if (!s)
            return nullptr;
        if (commas == index)
            return s;
        if (isComma(s))
            ++commas;
    }
    return nullptr;
}

int gcDefBufferInfo::getNumArguments(gcTextBlockContent* block) const
{
    if (!block || !block->getChilds())
        return 0;
    int count = 0;
    for (const auto& child : *block->getChilds()) {
        gcTextStringContent* s = asString(child);
        if (!s)
            return 0;
        if (!isComma(s))
            ++count;
    }
    return count;
}

int gcDefBufferInfo::searchStringInBlock(gcTextBlockContent* block, const std::string& text) const
{
    if (!block || !block->getChilds())
        return -1;
    int position = 0;
    for (const auto& child : *block->getChilds()) {
        gcTextStringContent* s = asString(child);
        if (!s)
            return -1;
        if (s->getString() == text)
            return position;
        if (!isComma(s))
            ++position;
    }
    return -1;
}

long gcDefBufferInfo::getLongValue(gcTextStringContent* node, bool* ok) const
{
    if (!ok)
        return 0;
    *ok = false;
    if (!node)
        return 0;
    const std::string& text = node->getString();
    if (text.size() < 3 || (text[1] != 'x' && text[1] != 'X'))
        return node->toLong(*ok);
    bool hexOk = false;
    long value = node->toLongFromHex(hexOk);
    if (!hexOk)
        return 0;
    *ok = true;
    return value;
}

gcTextStringContent* gcDefBufferInfo::resolveParameter(int index, gcTextBlockContent* arguments,
                                                       gcTextBlockContent* parameters) const
{
    gcTextStringContent* p = getPrm(m_definitionBlock, index);
    if (!p)
        return nullptr;
    if (!isVariable(p))
        return p;
    int position = searchStringInBlock(parameters, p->getString());
    if (position < 0)
        return nullptr;
    return getPrm(arguments, position);
}

long gcDefBufferInfo::resolveLongParameter(int index, gcTextBlockContent* arguments, gcTextBlockContent* parameters,
                                           bool* ok) const
{
    if (!ok)
        return 0;
    *ok = false;
    gcTextStringContent* node = resolveParameter(index, arguments, parameters);
    if (!node || node->isQuoted())
        return 0;
    return getLongValue(node, ok);
}

std::string gcDefBufferInfo::resolveStringParameter(int index, gcTextBlockContent* arguments,
                                                    gcTextBlockContent* parameters, bool* ok) const
{
    if (ok)
        *ok = false;
    gcTextStringContent* node = resolveParameter(index, arguments, parameters);
    if (!node)
        return {};
    if (ok)
        *ok = true;
    return node->getString();
}

bool gcDefBufferInfo::tryUse(gcTextBlockContent* arguments, gcTextBlockContent* parameters, const gcStringList* names)
{
    if (!m_definitionBlock)
        return false;
    bool ok = false;
    long* targets[] = {&m_nameIndex, &m_byteStartAddr, &m_size, &m_preferredOrg};
    for (int item = 1; item <= 4; ++item) {
        long value = resolveLongParameter(item, arguments, parameters, &ok);
        if (!ok)
            return false;
        *targets[item - 1] = value;
    }
    std::string kind = resolveStringParameter(0, arguments, parameters, &ok);
    if (!ok)
        return false;
    m_visibleByteStartAddr = m_byteStartAddr;
    m_virtual = false;
    if (kind == "M") {
        m_virtual = true;
    } else if (kind == "IM") {
        m_virtual = true;
        m_visibleByteStartAddr = 0;
    }
    if (names && static_cast<unsigned long>(m_nameIndex) < names->size())
        m_name = (*names)[static_cast<size_t>(m_nameIndex)];
    return true;
}

void gcDefBufferInfo::clear()
{
    m_nameIndex = 0;
    m_byteStartAddr = 0;
    m_visibleByteStartAddr = 0;
    m_size = 0;
    m_preferredOrg = 0;
    m_name = "???";
    m_virtual = false;
}

void gcDefBufferInfo::copyFrom(const gcDefBufferInfo* other)
{
    if (!other)
        return;
    m_nameIndex = other->m_nameIndex;
    m_name = other->m_name;
    m_byteStartAddr = other->m_byteStartAddr;
    m_visibleByteStartAddr = other->m_visibleByteStartAddr;
    m_size = other->m_size;
    m_preferredOrg = other->m_preferredOrg;
    m_virtual = other->m_virtual;
    m_definitionBlock = nullptr;
}

// ---- gcDefBufferLayoutInfo ----

gcDefBufferLayoutInfo::gcDefBufferLayoutInfo(std::string name, gcTextBlockContent* parameters)
{
    clear();
    m_name = std::move(name);
    m_parameters = parameters;
}

gcDefBufferLayoutInfo::gcDefBufferLayoutInfo(const gcDefBufferLayoutInfo* other)
{
    clear();
    copyFrom(other);
}

gcDefBufferLayoutInfo::~gcDefBufferLayoutInfo() { clear(); }

std::string gcDefBufferLayoutInfo::getName() const { return m_name; }

int gcDefBufferLayoutInfo::getNumBuffers() const { return static_cast<int>(m_buffers.size()); }

gcDefBufferInfo* gcDefBufferLayoutInfo::getBuffer(int index) const
{
    if (index < 0 || index >= getNumBuffers())
        return nullptr;
    return m_buffers[static_cast<size_t>(index)].get();
}

bool gcDefBufferLayoutInfo::addBufferDesc(gcTextBlockContent* definition)
{
    auto buffer = std::make_unique<gcDefBufferInfo>();
    buffer->setDefinitionBlock(definition);
    m_buffers.push_back(std::move(buffer));
    return true;
}

int gcDefBufferLayoutInfo::getNumArguments() const { return m_parameters ? m_parameters->getNumChilds() : 0; }

bool gcDefBufferLayoutInfo::applyArguments(gcTextBlockContent* arguments, const gcStringList* names)
{
    for (auto& buffer : m_buffers) {
        if (!buffer->tryUse(arguments, m_parameters, names))
            return false;
    }
    return true;
}

const gcDefBufferInfo* gcDefBufferLayoutInfo::findUnusableSize() const
{
    for (const auto& buffer : m_buffers) {
        if (!buffer->hasUsableSize())
            return buffer.get();
    }
    return nullptr;
}

std::string gcDefBufferLayoutInfo::checkArguments() const
{
    int number = 0;
    for (const auto& buffer : m_buffers) {
        ++number;
        gcTextBlockContent* definition = buffer->getDefinitionBlock();
        int items = buffer->getNumArguments(definition);
        for (int j = 0; j < items; ++j) {
            gcTextStringContent* item = buffer->getPrm(definition, j);
            if (!item)
                return "internal 1";
            if (buffer->isVariable(item) && buffer->searchStringInBlock(m_parameters, item->getString()) < 0)
                return "In Layout " + m_name + " : undefined variable " + item->getString();
        }
        if (items < buffer->getNumFixedArguments())
            return "In Layout " + m_name + " / " + std::to_string(number) + ". bufferdef: too few parameters";
    }
    return {};
}

void gcDefBufferLayoutInfo::clear()
{
    m_name.clear();
    m_buffers.clear();
    m_parameters = nullptr;
}

void gcDefBufferLayoutInfo::copyFrom(const gcDefBufferLayoutInfo* other)
{
    clear();
    if (!other)
        return;
    m_name = other->m_name;
    for (const auto& buffer : other->m_buffers)
        m_buffers.push_back(std::make_unique<gcDefBufferInfo>(buffer.get()));
}

// ---- gcDefAdapterInfo ----

gcDefAdapterInfo::gcDefAdapterInfo(const std::string& entry)
{
    std::istringstream words(entry);
    std::string id, type;
    words >> id >> type >> m_name >> m_maker;
    m_id = qrndef::leadingDecimal(id);
    m_type = type.size() > 3 ? qrndef::leadingDecimal(type.substr(3)) : 0;
    qrndef::replace(m_name, "NULL", "");
    qrndef::replace(m_maker, "NULL", "");
}

gcDefAdapterInfo::~gcDefAdapterInfo() = default;

bool gcDefAdapterInfo::isValid() const { return false; }

// ---- gcDefDeviceInfo (definition-line operations are in gcdefdeflines.cpp) ----

gcDefDeviceInfo::gcDefDeviceInfo() = default;

gcDefDeviceInfo::~gcDefDeviceInfo() = default;

void gcDefDeviceInfo::addHousingEntry(int index) { m_housingEntries.push_back(index); }

void gcDefDeviceInfo::setDeviceName(std::string name) { m_deviceName = std::move(name); }

std::string gcDefDeviceInfo::getDeviceName() const { return m_deviceName; }

void gcDefDeviceInfo::setBufferLayout(const gcDefBufferLayoutInfo* layout)
{
    m_bufferLayout.reset();
    if (layout)
        m_bufferLayout = std::make_unique<gcDefBufferLayoutInfo>(layout);
}

gcDefBufferLayoutInfo* gcDefDeviceInfo::getBufferLayout() const { return m_bufferLayout.get(); }

void gcDefDeviceInfo::addDefLine(std::string line) { m_defLines.push_back(std::move(line)); }

void gcDefDeviceInfo::copyFrom(const gcDefDeviceInfo* other)
{
    if (!other || other == this)
        return;
    clear();
    m_housingEntries = other->m_housingEntries;
    m_defLines = other->m_defLines;
    m_deviceName = other->m_deviceName;
    setBufferLayout(other->m_bufferLayout.get());
}

void gcDefDeviceInfo::clear()
{
    m_housingEntries.clear();
    m_defLines.clear();
    m_deviceName.clear();
    m_bufferLayout.reset();
}
