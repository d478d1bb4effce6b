// The AVR line on the microcontroller framework in high-voltage parallel mode, on the AVR
// chip model: every device class from its factory number round-trips FLASH, EEPROM and fuses,
// and the protocol's faults end the action with the device powered down.
#include <gtest/gtest.h>

#include <memory>

#include "AvrFixture.h"
#include "AvrParallel.h"
#include "AvrSerial.h"
#include "mcAVR.h"

namespace {

class AvrDevices : public AvrTest, public ::testing::WithParamInterface<AvrDeviceCase> {
protected:
    std::unique_ptr<AVR> Make()
    {
        auto avr = FromFactory<AVR>();
        if (avr != nullptr) {
            EXPECT_EQ(avr->Init(), 1) << GetParam().name;
        }
        return avr;
    }
};

TEST_P(AvrDevices, ProgramReadVerifyEraseRoundTrip)
{
    const AvrDeviceCase& d = GetParam();
    Configure(d);
    SimAvrChip& c = Insert(VariantOf(d));
    c.SetFuses(0x0000); // every fuse programmed: Program writes the selected ones
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x11);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations() << " kind " << ui.ErrorInfo.ErrKind;
    EXPECT_TRUE(c.Violations().empty()) << Violations();
    for (uint32_t a = 0; a <= d.flashEnd; ++a)
        ASSERT_EQ(c.Flash(a), buffer[a]) << d.name << " FLASH " << a;
    for (uint32_t e = 0; d.eepromExtent != 0 && e <= d.eepromExtent; ++e)
        ASSERT_EQ(c.Eeprom(e), buffer[d.flashEnd + 1 + e]) << d.name << " EEPROM " << e;
    // The selected options are the defaults: the shipped fuses of the datasheet.
    const uint16_t fuseBits = d.fuseBytes == 2 ? 0xFFFF : (d.algo == 374 ? 0x1F : 0xFF);
    EXPECT_EQ(c.Fuses() & fuseBits, d.fusesShipped & fuseBits) << d.name;
    EXPECT_FALSE(Powered());
    EXPECT_FALSE(VppOn());

    std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, written);
    EXPECT_EQ(algo->Verify(buffer.data()), 0);

    ASSERT_EQ(algo->Erase(), 0) << Violations();
    EXPECT_EQ(c.ChipErases(), 1u);
    for (uint32_t a = 0; a <= d.flashEnd; ++a)
        ASSERT_EQ(c.Flash(a), 0xFF);
    EXPECT_EQ(algo->BlankCheck(), 0);
    EXPECT_TRUE(c.Violations().empty()) << Violations();
}

// With the calibration option the program reads the calibration byte, puts it in the buffer
// at the record's offset and programs it there with the rest.
TEST_P(AvrDevices, CalibrationByteIsProgrammedAtItsOffset)
{
    const AvrDeviceCase& d = GetParam();
    Configure(d);
    SimAvrVariant v = VariantOf(d);
    v.calibration = {0xC5, 0xC5, 0xC5, 0xC5};
    SimAvrChip& c = Insert(v);
    cfg->AvrSelected |= avropt::kCalibration;
    cfg->CalibOffset = d.flashEnd;
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x21);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(buffer[d.flashEnd], 0xC5);
    EXPECT_EQ(c.Flash(d.flashEnd), 0xC5) << d.name;
    EXPECT_FALSE(Powered());
}

TEST_P(AvrDevices, ByteThatWillNotProgramFailsTheVerifyWithItsAddress)
{
    const AvrDeviceCase& d = GetParam();
    Configure(d);
    SimAvrChip& c = Insert(VariantOf(d));
    c.SetStuckFlashByte(0x123);
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x22);
    buffer[0x123] = 0x5A;
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x123u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x5Au);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_FALSE(Powered());
}

