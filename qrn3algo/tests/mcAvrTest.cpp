// The second AVR line with its parallel and serial programming interfaces on the AVR chip
// model: the six factory numbers round-trip FLASH, EEPROM and fuses; the faults of each
// protocol end the action with the device off.
#include <gtest/gtest.h>

#include <memory>

#include "AvrFixture.h"
#include "AvrParallel.h"
#include "StuckWaitCancel.h"
#include "mcAVR.h"

namespace {

struct McCase {
    const char* name;
    AvrDeviceCase device;
    uint32_t algo;
    bool serial;
};

class McAvrDevices : public AvrTest, public ::testing::WithParamInterface<McCase> {
protected:
    SimAvrChip& Prepare()
    {
        const McCase& m = GetParam();
        Configure(m.device, m.serial ? 103 : 3);
        para.AlgoNumber = m.algo;
        return Insert(VariantOf(m.device), m.serial);
    }
    std::unique_ptr<mcAVR_Algo> Make()
    {
        auto algo = FromFactory<mcAVR_Algo>();
        if (algo != nullptr) {
            EXPECT_EQ(algo->Init(), 1);
        }
        return algo;
    }
};

TEST_P(McAvrDevices, ProgramReadVerifyEraseRoundTrip)
{
    SimAvrChip& c = Prepare();
    const AvrDeviceCase& d = GetParam().device;
    c.SetFuses(0xC0C0); // fuses to be changed; the serial enable fuse programmed
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x5C);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations() << " code " << ui.ErrorInfo.ErrCode;
    EXPECT_TRUE(c.Violations().empty()) << Violations();
    for (uint32_t a = 0; a <= d.flashEnd; ++a)
        ASSERT_EQ(c.Flash(a), buffer[a]) << a;
    for (uint32_t e = 0; e <= d.eepromExtent; ++e)
        ASSERT_EQ(c.Eeprom(e), buffer[d.flashEnd + 1 + e]) << e;
    EXPECT_EQ(c.Fuses(), d.fusesShipped);
    EXPECT_FALSE(Powered());

    const std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, written);
    EXPECT_EQ(algo->Verify(buffer.data()), 0);
    ASSERT_EQ(algo->Erase(), 0) << Violations();
    EXPECT_EQ(c.Flash(0), 0xFF);
    EXPECT_EQ(c.Eeprom(0), 0xFF);
    EXPECT_EQ(c.Fuses(), d.fusesShipped);
    EXPECT_TRUE(c.Violations().empty()) << Violations();
}

TEST_P(McAvrDevices, WrongSignatureEndsBeforeAnyWrite)
{
    SimAvrChip& c = Prepare();
    c.SetSignature(0x1E0000);
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(1);
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x1E0000u);
    EXPECT_EQ(c.Flash(0), 0xFF);
    EXPECT_FALSE(Powered());
}

// With the calibration option the program reads the calibration byte over the device's
// interface, puts it in the buffer at the record's offset and programs it there.
TEST_P(McAvrDevices, CalibrationByteIsProgrammedAtItsOffset)
{
    const McCase& m = GetParam();
    Configure(m.device, m.serial ? 103 : 3);
    para.AlgoNumber = m.algo;
    SimAvrVariant v = VariantOf(m.device);
    v.calibration = {0xC5, 0xC5, 0xC5, 0xC5};
    SimAvrChip& c = Insert(v, m.serial);
    cfg->AvrSelected |= avropt::kCalibration;
    cfg->CalibOffset = m.device.flashEnd;
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x21);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(buffer[m.device.flashEnd], 0xC5);
    EXPECT_EQ(c.Flash(m.device.flashEnd), 0xC5) << m.name;
    EXPECT_FALSE(Powered());
}

