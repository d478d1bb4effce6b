// The MB90F serial kernel algorithm (40066) against the MB90F boot ROM and kernel responder in
// the simulated Q4 socket, with kernel images of our own making (records with their load
// addresses; the responder checks the boot ROM frames' checksums and runs the kernel commands
// on its embedded flash).
#include <algorithm>
#include <cstring>

#include "MB90Fxxxser.h"
#include "Q4McuRecordFixture.h"
#include "SimMb90fSerialChip.h"
#include "StuckWaitCancel.h"

namespace {

constexpr uint32_t kBase = 0xF80000;
constexpr uint32_t kSize = 0x400;
constexpr uint16_t kKernelStart = 0x0900;
constexpr uint32_t kOptMain = 0x1, kOptSecurity = 0x2, kOptVerify = 0x100000, kOptBlank = 0x200000,
                   kOptErase = 0x400000;

class MB90FSerialTest : public Q4McuRecordTest<MB90F_CFG_STRUCT> {
protected:
    void SetUp() override
    {
        StartRecord(98, 40066);
        cfg->DataWidth = 8;
        cfg->LastAddr = kSize - 1;
        cfg->Voltage0 = 5.0f;
        cfg->Mcu.AdapterSelect = 1;
        cfg->Mcu.Hdw.Vcomp = 2.5f;
        cfg->Mcu.Hdw.Vls = 5.0f;
        cfg->Mcu.BlankValue = 0xFF;
        cfg->AreaStart = 0;
        cfg->AreaLast = kSize - 1;
        cfg->MbAvail = 0x500001;
        cfg->MbSelected = kOptMain;
        cfg->LinkWord[2] = 0x2 | 0x4;
        cfg->LinkWord[3] = 600000;
        cfg->LinkWord[5] = 50000;
        SetSectors({{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x3FF}});
        WriteImage(cfg->KernelArea1, 0xA0);
        WriteImage(cfg->KernelArea2, 0xB0);
        cfg->KernelStart = kKernelStart;
        ui.SelectWord = kBase;
        SetBuffer(kSize, kSize - 1);
        InsertChip({});
    }

    void TearDown() override
    {
        sim.Instrument().SetReadbackSource(10, nullptr);
        sim.Instrument().SetReadbackSource(14, nullptr);
        Q4McuRecordTest::TearDown();
    }

    void SetSectors(std::initializer_list<MbSector> sectors)
    {
        cfg->SectorCount = 0;
        for (const MbSector& s : sectors)
            cfg->SectorMap[cfg->SectorCount++] = s;
    }

    // Two records of our own: 40 bytes at the kernel start and 20 bytes behind them; `seed`
    // tells the images apart.
    static void WriteImage(uint8_t* area, uint8_t seed)
    {
        std::memset(area, 0, kMbKernelAreaSize);
        size_t at = 0;
        for (const auto& [address, n] : {std::pair<uint16_t, uint8_t>{kKernelStart, 40}, {kKernelStart + 40, 20}}) {
            area[at] = static_cast<uint8_t>(n + 3);
            area[at + 1] = static_cast<uint8_t>(address >> 8);
            area[at + 2] = static_cast<uint8_t>(address);
            for (uint8_t i = 0; i < n; ++i)
                area[at + 3 + i] = static_cast<uint8_t>(seed + i);
            at += n + 3u;
        }
    }

    void InsertChip(SimMb90fSerialOptions o)
    {
        o.base = kBase;
        if (o.size < kSize)
            o.size = kSize;
        socket->Insert(nullptr);
        chip = std::make_unique<SimMb90fSerialChip>(o);
        socket->Insert(chip.get());
        chip->Listen(sim.Instrument());
        SimMb90fSerialChip* c = chip.get();
        sim.Instrument().SetReadbackSource(10, [c] { return c->DataBit(); });
        sim.Instrument().SetReadbackSource(14, [c] { return c->Ready(); });
    }

    std::unique_ptr<q4::MB90Fxxxser> Make(int expectInit = 1) { return MakeAlgo<q4::MB90Fxxxser>(expectInit); }

    int CommandCount(uint8_t code) const
    {
        return static_cast<int>(std::count(chip->Commands().begin(), chip->Commands().end(), code));
    }

    // The RAM bytes the kernel was loaded with start with the image's seed.
    uint8_t LoadedSeed() const { return chip->Ram().at(kKernelStart); }

    std::unique_ptr<SimMb90fSerialChip> chip;
};

} // namespace

