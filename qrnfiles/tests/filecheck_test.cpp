// The data file check program and its helpers.
#include "filecheck.h"
#include "gcdfhexmotorola.h"
#include "testutil.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace {

std::pair<std::string, std::string> runCheck(const TempDir& dir)
{
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + QRN_FILECHECK + "' > out.txt 2> err.txt";
    EXPECT_EQ(run(cmd), 0);
    return {readFile(dir.file("out.txt")), readFile(dir.file("err.txt"))};
}

TEST(FileCheck, ProgramProbesAndReadsItsFile)
{
    struct Case {
        const char* name;
        std::string content; // empty: no file
        std::string out, err;
    };
    // clang-format off
    const Case cases[] = {
        {"S-records inside the window", lines({"S0030000FC", srec(1, 0x10, 2, {1, 2}), "S9030000FC"}),
         "file: Motorola s-record file\n  + read: 1\n", ""},
        {"S-records past the window", lines({srec(1, 0x10, 2, {1}), srec(1, 2000, 2, {2})}),
         "file: Motorola s-record file\n  + read: 1\n", "Warning: hex-data ignored (1 bytes outside the window) (1.mhx)\n"},
        {"missing file", "", "file: Binaray file\n  + read: 0\n", "Error: unable to open file (1.mhx)\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDir dir;
        if (!c.content.empty())
            writeFile(dir.file("1.mhx"), c.content);
        auto [out, err] = runCheck(dir);
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }
}

TEST(FileCheck, PatchListPrintout)
{
    TempDir dir;
    writeFile(dir.file("in.s"), lines({srec(1, 0x10, 2, {1, 2}), srec(1, 0x40, 2, {3})}));
    gcDFHexMotorola f;
    testing::internal::CaptureStdout();
    printPatchList(&f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    char b[0x100];
    ASSERT_TRUE(f.doReadFile(dir.file("in.s"), static_cast<void*>(b), 0, 0xFF, 0));
    testing::internal::CaptureStdout();
    printPatchList(&f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Patchblock (0)\n  + Start: 0x10\n  + End:   0x11\n  + Size:  0x2\n\n"
              "Patchblock (1)\n  + Start: 0x40\n  + End:   0x40\n  + Size:  0x1\n\n");
}

TEST(FileCheck, FilterTestReadsAndWritesTheSameWindow)
{
    TempDir dir;
    const std::string old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    writeFile("in.s", lines({srec(1, 0x10, 2, {1, 2})}));
    gcDFHexMotorola f;
    testing::internal::CaptureStdout();
    testFileFilter("in.s", &f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Test (Test1  )  [x]\n");
    gcDFHexMotorola g;
    std::vector<char> back(0x100001, 0x55);
    EXPECT_TRUE(g.doReadFile("dst1", std::span<char>(back), 0, 0x100000, 0));
    EXPECT_EQ(back[0x10], 1);
    EXPECT_EQ(back[0x11], 2);
    EXPECT_EQ(back[0x100000], 0);
    std::filesystem::current_path(old);
}

} // namespace