TEST_P(AvrDevices, WrongSignatureIsReportedOnceAndNothingIsWritten)
{
    const AvrDeviceCase& d = GetParam();
    Configure(d);
    SimAvrChip& c = Insert(VariantOf(d));
    c.SetSignature(0x1E9999);
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x33);
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, d.signature);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x1E9999u);
    EXPECT_EQ(c.Flash(0), 0xFF);
    EXPECT_FALSE(Powered());
    // The object compares only once.
    ui.ErrorInfo = {};
    EXPECT_EQ(algo->BlankCheck(), 0);
}

TEST_P(AvrDevices, StuckBusyEndsTheActionPoweredDown)
{
    const AvrDeviceCase& d = GetParam();
    Configure(d);
    SimAvrChip& c = Insert(VariantOf(d));
    c.SetStuckBusy(true);
    auto algo = Make();
    ASSERT_NE(algo, nullptr);
    FillPattern(0x44);
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(algo->Erase(), -1);
    EXPECT_FALSE(Powered());
    EXPECT_FALSE(VppOn());
}

const AvrDeviceCase kDevices[] = {kATmega8Case,   kATmega8515Case, kATtiny26Case,
                                  kATmega161Case, kATmega323Case,  kATtiny28Case};
INSTANTIATE_TEST_SUITE_P(Parallel, AvrDevices, ::testing::ValuesIn(kDevices),
                         [](const auto& p) { return std::string(p.param.name); });

// Fuse and lock values that differ from what the action asks for, one row a compare: a fuse
// bit that does not program, a lock bit the buffer does not ask for, fuses other than the
// defaults.
struct FirstLineFuseFault {
    const AvrDeviceCase* device;
    bool serial; // the ATmega8515 on its serial interface
    AvrFuseFault fault;
};
using Action = AvrAction;
// clang-format off
const FirstLineFuseFault kFuseFaults[] = {
    {&kATmega8Case, false, {"CKSEL0 stays unprogrammed", Action::Program, 0, 0x0002, 0xFFFF, -1, 0xD9E1, 0xD9E3, {43803, 0x7602d0edc8607695ull}, {50360, 0xe815f53301cee109ull}}},
    {&kATmega8Case, false, {"lock bit 1 programmed", Action::Verify, 0, 0, -1, 0xFE, 0xFFFF, 0xFFFE, {26758, 0x472d18f08d05c741ull}, {30038, 0xa3dc2136da6640c1ull}}},
    {&kATmega8Case, false, {"fuses unprogrammed", Action::Blank, 0, 0, 0xFFFF, -1, 0xD9E1, 0xFFFF, {26758, 0x7ef65ff09255f979ull}, {30038, 0x5729a86f15a4dfedull}}},
    {&kATmega8515Case, false, {"lock bit 1 programmed", Action::Blank, 0, 0, -1, 0xFE, 0xFF, 0xFE, {26758, 0x665736c885094660ull}, {30038, 0x5a3770c5fa12034cull}}},
    {&kATmega323Case, false, {"CKSEL0 stays unprogrammed", Action::Program, 0, 0x0001, 0xFFFF, -1, 0x600D, 0x600C, {43756, 0x6e5dd2ac9a3f292cull}, {50392, 0x477649313c254290ull}}},
    {&kATmega323Case, false, {"lock bit 1 programmed", Action::Blank, 0, 0, -1, 0xFE, 0, 1, {26758, 0x5967924da282c7d4ull}, {30038, 0xd7161660a93407acull}}},
    {&kATtiny28Case, false, {"CKSEL0 stays unprogrammed", Action::Program, 0, 0x0001, 0xFFFF, -1, 0x12, 0x13, {43456, 0xba0b00eb0d8d7594ull}, {49686, 0x5b4e7115b4aa2437ull}}},
    {&kATtiny28Case, false, {"lock bit 2 programmed", Action::Blank, 0, 0, -1, 0xFB, 0x06, 0x02, {24928, 0xbd893757b7e43898ull}, {28078, 0x4ba57397464f0aebull}}},
    {&kATmega8515Case, true, {"CKSEL0 stays unprogrammed", Action::Program, 0, 0x0002, 0xD9E3, -1, 0x061E, 0x061C, {157961, 0x873861087c8e7af8ull}, {160075, 0x5067698f411465e3ull}}},
    {&kATmega8515Case, true, {"lock bit 1 programmed", Action::Verify, 0, 0, -1, 0xFE, 0, 1, {78855, 0x63b388ed4be9a9c3ull}, {80969, 0xa72c78e8f90c93d8ull}}},
    {&kATmega8515Case, true, {"lock bit 1 programmed", Action::Blank, 0, 0, -1, 0xFE, 0, 1, {78855, 0x63b388ed4be9a9c3ull}, {80969, 0xa72c78e8f90c93d8ull}}},
};
// clang-format on

