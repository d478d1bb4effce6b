// The Q3 emulation on the Q4: the pin-driver set-up per image family, driver masks as pin
// commands, the DAC mapping, calibration and supply scan against the simulated Q4 board.
#include <gtest/gtest.h>

#include <set>

#include "PinDefArrays.h"
#include "Q3EmuQ4.h"
#include "Q3EmuQ4Config.h"
#include "Q3HdwFixture.h"

TEST(Q3EmuConfigTable, EntriesAreWellFormed)
{
    std::set<short> ids;
    for (const EmuConfigEntry& e : EmuConfigTable()) {
        SCOPED_TRACE(e.hdwFileId);
        EXPECT_TRUE(ids.insert(e.hdwFileId).second) << "listed twice";
        EXPECT_GE(e.hdwFileId, 0);
        EXPECT_LE(e.hdwFileId, 158);
        EXPECT_EQ(&EmuConfigForHdwFile(e.hdwFileId), e.config);
        ASSERT_FALSE(e.config->steps.empty());
        for (const EmuCfgStep& s : e.config->steps) {
            if (s.kind != EmuCfgStep::Pins)
                continue;
            EXPECT_TRUE(s.mode >= 1 && s.mode <= 3);
            EXPECT_FALSE(s.pins.empty());
            EXPECT_LE(s.pins.size(), 40u);
            for (const EmuPinCmd& p : s.pins)
                EXPECT_TRUE(p.pin >= 1 && p.pin <= 40) << p.pin;
        }
    }
    // The 87C5x family shares one set-up; unlisted ids get the default.
    for (short id : {11, 18, 19, 22, 25, 31, 57, 66, 67, 88, 89, 107, 108, 119})
        EXPECT_STREQ(EmuConfigForHdwFile(id).name, "CfgMcu87C5xHdw") << id;
    EXPECT_STREQ(EmuConfigForHdwFile(50).name, "DefaultCfgForQrn3Emu");
    EXPECT_STREQ(EmuConfigForHdwFile(-1).name, "DefaultCfgForQrn3Emu");
}

class Q3EmuTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(1);
    }
    // A Q3 object of the hardware-file id and its emulation back-end.
    Q3HdwEmulation& Make(short fileId)
    {
        obj = std::make_unique<Hdw>(fileId);
        auto* emu = dynamic_cast<Q3HdwEmulation*>(obj->GetEmuPointer());
        EXPECT_NE(emu, nullptr);
        return *emu;
    }
    SimQ4Board& Board() { return sim.Q4Board(); }
    void TearDown() override
    {
        obj.reset();
        Q3HdwTest::TearDown();
    }

    std::unique_ptr<Hdw> obj;
};

