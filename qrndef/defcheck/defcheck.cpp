#include "defcheck.h"

#include "gctextfile.h"

#include <iostream>
#include <memory>

int32_t iPossibleDevices = 0;
int32_t iPlainDevices = 0;
int32_t iDevicesWithVariousPackages = 0;

// Texts quote the definition file, which is ISO 8859-1.
void handleError(std::string text) { std::cout << "Error: " << Latin1ToUtf8(text) << std::endl; }

void handleWarning(std::string text) { handleError("  + " + text); }

void testDef(gcDefInterpreter* interpreter, gcStringList* housings)
{
    if (interpreter)
        buildDeviceTree_v2(interpreter, interpreter->getMainContext(), housings);
}

void buildDeviceTree_v2(gcDefInterpreter* interpreter, gcTextContent* context, gcStringList* housings)
{
    if (!interpreter || !context || !context->getChilds())
        return;
    std::string category;
    std::string maker;
    const gcTextContentList& children = *context->getChilds();
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto* s = dynamic_cast<gcTextStringContent*>(it->get());
        if (!s)
            continue;
        const std::string& text = s->getString();
        if (!text.empty() && text.front() == ':') {
            category = text.substr(1);
            continue;
        }
        if (!text.empty() && text.back() == ':') {
            maker = text.substr(0, text.size() - 1);
            continue;
        }
        if (category.empty() || maker.empty())
            continue;
        auto element = std::next(it);
        if (element == children.end())
            return;
        ++iPossibleDevices;
        gcDefDeviceInfo record;
        auto* block = dynamic_cast<gcTextBlockContent*>(element->get());
        if (interpreter->getDeviceInformation(text, block, &record, true))
            addDevice(text, &record, housings);
        else
            handleWarning("somethink went wrong with device " + text);
        it = element;
    }
}

void addDevice(std::string name, gcDefDeviceInfo* record, gcStringList* housings)
{
    if (!record || !housings)
        return;
    if (gcDefBufferLayoutInfo* layout = record->getBufferLayout()) {
        bool physicalSeen = false;
        for (int i = 0; i < layout->getNumBuffers(); ++i) {
            if (!layout->getBuffer(i)->isVirtual()) {
                physicalSeen = true;
            } else if (!physicalSeen) {
                handleError("Error In Layout " + layout->getName() +
                            " / There is no physical buffer wehre this virtual buffer depends on");
                break;
            }
        }
    }
    ++iPlainDevices;
    std::vector<int> ids = record->getHousingIdList();
    if (ids.size() == 1) {
        ++iDevicesWithVariousPackages;
    } else if (ids.size() > 1) {
        for (int id : ids) {
            ++iDevicesWithVariousPackages;
            if (static_cast<unsigned int>(id) >= housings->size())
                handleError("Package ID out of range for device " + name);
        }
    }
}

int runDefCheck(const std::string& path)
{
    iPossibleDevices = 0;
    iPlainDevices = 0;
    iDevicesWithVariousPackages = 0;

    auto interpreter = std::make_unique<gcDefInterpreter>();
    std::cout << "LoadFile: " << (interpreter->loadFile(path) ? 1 : 0) << std::endl;
    interpreter->getAdapterArray();
    gcStringList* housings = interpreter->getHousingArray();
    interpreter->getBufferLayoutNameArray();
    gcDefBufferLayoutList* layouts = interpreter->getBufferLayoutArray();
    if (!layouts) {
        std::cout << "No Layouts!" << std::endl;
    } else {
        std::cout << "Num Layouts: " << layouts->size() << std::endl;
        for (const auto& layout : *layouts) {
            std::cout << "  + Name: " << Latin1ToUtf8(layout->getName()) << std::endl;
            std::cout << "    * Anzahl Puffer: " << layout->getNumBuffers() << std::endl;
        }
    }
    testDef(interpreter.get(), housings);
    std::cout << "Possible Plain Devices: " << iPossibleDevices << std::endl;
    std::cout << "OK Plain Devices: " << iPlainDevices << std::endl;
    std::cout << "  + With Package Variants: " << iDevicesWithVariousPackages << std::endl;
    interpreter.reset();
    return 0;
}