TEST_F(AvrTest, AFuseOrLockValueThatDiffersFailsTheActionWithBothValues)
{
    for (const auto& [device, serial, fault] : kFuseFaults) {
        SCOPED_TRACE(std::string(device->name) + (serial ? " (serial)" : ""));
        Configure(*device, serial ? 103 : 3);
        if (serial)
            para.AlgoNumber = 40055;
        cfg->AvrSelected |= fault.options;
        ApplyFuseFault(Insert(VariantOf(*device), serial), fault);
        auto algo = FromFactory<AVR>();
        ASSERT_NE(algo, nullptr);
        ASSERT_EQ(algo->Init(), 1);
        ExpectFuseStepFailure(*algo, fault);
    }
}

// ---- behaviour of the line, on one device ----------------------------------------

TEST_F(AvrTest, CancelEndsProgrammingPoweredDownWithoutSuccess)
{
    Configure(kATmega8Case);
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    auto algo = MakeAlgo<ATmega8>();
    FillPattern(1);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(c.Flash(0), 0xFF);
    EXPECT_EQ(c.FlashPageWrites().size(), 0u);
    EXPECT_EQ(c.Commands().back(), 0x00); // the page programming is closed all the same
    EXPECT_FALSE(Powered());
    EXPECT_FALSE(VppOn());
}

TEST_F(AvrTest, OutOfRangeProgrammingVoltageNeverEntersTheMode)
{
    Configure(kATmega8Case);
    cfg->Voltage2 = 13.5f;
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    auto algo = MakeAlgo<ATmega8>();
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_EQ(c.Entries(), 0u);
    EXPECT_FALSE(c.Violations().empty());
}

TEST_F(AvrTest, EachEepromPageIsCommittedOnceAndAPartialLastPageIsNotLost)
{
    Configure(kATmega8Case);
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    cfg->EepromLastAddr = 0x0D; // 14 bytes: three full pages of 4 and a half page
    cfg->LastAddr = cfg->FlashLastAddr + 1 + cfg->EepromLastAddr;
    buffer.assign(cfg->LastAddr + 1, 0xFF);
    ui.BufSize = static_cast<int32_t>(buffer.size());
    ui.Range[0].BufEnd = static_cast<uint32_t>(buffer.size() - 1);
    ui.Range[0].DevEnd = cfg->LastAddr;
    cfg->AvrSelected = 2; // EEPROM only
    auto algo = MakeAlgo<ATmega8>();
    FillPattern(5);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    for (uint32_t e = 0; e <= 0x0D; ++e) {
        EXPECT_EQ(c.Eeprom(e), buffer[0x400 + e]) << e;
        EXPECT_EQ(c.EepromWrites(e), 1u) << e;
    }
    const std::vector<uint32_t> pages{0, 4, 8, 12};
    EXPECT_EQ(c.EepromPageWrites(), pages);
    EXPECT_EQ(c.Flash(0), 0xFF); // FLASH not selected: untouched
}

TEST_F(AvrTest, ByteWiseEepromWritesEveryByteOnceAndNoClosingRewrite)
{
    Configure(kATmega8Case);
    cfg->EepromPageSize = 0;
    cfg->AvrSelected = 2;
    SimAvrVariant v = VariantOf(kATmega8Case);
    v.eepromPageBytes = 0;
    SimAvrChip& c = Insert(v);
    auto algo = MakeAlgo<ATmega8>();
    FillPattern(9);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    for (uint32_t e = 0; e <= 0x3F; ++e)
        ASSERT_EQ(c.EepromWrites(e), 1u) << e;
}