TEST_F(Q3EmuTest, PinDriverSetUpPerImageFamily)
{
    struct Run {
        int first, last;
        uint16_t word;
    };
    struct Case {
        short fileId;
        uint16_t others;       // word of every pin outside the runs
        std::vector<Run> runs; // pins first..last -> their active word
        bool driversOn;
    };
    // clang-format off
    const Case cases[] = {
        {2, 0x601, {{17, 19, 0x608}, {21, 25, 0x608}, {34, 34, 0x60C}}, true},
        {9, 0x600, {}, false},
        {100, 0x600, {}, false},
        {11, 0x600, {{32, 39, 0x608}}, true},
        {16, 0x001, {{17, 19, 0xA00}, {21, 21, 0x608}, {22, 22, 0xA00}, {23, 23, 0xE00}}, true},
        {75, 0x600, {{30, 30, 0}, {37, 37, 0}, {38, 38, 0x604}, {40, 40, 0}}, true},
        {87, 0xA00, {{18, 18, 0}, {20, 20, 0}, {32, 39, 0x604}, {40, 40, 0}}, true},
        {102, 0x001, {{1, 1, 0xA00}, {5, 16, 0xA00}, {17, 19, 0xE00}, {20, 20, 0xA00}, {21, 25, 0xE00},
                      {26, 27, 0xA00}, {28, 28, 0xC00}, {29, 35, 0xA00}, {36, 36, 0xC00}}, true},
        {112, 0x000, {{13, 17, 0xA00}, {18, 19, 0x604}, {21, 23, 0x604}, {24, 24, 0xA00}, {25, 27, 0x604}}, true},
        {50, 0x601, {}, true},
        {1, 0x601, {}, true},
        {6, 0x601, {}, true},
        {8, 0x602, {{22, 22, 0x608}}, true},
        {12, 0x600, {{23, 23, 0x608}}, true},
        {35, 0x601, {{11, 11, 0x604}}, true},
        {62, 0x601, {{32, 34, 0x604}}, true},
        {69, 0x600, {{31, 32, 0x604}}, true},
        {72, 0x601, {{32, 39, 0x604}}, true},
        {76, 0x601, {{12, 19, 0x604}}, true},
        {79, 0x601, {{17, 19, 0x604}, {21, 25, 0x604}}, true},
        {96, 0x601, {{32, 33, 0x604}}, true},
        {98, 0x000, {{12, 16, 0xA00}, {17, 24, 0x600}, {26, 26, 0xA00}, {28, 29, 0xA00}}, true},
        {105, 0x601, {}, true},
        {127, 0x600, {}, true},
        {128, 0x601, {}, true},
        {119, 0x600, {{32, 39, 0x608}}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileId);
        TearDown();
        SetUp();
        // After switching objects the programmer control clears every pin word first.
        Make(c.fileId).SetCpdPinsActive(2, 4096, 0u);
        obj->CfgCPD01AfterFpgaLoadIfNecessary();
        Sent();
        for (int pin = 1; pin <= 40; ++pin) {
            uint16_t expected = c.others;
            for (const Run& r : c.runs) {
                if (pin >= r.first && pin <= r.last)
                    expected = r.word;
            }
            EXPECT_EQ(Board().ActivePinWord(pin), expected) << "pin " << pin;
        }
        EXPECT_EQ(Board().PinDriversEnabled(), c.driversOn);
        EXPECT_EQ(Board().VcpsOn(), c.driversOn);
    }
}

TEST_F(Q3EmuTest, SupplySetUpOfTheFamilies)
{
    auto& emu = Make(2);
    obj->CfgCPD01AfterFpgaLoadIfNecessary();
    Sent();
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcomp), emu.CalcDacCompValueClassic(1.5f));
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vls), 930);
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp3), emu.CalcDacValueClassic(20.0f, 0));

    // The test image sets no supply at all.
    TearDown();
    SetUp();
    Make(9);
    Board().ClearTrace();
    obj->CfgCPD01AfterFpgaLoadIfNecessary();
    Sent();
    for (const SimQ4Event& e : Board().Trace())
        EXPECT_NE(e.kind, SimQ4Event::DacWord) << "channel " << int(e.channel);
}

TEST_F(Q3EmuTest, LowVoltageFlashDriversAreConfiguredBeforeTheyAreEnabled)
{
    Make(102);
    Board().ClearTrace();
    obj->CfgCPD01AfterFpgaLoadIfNecessary();
    obj->EndKrnlOperation();
    uint64_t firstActivation = 0;
    for (const SimQ4Event& e : Board().Trace()) {
        if (e.kind == SimQ4Event::CpdActivate) {
            firstActivation = e.timeNs;
            break;
        }
    }
    ASSERT_NE(firstActivation, 0u);
    bool enabled = false;
    for (const SimEvent& e : sim.Instrument().Trace()) {
        if (e.kind == SimEvent::Latch && e.latch == 2 && e.cell == 7 && e.q0) {
            EXPECT_GT(e.timeNs, firstActivation);
            enabled = true;
        }
    }
    EXPECT_TRUE(enabled);
}

