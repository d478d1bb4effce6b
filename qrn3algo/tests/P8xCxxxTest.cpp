// The one-time-programmable 8051 line on the programmer of the generation: an sdcc program,
// the encryption array, the lock bits and the 6-clock bit on a P87C51RA2-type model that
// needs its 25 pulses a byte; the identity rule; erase refused; a table beyond the buffer.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Algostrc.h"
#include "EpHdw.h"
#include "Mcu8051Programs.h"
#include "McuGenerationFixture.h"
#include "P8xCxxx.h"
#include "RecordHandle.h"
#include "SimMcuXChip.h"

namespace {

constexpr uint32_t kLast = 0x7FF;
constexpr uint32_t kTable = 64;
constexpr uint32_t kIdent = 0x15C2F8;

class P8xCxxxTest : public McuGenerationTest {
protected:
    void SetUp() override
    {
        StartDevice<Ep8Hdw>(2);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<P8xCxxx_CFG_STRUCT*>(record.data());
        AlgoStrC<P8xCxxx_CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = cfg->P8xLast = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.75f;
        cfg->DeviceCode = kIdent;
        cfg->AdapterSelect = 2;
        cfg->Hdw.PinsVcc = 40;
        cfg->Hdw.PinsVpp = 31;
        cfg->Hdw.PinsGnd = 20;
        cfg->P8xWord1 = 100; // us
        cfg->P8xWord2 = 25;  // pulses
        cfg->HalfWord = kTable;
        cfg->BlankValue = 0xFF;
        cfg->P8xAvail = 0xC00000C9;
        cfg->P8xSelected = OtpMcuAlgo::kOptCode;
        para = {};
        para.CfgStruct = cfg;
        std::memset(&ui, 0, sizeof ui);
        SetBuffer(kLast + 1 + kTable);
        chip =
            std::make_unique<SimMcuXChip>(sim.Instrument(), SimP87C51Ra2Config(kLast + 1, {0x15, 0xC2, 0xF8}, kTable));
        socket->Insert(chip.get());
        sim.Instrument().SetDataWidth(8);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        McuGenerationTest::TearDown();
    }
    void SetBuffer(size_t size) { SetOneRange(ui, buffer, size, kLast); }
    std::unique_ptr<P8xCxxx> Make()
    {
        auto a = std::make_unique<P8xCxxx>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    std::vector<uint8_t> record;
    P8xCxxx_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::unique_ptr<SimMcuXChip> chip;
};

} // namespace

TEST_F(P8xCxxxTest, SdccProgramTableLockBitsAndSixClockBit)
{
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kLast + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    for (uint32_t i = 0; i < kTable; ++i)
        buffer[kLast + 1 + i] = static_cast<uint8_t>(0xF0 | (i & 0xF));
    EXPECT_EQ(Make()->Program(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    std::vector<uint8_t> read(buffer.size());
    EXPECT_EQ(Make()->Read(read.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), read.begin()));
    EXPECT_EQ(Make()->Verify(buffer.data()), 0);

    // Lock bit 3 brings lock bits 1 and 2, in this order; the table and the 6-clock bit.
    cfg->P8xSelected = OtpMcuAlgo::kOptTable | OtpMcuAlgo::kOptLock3 | OtpMcuAlgo::kOpt6Clock;
    EXPECT_EQ(Make()->Program(buffer.data()), 0);
    // Nothing reads the last pulses back: what is queued runs here.
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(chip->Table()[3], 0xF3);
    EXPECT_EQ(chip->Locks(), 0x7);
    EXPECT_TRUE(chip->OptionProgrammed());
    EXPECT_EQ(cfg->P8xSelected & 0xC8u, 0xC8u);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
}

// The part takes a byte only with all its pulses: a record that gives one fewer fails in
// Program's verify with the byte's address.
TEST_F(P8xCxxxTest, OnePulseShortOfThePartFailsTheVerify)
{
    cfg->P8xWord2 = 24;
    buffer[0x10] = 0x5A;
    auto a = Make();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x10u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x5Au);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFFu);
    EXPECT_EQ(chip->Code(0x10), 0xFF);
    EXPECT_FALSE(SupplyOutputsOn());
}

// A blank part passes the blank check; one programmed byte fails it there, with the blank
// value and the byte read.
TEST_F(P8xCxxxTest, BlankCheckNamesTheFirstProgrammedByte)
{
    EXPECT_EQ(Make()->BlankCheck(), 0);
    chip->SetCode(0x123, 0x5A);
    chip->SetCode(0x456, 0x00);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x123u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x5Au);
    EXPECT_FALSE(SupplyOutputsOn());
}

