// The AT89Sxx flash 8051 line in parallel mode on the programmer of the generation: an sdcc
// program with lock levels on an AT89S51-type model (self-timed writes on the ready line), the
// lock-level table with a level outside 1-4 refused, the identity rule, the erase, a ready line
// that never comes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "AT89Sxx.h"
#include "Algostrc.h"
#include "EpHdw.h"
#include "Mcu8051Programs.h"
#include "McuGenerationFixture.h"
#include "SimMcuXChip.h"
#include "StuckWaitCancel.h"

namespace {

constexpr uint32_t kLast = 0x7FF;
constexpr uint32_t kIdent = 0x1E5106;

class AT89SxxTest : public McuGenerationTest {
protected:
    void SetUp() override
    {
        StartDevice<Ep8Hdw>(149);
        // The write-pulse pin counts 250 ns ticks.
        sim.Instrument().SetTimerTickNs(250);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<T87C5101_CFG_STRUCT*>(record.data());
        AlgoStrC<T87C5101_CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = cfg->Area.AreaLast = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->Mcu.AdapterSelect = 1;
        cfg->Mcu.Hdw.PinsVcc = 40;
        cfg->Mcu.Hdw.PinsVpp = 31;
        cfg->Mcu.Hdw.PinsGnd = 20;
        cfg->Mcu.ExpectedSignature = kIdent;
        cfg->Mcu.ImpulseLength = 500; // ns
        cfg->Mcu.BlankValue = 0xFF;
        cfg->Area.McuAvail = 3;
        cfg->Area.McuSelected = AT89Sxx::kOptFlash;
        cfg->McuWord2 = 1; // lock level
        para = {};
        para.CfgStruct = cfg;
        std::memset(&ui, 0, sizeof ui);
        SetOneRange(ui, buffer, kLast + 1, kLast);
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimAt89SxxConfig(kLast + 1, {0x1E, 0x51, 0x06}));
        socket->Insert(chip.get());
        sim.Instrument().SetDataWidth(8);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        McuGenerationTest::TearDown();
    }
    std::unique_ptr<AT89S51_PPI> Make()
    {
        auto a = std::make_unique<AT89S51_PPI>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }
    uint16_t& LockLevel() { return cfg->McuWord2; }

    std::vector<uint8_t> record;
    T87C5101_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::unique_ptr<SimMcuXChip> chip;
};

} // namespace

TEST_F(AT89SxxTest, SdccProgramWithLockLevelsRoundTrips)
{
    chip->SetCode(0x40, 0x00);
    EXPECT_EQ(Make()->Erase(), 0);
    EXPECT_EQ(chip->Code(0x40), 0xFF);
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kLast + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    LockLevel() = 2;
    EXPECT_EQ(Make()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    EXPECT_EQ(chip->Locks(), 0x1);
    std::fill(buffer.begin(), buffer.end(), 0);
    LockLevel() = 1;
    EXPECT_EQ(Make()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
    EXPECT_EQ(LockLevel(), 2);
    EXPECT_EQ(Make()->Verify(buffer.data()), 0);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
}

// Program pulses only the lock bits the level asks for and the device lacks; the verify
// compares the device's lock bits with the level. Mended: a level outside 1-4 indexed past the
// mask table; it is refused before the device is touched.
TEST_F(AT89SxxTest, LockLevels)
{
    struct Case {
        uint16_t level;
        uint8_t before;
        short result;
        uint8_t after;
        int pulses; // lock pulses given
    };
    const Case cases[] = {
        {1, 0x0, 0, 0x0, 0}, {1, 0x1, -1, 0x1, 0}, {3, 0x1, 0, 0x3, 1},  {4, 0x0, 0, 0x7, 3},
        {4, 0x5, 0, 0x7, 1}, {0, 0x0, -1, 0x0, 0}, {5, 0x0, -1, 0x0, 0}, {0xFFFF, 0x0, -1, 0x0, 0},
    };
    cfg->Area.McuSelected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << " before " << int{c.before});
        chip->SetLocks(c.before);
        const int before = chip->LockPulses(1) + chip->LockPulses(2) + chip->LockPulses(3);
        LockLevel() = c.level;
        EXPECT_EQ(Make()->Program(buffer.data()), c.result);
        EXPECT_EQ(chip->Locks(), c.after);
        EXPECT_EQ(chip->LockPulses(1) + chip->LockPulses(2) + chip->LockPulses(3) - before, c.pulses);
        EXPECT_FALSE(SupplyOutputsOn());
    }
    LockLevel() = 5;
    EXPECT_EQ(Make()->Verify(buffer.data()), -1);
}

TEST_F(AT89SxxTest, IdentityChecksOncePerObject)
{
    chip->SetSignature({0x1E, 0x52, 0x06});
    auto a = Make();
    EXPECT_EQ(a->Read(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, kIdent);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x1E5206u);
    EXPECT_EQ(a->Read(buffer.data()), 0);
    // An identity of 0 checks nothing.
    cfg->Mcu.ExpectedSignature = 0;
    EXPECT_EQ(Make()->Read(buffer.data()), 0);
}

TEST_F(AT89SxxTest, FailuresEndBoundedAndPowerDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x11);
    // An erase that leaves the array programmed: the erase's blank check fails with kind 0.
    ASSERT_EQ(Make()->Program(buffer.data()), 0);
    chip->SetErasePulsesNeeded(2);
    auto a = Make();
    EXPECT_EQ(a->Erase(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    // A ready line that never comes ends the write after its time-out.
    sim.Port().SetAccessNs(50'000);
    chip->SetReadyStuck(true);
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_LE(chip->Writes() - (kLast + 1), 1);
    EXPECT_FALSE(SupplyOutputsOn());
    // A cancel ends the walk.
    chip->SetReadyStuck(false);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_FALSE(SupplyOutputsOn());
}

// Cancel while the ready line never comes after a write: the ready wait sees the cancel itself
// and the action ends at once, powered down. The pulse mode selects the line first, the wait
// again.
TEST_F(AT89SxxTest, CancelEndsAReadyWaitThatNeverEnds)
{
    // The chip takes its ready line at its first event: a read first, so that the held line
    // comes after it.
    ASSERT_EQ(Make()->Read(buffer.data()), 0);
    std::fill(buffer.begin(), buffer.end(), 0x11);
    ExpectCancelEndsStuckWait(
        sim.Instrument(), sim.Clock(), ctrl, 14, false, [&] { return Make()->Program(buffer.data()); }, 20'000, 2);
    EXPECT_FALSE(SupplyOutputsOn());
}
