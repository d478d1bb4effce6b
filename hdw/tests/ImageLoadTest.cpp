// Image loading: the checks on the file, the checksum kept beside the images, and what the
// simulated FPGA receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "HdwCtrlFixture.h"
#include "HdwDirectory.h"
#include "HdwFileData.h"
#include "LinkTransport.h"
#include "SimImageSet.h"
#include "SimLinkFixture.h"

namespace {

int CountDataOuts(const std::vector<quarndrv::CmdPair>& pairs)
{
    int n = 0;
    for (const auto& p : pairs)
        n += p.command == quarndrv::kDataOut;
    return n;
}

} // namespace

TEST(HdwCrc, MatchesTheStatedValuesAndTable)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(HdwCrc(abc), 0xD278);
    EXPECT_EQ(HdwCrc({}), 0xFFFF);
    EXPECT_EQ(crcxortable[0], 0x0000);
    EXPECT_EQ(crcxortable[1], 0x1021);
    EXPECT_EQ(crcxortable[2], 0x2042);
    EXPECT_EQ(crcxortable[255], 0x1EF0);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite("abc", 1, 3, f);
    EXPECT_EQ(DoHdwCrc(f), 0xD278);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

TEST(HdwFileTable, HoldsTheImageNamesOfBothGenerations)
{
    int records = 0;
    while (hdwFileData[records].Name3)
        ++records;
    EXPECT_EQ(records, kHdwFileCount);
    EXPECT_EQ(hdwFileData[kHdwFileCount].Name4, nullptr);
    struct Row {
        int id;
        std::string_view q3, q4;
    };
    // clang-format off
    const Row rows[] = {
        {0, "TESTHDW.HDW", ""},        {7, "BATTIME.HDW", "BATTIME.HDW"}, {9, "TEST1.HDW", "4TEST1.HDW"},
        {23, "SCANP11.HDW", "--------.---"}, {97, "--------.---", "4MANTST.HDW"}, {106, "", "4ST62T55.HDW"},
        {158, "3M37753.HDW", "4M37753.HDW"},
    };
    // clang-format on
    for (const Row& r : rows) {
        EXPECT_EQ(hdwFileData[r.id].Name3, r.q3) << r.id;
        EXPECT_EQ(hdwFileData[r.id].Name4, r.q4) << r.id;
    }
    // No checksum of a genuine image is compiled in.
    for (int id = 0; id < kHdwFileCount; ++id)
        ASSERT_EQ(hdwFileData[id].Crc3 | hdwFileData[id].Crc4, 0) << id;
}

TEST_F(SimLinkTest, GoodImageIsSentWholeAndResetsTheImages)
{
    MakeHdwDir({"4TEST1.HDW"});
    hdw = std::make_unique<BareHdw>(9);
    hdw->SetL1_Q00();
    hdw->EndKrnlOperation();
    sim.Driver().ClearExecutions();
    EXPECT_EQ(hdw->LoadFPGA(), -1);
    EXPECT_EQ(CountDataOuts(Executed()), 3854 * 8 + 8);
    EXPECT_TRUE(sim.Instrument().Configured());
    EXPECT_EQ(sim.Instrument().LoadedImage()[5], 'Q');
    EXPECT_EQ(hdw->GetInterfaceHdw()->GetLatch(1, 0, 0), 0);
    // Six full buffers and a final one.
    int full = 0;
    for (const auto& e : sim.Driver().Executions())
        full += e.pairs.size() == 4999;
    EXPECT_EQ(full, 6);
}