const McCase kCases[] = {
    {"ATmega8515_Parallel", kATmega8515Case, 40071, false}, {"ATmega8515_Serial", kATmega8515Case, 40072, true},
    {"ATmega8_Parallel", kATmega8Case, 40073, false},       {"ATmega8_Serial", kATmega8Case, 40074, true},
    {"ATmega16_Parallel", kATmega16Case, 40075, false},     {"ATmega16_Serial", kATmega16Case, 40076, true},
};
INSTANTIATE_TEST_SUITE_P(SecondLine, McAvrDevices, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Fuse and lock values that differ from what the action asks for: a fuse bit that does not
// program, a lock bit the buffer does not ask for.
// clang-format off
const struct {
    const McCase* line;
    AvrFuseFault fault;
} kFuseFaults[] = {
    {&kCases[2], {"CKSEL0 stays unprogrammed", AvrAction::Program, 0, 0x0002, 0xFFFF, -1, 0x261E, 0x261C, {43843, 0x3de2dfefebf5ecd3ull}, {50406, 0x2a4c028b75c2584cull}}},
    {&kCases[5], {"lock bit 1 programmed", AvrAction::Verify, 0, 0, -1, 0xFE, 0, 1, {78855, 0xcbd5058151f643edull}, {80969, 0xd043e973f405596eull}}},
    {&kCases[0], {"lock bit 1 programmed", AvrAction::Blank, 0, 0, -1, 0xFE, 0, 1, {26770, 0x39be2ece1ca925c6ull}, {30052, 0x1f9cb882ed05842dull}}},
};
// clang-format on

TEST_F(AvrTest, SecondLineFuseOrLockValueThatDiffersFailsTheActionWithBothValues)
{
    for (const auto& [line, fault] : kFuseFaults) {
        SCOPED_TRACE(line->name);
        Configure(line->device, line->serial ? 103 : 3);
        para.AlgoNumber = line->algo;
        cfg->AvrSelected |= fault.options;
        ApplyFuseFault(Insert(VariantOf(line->device), line->serial), fault);
        auto algo = FromFactory<mcAVR_Algo>();
        ASSERT_NE(algo, nullptr);
        ASSERT_EQ(algo->Init(), 1);
        ExpectFuseStepFailure(*algo, fault);
    }
}

// Cancel while the ready line never comes after a parallel-mode write: the ready wait sees the
// cancel itself and the action ends at once, powered down.
TEST_F(AvrTest, SecondLineCancelEndsAReadyWaitThatNeverEnds)
{
    Configure(kATmega8Case);
    Insert(VariantOf(kATmega8Case));
    FillPattern(0x44);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false,
                              [&] { return MakeAlgo<ATmega8_Parallel>()->Program(buffer.data()); });
    EXPECT_FALSE(Powered());
}

TEST_F(AvrTest, SilentSerialDeviceGets33EnableTriesAndReportsSyncLost)
{
    Configure(kATmega8Case, 103);
    SimAvrChip& c = Insert(VariantOf(kATmega8Case), true);
    c.SetSilent(true);
    auto algo = MakeAlgo<ATmega8_Serial>();
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 9);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 2367);
    EXPECT_EQ(c.EnableRequests(), 33u);
    EXPECT_FALSE(Powered());
}

TEST_F(AvrTest, SecondLineByteWiseEepromHasNoClosingRewrite)
{
    Configure(kATmega8Case);
    cfg->EepromPageSize = 0;
    cfg->AvrSelected = 2;
    para.AlgoNumber = 40073;
    SimAvrVariant v = VariantOf(kATmega8Case);
    v.eepromPageBytes = 0;
    SimAvrChip& c = Insert(v);
    auto algo = MakeAlgo<ATmega8_Parallel>();
    FillPattern(2);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    for (uint32_t e = 0; e <= 0x3F; ++e)
        ASSERT_EQ(c.EepromWrites(e), 1u) << e;
}

TEST_F(AvrTest, SecondLinePagedEepromLosesNoPartialPage)
{
    Configure(kATmega8Case);
    cfg->AvrSelected = 2;
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    ui.Range[0].DevEnd = 0x400; // only EEPROM byte 0: its page is committed by the closing write
    ui.Range[0].BufEnd = 0x400;
    auto algo = MakeAlgo<ATmega8_Parallel>();
    FillPattern(3);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(c.Eeprom(0), buffer[0x400]);
    EXPECT_EQ(c.EepromWrites(0), 1u);
    EXPECT_EQ(c.Eeprom(1), 0xFF);
}

TEST_F(AvrTest, SecondLineEraseUnprogramsEesaveAfterClearingTheLocks)
{
    Configure(kATmega8Case);
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    c.SetFuses(0xD1E1); // EEPROM-preserve programmed
    c.SetLock(0xFC);
    c.SetEeprom(5, 0x42);
    auto algo = MakeAlgo<ATmega8_Parallel>();
    ASSERT_EQ(algo->Erase(), 0) << Violations();
    EXPECT_EQ(c.ChipErases(), 2u);
    EXPECT_EQ(c.Eeprom(5), 0xFF);
    EXPECT_EQ(c.Fuses(), 0xD9E1);
    EXPECT_EQ(c.Lock(), 0xFF);
}

TEST_F(AvrTest, SecondLineKnowsTheSerialSocketsTheFirstLineDoesNot)
{
    Configure(kATmega8Case, 102);
    Insert(VariantOf(kATmega8Case), true);
    MakeAlgo<ATmega8_Serial>(1);
    MakeAlgo<ATmega8>(0);
}

} // namespace
