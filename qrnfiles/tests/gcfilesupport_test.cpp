// Format registry and probing.
#include "gcdfbin.h"
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"
#include "gcfilesupport.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testutil;

namespace {

TEST(gcFileSupport, ListsTheThreeFormatsForBothOperations)
{
    gcFileSupport reg;
    const char* descs[] = {"Intel hex-file", "Motorola s-record file", "Binaray file"};
    const char* filters[] = {"*.hex *.HEX *.ihx",
                             "*.mhx *.MHX *.ms1 *.ms2 *.ms3 *.s1 *.s2 *.s3 *.s19 *.s28 *.s37 *.srec *.mot",
                             "*.bin *.BIN *.*"};
    for (gcFileSupport::tFOperation op : {gcFileSupport::foRead, gcFileSupport::foWrite}) {
        EXPECT_EQ(reg.getNumFileTypes(op), 3);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(reg.getFileType(op, i), descs[i]);
            EXPECT_EQ(reg.getFileFilter(op, i), filters[i]);
            EXPECT_NE(reg.getFromIndex(op, i), nullptr);
        }
        EXPECT_EQ(reg.getFileType(op, 3), "");
        EXPECT_EQ(reg.getFileFilter(op, 3), "");
        EXPECT_EQ(reg.getFromIndex(op, 3), nullptr);
    }
    EXPECT_EQ(reg.getNumFileTypes(2), 0);
    EXPECT_EQ(reg.getFromIndex(2, 0), nullptr);
}

TEST(gcFileSupport, CreatesFormatsFromFilterLines)
{
    gcFileSupport reg;
    struct Case {
        std::string text;
        std::string desc; // empty: no format
    };
    const Case cases[] = {
        {"Binaray file (*.bin *.BIN *.*)", "Binaray file"},
        {"binaray file (*.bin *.BIN *.*)", ""},
        {"Intel hex-file (*.hex *.HEX)", "Intel hex-file"},
        {"Motorola s-record file (*.mhx)", "Motorola s-record file"},
        {"Autodetect (*)", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<gcDataFile> f(reg.createFileSupport(c.text));
        if (c.desc.empty()) {
            EXPECT_EQ(f, nullptr) << c.text;
        } else {
            ASSERT_NE(f, nullptr) << c.text;
            EXPECT_EQ(f->getShortDesc(), c.desc);
            EXPECT_NE(f.get(), reg.getFromIndex(0, 0));
        }
    }
}

TEST(gcFileSupport, ProbesInRegistryOrderWithoutPrinting)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        std::string desc;
    };
    const Case cases[] = {
        {"intel.txt", lines({ihex(0, 0, {1, 2}), ":00000001FF"}), "Intel hex-file"},
        {"moto.txt", lines({"S0030000FC", srec(1, 0, 2, {1})}), "Motorola s-record file"},
        {"moto-first-s1.txt", lines({srec(1, 0, 2, {1})}), "Motorola s-record file"},
        {"text.txt", "just some text\nwithout records\n", "Binaray file"},
        {"broken.hex", ":01GG\n", "Binaray file"},
        {"binary.bin", std::string("\x00\x01\x02:\xFF\n", 6), "Binaray file"},
    };
    gcFileSupport reg;
    for (const Case& c : cases) {
        writeFile(dir.file(c.name), c.content);
        testing::internal::CaptureStderr();
        std::unique_ptr<gcDataFile> f(reg.doAutoProbeFileType(dir.file(c.name)));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getShortDesc(), c.desc) << c.name;
    }
    std::unique_ptr<gcDataFile> missing(reg.doAutoProbeFileType(dir.file("missing")));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getShortDesc(), "Binaray file");
}

TEST(gcFileSupport, EmptyRegistryGivesNothing)
{
    gcFileSupport reg;
    reg.cleanUpFileFormats();
    EXPECT_EQ(reg.getNumFileTypes(0), 0);
    EXPECT_EQ(reg.doAutoProbeFileType("x"), nullptr);
    EXPECT_EQ(reg.createFileSupport("Binaray file"), nullptr);
    reg.cleanUp();
    reg.addFileType(new gcDFBin);
    EXPECT_EQ(reg.getNumFileTypes(0), 0);
}

} // namespace