TEST_F(AvrTest, AddressBytesAreSentOnlyWhenTheyChange)
{
    Configure(kATmega8Case);
    cfg->EepromLastAddr = 0x1FF;
    SimAvrVariant v = VariantOf(kATmega8Case);
    v.eepromBytes = 0x200;
    SimAvrChip& c = Insert(v);
    auto algo = MakeAlgo<ATmega8>();
    algo->Setup(5.0f, 12.0f);
    algo->SetMode_ReadEEPROM();
    c.ClearLog();
    algo->ReadDataByteEEPROM(0x00FF);
    algo->ReadDataByteEEPROM(0x0100);
    algo->ReadDataByteEEPROM(0x0101);
    algo->ShutDown();
    const std::vector<uint16_t> expected{0x100, 0xFF, 0x101, 0x00, 0x01};
    EXPECT_EQ(c.AddressLoads(), expected);
}

TEST_F(AvrTest, PagedFlashPassWritesEachPageOnceAndFlushesAPartialPage)
{
    Configure(kATmega8Case);
    cfg->AvrSelected = 1;
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    ui.Range[0].DevEnd = 0x41;
    ui.Range[0].BufEnd = 0x41;
    // The walk advanced once by hand, as an action does before its first pass.
    struct Walked : ATmega8 {
        using ATmega8::ATmega8;
        void Step() { AddrManager.SetNextAddr(); }
    };
    auto algo = MakeAlgo<Walked>();
    FillPattern(3);
    algo->Setup(5.0f, 12.0f);
    algo->CheckSignature();
    algo->Step();
    algo->ProgramFLASH(buffer.data());
    algo->ShutDown();
    const std::vector<uint32_t> pages{0x00, 0x40};
    EXPECT_EQ(c.FlashPageWrites(), pages);
    EXPECT_EQ(c.Flash(0x41), buffer[0x41]);
    EXPECT_EQ(c.Flash(0x42), 0xFF);
}

TEST_F(AvrTest, SecondLockBitBlocksReadBackUntilErased)
{
    Configure(kATmega8Case);
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    auto algo = MakeAlgo<ATmega8>();
    FillPattern(7);
    cfg->AvrSelected |= 0x8; // both lock bits
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(c.Lock() & 0x03, 0x00);
    EXPECT_NE(cfg->AvrSelected & 0x4, 0u);
    EXPECT_EQ(algo->Verify(buffer.data()), -1); // the device no longer shows its FLASH
    ASSERT_EQ(algo->Erase(), 0);
    EXPECT_EQ(c.Lock(), 0xFF);
}

TEST_F(AvrTest, ReadTurnsTheDeviceFusesIntoOptionsThatProgramWritesBack)
{
    Configure(kATmega8515Case);
    SimAvrChip& c = Insert(VariantOf(kATmega8515Case));
    c.SetFuses(0x59E4); // S8515C (bit 15) programmed, clock-select 4
    auto algo = MakeAlgo<ATmega8515>();
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(cfg->AvrSelected & 0x30000000u, 0x30000000u);
    EXPECT_EQ(cfg->FuseField2, 4);
    cfg->AvrSelected &= ~0x10000000u; // one of the two still programs the fuse
    c.SetFuses(0xFFFF);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(c.Fuses(), 0x59E4);
}

TEST_F(AvrTest, ATtiny28SecondLockModeWritesF9)
{
    Configure(kATtiny28Case);
    SimAvrChip& c = Insert(VariantOf(kATtiny28Case));
    auto algo = MakeAlgo<ATtiny28>();
    cfg->AvrSelected = 0x8;
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations();
    EXPECT_EQ(c.Lock(), 0xF9);
    EXPECT_NE(cfg->AvrSelected & 0x4, 0u);
}