TEST_F(MB90FSerialTest, ProgramReadVerifyEraseRoundTripThroughTheKernel)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::vector<uint8_t> data = buffer;
    cfg->MbSelected = kOptMain | kOptVerify;
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Flash(), data);
    EXPECT_EQ(chip->StartedAt(), kKernelStart);
    EXPECT_EQ(chip->BadFrames(), 0);
    EXPECT_EQ(CommandCount(0xF0), 3) << "the kernel checksum verifies each sector";
    EXPECT_EQ(LoadedSeed(), 0xB0) << "the checksum verify of Program runs on kernel image B";
    EXPECT_FALSE(SupplyOutputsOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(Make()->Verify(), 0);
    EXPECT_EQ(LoadedSeed(), 0xB0) << "the checksum verify runs on kernel image B";

    cfg->MbSelected = kOptMain | kOptBlank;
    EXPECT_EQ(Make()->Erase(), 0);
    EXPECT_TRUE(std::all_of(chip->Flash().begin(), chip->Flash().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(CommandCount(0xEF), 1) << "no sector protected: one chip erase";
    EXPECT_EQ(Make()->BlankCheck(), 0);
}

TEST_F(MB90FSerialTest, ReadBackModesCompareAndRecordTheByte)
{
    cfg->LinkWord[2] |= 0x200; // verify and blank check by reading back
    chip->Flash()[0x123] = 0x5A;
    auto algo = Make();
    EXPECT_EQ(algo->VerifyMode(), 4);
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x123u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x5Au);
    buffer.assign(buffer.size(), 0xFF);
    buffer[0x123] = 0x5B;
    chip->Flash()[0x123] = 0x5A;
    std::memset(&ui.ErrorInfo, 0, sizeof ui.ErrorInfo);
    EXPECT_EQ(Make()->Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x123u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x5Bu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x5Au);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(LoadedSeed(), 0xA0) << "read-back verify keeps image A";
}

// The kernel's block size is capped at 50; a 101-byte sector reads in blocks of 50, 50 and 1.
TEST_F(MB90FSerialTest, BlocksFollowTheKernelsSizeCappedAtFifty)
{
    SetSectors({{0x000, 0x064}});
    auto algo = Make();
    EXPECT_EQ(algo->Read(), 0);
    EXPECT_EQ(algo->BlockSize(), 50);
    EXPECT_EQ(CommandCount(0xF2), 3);
}

TEST_F(MB90FSerialTest, CommunicationCheckNeedsABlockSizeFromOneTo128)
{
    const std::pair<uint8_t, short> cases[] = {{0x32, 0}, {0x80, 0}, {0x00, -1}, {0x81, -1}};
    for (const auto& [size, result] : cases) {
        SimMb90fSerialOptions o;
        o.blockSize = size;
        InsertChip(o);
        EXPECT_EQ(Make()->Read(), result) << int{size};
    }
}

TEST_F(MB90FSerialTest, BootRomMustAnswerWithinFiveChecks)
{
    SimMb90fSerialOptions late;
    late.silentChecks = 4;
    InsertChip(late);
    EXPECT_EQ(Make()->Read(), 0) << "the fifth check is answered";
    SimMb90fSerialOptions silent;
    silent.silentChecks = 5;
    InsertChip(silent);
    EXPECT_EQ(Make()->Read(), -1);
    EXPECT_FALSE(chip->StartedAt().has_value());
    EXPECT_FALSE(SupplyOutputsOn());
}

// A boot ROM write takes at most 192 data bytes; the 193rd is refused before anything goes out.
TEST_F(MB90FSerialTest, BootRomWriteFrameLimit)
{
    auto algo = Make();
    algo->Setup();
    std::vector<uint8_t> data(193, 0x77);
    const size_t before = chip->Received().size();
    EXPECT_EQ(algo->BIROM_WriteMem(data.data(), 0x1000, 193), -1);
    EXPECT_EQ(chip->Received().size(), before);
    algo->BIROM_WriteMem(data.data(), 0x1000, 192);
    EXPECT_EQ(chip->Received().size(), before + 198);
    algo->ShutDown();
}

// Kernel images: a first length of 0 loads nothing; records must end inside the 2500-byte
// area (the last may end exactly at it); a record shorter than its header is refused.
TEST_F(MB90FSerialTest, KernelImageRecordsStayInsideTheArea)
{
    auto algo = Make();
    algo->Setup();
    // The target in its boot ROM, as a connection leaves it before the upload.
    q4::MB90FxxSerialHDWInterface& pins = *algo->Pins();
    pins.InitReset(cfg->LinkWord[2]);
    pins.InitSerPort(cfg->LinkWord[2]);
    pins.DoReset(0x14);
    hdwObj->EndKrnlOperation();
    ASSERT_EQ(chip->CurrentPhase(), SimMb90fSerialChip::Phase::BootRom);

    std::vector<uint8_t> image(kMbKernelAreaSize, 0);
    size_t before = chip->Received().size();
    EXPECT_EQ(algo->BIROM_LoadKernel(image.data()), 0);
    EXPECT_EQ(chip->Received().size(), before);

    struct Case {
        uint8_t lastLength; // of the record at offset 2400
        short result;
    } const cases[] = {{100, 0}, {101, -1}, {2, -1}};
    for (const Case& c : cases) {
        image.assign(kMbKernelAreaSize, 0);
        for (size_t at = 0; at < 2400; at += 100) {
            image[at] = 100;
            image[at + 1] = static_cast<uint8_t>(at >> 8);
            image[at + 2] = static_cast<uint8_t>(at);
        }
        image[2400] = c.lastLength;
        image[2401] = 0x09;
        before = chip->Received().size();
        EXPECT_EQ(algo->BIROM_LoadKernel(image.data()), c.result) << int{c.lastLength};
        const size_t frames = c.result == 0 ? 25 : 24;
        EXPECT_EQ(chip->Received().size() - before, frames * (100 - 3 + 6)) << int{c.lastLength};
    }
    EXPECT_EQ(chip->BadFrames(), 0);
    algo->ShutDown();
}

// The security byte: a Program leaves the caller's buffer as it was; option 1 programs the flag
// with a frame of its own at 0xFE0001.
TEST_F(MB90FSerialTest, SecurityByteIsHandledOnACopyAndProgrammedByItsOwnFrame)
{
    const uint32_t security = 0xFE0001 - kBase;
    const auto fresh = [&] {
        SimMb90fSerialOptions o;
        o.size = security + 0x100;
        o.sectors = {0x000, security - 1};
        InsertChip(o);
    };
    SetSectors({{0x000, 0x0FF}, {security - 1, security + 0xFE}});
    cfg->LastAddr = cfg->AreaLast = security + 0xFE;
    cfg->MbAvail = 0x500003;
    SetBuffer(security + 0xFF, security + 0xFE);
    buffer[security] = 0x5B;
    // With the checksum verify the flag frame goes to the program kernel (image A) again.
    struct Case {
        uint32_t options;
        int extraFrames;
    } const cases[] = {{kOptMain, 0}, {kOptMain | kOptSecurity, 1}, {kOptMain | kOptVerify | kOptSecurity, 1}};
    int withoutFlag = 0;
    for (const auto& [options, extraFrames] : cases) {
        fresh();
        cfg->MbSelected = options;
        EXPECT_EQ(Make()->Program(), 0) << options;
        EXPECT_EQ(buffer[security], 0x5B) << "the caller's byte is left as it was";
        // The pass programs the byte with bit 0 cleared; the flag frame writes 0x01 over it.
        EXPECT_EQ(chip->Flash()[security], extraFrames == 0 ? 0x5A : 0x00) << options;
        EXPECT_EQ(LoadedSeed(), 0xA0) << options;
        if (extraFrames == 0)
            withoutFlag = CommandCount(0xED);
        else
            EXPECT_EQ(CommandCount(0xED), withoutFlag + 1) << options;
    }
    // A buffer that stops short of the security byte is not touched there.
    fresh();
    SetBuffer(0x100, 0xFF);
    SetSectors({{0x000, 0x0FF}});
    cfg->LastAddr = cfg->AreaLast = 0xFF;
    EXPECT_EQ(Make()->Read(), 0);
}

// A protected sector is left out of every pass and of the erase, which then erases sector by
// sector; a block of blank-value bytes sends no program frame.
TEST_F(MB90FSerialTest, ProtectedSectorsAndBlankBlocks)
{
    chip->Flash()[0x150] = 0x00;
    cfg->ProtectState = 0x2;
    buffer.assign(buffer.size(), 0xFF);
    buffer[0x10] = 0x12;
    buffer[0x150] = 0x34;
    cfg->MbSelected = kOptMain | kOptErase;
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_EQ(CommandCount(0xEE), 2);
    EXPECT_EQ(CommandCount(0xEF), 0);
    EXPECT_EQ(chip->Flash()[0x150], 0x00) << "the protected sector is not erased or programmed";
    EXPECT_EQ(chip->Flash()[0x10], 0x12);
    // 0x000-0x0FF: six blocks of which one holds data; the other sectors are blank.
    EXPECT_EQ(CommandCount(0xED), 1);

    std::fill(buffer.begin(), buffer.end(), 0xAB);
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_EQ(buffer[0x150], 0xAB) << "a protected sector's bytes stay as they were";
    EXPECT_EQ(buffer[0x10], 0x12);
}

// Program with the erase first: one chip erase, then (with the blank option) a kernel blank
// check of every sector, before the pass programs the buffer over the erased part.
TEST_F(MB90FSerialTest, ProgramErasesFirstAndBlankChecksWhenAsked)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 29 + 7);
    const std::vector<uint8_t> data = buffer;
    const struct {
        uint32_t options;
        int blankChecks;
    } cases[] = {{kOptMain | kOptErase, 0}, {kOptMain | kOptErase | kOptBlank, 3}};
    for (const auto& c : cases) {
        InsertChip({});
        std::fill(chip->Flash().begin(), chip->Flash().end(), 0x00);
        cfg->MbSelected = c.options;
        EXPECT_EQ(Make()->Program(), 0) << c.options;
        EXPECT_EQ(CommandCount(0xEF), 1) << c.options;
        EXPECT_EQ(CommandCount(0xEC), c.blankChecks) << c.options;
        EXPECT_EQ(chip->Flash(), data) << c.options;
        EXPECT_FALSE(SupplyOutputsOn());
    }
}

