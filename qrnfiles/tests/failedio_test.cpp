// Failed saves and loads: the old file and the buffer stay as they were, and
// every message names the file.
#include "gcdfbin.h"
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"
#include "testutil.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

using namespace testutil;

namespace {

// Keeps the messages instead of printing them.
template <class Format>
class Recording : public Format {
public:
    std::string messages;
    void handleError(std::string text) override { messages += "E: " + text + "\n"; }
    void handleWarning(std::string text) override { messages += "W: " + text + "\n"; }
};

struct FormatCase {
    const char* name;
    std::function<std::unique_ptr<gcDataFile>()> make;
    std::function<std::string&(gcDataFile&)> messages;
};

template <class Format>
FormatCase formatCase(const char* name)
{
    // clang-format off
    return {name, [] { return std::make_unique<Recording<Format>>(); },
            [](gcDataFile &f) -> std::string & { return static_cast<Recording<Format> &>(f).messages; }};
    // clang-format on
}

const FormatCase formats[] = {
    formatCase<gcDFHexIntel>("Intel hex"),
    formatCase<gcDFHexMotorola>("S-records"),
    formatCase<gcDFBin>("binary"),
};

std::vector<std::string> filesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Under a file size limit the write fails midway; exit status 0 when it
// failed with a message naming the file, 1 when it succeeded, 2 otherwise.
[[noreturn]] void saveUnderLimit(const FormatCase& c, const std::string& name, bool paged)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::vector<char> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    auto f = c.make();
    bool ok = false;
    if (paged) {
        // Inside a death test the memory's report goes to the captured error output.
        auto vmm = std::make_unique<gcVMM>();
        vmm->setMemoryModell(new gcVMM32BitFast);
        vmm->setBlock(0, data.data(), static_cast<vmm_int>(data.size()));
        ok = f->doWriteFile(name, vmm.get(), 0, data.size() - 1, 0);
    } else {
        ok = f->doWriteFile(name, std::span<const char>(data), 0, data.size() - 1, 0);
    }
    if (ok)
        std::exit(1);
    std::exit(c.messages(*f).find("(" + name + ")\n") != std::string::npos ? 0 : 2);
}

TEST(FailedSave, WriteFailingMidwayKeepsTheOldFile)
{
    for (const FormatCase& c : formats) {
        for (bool paged : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (paged ? ", paged" : ", flat"));
            TempDir dir;
            const std::string name = dir.file("old.dat");
            writeFile(name, "the old contents");
            EXPECT_EXIT(saveUnderLimit(c, name, paged), testing::ExitedWithCode(0), "");
            EXPECT_EQ(readFile(name), "the old contents");
            EXPECT_EQ(filesIn(dir), std::vector<std::string>{"old.dat"}) << "no temporary file is left";
        }
    }
}

TEST(FailedSave, RefusedWindowKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        FormatCase format;
        uint64_t fileOffset;
        std::string message;
    };
    const Case cases[] = {
        {formats[0], 0xFFFFFFF0u, "E: invalid buffer settings"},
        {formats[1], 0xFFFFFFF0u, "E: write operation failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.name);
        TempDir dir;
        const std::string name = dir.file("old.dat");
        writeFile(name, "the old contents");
        const std::vector<char> data(32, 'x');
        auto f = c.format.make();
        EXPECT_FALSE(f->doWriteFile(name, std::span<const char>(data), 0, 31, c.fileOffset));
        EXPECT_EQ(c.format.messages(*f), c.message + " (" + name + ")\n");
        EXPECT_EQ(readFile(name), "the old contents");
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"old.dat"});
    }
}

TEST(FailedSave, SuccessfulSaveReplacesTheFile)
{
    for (const FormatCase& c : formats) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string name = dir.file("old.dat");
        writeFile(name, std::string(5000, 'o'));
        const std::vector<char> data = {1, 2, 3};
        auto f = c.make();
        ASSERT_TRUE(f->doWriteFile(name, std::span<const char>(data), 0, 2, 0));
        auto back = c.make();
        std::vector<char> buffer(3, 0);
        ASSERT_TRUE(back->doReadFile(name, std::span<char>(buffer), 0, 2, 0));
        EXPECT_EQ(buffer, data);
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"old.dat"});
        EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::owner_write,
                  std::filesystem::perms::owner_write);
    }
}

// The replaced file keeps its permission bits, and a link keeps pointing at it.
TEST(FailedSave, ReplacedFileKeepsModeAndLink)
{
    for (const FormatCase& c : formats) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string name = dir.file("old.dat");
        const std::string link = dir.file("link.dat");
        writeFile(name, "the old contents");
        std::filesystem::permissions(name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::filesystem::create_symlink(name, link);
        const std::vector<char> data = {1, 2, 3};
        auto f = c.make();
        ASSERT_TRUE(f->doWriteFile(link, std::span<const char>(data), 0, 2, 0));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_NE(readFile(name), "the old contents");
        EXPECT_EQ(std::filesystem::status(name).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"link.dat", "old.dat"}));
    }
}

TEST(FailedLoad, BufferAndMemoryStayAsTheyWere)
{
    struct Case {
        const char* name;
        FormatCase format;
        std::string file;
        std::string message;
    };
    const std::string intelEnd = ":00000001FF";
    const Case cases[] = {
        {"Intel, check sum error on line 3", formats[0],
         lines({ihex(0, 0, {1, 2}), ihex(0, 2, {3, 4}), ":0100040005FF", intelEnd}), "E: check sum error (line 3)"},
        {"Intel, truncated last line", formats[0], lines({ihex(0, 0, {1, 2}), ihex(0, 2, {3, 4}), ":0400040005"}),
         "E: check sum error (line 3)"},
        {"S-records, check sum error on line 3", formats[1],
         lines({srec(1, 0, 2, {1, 2}), srec(1, 2, 2, {3, 4}), "S1050004050600"}), "E: check sum error (line 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string name = dir.file("in.dat");
        writeFile(name, c.file);
        auto f = c.format.make();
        std::vector<char> buffer(16, 'U');
        EXPECT_FALSE(f->doReadFile(name, std::span<char>(buffer), 0, 15, 0));
        EXPECT_EQ(buffer, std::vector<char>(16, 'U'));
        EXPECT_EQ(f->getNumPatchBlocks(), 0);
        auto vmm = fastMemory();
        EXPECT_FALSE(f->doReadFile(name, vmm.get(), 0, 15, 0));
        for (vmm_int a = 0; a < 16; ++a)
            EXPECT_FALSE(vmm->isByteMapped(a)) << a;
        EXPECT_EQ(c.format.messages(*f), c.message + " (" + name + ")\n" + c.message + " (" + name + ")\n");
    }
}

TEST(DataFileFolder, ReadAndWriteSayItIsAFolder)
{
    for (const FormatCase& c : formats) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.file("sub");
        std::filesystem::create_directory(folder);
        auto f = c.make();
        std::vector<char> buffer(4, 'U');
        EXPECT_FALSE(f->doReadFile(folder, std::span<char>(buffer), 0, 3, 0));
        EXPECT_FALSE(f->doWriteFile(folder, std::span<const char>(buffer), 0, 3, 0));
        EXPECT_EQ(c.messages(*f), "E: unable to open file (" + folder +
                                      " is a directory)\n"
                                      "E: unable to open file for writing (" +
                                      folder + " is a directory)\n");
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"sub"});
    }
}

} // namespace