// A relative directory names a folder from the program's own, wherever the program is started.
TEST_F(SimLinkTest, RelativeDirectoryIsFoundFromTheProgramsFolder)
{
    MakeHdwDir({"4TEST1.HDW"});
    const std::filesystem::path program = ProgramDirectory();
    ASSERT_FALSE(program.empty());
    const std::string relative = std::filesystem::relative(dir, program).string() + "/";
    ASSERT_NE(relative.front(), '/');
    EXPECT_EQ(HdwDirInEffect(relative), program.string() + relative);
    EXPECT_EQ(HdwDirInEffect(dirText), dirText) << "an absolute directory stands as it is";

    // Deep enough that the relative path's ".." steps stay inside it.
    const std::filesystem::path scratch = dir.string() + "-working";
    std::filesystem::path working = scratch;
    for ([[maybe_unused]] const auto& part : program)
        working /= "w";
    std::filesystem::create_directories(working);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(working);
    InterfaceDat.HdwDir = relative.c_str();
    hdw = std::make_unique<BareHdw>(9);
    const short loaded = hdw->LoadFPGA();
    std::filesystem::current_path(before);
    std::filesystem::remove_all(scratch);
    EXPECT_EQ(loaded, -1) << "looked in " << relative << " from the working folder";
    EXPECT_TRUE(sim.Instrument().Configured());
}

TEST_F(SimLinkTest, AlternateHeaderWordIsAccepted)
{
    MakeHdwDir({});
    const auto image = MakeSimImage("4TEST1.HDW", 16, true);
    WriteFile(dir / "4TEST1.HDW", image);
    std::ofstream(dir / kHdwCrcFileName) << "4TEST1.HDW " << std::hex << HdwCrc(image) << "\n";
    hdw = std::make_unique<BareHdw>(9);
    EXPECT_EQ(hdw->LoadFPGA(), -1);
    EXPECT_TRUE(sim.Instrument().Configured());
}

TEST_F(SimLinkTest, MismatchingChecksumSendsNothing)
{
    MakeHdwDir({"4TEST1.HDW"});
    std::ofstream(dir / kHdwCrcFileName) << "4TEST1.HDW 1234\n";
    hdw = std::make_unique<BareHdw>(9);
    hdw->SetL1_Q00();
    hdw->EndKrnlOperation();
    sim.Driver().ClearExecutions();
    EXPECT_EQ(hdw->LoadFPGA(), 2006);
    EXPECT_EQ(CountDataOuts(Executed()), 0);
    EXPECT_FALSE(sim.Instrument().Configured());
    EXPECT_EQ(hdw->GetInterfaceHdw()->GetLatch(1, 0, 0), 8);
}

TEST_F(SimLinkTest, ImageWithoutChecksumEntryIsRefused)
{
    MakeHdwDir({"4TEST1.HDW"});
    std::ofstream(dir / kHdwCrcFileName) << "# nothing here\nOTHER.HDW ABCD\n4TEST1.HDW 12G4\n";
    hdw = std::make_unique<BareHdw>(9);
    EXPECT_EQ(hdw->LoadFPGA(), 2006);
    std::filesystem::remove(dir / kHdwCrcFileName);
    EXPECT_EQ(hdw->LoadFPGA(), 2006);
    EXPECT_EQ(CountDataOuts(Executed()), 0);
}

TEST_F(SimLinkTest, FileChecksFailWithTheirCodesBeforeAnyImageBit)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        short code;
    };
    auto good = MakeSimImage("4TEST1.HDW", 16);
    auto shorter = good;
    shorter.pop_back();
    auto longer = good;
    longer.push_back(0);
    auto firstByte = good;
    firstByte[0] = 0xFE;
    auto plainHeader = good; // FF 20 07 86 CF: header not bit-reversed
    plainHeader[1] = 0x20;
    plainHeader[2] = 0x07;
    plainHeader[3] = 0x86;
    plainHeader[4] = 0xCF;
    const Case cases[] = {
        {"3853 bytes", shorter, 2004},
        {"3855 bytes", longer, 2004},
        {"first byte", firstByte, 2005},
        {"header not reversed", plainHeader, 2005},
    };
    MakeHdwDir({});
    hdw = std::make_unique<BareHdw>(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "4TEST1.HDW", c.bytes);
        std::ofstream(dir / kHdwCrcFileName) << "4TEST1.HDW " << std::hex << HdwCrc(c.bytes) << "\n";
        sim.Driver().ClearExecutions();
        EXPECT_EQ(hdw->LoadFPGA(), c.code);
        EXPECT_EQ(CountDataOuts(Executed()), 0);
    }
}

