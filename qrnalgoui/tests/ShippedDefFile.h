// The shipped definition file "quarn32.def" read as the device tree reads it: every device with
// its Q3 definition line, and the records the facade builds for a line on device selection.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "GCAlgoQrn3UiControl.h"
#include "Makealgo.h"
#include "gcdefinterpreter.h"
#include <string_view>

#include "gcdefrecords.h"
#include "gcdeviceqrnxitem.h"
#include "gctextcontent.h"

namespace {

const std::filesystem::path kDefFile = std::filesystem::path(QRN_SOURCE_DIR) / "data/quarn32.def";

struct DefDevice {
    std::string name;
    gcDefDeviceInfo info;
    gcDeviceQRNXItem item;
    uint32_t bufferBytes = 0;
};

// Every device of the file with its Q3 definition line, in file order; with "QRN4DEF" the
// devices that have a Q4 line, with that line.
std::vector<std::unique_ptr<DefDevice>> LoadDevices(gcDefInterpreter& def, const char* keyword = "QRN3DEF")
{
    const bool q3 = std::string_view(keyword) == "QRN3DEF";
    std::vector<std::unique_ptr<DefDevice>> devices;
    def.getAdapterArray();
    EXPECT_NE(def.getHousingArray(), nullptr);
    def.getBufferLayoutNameArray();
    EXPECT_NE(def.getBufferLayoutArray(), nullptr);
    gcTextContent* main = def.getMainContext();
    if (main == nullptr || main->getChilds() == nullptr)
        return devices;
    const gcTextContentList& children = *main->getChilds();
    bool category = false, maker = false;
    for (auto it = children.begin(); it != children.end(); ++it) {
        auto* s = dynamic_cast<gcTextStringContent*>(it->get());
        if (s == nullptr || s->getString().empty())
            continue;
        if (s->getString().front() == ':' || s->getString().back() == ':') {
            (s->getString().front() == ':' ? category : maker) = true;
            continue;
        }
        if (!category || !maker)
            continue;
        auto next = std::next(it);
        auto* block = next == children.end() ? nullptr : dynamic_cast<gcTextBlockContent*>(next->get());
        auto d = std::make_unique<DefDevice>();
        d->name = s->getString();
        EXPECT_TRUE(def.getDeviceInformation(d->name, block, &d->info, true)) << d->name;
        const std::vector<int> packages = d->info.getHousingIdList();
        EXPECT_FALSE(packages.empty()) << d->name;
        const int package = packages.empty() ? 0 : packages.front();
        const bool applied = d->info.applyDeviceInformation(keyword, package, &d->item);
        if (!applied && q3) {
            // Only a device of the Q4 programmer goes without a Q3 line.
            gcDeviceQRNXItem q4Line;
            EXPECT_TRUE(d->info.applyDeviceInformation("QRN4DEF", package, &q4Line)) << d->name;
        }
        if (!applied) {
            it = next;
            continue;
        }
        if (gcDefBufferLayoutInfo* layout = d->info.getBufferLayout(); layout && layout->getNumBuffers() > 0)
            d->bufferBytes = static_cast<uint32_t>(layout->getBuffer(0)->getByteSize());
        devices.push_back(std::move(d));
        it = next;
    }
    return devices;
}

// The records of a device as the facade builds them on device selection.
struct DeviceRecords {
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_DEVICE_PARA para{};
    GCAlgoQrn3UiControl facade;

    // On a programmer of the type (2: a Q4, which a Q4 line needs).
    bool Select(gcDeviceQRNXItem& item, int programmerType = 0)
    {
        facade.SetActiveQrnCfgDataPointer(&ui, &para);
        facade.InitAlgoDocData(&ui, &para);
        return facade.CfgAlgoDataOnDeviceSelect(programmerType, &item) != 0;
    }
    ~DeviceRecords() { delete[] static_cast<uint8_t*>(para.CfgStruct); }
    BASE_PARAM_STRUCT* Base() { return static_cast<BASE_PARAM_STRUCT*>(para.CfgStruct); }
    // A fresh algorithm of the device's number on the hardware object, initialised and configured.
    std::unique_ptr<AlgoBase> Algo(Hdw* hdw, TAG_GLOBAL_ALGOCTRL_DATA& ctrl)
    {
        std::unique_ptr<AlgoBase> a(CreateQrn3Algo(hdw, &para, &ui));
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        a->Config();
        return a;
    }
};

} // namespace
