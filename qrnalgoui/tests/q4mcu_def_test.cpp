// The shipped 18-pin Z8 controllers against their datasheet pinout: in the 40-pin socket the
// part sits at the bottom (device pin n on socket pin n + 11), so Vcc (device pin 5) is socket
// pin 16 and ground (device pin 14) socket pin 25; the Z86E's EPM (device pin 9) is socket pin 20.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ShippedDefFile.h"

TEST(Q4McuDef, ShippedZ8PartsAgreeWithTheirPinout)
{
    struct Sheet {
        const char* name;
        uint32_t bytes;
        const char* vcc;
        const char* gnd;
        const char* vpp; // nullptr: not checked
    } const sheets[] = {
        {"Z8 OTP 1K (Q4)", 1024, "16", "25", nullptr},
        {"Z86E04 (Q4)", 1024, "16", "25", "20"},
    };
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string()));
    const auto devices = LoadDevices(def, "QRN4DEF");
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const auto it =
            std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d->name == sheet.name; });
        ASSERT_NE(it, devices.end());
        DeviceRecords r;
        ASSERT_TRUE(r.Select((*it)->item, 2));
        const auto* rec = CfgRecordAs<XX_Q4CFG_STRUCT>(r.para.CfgStruct);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->LastAddr + 1, sheet.bytes);
        EXPECT_EQ(std::string(rec->Hdw.VccPins), sheet.vcc);
        EXPECT_EQ(std::string(rec->Hdw.GndPins), sheet.gnd);
        if (sheet.vpp != nullptr) {
            EXPECT_EQ(std::string(rec->Hdw.VppPins), sheet.vpp);
        }
    }
}
