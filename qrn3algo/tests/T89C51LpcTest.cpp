// T89C51LPC over the simulated programmer with a low-pin-count T89C51 on its serial link:
// frames, acknowledges, answers and strobes as the device decodes them.
#include <algorithm>

#include "SimT89C51ChipLpc.h"
#include "T89C51SimFixture.h"

namespace {

constexpr uint32_t kLpcFlashEnd = 0xFF;
constexpr uint32_t kLpcEepromStart = 0x100, kLpcEepromEnd = 0x13F;
constexpr uint32_t kLpcBootStart = 0x140, kLpcBootEnd = 0x17F;
constexpr uint32_t kLpcSignature = 0x58D7BB42;

SimT89C51Options LpcOptions()
{
    SimT89C51Options o = T89C51ChipOptions();
    o.flashSize = kLpcFlashEnd + 1;
    o.eepromSize = kLpcEepromEnd - kLpcEepromStart + 1;
    o.bootSize = kLpcBootEnd - kLpcBootStart + 1;
    o.pageSize = 64;
    o.signature = kLpcSignature;
    o.hsb = 0xBF;
    return o;
}

// An LPC whose HSB writes never reach the device.
class HsbWriteLost : public T89C51LPC {
public:
    using T89C51LPC::T89C51LPC;
    void WriteHSB(uint8_t) override {}
};

class T89C51LpcTest : public T89C51SimTest {
public:
    void SetUp() override
    {
        T89C51SimTest::SetUp();
        cfg->Mcu.AdapterSelect = 103;
        cfg->Mcu.ExpectedSignature = kLpcSignature >> 8;
        cfg->LastAddr = kLpcBootEnd;
        cfg->HalfWord = 64;
        cfg->AreaWord2 = kLpcFlashEnd;
        cfg->AreaWord3 = kLpcEepromStart;
        cfg->AreaWord4 = kLpcEepromEnd;
        cfg->AreaWord5 = kLpcBootStart;
        cfg->AreaWord6 = kLpcBootEnd;
        cfg->T89Avail = 0x377F;
        cfg->T89ConfigMask = 0x25F;
        cfg->T89ConfigWord = 0;
        SetBuffer(kLpcBootEnd + 1);
        InsertLpc(LpcOptions());
    }

    void TearDown() override
    {
        sim.Instrument().SetReadbackSource(12, nullptr);
        socket->Insert(nullptr);
        lpc.reset();
        T89C51SimTest::TearDown();
    }

    void InsertLpc(const SimT89C51Options& options, bool withRst = true)
    {
        socket->Insert(nullptr);
        lpc = std::make_unique<SimT89C51ChipLpc>(options, withRst);
        socket->Insert(lpc.get());
        lpc->Connect(sim.Instrument());
    }

    std::vector<uint8_t> ChipImage()
    {
        std::vector<uint8_t> image(lpc->Flash());
        image.insert(image.end(), lpc->Eeprom().begin(), lpc->Eeprom().end());
        image.insert(image.end(), lpc->Boot().begin(), lpc->Boot().end());
        return image;
    }

    std::vector<uint8_t> CommandFrames() const
    {
        std::vector<uint8_t> out;
        for (const auto& f : lpc->Frames())
            if (f.command)
                out.push_back(f.value);
        return out;
    }

    std::unique_ptr<SimT89C51ChipLpc> lpc;
};

} // namespace

