// Files made by srec_cat and objcopy read byte for byte like the peers read
// them, and files we write read back by srec_cat.
#include "gcdfhexintel.h"
#include "gcdfhexmotorola.h"
#include "gcvmemorymodell.h"
#include "gcvmmbase.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace testutil;

namespace {

// "S" and a record type digit, appended rather than added: g++ 12 at -O3 reports
// a false -Wrestrict on `"literal" + std::string&&`.
std::string recordType(int type)
{
    std::string s(1, 'S');
    s.append(std::to_string(type));
    return s;
}

struct Block {
    uint64_t address;
    size_t size;
};

std::string randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, 0);
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Writes each block as its own binary file; returns the srec_cat inputs for them.
std::string blockInputs(const TempDir& dir, const std::vector<Block>& blocks, std::string& image)
{
    std::string args;
    uint64_t top = 0;
    for (const Block& b : blocks)
        top = std::max<uint64_t>(top, b.address + b.size);
    image.assign(top, '\0');
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::string data = randomBytes(blocks[i].size, static_cast<unsigned>(i + 1));
        const std::string name = dir.file("part" + std::to_string(i) + ".bin");
        writeFile(name, data);
        image.replace(blocks[i].address, data.size(), data);
        args += " '" + name + "' -binary -offset " + std::to_string(blocks[i].address);
    }
    return args;
}

std::vector<std::pair<uint64_t, uint64_t>> blocksOf(gcDataFile& f)
{
    std::vector<std::pair<uint64_t, uint64_t>> b;
    for (int i = 0; i < f.getNumPatchBlocks(); ++i)
        b.emplace_back(f.getPatchBlock(i)->getStartInBuffer(), f.getPatchBlock(i)->getSizeInBuffer());
    return b;
}

std::vector<std::pair<uint64_t, uint64_t>> asPairs(const std::vector<Block>& blocks)
{
    std::vector<std::pair<uint64_t, uint64_t>> b;
    for (const Block& x : blocks)
        b.emplace_back(x.address, x.size);
    return b;
}

// Reads the file flat and paged; both must give the image and its blocks.
void expectReadsLike(gcDataFile& format, const std::string& file, const std::string& image,
                     const std::vector<Block>& blocks, uint64_t fileOffset = 0)
{
    std::vector<char> buffer(image.size(), 0);
    ASSERT_TRUE(format.doReadFile(file, std::span<char>(buffer), 0, buffer.size() - 1, fileOffset));
    EXPECT_TRUE(std::string(buffer.begin(), buffer.end()) == image);
    auto expected = asPairs(blocks);
    for (auto& b : expected)
        b.first -= fileOffset;
    EXPECT_EQ(blocksOf(format), expected);

    gcVMM vmm;
    testing::internal::CaptureStderr();
    vmm.setMemoryModell(new gcVMM32BitCompact);
    ASSERT_TRUE(format.doReadFile(file, &vmm, 0, buffer.size() - 1, fileOffset));
    testing::internal::GetCapturedStderr();
    for (const Block& b : blocks) {
        const auto start = static_cast<vmm_int>(b.address - fileOffset);
        EXPECT_TRUE(vmm.isByteMapped(start) && vmm.isByteMapped(start + static_cast<vmm_int>(b.size) - 1));
        if (start > 0) {
            EXPECT_FALSE(vmm.isByteMapped(start - 1));
        }
        EXPECT_FALSE(vmm.isByteMapped(start + static_cast<vmm_int>(b.size)));
    }
}

const std::vector<Block> holes = {{0x100, 3000}, {0xFFE0, 0x47}, {0x2FFFF, 1}, {0x31000, 0x1234}};
const std::vector<Block> highHoles = {{0x10, 0x30}, {0x10FFF0, 0x800}, {0x1FFFFF, 2}};

