#include "gcdefinterpreter.h"

#include <iostream>

gcDefInterpreter::gcDefInterpreter() = default;

gcDefInterpreter::~gcDefInterpreter()
{
    gcDefInterpreter::cleanUp();
    std::cout << "~"
              << "gcDefInterpreter" << std::endl;
}

void gcDefInterpreter::cleanUp()
{
    gcTextParse::cleanUp();
    cleanUpLists();
}

void gcDefInterpreter::cleanUpLists()
{
    m_housingNames.reset();
    m_bufferNames.reset();
    cleanUpAdapterList();
    cleanUpBufferLayoutList();
}

void gcDefInterpreter::cleanUpAdapterList() { m_adapters.reset(); }

void gcDefInterpreter::cleanUpBufferLayoutList() { m_bufferLayouts.reset(); }

void gcDefInterpreter::handleInterpreterWarning(std::string) {}

void gcDefInterpreter::handleInterpreterError(std::string) {}

std::unique_ptr<gcStringList> gcDefInterpreter::getStringVector(std::string key, gcTextContent* context)
{
    if (!context)
        return nullptr;
    gcTextPosition position;
    gcTextContent* node = findKeyNoCaseSensitive(key, &position, context, 0);
    if (!node)
        return nullptr;
    gcTextPosition probe = position;
    if (getNextStringContent(node, &probe))
        return nullptr;
    gcTextBlockContent* block = getNextSubBlockContent(node, &position);
    if (!block) {
        handleInterpreterError("missing definition list for " + key);
        return nullptr;
    }
    auto list = std::make_unique<gcStringList>();
    gcTextStringContent* current = getStringContent(&position);
    while (current) {
        if (current->getString() != ",")
            list->push_back(current->getString());
        gcTextStringContent* next = getNextStringContent(current, &position);
        if (!next) {
            gcTextPosition after = position;
            if (getNextSubBlockContent(current, &after))
                handleInterpreterError("missing quotion for string..." + current->getString() + " in string list (" +
                                       key + ")");
        }
        current = next;
    }
    return list;
}

gcStringList* gcDefInterpreter::getHousingArray()
{
    m_housingNames = getStringVector("housing_list", getMainContext());
    return m_housingNames.get();
}

gcStringList* gcDefInterpreter::getBufferLayoutNameArray()
{
    m_bufferNames = getStringVector("buffer_names", getMainContext());
    return m_bufferNames.get();
}

gcDefAdapterList* gcDefInterpreter::getAdapterArray()
{
    cleanUpAdapterList();
    m_adapters = std::make_unique<gcDefAdapterList>();
    std::unique_ptr<gcStringList> entries = getStringVector("adapter_list", getMainContext());
    if (!entries) {
        handleInterpreterError("unable to get adapter list");
        return nullptr;
    }
    for (std::string entry : *entries) {
        replace(entry, "_", " ");
        m_adapters->push_back(std::make_unique<gcDefAdapterInfo>(entry));
    }
    return m_adapters.get();
}

float gcDefInterpreter::getVersion()
{
    gcTextPosition position;
    gcTextContent* key = findKeyNoCaseSensitive("def_layout_version", &position, getMainContext(), 0);
    if (!key)
        return 0;
    gcTextStringContent* equals = getNextStringContent(key, &position);
    if (!equals) {
        handleInterpreterError("missing \"=\" after def_layout_version");
        return 0;
    }
    if (equals->getString() != "=") {
        handleInterpreterError("no \"=\" after def_layout_version");
        return 0;
    }
    gcTextStringContent* value = getNextStringContent(equals, &position);
    if (!value) {
        handleInterpreterError("missing value in def_layout_version");
        return 0;
    }
    bool ok = false;
    return static_cast<float>(value->toDouble(ok));
}

gcDefBufferLayoutList* gcDefInterpreter::getBufferLayoutArray()
{
    cleanUpBufferLayoutList();
    gcTextPosition position;
    gcTextContent* key = findKeyNoCaseSensitive("buffer_layouts", &position, getMainContext(), 0);
    if (!key)
        return nullptr;
    gcTextBlockContent* block = getNextSubBlockContent(key, &position);
    if (!block) {
        handleInterpreterError(std::string("missing definition for ") + "buffer_layouts");
        return nullptr;
    }
    m_bufferLayouts = std::make_unique<gcDefBufferLayoutList>();
    gcTextContentList* children = block->getChilds();
    gcTextPosition p(children, children->cbegin());
    while (!p.atEnd()) {
        if (std::unique_ptr<gcDefBufferLayoutInfo> layout = readBufferInfoBlock(children, &p)) {
            std::string problem = layout->checkArguments();
            if (!problem.empty())
                handleInterpreterError(problem);
            m_bufferLayouts->push_back(std::move(layout));
        }
        if (p.atEnd())
            break;
        ++p.it;
    }
    return m_bufferLayouts.get();
}