TEST_F(SimLinkTest, ApiAndIdChooseTheFile)
{
    MakeHdwDir({"TEST1.HDW"});
    struct Case {
        short api;
        short id;
        short code;
    };
    const Case cases[] = {
        {-1, 9, -1},    // third generation, as 0
        {0, 9, -1},     //
        {1, 9, 2003},   // "4TEST1.HDW" is not in this directory
        {1, 23, 2003},  // "--------.---"
        {0, 106, 2003}, // no name
        {2, 9, 2003},   // no such hardware API
        {0, 159, 2003}, // past the table
        {0, -1, 2003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "api " << c.api << " id " << c.id);
        InterfaceDat.SetHdwApi(c.api);
        BareHdw obj(c.id);
        EXPECT_EQ(obj.LoadFPGA(), c.code);
    }
}

TEST_F(SimLinkTest, LoadUsesTheObjectsOwnFileId)
{
    MakeHdwDir({"4TEST1.HDW"});
    hdw = std::make_unique<BareHdw>(9);
    BareHdw other(23);
    other.SetHdwFileIDtoIntFaceHdw();
    EXPECT_EQ(hdw->LoadFPGA(), -1);
    EXPECT_EQ(hdw->GetInterfaceHdw()->GetHdwFileID(), 9);
}

TEST_F(SimLinkTest, ResetHandshakeFailuresAreReported)
{
    MakeHdwDir({"4TEST1.HDW"});
    hdw = std::make_unique<BareHdw>(9);
    sim.Instrument().SetBusyStuck(true);
    EXPECT_EQ(hdw->LoadFPGA(), 2001);
    EXPECT_EQ(sim.Port().Control() & 1, 0); // strobe left at 0
    sim.Instrument().SetBusyStuck(false);
    EXPECT_EQ(hdw->LoadFPGA(), 2002);
    EXPECT_EQ(sim.Port().Control() & 1, 1);
    EXPECT_EQ(CountDataOuts(Executed()), 0);
    sim.Instrument().SetBusyStuck(std::nullopt);
    EXPECT_EQ(hdw->LoadFPGA(), -1);
}