TEST_F(Q3EmuTest, DriverMasksBecomePinCommands)
{
    Make(2);
    obj->CfgCPD01AfterFpgaLoadIfNecessary();
    Sent();
    ASSERT_EQ(Board().ActivePinWord(11), 0x601);

    // VCP1 onto pins 11 and 40: selector 1, switch on.
    obj->ConfigVcp1DriverReg(PinVCP1DefArray[11] | PinVCP1DefArray[40]);
    Sent();
    EXPECT_EQ(Board().ActivePinWord(11), 0x6D1);
    EXPECT_EQ(Board().ActivePinWord(40), 0x6D1);
    EXPECT_EQ(Board().ActivePinWord(12), 0x601);

    // Ground onto pin 11 replaces VCP1 there; VCP2 keeps off pin 40.
    obj->ConfigGndDriverReg(static_cast<unsigned short>(PinGNDDefArray[11]));
    obj->ConfigVcp2DriverReg(0);
    Sent();
    EXPECT_EQ(Board().ActivePinWord(11), 0x6C1);
    EXPECT_EQ(Board().ActivePinWord(40), 0x6D1);

    // Releasing VCP1 everywhere opens the switch only where VCP1 was connected.
    obj->ConfigVcp1DriverReg(0);
    Sent();
    EXPECT_EQ(Board().ActivePinWord(11), 0x6C1);
    EXPECT_EQ(Board().ActivePinWord(40), 0x611);

    // The register load alone transmits without activating.
    obj->LoadVcp2Reg(PinVCP2DefArray[1]);
    Sent();
    EXPECT_EQ(Board().ActivePinWord(1), 0x601);
    bool loaded = false;
    for (int set : {0, 1})
        loaded = loaded || Board().RegisterSetPinWord(set, 1) == 0x6E1;
    EXPECT_TRUE(loaded);
}

TEST_F(Q3EmuTest, DacValuesAreTheQ4ValuesOverFour)
{
    auto& emu = Make(9);
    EXPECT_EQ(emu.ucCalcVcp(5.0f, 0x100), 36);
    EXPECT_EQ(emu.ucCalcVcp(5.0f, 0x200), 36);
    EXPECT_EQ(emu.ucCalcVcp(30.0f, 0x100), 255);
    StaticHdwData = {-8, 0};
    EXPECT_EQ(emu.ucCalcVcp(5.0f, 0x100), 34);

    obj->SetDac(0x100, 36);
    obj->ucSetVcp2(200);
    obj->SetDac(0x300, 50);
    Sent();
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp1), 144);
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp2), 800);
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp3), 0);

    // The supplies are those of the Q4.
    obj->SetVcp1(12.0f);
    Sent();
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp1), emu.CalcDacValueClassic(12.0f, 0x100));
    EXPECT_EQ(emu.GetVcp1Request(), 12.0f);
    EXPECT_EQ(obj->GetHdwClassType(), 2);
    EXPECT_EQ(emu.GetHdwClassType(), 2);
    EXPECT_EQ(emu.ReadQuarnHdw(), 0);
    EXPECT_EQ(emu.FpgaTest(0xAA, nullptr), 0);
    EXPECT_EQ(emu.GetDataWidth(), 0);
}

TEST_F(Q3EmuTest, PinAndTristateLinesRunInAnInterruptWindow)
{
    Make(2);
    Codes();
    obj->Ep8Hdw_ResetPin36();
    obj->Ep16And8Hdw_SetOetri();
    Sent();
    EXPECT_TRUE(Latch(2, 5, 0));
    EXPECT_TRUE(Latch(1, 7, 1));
    const auto codes = Codes();
    const std::vector<uint32_t> window = {quarndrv::kDisable, quarndrv::kDataOut, quarndrv::kDataOut,
                                          quarndrv::kEnable};
    EXPECT_NE(std::search(codes.begin(), codes.end(), window.begin(), window.end()), codes.end());
    obj->Ep8Hdw_FloatPin36();
    Sent();
    EXPECT_FALSE(Latch(2, 5, 0));
}

