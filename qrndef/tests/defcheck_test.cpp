#include "defcheck.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string runCaptured(const std::string& path)
{
    ::testing::internal::CaptureStdout();
    int rc = runDefCheck(path);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    return out;
}

TEST(DefCheck, ReportsSampleFile)
{
    EXPECT_EQ(runCaptured("data/sample.def"),
              "LoadFile: 1\n"
              "Num Layouts: 4\n"
              "  + Name: BLYT_MEM\n"
              "    * Anzahl Puffer: 1\n"
              "  + Name: BLYT_MCU\n"
              "    * Anzahl Puffer: 3\n"
              "  + Name: BLYT_PLD\n"
              "    * Anzahl Puffer: 1\n"
              "  + Name: BLYT_SHADOW\n"
              "    * Anzahl Puffer: 2\n"
              "Error: Error In Layout BLYT_SHADOW / There is no physical buffer wehre this virtual buffer depends on\n"
              "Error: Package ID out of range for device KV52 shadow\n"
              "Error:   + somethink went wrong with device AR20V8\n"
              "Possible Plain Devices: 7\n"
              "OK Plain Devices: 6\n"
              "  + With Package Variants: 9\n"
              "~gcDefInterpreter\n");
    EXPECT_EQ(iPossibleDevices, 7);
    EXPECT_EQ(iPlainDevices, 6);
    EXPECT_EQ(iDevicesWithVariousPackages, 9);
}

TEST(DefCheck, UnreadableFile)
{
    TempDir dir;
    EXPECT_EQ(runCaptured((dir.path() / "missing.def").string()), "LoadFile: 0\n"
                                                                  "No Layouts!\n"
                                                                  "Possible Plain Devices: 0\n"
                                                                  "OK Plain Devices: 0\n"
                                                                  "  + With Package Variants: 0\n"
                                                                  "~gcDefInterpreter\n");
}

TEST(DefCheck, FixedPath) { EXPECT_STREQ(defCheckPath, "/mnt/quarn-software/ui/mainwidget/quarn32.def"); }

struct WalkCase {
    const char* label;
    std::string text;
    std::string errors; // the lines between the layout list and the counters
    int possible, plain, variants;
};

TEST(DefCheck, DeviceWalk)
{
    const std::string head = "housing_list { \"A\", \"B\", \"C\", \"D\" }\n"
                             "buffer_names { \"M\" }\n"
                             "buffer_layouts { V ( ) { { \"M\", 0, 0, 1, 0 } { \"P\", 0, 0, 1, 0 } } }\n";
    const std::string line = " QRN3DEF: 1 0 0 0 8 1 0 10 0 0 0 8 FF 0 0 : X\n";
    const WalkCase cases[] = {
        {"headings_first", head + "X { }\nMaker:\nY {" + line + "}\n:Cat\nZ {" + line + "}\n", "", 1, 1, 1},
        {"name_without_block", head + ":C\nM:\nA B\nC {" + line + "}\n",
         "Error:   + somethink went wrong with device A\n", 2, 1, 1},
        // The file's ISO 8859-1 name reaches the terminal in UTF-8.
        {"latin1_name_without_block", head + ":C\nM:\nA\xe4 B\nC {" + line + "}\n",
         "Error:   + somethink went wrong with device A\xc3\xa4\n", 2, 1, 1},
        {"last_name_without_element", head + ":C\nM:\nC {" + line + "}\nLAST\n", "", 1, 1, 1},
        {"virtual_first_each_device", head + ":C\nM:\nA { BL { V }\n" + line + "}\nB { BL { V }\n" + line + "}\n",
         "Error: Error In Layout V / There is no physical buffer wehre this virtual buffer depends on\n"
         "Error: Error In Layout V / There is no physical buffer wehre this virtual buffer depends on\n",
         2, 2, 2},
        {"packages_0_and_5", head + ":C\nM:\nA {\n QRN3DEF: 1 0,5 0 0 8 1 0 10 0 0 0 8 FF 0 0 : X\n}\n",
         "Error: Package ID out of range for device A\n", 1, 1, 2},
        {"no_def_lines", head + ":C\nM:\nA { }\n", "", 1, 1, 0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        std::string out = runCaptured(dir.write("t.def", c.text));
        const std::string layouts = "LoadFile: 1\nNum Layouts: 1\n  + Name: V\n    * Anzahl Puffer: 2\n";
        EXPECT_EQ(out, layouts + c.errors + "Possible Plain Devices: " + std::to_string(c.possible) +
                           "\nOK Plain Devices: " + std::to_string(c.plain) +
                           "\n  + With Package Variants: " + std::to_string(c.variants) + "\n~gcDefInterpreter\n");
    }
}

TEST(DefCheck, NothingWithoutHousingNames)
{
    iPlainDevices = 0;
    gcDefDeviceInfo record;
    record.addDefLine("QRN3DEF: 1 0,9 0 0 8 1 0 10 0 0 0 8 FF 0 0 : X");
    addDevice("A", &record, nullptr);
    EXPECT_EQ(iPlainDevices, 0);
    buildDeviceTree_v2(nullptr, nullptr, nullptr);
    testDef(nullptr, nullptr);
}

} // namespace