// Executions of a load, counted from its first: 1 and 2 read BUSY for the reset check, 3 to 8
// run the image as the buffer fills, 9 sends the rest.
TEST_F(SimLinkTest, ALoadWithAFailedExecutionFails)
{
    struct Case {
        int from, to; // executions refused
        short code;
    } cases[] = {{1, 1, 2001}, {2, 2, 2002}, {3, 8, 2022}, {5, 5, 2022}, {9, 9, 2022}, {0, 0, -1}};
    MakeHdwDir({"4TEST1.HDW"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        auto count = std::make_shared<int>(-1); // -1: not counting yet
        SetDriverTransportFactory([this, count, c] {
            return std::make_unique<ShapedTransport>(
                sim.MakeTransport(),
                [count, c](const quarndrv::CmdBlock&) {
                    if (*count < 0)
                        return false;
                    ++*count;
                    return *count >= c.from && *count <= c.to;
                },
                nullptr);
        });
        hdw = std::make_unique<BareHdw>(9);
        hdw->EndKrnlOperation();
        GlobelErrorCount = 0;
        *count = 0;
        EXPECT_EQ(hdw->LoadFPGA(), c.code);
        EXPECT_EQ(*count, c.code == -1 || c.to > 2 ? 9 : c.to) << "executions made";
        if (c.code != -1) {
            ASSERT_FALSE(Errors().empty());
            EXPECT_EQ(Errors().front(), 2022) << "the failed execution is recorded";
        }
        hdw.reset();
        SetDriverTransportFactory(nullptr);
    }
}

TEST_F(SimLinkTest, MissingDirectoryIs2013AndSendsNothing)
{
    hdw = std::make_unique<BareHdw>(9);
    EXPECT_EQ(hdw->LoadFPGA(), 2013);
    hdw->EndKrnlOperation();
    for (const auto& p : Executed())
        EXPECT_EQ(p.command, quarndrv::kEnd);
}

TEST_F(SimLinkTest, DirectoryWithoutSlashRunsIntoTheName)
{
    MakeHdwDir({});
    const std::string prefix = dir.string() + "/img-";
    const auto image = MakeSimImage("4TEST1.HDW", 16);
    WriteFile(prefix + "4TEST1.HDW", image);
    std::ofstream(prefix + kHdwCrcFileName) << "4TEST1.HDW " << std::hex << HdwCrc(image) << "\n";
    InterfaceDat.HdwDir = prefix.c_str();
    hdw = std::make_unique<BareHdw>(9);
    EXPECT_EQ(hdw->LoadFPGA(), -1);
}

TEST_F(SimLinkTest, DirectPortModeLoadsAndSpeaksOnTheSamePort)
{
    Wire(false);
    MakeHdwDir({"4TEST1.HDW"});
    hdw = std::make_unique<BareHdw>(9);
    EXPECT_EQ(hdw->LoadFPGA(), -1);
    EXPECT_TRUE(sim.Instrument().Configured());
    EXPECT_TRUE(sim.Driver().Executions().empty());
    sim.Instrument().ClearTrace();
    hdw->SetL2_Q51();
    hdw->SetReadbackChannel(6);
    EXPECT_EQ(sim.Instrument().TraceBytes(), (std::vector<uint8_t>{0x71, 0x35, 0x70, 0x56}));
}

TEST_F(SimLinkTest, ByteWideImageGivesAByteWideRegister)
{
    MakeHdwDir({"4EP8.HDW"});
    hdw = std::make_unique<BareHdw>(2);
    ASSERT_EQ(hdw->LoadFPGA(), -1);
    EXPECT_EQ(sim.Instrument().DataWidth(), 8);
}

TEST(HdwCrcFile, FirstLineNamingTheFileDecides)
{
    struct Case {
        const char* text;
        std::optional<uint16_t> expected;
    };
    const Case cases[] = {
        {"4TEST1.HDW 1A2b\n", 0x1A2B},
        {"# 4TEST1.HDW 0000\n\n4TEST1.HDW FFFF", 0xFFFF},
        {"4TEST1.HDWX 1234\n4TEST1.HDW 0001\n", 0x0001},
        {"4TEST1.HDW 12345\n4TEST1.HDW 0001\n", std::nullopt},
        {"4TEST1.HDW 12\n", std::nullopt},
        {"4TEST1.HDW 1234 extra\n", std::nullopt},
        {"4test1.hdw 1234\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindExpectedHdwCrc(c.text, "4TEST1.HDW"), c.expected) << c.text;
}

TEST_F(SimLinkTest, GeneratedImageSetLoadsForBothGenerations)
{
    MakeHdwDir({});
    ASSERT_TRUE(WriteSimImageSet(dirText));
    struct Case {
        short api;
        short id;
        uint8_t width;
    };
    const Case cases[] = {{1, 9, 16}, {0, 9, 16}, {0, 2, 8}, {1, 7, 8}, {1, 158, 16}, {0, 0, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "api " << c.api << " id " << c.id);
        InterfaceDat.SetHdwApi(c.api);
        BareHdw obj(c.id);
        EXPECT_EQ(obj.LoadFPGA(), -1);
        EXPECT_TRUE(sim.Instrument().Configured());
        EXPECT_EQ(sim.Instrument().DataWidth(), c.width);
    }
    InterfaceDat.SetHdwApi(1);
    BareHdw none(0); // no fourth-generation image for id 0
    EXPECT_EQ(none.LoadFPGA(), 2003);
}