TEST_F(T89C51LpcTest, ProgramThenReadRoundTripsOverTheSerialLink)
{
    const auto data = Pattern(buffer.size(), 5);
    std::copy(data.begin(), data.end(), buffer.begin());
    cfg->T89Selected = kT89C51AreaFlash | kT89C51AreaEeprom | kT89C51AreaBoot | kT89C51AreaHsb;
    cfg->T89ConfigSelected = 0x1; // lock bit 0
    auto algo = Make<T89C51LPC>();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(ChipImage(), data);
    // Every bit that is not reserved set, then lock bit 0 cleared.
    EXPECT_EQ(lpc->Hsb(), 0xFE);
    EXPECT_EQ(lpc->Xaf()[1], 0xF8);
    EXPECT_EQ(lpc->FramingErrors(), 0);
    EXPECT_EQ(lpc->UnknownCommands(), 0);
    const auto cmds = CommandFrames();
    ASSERT_GE(cmds.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(cmds.begin(), cmds.begin() + 2), (std::vector<uint8_t>{0x55, 0xAA}));
    EXPECT_EQ(std::vector<uint8_t>(cmds.end() - 2, cmds.end()), (std::vector<uint8_t>{0x00, 0xFF}));
    EXPECT_FALSE(lpc->InProgrammingMode());
    EXPECT_FALSE(SuppliesOn());
    // Four FLASH pages, one EEPROM and one boot page, the XAF and the HSB.
    EXPECT_EQ(lpc->PagePrograms(), 4 + 1 + 1 + 1);
    EXPECT_EQ(lpc->HsbWrites(), 1);

    std::fill(buffer.begin(), buffer.end(), 0);
    auto reader = Make<T89C51LPC>();
    EXPECT_EQ(reader->Read(), 0);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(cfg->T89ConfigSelected & 0x7, 0x1u);
    EXPECT_EQ(Make<T89C51LPC>()->Verify(), 0);
    lpc->Boot()[5] ^= 0x10;
    EXPECT_EQ(Make<T89C51LPC>()->Verify(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, kLpcBootStart + 5);
}

TEST_F(T89C51LpcTest, ModeWordsChooseCommandsOrSendThem)
{
    struct Case {
        uint16_t word;
        uint8_t read, load, commit;
        int sent; // -1: nothing sent
    };
    const Case cases[] = {
        {0x8180, 0, 0x11, 0x13, -1}, {0xA080, 0, 0x91, 0x93, -1}, {0x8080, 0, 0x51, 0x53, -1},
        {0x89C0, 0, 0xD1, 0xDE, -1}, {0x01C0, 0, 0x17, 0x18, -1}, {0xC980, 0x10, 0, 0, -1},
        {0xE880, 0x90, 0, 0, -1},    {0xC880, 0x50, 0, 0, -1},    {0x0180, 0x14, 0, 0, -1},
        {0x8980, 0, 0, 0, 0x16},     {0x0880, 0, 0, 0, 0x0B},     {0x4100, 0, 0, 0, 0x19},
        {0x0140, 0, 0, 0, 0x1B},     {0x4000, 0, 0, 0, 0x99},     {0x0040, 0, 0, 0, 0x9B},
        {0xC180, 0, 0, 0, -1},       {0xE080, 0, 0, 0, -1},       {0xC080, 0, 0, 0, -1},
        {0x81C0, 0, 0, 0, -1},
    };
    auto algo = Make<T89C51LPC>();
    algo->Setup();
    for (const Case& c : cases) {
        const uint8_t read = algo->GetReadCmd(), load = algo->GetLoadCmd(), commit = algo->GetCommitCmd();
        hdwObj->EndKrnlOperation();
        lpc->ClearLog();
        algo->SetDeviceMode(c.word);
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(algo->GetReadCmd(), c.read ? c.read : read) << std::hex << c.word;
        EXPECT_EQ(algo->GetLoadCmd(), c.load ? c.load : load) << std::hex << c.word;
        EXPECT_EQ(algo->GetCommitCmd(), c.commit ? c.commit : commit) << std::hex << c.word;
        if (c.sent < 0)
            EXPECT_TRUE(lpc->Frames().empty()) << std::hex << c.word;
        else
            EXPECT_EQ(CommandFrames(), (std::vector<uint8_t>{static_cast<uint8_t>(c.sent)})) << std::hex << c.word;
    }
    algo->ShutDown();
}

TEST_F(T89C51LpcTest, StrobesAndCommitsHaveTheirClockCounts)
{
    auto algo = Make<T89C51LPC>();
    algo->Setup();
    hdwObj->EndKrnlOperation();
    lpc->ClearLog();
    algo->WritePulse(24);
    algo->WritePulseT(10000);
    algo->WritePulseT(3);
    algo->WritePulseT(9);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(lpc->Strobes(), (std::vector<unsigned>{24, 2500, 2}));

    // A commit follows a load; a second WritePage without new loads sends nothing.
    algo->SetDeviceMode(0x8180);
    algo->WriteDataByte(0x10, 0x5A);
    algo->WritePage();
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(lpc->Flash()[0x10], 0x5A);
    lpc->ClearLog();
    algo->WritePage();
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(lpc->Frames().empty());
    algo->ShutDown();
    EXPECT_EQ(lpc->PagePrograms(), 1);
}

TEST_F(T89C51LpcTest, MissingAcknowledgeFailsAndSkipsTheExitFrames)
{
    lpc->SetNoAcknowledge(true);
    auto algo = Make<T89C51LPC>();
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_TRUE(algo->Posted(2014));
    EXPECT_EQ(CommandFrames(), (std::vector<uint8_t>{0x55, 0xAA}));
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51LpcTest, SignatureComparesTheFirstThreeBytesAndStaysArmedAfterAReadError)
{
    // No answer frames: the signature read fails with the link error.
    lpc->SetMute(true);
    auto algo = Make<T89C51LPC>();
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_TRUE(algo->Posted(2014));
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_FALSE(SuppliesOn());

    // The next action of the same object still compares: a foreign device fails it.
    InsertLpc([] {
        auto o = LpcOptions();
        o.signature = 0x58D7BC42;
        return o;
    }());
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x58D7BBu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x58D7BCu);
    EXPECT_EQ(algo->GetSignature(), 0x58D7BC42u);
    EXPECT_EQ(algo->Read(), 0) << "compared once";
}

