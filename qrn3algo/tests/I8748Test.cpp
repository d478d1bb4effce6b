// The 8748 EPROM controller on the simulated Q4: an sdcc-built image programmed with one 55 ms
// pulse of the programming voltage on pin 25 a byte and read back; blank bytes take no pulse;
// a cell that will not program fails the cycle's read-back; erase is not offered; an unknown
// socket variant fails Init and no action runs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Algostrc.h"
#include "EpHdw.h"
#include "I8748.h"
#include "Mcu8051Programs.h"
#include "McuGenerationFixture.h"
#include "SimI8748Chip.h"

namespace {

constexpr uint32_t kLast = 0x7FF;

class I8748Test : public McuGenerationTest {
protected:
    void SetUp() override
    {
        StartDevice<Ep8Hdw>(95);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<XX_Q4CFG_STRUCT*>(record.data());
        AlgoStrC<XX_Q4CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 18.0f;
        cfg->Q4ExtraVoltage = 18.0f;
        cfg->PinClassSelect = 1;
        cfg->Hdw.PinsVcc = 40;
        cfg->Hdw.PinsVpp = 7;
        cfg->Hdw.PinsGnd = 20;
        cfg->BlankValue = 0xFF;
        cfg->OptSelected = I8748::kOptEprom;
        para = {};
        para.CfgStruct = cfg;
        std::memset(&ui, 0, sizeof ui);
        SetOneRange(ui, buffer, kLast + 1, kLast);
        chip = std::make_unique<SimI8748Chip>(SimI8748Config{});
        socket->Insert(chip.get());
        sim.Instrument().SetDataWidth(8);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        McuGenerationTest::TearDown();
    }
    std::unique_ptr<I8748> Make()
    {
        auto a = std::make_unique<I8748>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    std::vector<uint8_t> record;
    XX_Q4CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::unique_ptr<SimI8748Chip> chip;
};

} // namespace

TEST_F(I8748Test, ToolBuiltImageRoundTripsWithOnePulseABlankByteSkipped)
{
    for (const uint16_t variant : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(variant);
        cfg->PinClassSelect = variant;
        socket->Insert(nullptr);
        chip = std::make_unique<SimI8748Chip>(SimI8748Config{});
        socket->Insert(chip.get());
        const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kLast + 1);
        std::copy(image.begin(), image.end(), buffer.begin());
        EXPECT_EQ(Make()->Program(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
        EXPECT_EQ(chip->Pulses(), std::count_if(image.begin(), image.end(), [](uint8_t b) { return b != 0xFF; }));
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make()->Read(buffer.data()), 0);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        EXPECT_EQ(Make()->Verify(buffer.data()), 0);
        EXPECT_EQ(Make()->BlankCheck(), -1);
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_EQ(chip->Contentions(), 0);
        EXPECT_FALSE(SupplyOutputsOn());
    }
}

TEST_F(I8748Test, ACellThatWillNotProgramFailsItsCycle)
{
    chip->SetStuck(0x10);
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->Code(0x0F), 0x5A);
    EXPECT_EQ(chip->Code(0x11), 0xFF);
    EXPECT_FALSE(SupplyOutputsOn());
    // The verify names the byte.
    auto a = Make();
    EXPECT_EQ(a->Verify(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x10u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x5Au);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFFu);
}

TEST_F(I8748Test, CancelEndsTheActionPoweredDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_LE(chip->Pulses(), 1);
    EXPECT_FALSE(SupplyOutputsOn());
}

// Mended: Erase succeeded without touching the device; it is not offered.
TEST_F(I8748Test, EraseIsNotSupported)
{
    chip->SetCode(3, 0x00);
    EXPECT_EQ(Make()->Erase(), -1);
    EXPECT_EQ(chip->Code(3), 0x00);
    EXPECT_EQ(chip->Pulses(), 0);
}

TEST_F(I8748Test, AnUnknownSocketVariantFailsInitAndNoActionRuns)
{
    cfg->PinClassSelect = 3;
    I8748 a(hdwObj.get(), &para, &ui);
    a.SetAlgoCtrlData(&ctrl);
    EXPECT_EQ(a.Init(), 0);
    EXPECT_EQ(a.Program(buffer.data()), -1);
    EXPECT_EQ(a.Read(buffer.data()), -1);
    EXPECT_EQ(chip->Pulses(), 0);
}