TEST_F(AvrTest, ATmega323EraseClearsEesaveAndLocksBeforeTheRealErase)
{
    Configure(kATmega323Case);
    SimAvrChip& c = Insert(VariantOf(kATmega323Case));
    c.SetFuses(0x97F2); // EEPROM-preserve programmed
    c.SetLock(0xFC);
    c.SetEeprom(0, 0x12);
    auto algo = MakeAlgo<ATmega323>();
    ASSERT_EQ(algo->Erase(), 0) << Violations();
    EXPECT_EQ(c.ChipErases(), 2u);
    EXPECT_EQ(c.Eeprom(0), 0xFF); // erased with the preserve fuse unprogrammed
    EXPECT_EQ(c.Fuses(), 0x9FF2);
    EXPECT_EQ(c.Lock(), 0xFF);
}

TEST_F(AvrTest, InitRefusesAnAdapterCodeWithoutAPinInterfaceAndNoActionRuns)
{
    Configure(kATmega8Case, 16);
    SimAvrChip& c = Insert(VariantOf(kATmega8Case));
    auto algo = MakeAlgo<ATmega8>(0);
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(algo->Erase(), -1);
    EXPECT_EQ(c.Entries(), 0u);
    EXPECT_FALSE(Powered());
}

} // namespace

// ---- serial mode of the first line ---------------------------------------------

namespace {

class AvrSerialTest : public AvrTest {
protected:
    SimAvrChip& Prepare()
    {
        Configure(kATmega8515Case, 103);
        para.AlgoNumber = 40055;
        return Insert(VariantOf(kATmega8515Case), true);
    }
};

TEST_F(AvrSerialTest, ATmega8515RoundTripsFlashEepromAndFuses)
{
    SimAvrChip& c = Prepare();
    c.SetFuses(0x41C4);
    auto algo = MakeAlgo<ATmega8515_SPI>();
    FillPattern(0x77);
    ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations() << " code " << ui.ErrorInfo.ErrCode;
    for (uint32_t a = 0; a <= 0x3FF; ++a)
        ASSERT_EQ(c.Flash(a), buffer[a]) << a;
    for (uint32_t e = 0; e <= 0x3F; ++e)
        ASSERT_EQ(c.Eeprom(e), buffer[0x400 + e]) << e;
    EXPECT_EQ(c.Fuses(), 0xD9E1);
    const std::vector<uint8_t> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(buffer, written);
    EXPECT_EQ(algo->Verify(buffer.data()), 0);
    ASSERT_EQ(algo->Erase(), 0);
    EXPECT_EQ(c.Flash(0), 0xFF);
    EXPECT_TRUE(c.Violations().empty()) << Violations();
    EXPECT_FALSE(Powered());
}

TEST_F(AvrSerialTest, LostEchoEndsTheActionWithSyncLost)
{
    SimAvrChip& c = Prepare();
    c.BreakEcho(0x58); // fuse and lock reads
    auto algo = MakeAlgo<ATmega8515_SPI>();
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 9);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 2367);
    EXPECT_FALSE(Powered());
}

TEST_F(AvrSerialTest, UnreadableCalibrationByteStopsProgramming)
{
    SimAvrChip& c = Prepare();
    c.BreakEcho(0x38);
    cfg->AvrSelected |= 0x8000000;
    auto algo = MakeAlgo<ATmega8515_SPI>();
    FillPattern(1);
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 2367);
    EXPECT_EQ(c.Flash(0), 0xFF);
}

TEST_F(AvrSerialTest, SecondLineUnreadableCalibrationByteStopsProgramming)
{
    SimAvrChip& c = Prepare();
    c.BreakEcho(0x38);
    cfg->AvrSelected |= 0x8000000;
    para.AlgoNumber = 40072;
    auto algo = MakeAlgo<ATmega8515_Serial>();
    FillPattern(1);
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 2367);
    EXPECT_EQ(c.Flash(0), 0xFF);
}

} // namespace