TEST(Interop, IntelFromSrecCat)
{
    REQUIRE_PEER(srec_cat);
    struct Variant {
        const char* addressing; // 3: segment records, 4: linear records
        int recordLength;
        bool dos;
        const std::vector<Block>* blocks;
    };
    // clang-format off
    const Variant variants[] = {
        {"3", 1, false, &holes},   {"3", 16, true, &holes},   {"3", 32, false, &holes},
        {"3", 255, true, &holes},  {"4", 1, true, &highHoles}, {"4", 16, false, &highHoles},
        {"4", 200, true, &holes},  {"4", 255, false, &highHoles},
    };
    // clang-format on
    for (const Variant& v : variants) {
        SCOPED_TRACE(testing::Message() << "address length " << v.addressing << ", " << v.recordLength
                                        << " bytes a record" << (v.dos ? ", DOS" : ""));
        TempDir dir;
        std::string image;
        const std::string inputs = blockInputs(dir, *v.blocks, image);
        ASSERT_EQ(run(srec_cat_path + inputs + " -o '" + dir.file("in.hex") + "' -intel -address-length=" +
                      v.addressing + " -Output_Block_Size=" + std::to_string(v.recordLength) + (v.dos ? " -CRLF" : "")),
                  0);
        const std::string text = readFile(dir.file("in.hex"));
        // The extended address record: segment (02) or linear (04).
        const char* extended = v.addressing[0] == '3' ? ":02000002" : ":02000004";
        EXPECT_NE(text.find(extended), std::string::npos);
        EXPECT_EQ(text.find("\r\n") != std::string::npos, v.dos);
        ASSERT_EQ(run(srec_cat_path + " '" + dir.file("in.hex") + "' -intel -o '" + dir.file("peer.bin") + "' -binary"),
                  0);
        ASSERT_TRUE(readFile(dir.file("peer.bin")) == image);
        gcDFHexIntel f;
        expectReadsLike(f, dir.file("in.hex"), image, *v.blocks);
    }
}

TEST(Interop, SRecordsFromSrecCat)
{
    REQUIRE_PEER(srec_cat);
    struct Variant {
        int addressLength; // 2: S1/S9, 3: S2/S8, 4: S3/S7
        int recordLength;
        bool dos;
        const std::vector<Block>* blocks;
    };
    const std::vector<Block> small = {{0x20, 0x300}, {0x1000, 0x10}, {0xFF00, 0xFF}};
    // clang-format off
    const Variant variants[] = {
        {2, 1, false, &small}, {2, 250, true, &small},  {3, 16, true, &holes},
        {3, 249, false, &highHoles}, {4, 5, false, &holes}, {4, 248, true, &highHoles},
    };
    // clang-format on
    for (const Variant& v : variants) {
        SCOPED_TRACE(testing::Message() << "S" << v.addressLength - 1 << ", " << v.recordLength << " bytes a record"
                                        << (v.dos ? ", DOS" : ""));
        TempDir dir;
        std::string image;
        const std::string inputs = blockInputs(dir, *v.blocks, image);
        ASSERT_EQ(run(srec_cat_path + inputs + " -execution-start-address=0x10 -o '" + dir.file("in.s") +
                      "' -motorola -address-length=" + std::to_string(v.addressLength) +
                      " -Output_Block_Size=" + std::to_string(v.recordLength) + (v.dos ? " -CRLF" : "")),
                  0);
        const std::string text = readFile(dir.file("in.s"));
        const std::string dataType = recordType(v.addressLength - 1);
        const std::string endType = recordType(11 - v.addressLength);
        EXPECT_EQ(text.substr(0, 2), "S0");
        EXPECT_NE(text.find("\n" + dataType), std::string::npos);
        EXPECT_NE(text.find("\nS5"), std::string::npos);
        EXPECT_NE(text.find("\n" + endType), std::string::npos);
        ASSERT_EQ(
            run(srec_cat_path + " '" + dir.file("in.s") + "' -motorola -o '" + dir.file("peer.bin") + "' -binary"), 0);
        ASSERT_TRUE(readFile(dir.file("peer.bin")) == image);
        gcDFHexMotorola f;
        expectReadsLike(f, dir.file("in.s"), image, *v.blocks);
        EXPECT_FALSE(f.getHeaderText().empty());
    }
}

TEST(Interop, FilesFromObjcopy)
{
    REQUIRE_PEER(objcopy);
    TempDir dir;
    const std::string data = randomBytes(70000, 99);
    writeFile(dir.file("data.bin"), data);
    struct Variant {
        const char* format;
        uint64_t address;
    };
    for (const Variant& v : {Variant{"ihex", 0x123450}, Variant{"ihex", 0x8}, Variant{"srec", 0x1000},
                             Variant{"srec", 0xFF0000}, Variant{"srec", 0x7FFF0000}}) {
        SCOPED_TRACE(testing::Message() << v.format << " at 0x" << std::hex << v.address);
        const std::string out = dir.file(std::string("out.") + v.format);
        ASSERT_EQ(run(objcopy_path + " -I binary -O " + v.format + " --change-addresses " + std::to_string(v.address) +
                      " '" + dir.file("data.bin") + "' '" + out + "'"),
                  0);
        ASSERT_EQ(run(objcopy_path + " -I " + v.format + " -O binary '" + out + "' '" + dir.file("peer.bin") + "'"), 0);
        ASSERT_TRUE(readFile(dir.file("peer.bin")) == data);
        std::unique_ptr<gcDataFile> f(std::string(v.format) == "ihex" ? static_cast<gcDataFile*>(new gcDFHexIntel)
                                                                      : new gcDFHexMotorola);
        // The peer's binary starts at the lowest address: read with that offset.
        expectReadsLike(*f, out, data, {{v.address, data.size()}}, v.address);
    }
}