TEST_F(T89C51LpcTest, EraseWritesTheDefaultHsbAndXafAndChecksTheHsb)
{
    std::fill(lpc->Flash().begin(), lpc->Flash().end(), 0x00);
    std::fill(lpc->Eeprom().begin(), lpc->Eeprom().end(), 0x00);
    lpc->SetHsb(0x00);
    lpc->Xaf()[4] = 0x00;
    cfg->T89Selected = kT89C51EraseFlash | kT89C51EraseEeprom;
    cfg->ConfigBytes[4][0] = 0xFE; // Xaf2 default
    std::fill(lpc->Boot().begin(), lpc->Boot().end(), 0xFF);
    auto algo = Make<T89C51LPC>();
    EXPECT_EQ(algo->Erase(), 0);
    EXPECT_EQ(lpc->FlashErases(), 1);
    EXPECT_EQ(lpc->EepromErases(), 1);
    EXPECT_EQ(lpc->Hsb(), 0xBF);
    EXPECT_EQ(lpc->Xaf()[2], 0xFE);
    EXPECT_EQ(lpc->Xaf()[4], 0xFF) << "byte 4 has a setting of its own (0x400)";
    EXPECT_EQ(lpc->Xaf()[48], 0x58);
    EXPECT_EQ(lpc->Xaf()[97], 0x42);

    // An HSB that does not read back as the default fails before the XAF is written.
    lpc->SetHsb(0x3F);
    lpc->Xaf()[2] = 0x00;
    cfg->T89Selected = kT89C51EraseFlash;
    T89C51Recording<HsbWriteLost> lost(hdwObj.get(), &para, &ui);
    lost.SetAlgoCtrlData(&ctrl);
    ASSERT_EQ(lost.Init(), 1);
    EXPECT_EQ(lost.Erase(), -1);
    EXPECT_TRUE(lost.Posted(2391));
    EXPECT_FALSE(lost.Posted(2349));
    EXPECT_EQ(lpc->Xaf()[2], 0x00);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51LpcTest, BlankValueAboveAByteIsNeverBlank)
{
    cfg->T89Selected = kT89C51EraseFlash;
    EXPECT_EQ(Make<T89C51LPC>()->BlankCheck(), 0);
    cfg->Mcu.BlankValue = 0x1FF;
    EXPECT_EQ(Make<T89C51LPC>()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x1FFu);
}

TEST_F(T89C51LpcTest, PackageWithoutRstNeedsNoRstLine)
{
    cfg->Mcu.AdapterSelect = 105; // T87C5101, 24 pins: RST is no line of the socket
    InsertLpc(LpcOptions(), false);
    const auto data = Pattern(buffer.size(), 2);
    std::copy(data.begin(), data.end(), buffer.begin());
    EXPECT_EQ(Make<T89C51LPC>()->Program(), 0);
    EXPECT_EQ(ChipImage(), data);
    // A socket that does drive RST is needed for a device that has it.
    InsertLpc(LpcOptions(), true);
    EXPECT_EQ(Make<T89C51LPC>()->Read(), -1);
}