TEST_F(MB90FSerialTest, CancelFailsAndReleasesTheTarget)
{
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Read(), -1);
    hdwObj->EndKrnlOperation();
    EXPECT_FALSE(sim.Instrument().LatchOutput(2, 4, 0)) << "mode pins low again";
    EXPECT_FALSE(sim.Instrument().LatchOutput(1, 0, 1));
}

// A cancel while the kernel's ready line never comes ends the wait before a byte at once
// instead of at its 10 s limit, and the target is let go.
TEST_F(MB90FSerialTest, CancelEndsAReadyWaitThatNeverEnds)
{
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false, [&] { return Make()->Read(); });
    hdwObj->EndKrnlOperation();
    EXPECT_FALSE(SupplyOutputsOn());
}

// Checksummed frames belong to the PC's serial port: Init makes no interface and fails; a
// sector table longer than the record's is refused.
TEST_F(MB90FSerialTest, InitRefusesChecksummedFramesAndLongSectorTables)
{
    cfg->LinkWord[2] |= 0x100;
    auto algo = Make(0);
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(algo->Program(), -1);
    EXPECT_TRUE(chip->Received().empty());
    cfg->LinkWord[2] &= ~0x100u;
    cfg->SectorCount = kMbSectorMax + 1;
    Make(0);
}