// srec_cat's binary of a file we wrote; positions are addresses.
std::string peerBinary(const std::string& peer, const TempDir& dir, const std::string& file, const char* format)
{
    const std::string bin = dir.file("back.bin");
    EXPECT_EQ(run(peer + " '" + file + "' " + format + " -o '" + bin + "' -binary"), 0);
    return readFile(bin);
}

TEST(Interop, SrecCatReadsWhatWeWrite)
{
    REQUIRE_PEER(srec_cat);
    TempDir dir;
    const std::string data = randomBytes(0x12345, 5);
    struct Variant {
        uint64_t fileOffset;
        bool intel;
    };
    // clang-format off
    const Variant variants[] = {{0, true},        {0xFFF8, true},   {0xFFFF5, true},  {0x123456, true},
                                {0, false},       {0xFFF8, false},  {0xFFFF5, false}, {0x123456, false}};
    // clang-format on
    for (const Variant& v : variants) {
        SCOPED_TRACE(testing::Message() << (v.intel ? "Intel" : "Motorola") << " at 0x" << std::hex << v.fileOffset);
        std::unique_ptr<gcDataFile> f(v.intel ? static_cast<gcDataFile*>(new gcDFHexIntel) : new gcDFHexMotorola);
        const std::string file = dir.file(v.intel ? "w.hex" : "w.s");
        ASSERT_TRUE(
            f->doWriteFile(file, std::span<const char>(data.data(), data.size()), 0x10, data.size() - 1, v.fileOffset));
        const std::string expected = std::string(v.fileOffset, '\0') + data.substr(0x10);
        EXPECT_TRUE(peerBinary(srec_cat_path, dir, file, v.intel ? "-intel" : "-motorola") == expected);
    }
}

TEST(Interop, SrecCatReadsOurPagedFilesWithHoles)
{
    REQUIRE_PEER(srec_cat);
    TempDir dir;
    const std::vector<Block> blocks = {{0x03000010, 0x20}, {0x0000FFF5, 0x30}, {0x00012345, 0x1111}, {0x7, 3}};
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "Intel" : "Motorola");
        gcVMM vmm;
        testing::internal::CaptureStderr();
        vmm.setMemoryModell(new gcVMM32BitSmall);
        std::vector<std::pair<uint64_t, std::string>> stored;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const std::string d = randomBytes(blocks[i].size, static_cast<unsigned>(i + 40));
            vmm.setBlock(static_cast<vmm_int>(blocks[i].address), d.data(), static_cast<vmm_int>(d.size()));
            stored.emplace_back(blocks[i].address, d);
        }
        testing::internal::GetCapturedStderr();
        std::unique_ptr<gcDataFile> f(intel ? static_cast<gcDataFile*>(new gcDFHexIntel) : new gcDFHexMotorola);
        const std::string file = dir.file(intel ? "p.hex" : "p.s");
        ASSERT_TRUE(f->doWriteFile(file, &vmm, 0, 0x0FFFFFFF, 0));
        // srec_cat rewrites our file in its own way; reading that back shows
        // where srec_cat put every byte.
        const std::string hexFile = dir.file("back.hex");
        ASSERT_EQ(run(srec_cat_path + " '" + file + "' " + (intel ? "-intel" : "-motorola") + " -o '" + hexFile +
                      "' -intel -address-length=4 -Output_Block_Size=16"),
                  0);
        gcDFHexIntel back;
        gcVMM again;
        testing::internal::CaptureStderr();
        again.setMemoryModell(new gcVMM32BitFast);
        ASSERT_TRUE(back.doReadFile(hexFile, &again, 0, 0xFFFFFFFF, 0));
        testing::internal::GetCapturedStderr();
        for (const auto& [address, d] : stored) {
            std::string got(d.size(), 0);
            again.getBlock(static_cast<vmm_int>(address), got.data(), static_cast<vmm_int>(got.size()));
            EXPECT_TRUE(got == d) << std::hex << address;
            EXPECT_FALSE(again.isByteMapped(static_cast<vmm_int>(address + d.size())));
        }
        EXPECT_EQ(back.getNumPatchBlocks(), static_cast<int>(blocks.size()));
    }
}

} // namespace