class Q3EmuCalibrationTest : public Q3EmuTest {
protected:
    // Window comparator on channel 8: both supplies at or above their steps (8-bit).
    void ComparatorAt(int vcp1Step, int vcp2Step)
    {
        sim.Instrument().SetReadbackSource(8, [this, vcp1Step, vcp2Step] {
            return Board().DacValue(SimQ4Board::Vcp1) >= 4 * vcp1Step &&
                   Board().DacValue(SimQ4Board::Vcp2) >= 4 * vcp2Step;
        });
    }
};

TEST_F(Q3EmuCalibrationTest, DacOffsetInTenBitSteps)
{
    struct Case {
        int switchStep;
        int result;
        int16_t stored;
    };
    // Step 120 is 13.82 V, 2.6 steps below the threshold: -2 steps, stored as -8.
    const Case cases[] = {{120, 1, -8}, {125, 1, 8}, {134, 0, 5}, {201, 0, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switchStep);
        auto& emu = Make(9);
        StaticHdwData = {5, 0};
        ComparatorAt(c.switchStep, 0);
        EXPECT_EQ(emu.GetDacOffset(0x100), c.result);
        EXPECT_EQ(StaticHdwData.Vcp1DacOffset, c.stored);
        Sent();
        EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp1), emu.CalcDacValueClassic(5.0f, 0x100));
        EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp2), emu.CalcDacValueClassic(5.0f, 0x200));
    }
}

TEST_F(Q3EmuCalibrationTest, CalibrationNeedsTheTestImage)
{
    auto& emu = Make(2);
    StaticHdwData = {4, 4};
    ComparatorAt(120, 125);
    EXPECT_EQ(emu.CalibDac(), 0);
    EXPECT_EQ(emu.ScanVsupply(), -1.0f);
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_EQ(StaticHdwData.Vcp1DacOffset, 4);
    EXPECT_EQ(StaticHdwData.Vcp2DacOffset, 4);
}

TEST_F(Q3EmuCalibrationTest, CalibrationSetsBothCorrections)
{
    auto& emu = Make(9);
    StaticHdwData = {4, 4};
    ComparatorAt(120, 125);
    EXPECT_EQ(obj->CalibDac(), 1);
    EXPECT_EQ(StaticHdwData.Vcp1DacOffset, -8);
    EXPECT_EQ(StaticHdwData.Vcp2DacOffset, 8);
    Sent();
    EXPECT_FALSE(Board().VcpsOn());
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp3), emu.CalcDacValueClassic(10.0f, 0));
}

TEST_F(Q3EmuCalibrationTest, FailedFirstChannelLeavesBothCorrectionsZero)
{
    auto& emu = Make(9);
    StaticHdwData = {4, 4};
    ComparatorAt(134, 125);
    EXPECT_EQ(emu.CalibDac(), 0);
    EXPECT_EQ(StaticHdwData.Vcp1DacOffset, 0);
    EXPECT_EQ(StaticHdwData.Vcp2DacOffset, 0);
}

TEST_F(Q3EmuCalibrationTest, SupplyScanRaisesVcp1WhileTheComparatorReports)
{
    auto& emu = Make(9);
    StaticHdwData = {-8, 0};
    sim.Instrument().SetReadbackSource(4, [this] { return Board().DacValue(SimQ4Board::Vcp1) < 400; });
    const float v = obj->ScanVsupply();
    EXPECT_FLOAT_EQ(v, static_cast<float>((100 + 2) * 10.7708f / 256.0f * 2.5f + 1.2f));
    Sent();
    EXPECT_FALSE(Board().VcpsOn());
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp3), emu.CalcDacValueClassic(v, 0));
    EXPECT_EQ(Board().DacValue(SimQ4Board::Vcp1), emu.CalcDacValueClassic(5.0f, 0x100));

    // A comparator that never clears gives 0 V.
    sim.Instrument().SetReadbackSource(4, [] { return true; });
    EXPECT_EQ(obj->ScanVsupply(), 0.0f);
}