// Without option 0 Read and Verify open no connection.
TEST_F(MB90FSerialTest, WithoutTheMainOptionNoConnectionIsOpened)
{
    cfg->MbSelected = 0;
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_EQ(Make()->Verify(), 0);
    EXPECT_EQ(chip->Resets(), 0);
    EXPECT_TRUE(chip->Received().empty());
}

// The checksum verify against a buffer that differs from the part in one byte of one sector: that
// sector's checksum fails the verify, whichever sector and whichever way the bits differ.
TEST_F(MB90FSerialTest, ChecksumVerifyFailsOnABufferThatDiffersInOneSector)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(i * 13 + 1);
    cfg->MbSelected = kOptMain;
    ASSERT_EQ(Make()->Program(), 0);
    EXPECT_EQ(Make()->Verify(), 0);
    const struct {
        uint32_t at;
        uint8_t flip;
    } cases[] = {{0x000, 0x01}, {0x0FE, 0x80}, {0x100, 0x10}, {0x180, 0xFF}, {0x200, 0x02}, {0x3FE, 0x40}};
    for (const auto& k : cases) {
        buffer[k.at] ^= k.flip;
        const int before = CommandCount(0xF0);
        EXPECT_EQ(Make()->Verify(), -1) << std::hex << k.at;
        EXPECT_GT(CommandCount(0xF0), before) << "verified by the kernel checksum";
        buffer[k.at] ^= k.flip;
    }
    EXPECT_EQ(Make()->Verify(), 0);
}