std::unique_ptr<gcDefBufferLayoutInfo> gcDefInterpreter::readBufferInfoBlock(gcTextContentList* children,
                                                                             gcTextPosition* position)
{
    if (!children || !position || position->atEnd())
        return nullptr;
    gcTextStringContent* name = getStringContent(position);
    if (!name)
        return nullptr;
    ++position->it;
    gcTextBlockContent* parameters = getSubBlockContent(position);
    if (!parameters || parameters->getKind() != 2)
        return nullptr;
    ++position->it;
    gcTextBlockContent* body = getSubBlockContent(position);
    if (!body)
        return nullptr;
    auto layout = std::make_unique<gcDefBufferLayoutInfo>(name->getString(), parameters);
    for (const auto& child : *body->getChilds()) {
        if (auto* definition = isSubBlockContent(child.get()))
            layout->addBufferDesc(definition);
    }
    return layout;
}

bool gcDefInterpreter::getDeviceInformation(std::string name, gcDefDeviceInfo* info)
{
    gcTextBlockContent* block = getContext(name, getMainContext());
    if (!block) {
        handleInterpreterError("device not found");
        return false;
    }
    return getDeviceInformation(name, block, info, true);
}

bool gcDefInterpreter::getDeviceInformation(std::string name, gcTextBlockContent* block, gcDefDeviceInfo* info,
                                            bool withHousings)
{
    if (!block) {
        handleInterpreterError("device not found");
        return false;
    }
    if (block->getKind() != 1) {
        handleInterpreterError("invalid device-block-type in device " + name + " (do you forget qouting?)");
        return false;
    }
    if (!info)
        return true;
    info->clear();
    info->setDeviceName(name);
    if (withHousings && !getDeviceHousingInformation(block, info))
        return false;

    gcTextPosition position;
    if (gcTextContent* bl = findKeyNoCaseSensitive("BL", &position, block, 0)) {
        gcTextBlockContent* layoutBlock = getNextSubBlockContent(bl, &position);
        if (!layoutBlock) {
            handleInterpreterError("Expecting Buffer Layout after the BL-Keyword: BL{BLYT_...}");
        } else if (gcTextStringContent* layoutName = getStringContent(&position); !layoutName) {
            handleInterpreterError("Expecting a string a name for a buffer layout");
        } else {
            gcTextBlockContent* arguments = getNextSubBlockContent(layoutName, &position);
            applyDeviceBufferLayout(name, layoutName->getString(), arguments, info);
        }
    }

    gcTextContent* first = findKeyNoCaseSensitive("def:", &position, block, 1);
    if (!first) {
        handleInterpreterWarning("Device (" + name + ") has no def-line! [check device-name for special chars]");
        return true;
    }
    for (gcTextStringContent* line = isStringContent(first); line; line = getNextStringContent(line, &position))
        info->addDefLine(line->getString());
    return true;
}

bool gcDefInterpreter::getDeviceHousingInformation(gcTextContent* block, gcDefDeviceInfo* info)
{
    if (!info)
        return false;
    std::unique_ptr<gcStringList> entries = getStringVector("device_housing_list", block);
    if (!entries)
        return true;
    if (!m_housingNames) {
        handleInterpreterError(
            "(internal) gcDefInterpreter::getDeviceInformation(..): you have to call getHousingArray() before");
        return false;
    }
    for (const std::string& entry : *entries) {
        long index = qrndef::leadingDecimal(entry);
        if (index < 0 || static_cast<unsigned long>(index) >= m_housingNames->size()) {
            handleInterpreterError("device housing list entry out of range (DEVICE_HOUSING_LIST)");
            return false;
        }
        info->addHousingEntry(static_cast<int>(index));
    }
    return true;
}

bool gcDefInterpreter::applyDeviceBufferLayout(std::string device, std::string layout, gcTextBlockContent* arguments,
                                               gcDefDeviceInfo* info)
{
    if (!m_bufferLayouts) {
        handleInterpreterError("Unable to apply buffer-layout (no layouts defined)");
        return false;
    }
    if (!m_bufferNames)
        handleInterpreterWarning("No buffer names defined");
    gcDefBufferLayoutInfo* found = nullptr;
    for (const auto& candidate : *m_bufferLayouts) {
        if (candidate->getName() == layout) {
            found = candidate.get();
            break;
        }
    }
    if (!found) {
        handleInterpreterError("Layout (" + layout + ") for device " + device + " not found!");
        return false;
    }
    if (arguments && arguments->getKind() == 2) {
        int given = arguments->getNumChilds();
        int wanted = found->getNumArguments();
        if (given < wanted) {
            handleInterpreterError("Too few arguments for layout (" + layout + ") in device " + device);
            return false;
        }
        if (given > wanted) {
            handleInterpreterError("Too many arguments for layout (" + layout + ") in device " + device);
            return false;
        }
    }
    if (!found->applyArguments(arguments, m_bufferNames.get())) {
        if (!arguments)
            handleInterpreterError("Layout (" + layout + ") is parameterized! (in device " + device + ")");
        else
            handleInterpreterError("Unable to use layout (" + layout + ") for device " + device +
                                   " with theese parameters!");
        return false;
    }
    if (const gcDefBufferInfo* bad = found->findUnusableSize()) {
        gcTextBlockContent* where = arguments ? arguments : bad->getDefinitionBlock();
        handleInterpreterError("Buffer " + bad->getName() + " of layout (" + layout + ") has an unusable size (" +
                               std::to_string(bad->getSize()) + ") in device " + device + " (line " +
                               std::to_string(where ? where->getLine() : 0) + ")");
        return false;
    }
    if (info)
        info->setBufferLayout(found);
    return true;
}