// The 64K pin interface (variant 3) enables A15 on its socket: bytes above 32K land there.
TEST_F(P8xCxxxTest, SixtyFourKVariantReachesTheUpperHalf)
{
    cfg->AdapterSelect = 3;
    cfg->LastAddr = cfg->P8xLast = 0xFFFF;
    SetOneRange(ui, buffer, 0x10000, 0xFFFF);
    socket->Insert(nullptr);
    SimMcuXConfig c = SimP87C51Ra2Config(0x10000, {0x15, 0xC2, 0xF8}, kTable);
    c.a15Enable = SimLine{2, 6, 1};
    chip = std::make_unique<SimMcuXChip>(sim.Instrument(), c);
    socket->Insert(chip.get());
    buffer[0x0123] = 0x11;
    buffer[0x8123] = 0x22;
    buffer[0xFFFF] = 0x33;
    ASSERT_EQ(Make()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Code(0x0123), 0x11);
    EXPECT_EQ(chip->Code(0x8123), 0x22);
    EXPECT_EQ(chip->Code(0xFFFF), 0x33);
}

TEST_F(P8xCxxxTest, IdentityComparesTheBytesAt30And31Once)
{
    struct Case {
        std::array<uint8_t, 3> sig;
        short first;
    };
    for (const Case c : {Case{{0x15, 0xC2, 0x00}, 0}, Case{{0x15, 0xC3, 0xF8}, -1}}) {
        chip->SetSignature(c.sig);
        auto a = Make();
        EXPECT_EQ(a->BlankCheck(), c.first);
        // A second action of the object goes on after a mismatch.
        EXPECT_EQ(a->BlankCheck(), 0);
    }
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x15C3F8u);
}

// Mended: the inherited Erase answered 0 without touching the device.
TEST_F(P8xCxxxTest, EraseIsNotSupported)
{
    chip->SetCode(5, 0x00);
    EXPECT_EQ(Make()->Erase(), -1);
    EXPECT_EQ(chip->Code(5), 0x00);
    EXPECT_EQ(chip->Writes(), 0);
}

// Mended: the array was taken from behind the code memory whatever the buffer's size.
TEST_F(P8xCxxxTest, ArrayBeyondTheBufferFailsCleanly)
{
    ui.BufSize = kLast + 1;
    cfg->P8xSelected = OtpMcuAlgo::kOptTable;
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_EQ(std::count(chip->Table().begin(), chip->Table().end(), 0xFF), static_cast<long>(kTable));
    EXPECT_FALSE(SupplyOutputsOn());
}

// Mended: each Init made a pin object that nothing deleted (the sanitizer's leak check sees
// one); an unknown socket variant makes none and no action runs.
TEST_F(P8xCxxxTest, InitOwnsItsPinObjectAndAnUnknownVariantRunsNothing)
{
    auto a = Make();
    EXPECT_EQ(a->Init(), 1);
    cfg->AdapterSelect = 5;
    EXPECT_EQ(a->Init(), 0);
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->Read(buffer.data()), -1);
    EXPECT_EQ(chip->Writes(), 0);
}

// ---- MX10FMAXD ---------------------------------------------------------------------------

namespace {

class Mx10FmaxdTest : public P8xCxxxTest {
protected:
    void SetUp() override
    {
        P8xCxxxTest::SetUp();
        socket->Insert(nullptr);
        cfg->AdapterSelect = 1;
        cfg->DeviceCode = 0xC2A1;
        cfg->Voltage2 = 12.0f;
        cfg->P8xWord2 = 1;
        cfg->HalfWord = 0;
        cfg->P8xAvail = 0x800000C8;
        chip = std::make_unique<SimMcuXChip>(sim.Instrument(), SimMx10FmaxdConfig(kLast + 1, {0xC2, 0xA1}));
        socket->Insert(chip.get());
    }
    std::unique_ptr<MX10FMAXD> MakeMx()
    {
        auto a = std::make_unique<MX10FMAXD>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }
};

} // namespace

TEST_F(Mx10FmaxdTest, As31ProgramAndLockBitsOnTheGatedBus)
{
    const std::vector<uint8_t> image = BuildHex("as31", "count51.asm", kLast + 1);
    std::copy(image.begin(), image.end(), buffer.begin());
    cfg->P8xSelected = OtpMcuAlgo::kOptCode | OtpMcuAlgo::kOptLock2;
    EXPECT_EQ(MakeMx()->Program(buffer.data()), 0);
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip->CodeBytes().begin()));
    // Lock bit 2 brings lock bit 1; lock bit 2 then hides the code from a verify.
    EXPECT_EQ(chip->Locks(), 0x3);
    std::vector<uint8_t> read(buffer.size());
    EXPECT_EQ(MakeMx()->Read(read.data()), 0);
    EXPECT_EQ(std::count(read.begin(), read.begin() + kLast + 1, 0xFF), static_cast<long>(kLast + 1));
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
}

TEST_F(Mx10FmaxdTest, IdentityComparesBothBytesAndEraseIsNotSupported)
{
    chip->SetSignature({0xC2, 0xA2, 0xFF});
    EXPECT_EQ(MakeMx()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xC2A2u);
    chip->SetSignature({0xC2, 0xA1, 0xFF});
    EXPECT_EQ(MakeMx()->BlankCheck(), 0);
    EXPECT_EQ(MakeMx()->Erase(), -1);
    // Lock bit 3 is pulsed in the read mode.
    cfg->P8xSelected = OtpMcuAlgo::kOptLock3;
    EXPECT_EQ(MakeMx()->Program(buffer.data()), 0);
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(chip->Locks(), 0x7);
}