// ---- socket pin interfaces -----------------------------------------------------

namespace {

struct SocketCase {
    uint16_t code;
    bool first;  // the first line creates it
    bool second; // the second line creates it
};

TEST_F(AvrTest, AdapterCodesSelectTheSocketsOfEachLine)
{
    const SocketCase cases[] = {{1, true, true},    {5, true, true},   {6, false, false},  {11, true, true},
                                {16, false, false}, {17, true, true},  {18, false, false}, {20, true, true},
                                {102, false, true}, {103, true, true}, {109, false, true}, {110, false, false}};
    for (const SocketCase& c : cases) {
        EXPECT_EQ(CreateAvrHdwInterface(c.code, hdwObj.get(), AvrAlgoLine::First) != nullptr, c.first) << c.code;
        EXPECT_EQ(CreateAvrHdwInterface(c.code, hdwObj.get(), AvrAlgoLine::Second) != nullptr, c.second) << c.code;
    }
}

TEST_F(AvrTest, TwentyPinExtendedSocketMovesBs2AndPagelAndEnablesNeither)
{
    auto pins = CreateAvrHdwInterface(11, hdwObj.get(), AvrAlgoLine::First);
    HDW_CFG_STRUCT block{};
    pins->Initialize(&block);
    pins->SetBS2();
    pins->SetPAGEL();
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(Latch(1, 6, 1));  // the XA1 output
    EXPECT_TRUE(Latch(1, 7, 0));  // the BS1 output
    EXPECT_FALSE(Latch(2, 4, 0)); // BS2 of the other sockets
    EXPECT_FALSE(Latch(2, 5, 0)); // PAGEL of the other sockets
    EXPECT_FALSE(Latch(2, 3, 1));
    EXPECT_FALSE(Latch(2, 4, 1));
}

TEST_F(AvrTest, ExtendedAVccSocketEnablesAVccBs2AndPagelBeforeTheSupplies)
{
    auto pins = CreateAvrHdwInterface(19, hdwObj.get(), AvrAlgoLine::First);
    HDW_CFG_STRUCT block{};
    sim.Instrument().SetTraceEnabled(true);
    pins->Initialize(&block);
    hdwObj->EndKrnlOperation();
    std::vector<int> order;
    for (const SimEvent& e : sim.Instrument().Trace()) {
        if (e.kind == SimEvent::Latch && e.latch == 2 && e.q1 == 1 && (e.cell == 5 || e.cell == 3 || e.cell == 4))
            order.push_back(e.cell);
    }
    const std::vector<int> expected{5, 3, 4};
    EXPECT_EQ(order, expected);
}

TEST_F(AvrTest, SerialMapIgnoresTheParallelLines)
{
    auto pins = CreateAvrHdwInterface(103, hdwObj.get(), AvrAlgoLine::First);
    pins->SetXTAL1();
    pins->SetOE();
    pins->SetXA0();
    pins->SetXA1();
    pins->SetBS2();
    pins->SetPAGEL();
    hdwObj->EndKrnlOperation();
    EXPECT_FALSE(Latch(1, 0, 1));
    EXPECT_FALSE(Latch(1, 5, 1));
    EXPECT_FALSE(Latch(1, 6, 1));
    EXPECT_FALSE(Latch(2, 5, 0));
    pins->SetSCK();
    pins->SetLVcc();
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(Latch(1, 7, 0));
    EXPECT_TRUE(Latch(1, 6, 0));
}

TEST_F(AvrTest, EveryInitOwnsOnePinInterfaceAndReleasesItWithTheAlgorithm)
{
    Configure(kATmega8Case);
    Insert(VariantOf(kATmega8Case));
    {
        auto algo = MakeAlgo<ATmega8>();
        EXPECT_EQ(algo->Init(), 1);
        EXPECT_EQ(xWriteImpulsePin::GetHDW(), algo->GetPins());
    }
    EXPECT_EQ(xWriteImpulsePin::GetHDW(), nullptr);
}

} // namespace
