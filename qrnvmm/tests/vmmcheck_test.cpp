// The paged-memory check program and its helpers.
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"
#include "vmmcheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class ScratchDir {
public:
    ScratchDir() : m_old(std::filesystem::current_path())
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qrnvmm-XXXXXX").string();
        m_path = ::mkdtemp(tmpl.data());
        std::filesystem::current_path(m_path);
    }
    ~ScratchDir()
    {
        std::filesystem::current_path(m_old);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_old;
    std::filesystem::path m_path;
};

std::string slurp(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::unique_ptr<gcVMM> fastMemory()
{
    auto vmm = std::make_unique<gcVMM>();
    testing::internal::CaptureStderr();
    vmm->setMemoryModell(new gcVMM32BitFast);
    testing::internal::GetCapturedStderr();
    return vmm;
}

// Runs the check program in the scratch folder; its exit status and error output.
std::pair<int, std::string> runCheck(const ScratchDir& dir)
{
    const std::string cmd = std::string("cd '") + dir.file("") + "' && '" + QRN_VMMCHECK + "' 2> err.txt";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir.file("err.txt"))};
}

TEST(VmmCheck, ProgramWritesTheWindowAndReportsUsage)
{
    ScratchDir dir;
    std::ofstream(dir.file("source.in")) << "anything";
    auto [status, err] = runCheck(dir);
    EXPECT_EQ(status, 0);
    std::istringstream lines(err);
    std::string l;
    std::vector<std::string> got;
    while (std::getline(lines, l))
        got.push_back(l);
    ASSERT_EQ(got.size(), 7u) << err;
    EXPECT_EQ(got[0], "VMM test v0.8");
    EXPECT_EQ(got[1], "Create space for 256 base Entrys...");
    EXPECT_EQ(got[2], "Create space for 4096 base Entrys...");
    EXPECT_EQ(got[4], "Starting timer...");
    EXPECT_EQ(got[5].rfind("Time ellapsed: ", 0), 0u);
    const std::string before = "Memory usage before map big blocks: ", after = "Memory usage after  map big blocks: ";
    ASSERT_EQ(got[3].rfind(before, 0), 0u);
    ASSERT_EQ(got[6].rfind(after, 0), 0u);
    const unsigned long used0 = std::stoul(got[3].substr(before.size()));
    const unsigned long used1 = std::stoul(got[6].substr(after.size()));
    EXPECT_GE(used1 - used0, 4 * (sizeof(gcVMMPage) + 4608));

    // 10 bytes of offset, then the window 0x3230..0x4001.
    std::string expected(10 + 0x4001 - 0x3230 + 1, '\0');
    expected[10] = 0x41;
    expected.back() = 0x41;
    EXPECT_TRUE(slurp(dir.file("test.bin")) == expected);
}

TEST(VmmCheck, ProgramNeedsItsSourceFile)
{
    ScratchDir dir;
    auto [status, err] = runCheck(dir);
    EXPECT_EQ(status, 77);
    EXPECT_NE(err.find("Unable to open Source File!\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("test.bin")));
}

// A source that is a folder, or a "test.bin" that cannot be written, ends the
// program with a failure status.
TEST(VmmCheck, ProgramFailsWhenItsFilesAreUnusable)
{
    struct Case {
        const char* what;
        bool sourceIsFolder;
        bool targetIsFolder;
        int status;
    };
    const Case cases[] = {
        {"source.in is a folder", true, false, 77},
        {"test.bin is a folder", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (c.sourceIsFolder)
            std::filesystem::create_directory(dir.file("source.in"));
        else
            std::ofstream(dir.file("source.in")) << "anything";
        if (c.targetIsFolder)
            std::filesystem::create_directory(dir.file("test.bin"));
        auto [status, err] = runCheck(dir);
        EXPECT_EQ(status, c.status) << err;
        if (c.sourceIsFolder) {
            EXPECT_NE(err.find("Unable to open Source File!\n"), std::string::npos);
        }
    }
}

TEST(VmmCheck, PageCounterCountsEveryPage)
{
    auto vmm = fastMemory();
    vmm->setByte(0x3230, 0x41);
    vmm->setByte(0x4001, 0x41);
    vmm->setByte(0xFFFF, 0x50);
    vmm->setByte(0x10001, 0x65);
    auto* counter = new gcPageCountHandler;
    EXPECT_TRUE(vmm->forAllMappedPages(counter, false));
    EXPECT_EQ(counter->getCount(), 5u);
    testing::internal::CaptureStderr();
    delete counter;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gcPageCountHandler:: 5 pages are mapped.\n");
}

TEST(VmmCheck, MemoryMapShowsEachPageBlock)
{
    ScratchDir dir;
    auto vmm = fastMemory();
    vmm->setByte(0x3230, 0x41);
    vmm->setByte(0x3231, static_cast<char>(0xC3));
    writeMemoryMap(vmm.get());
    std::string rows;
    for (int i = 0; i < 256; ++i) {
        std::string row;
        for (int j = 0; j < 16; ++j)
            row += "---- ";
        rows += row + "\n";
    }
    std::string page3 = rows;
    // Entries 0x230 and 0x231 of the page at 0x3000: row 0x23, columns 0 and 1.
    const size_t at = 0x23 * (16 * 5 + 1);
    page3.replace(at, 10, "0x41 0xffffffc3 ");
    EXPECT_EQ(slurp(dir.file("vmm.mmap")), "- Address 0x0 - \n" + rows + "\n\n- Address 0x3000 - \n" + page3 + "\n\n");
}

TEST(VmmCheck, CopyAndLoadHelpers)
{
    ScratchDir dir;
    auto vmm = fastMemory();
    const std::string text = "paged memory check";
    vmm->setBlock(0x5FFA, text.data(), static_cast<vmm_int>(text.size()));
    writeVMMToDisc(vmm.get(), 0x5FF8, 0x5FF8 + static_cast<vmm_int>(text.size()) + 3);
    EXPECT_EQ(slurp(dir.file("dst.mmap")), std::string(2, '\0') + text + std::string(2, '\0'));

    std::string big(10000, 0);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251);
    std::ofstream(dir.file("load.bin"), std::ios::binary) << big;
    loadBinaryToVMM(vmm.get(), dir.file("load.bin").c_str(), 0x7FFFF000u, 3000);
    std::string back(big.size(), 0);
    vmm->getBlock(0x7FFFF000u, back.data(), static_cast<vmm_int>(back.size()));
    EXPECT_TRUE(back == big);
    EXPECT_FALSE(vmm->isByteMapped(0x7FFFF000u + 10000u));
    EXPECT_EXIT(loadBinaryToVMM(vmm.get(), dir.file("none").c_str(), 0, 16), testing::ExitedWithCode(77),
                "Unable to open Source File!");
}

} // namespace
