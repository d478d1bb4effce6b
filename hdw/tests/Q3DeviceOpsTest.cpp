// Registers, timers and the special sequences of the Q3 device hardware classes, checked on
// the bytes, registers and latches of the simulated instrument.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "AvrFujitsuHdw.h"
#include "DebugOutput.h"
#include "EpFlashHdw.h"
#include "McuHdw.h"
#include "PicHdw.h"
#include "PldHdw.h"
#include "Q3HdwFixture.h"
#include "SerialHdw.h"
#include "TestHdw.h"
#include "UnservedOps.h"

namespace {

// Serial-chain bits of the low `count` bits of value, bit 0 first.
std::vector<uint8_t> LsbFirst(uint32_t value, int count)
{
    std::vector<uint8_t> bits;
    for (int i = 0; i < count; ++i)
        bits.push_back(static_cast<uint8_t>((value >> i) & 1));
    return bits;
}

template <class C>
std::unique_ptr<Hdw> MakeAs(short fileId)
{
    return std::make_unique<C>(fileId);
}

} // namespace

// ---- identity ---------------------------------------------------------------------------

class Q3DeviceIdentityTest : public Q3HdwTest, public testing::WithParamInterface<short> {};

TEST_P(Q3DeviceIdentityTest, EveryClassReportsItsIdsAndWidth)
{
    Start(GetParam());
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Hdw>(short)> make;
        short objectId, width, fileId;
    };
#define ID(C, id, w, f) \
    Row { #C, &MakeAs < C>, id, w, f }
    // clang-format off
    const Row rows[] = {
        ID(Hdw, 1, 0, 0),           ID(Ep16Hdw, 2, 16, 1),       ID(Ep8Hdw, 3, 8, 2),
        ID(Pic1Hdw, 4, 16, 3),      ID(Pic2Hdw, 5, 16, 4),       ID(Pce16v8Hdw, 6, 8, 5),
        ID(Flash8Hdw, 7, 8, 6),     ID(BattimerHdw, 8, 8, 7),    ID(Gal16v8Hdw, 9, 8, 8),
        ID(TestInHdw, 11, 16, 9),   ID(TestOutHdw, 12, 16, 10),  ID(Mcu87C5xHdw, 13, 8, 11),
        ID(Gal22v10Hdw, 14, 8, 13), ID(Gal6000Hdw, 15, 8, 14),   ID(Serial93Hdw, 16, 8, 15),
        ID(Serial24Hdw, 17, 8, 16), ID(At89C10xHdw, 18, 8, 17),  ID(M87C575Hdw, 19, 8, 19),
        ID(M87C748Hdw, 20, 8, 20),  ID(Scanp1Hdw, 21, 16, 23),   ID(Ep513Hdw, 22, 8, 24),
        ID(Pic3Hdw, 23, 16, 27),    ID(Serial25Hdw, 24, 8, 30),  ID(W78C5XHdw, 25, 8, 31),
        ID(PIC17CXXHdw, 26, 16, 33), ID(Pce22v10Hdw, 27, 16, 36), ID(Atf22v10Hdw, 28, 8, 40),
        ID(Atf16v8Hdw, 29, 8, 41),  ID(At90sxxHdw, 30, 8, 42),   ID(Cyp16v8Hdw, 31, 8, 52),
        ID(Mcu89C53xHdw, 32, 8, 57), ID(Fl28F002Hdw, 33, 8, 59), ID(Xc17sxxHdw, 34, 8, 60),
        ID(Sx18ACHdw, 35, 16, 61),  ID(Sx28ACHdw, 36, 16, 62),   ID(Pce26v12Hdw, 37, 16, 63),
        ID(Pce24v10Hdw, 38, 16, 64), ID(SST89C5xHdw, 39, 8, 66), ID(MB90F523Hdw, 40, 8, 68),
        ID(MB91F361Hdw, 41, 16, 71), ID(AM29F400Hdw, 42, 8, 70), ID(C505Hdw, 43, 8, 72),
        ID(MB90F562Hdw, 44, 8, 73), ID(P87LPC762Hdw, 45, 8, 74), ID(C164CIHdw, 46, 16, 75),
        ID(Mcu89C51RCHdw, 47, 8, 89), ID(ATmegaHdw, 48, 8, 93),  ID(CPDTST2Hdw, 49, 16, 103),
        ID(Ep16And8Hdw, 52, 0, 158),
    };
    // clang-format on
#undef ID
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto h = r.make(r.fileId);
        EXPECT_EQ(h->GetHdwObjectId(), r.objectId);
        EXPECT_EQ(h->GetDataWidth(), r.width);
        EXPECT_EQ(h->GetHdwFileId(), r.fileId);
        EXPECT_EQ(h->GetHdwClassType(), GetParam() == 1 ? 2 : 3);
    }
    // Construction sends nothing.
    EXPECT_EQ(Sent(), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, Q3DeviceIdentityTest, testing::Values<short>(0, 1));

// An operation left at its empty default is recorded by object id and name, once per pair with
// a count; one the class serves is not. Either way nothing reaches the instrument but the
// served line.
TEST_F(Q3HdwTest, UnservedOperationsAreRecordedByObjectAndName)
{
    Start(0);
    ASSERT_TRUE(unservedops::Recording());
    unservedops::Take();
    Hdw plain(80);
    Ep8Hdw ep8(2);
    Sent();
    plain.SetEndo();
    plain.SetEndo();
    EXPECT_EQ(plain.ReadEpromData(), 0);
    EXPECT_EQ(Sent(), Bytes{});
    ep8.SetEndo();
    ep8.SetMclr();
    Sent();
    EXPECT_TRUE(Latch(1, 0, 0));
    const auto calls = unservedops::Take();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].objectId, 1);
    EXPECT_EQ(calls[0].operation, "SetEndo");
    EXPECT_EQ(calls[0].count, 2u);
    EXPECT_EQ(calls[1].objectId, 1);
    EXPECT_EQ(calls[1].operation, "ReadEpromData");
    EXPECT_EQ(calls[2].objectId, 3);
    EXPECT_EQ(calls[2].operation, "SetMclr");
    EXPECT_TRUE(unservedops::Take().empty());
}

// Register and timer operations do not depend on the voltage back-end: the same bytes on both.
class Q3BothBackEndsTest : public Q3HdwTest, public testing::WithParamInterface<short> {};

INSTANTIATE_TEST_SUITE_P(BothBackEnds, Q3BothBackEndsTest, testing::Values<short>(0, 1),
                         [](const testing::TestParamInfo<short>& p) {
                             return p.param == 0 ? std::string("OriginalQ3") : std::string("EmulationOnQ4");
                         });

// ---- timers -----------------------------------------------------------------------------

TEST_P(Q3BothBackEndsTest, TimerValuesPerClass)
{
    Start(GetParam());
    struct Row {
        const char* name;
        std::function<unsigned(Hdw&)> calc;
        std::function<std::unique_ptr<Hdw>(short)> make;
        unsigned expected;
    };
    const Row rows[] = {
        {"Ep8 100us", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Ep8Hdw>, 0xFFCE},
        {"Ep8 0us", [](Hdw& h) { return h.CalcTimerWert(0); }, &MakeAs<Ep8Hdw>, 0},
        {"Ep8 1us", [](Hdw& h) { return h.CalcTimerWert(1); }, &MakeAs<Ep8Hdw>, 0},
        {"Ep16 131070us", [](Hdw& h) { return h.CalcTimerWert(131070); }, &MakeAs<Ep16Hdw>, 0x0001},
        {"Min8 100us", [](Hdw& h) { return h.CalcTimerWertMin8(100); }, &MakeAs<Ep8Hdw>, 0xFFF4},
        {"Gal16v8", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Gal16v8Hdw>, 0xFFCE},
        {"Gal6000", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Gal6000Hdw>, 0xFFCE},
        {"Atf16v8", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Atf16v8Hdw>, 0xFFF4},
        {"Atf22v10", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Atf22v10Hdw>, 0xFFF4},
        {"Cyp16v8", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Cyp16v8Hdw>, 0xFFFA},
        {"Pce24v10", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Pce24v10Hdw>, 0xFFCE},
        {"Pce26v12", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Pce26v12Hdw>, 0xFFF4},
        {"89C51RC 1000ns", [](Hdw& h) { return h.CalcTimerWert(1000); }, &MakeAs<Mcu89C51RCHdw>, 0xFFFC},
        {"89C51RC ns 1000", [](Hdw& h) { return h.CalcTimerWert_ns(1000); }, &MakeAs<Mcu89C51RCHdw>, 0xFFFC},
        {"89C51RC ns 1001", [](Hdw& h) { return h.CalcTimerWert_ns(1001); }, &MakeAs<Mcu89C51RCHdw>, 0xFFFB},
        {"89C51RC ns 0", [](Hdw& h) { return h.CalcTimerWert_ns(0); }, &MakeAs<Mcu89C51RCHdw>, 0},
        {"87C5x ns", [](Hdw& h) { return h.CalcTimerWert_ns(1000); }, &MakeAs<Mcu87C5xHdw>, 0},
        {"Sx18AC", [](Hdw& h) { return h.CalcTimerWert(100); }, &MakeAs<Sx18ACHdw>, 0xFFFD},
        {"Sx28AC 31us", [](Hdw& h) { return h.CalcTimerWert(31); }, &MakeAs<Sx28ACHdw>, 0},
        {"Sx28AC 320us", [](Hdw& h) { return h.CalcTimerWert(320); }, &MakeAs<Sx28ACHdw>, 0xFFF6},
        {"Batt 1h", [](Hdw& h) { return h.CalcBattTimerWert(1.0f); }, &MakeAs<BattimerHdw>, 0xF297},
        {"Batt 0h", [](Hdw& h) { return h.CalcBattTimerWert(0.0f); }, &MakeAs<BattimerHdw>, 0},
        {"Batt NaN", [](Hdw& h) { return h.CalcBattTimerWert(std::numeric_limits<float>::quiet_NaN()); },
         &MakeAs<BattimerHdw>, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto h = r.make(2);
        EXPECT_EQ(r.calc(*h), r.expected);
    }
    // Long durations keep the low 16 bits of the count, without overflowing on the way.
    BattimerHdw batt(7);
    const unsigned huge = batt.CalcBattTimerWert(1.0e9f);
    EXPECT_EQ(huge, static_cast<unsigned short>(
                        -static_cast<int64_t>(std::fmod(std::trunc(1.0e9L * 3600.0L / 1.048576L), 4294967296.0L))));

    // The SX timer serves both the Hdw slot and the mix-in's own slot.
    Sx28ACHdw sx(62);
    SxHdw& mixin = sx;
    Hdw& asHdw = sx;
    EXPECT_EQ(mixin.CalcTimerWert(100), 0xFFFD);
    EXPECT_EQ(asHdw.CalcTimerWert(100), 0xFFFD);
}

TEST_P(Q3BothBackEndsTest, ProgramPulseTimerAndPinSelection)
{
    Start(GetParam());
    Ep8Hdw h(2);
    h.LoadTimerSerReg(0x8001);
    Bytes expected{0x31};
    expected.insert(expected.end(), 14, 0x30);
    expected.push_back(0x31);
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(sim.Instrument().TimerValue(), 0x8001);
    h.StartPgmImpuls();
    EXPECT_EQ(Sent(), Bytes{0x20});

    struct Pin {
        unsigned char pin;
        bool spim0, spim1;
    };
    for (const Pin& p : {Pin{1, true, false}, Pin{3, true, true}, Pin{2, false, true}, Pin{0, false, false}}) {
        h.SelectPgmImpPin(p.pin);
        Sent();
        EXPECT_EQ(Latch(1, 4, 0), p.spim0) << int(p.pin);
        EXPECT_EQ(Latch(1, 4, 1), p.spim1) << int(p.pin);
    }
    h.SelectPgmImpPin(3);
    Sent();
    h.SelectPgmImpPin(4);
    EXPECT_EQ(Sent(), Bytes{});
    // Spim0 is written before Spim1.
    h.SelectPgmImpPin(0);
    EXPECT_EQ(Sent(), (Bytes{0x14, 0x04}));

    h.SetPgmImpLOW_Activ();
    EXPECT_EQ(Sent(), Bytes{LatchByte(1, 3, 1)});
    h.SetPgmImpHIGH_Activ();
    EXPECT_EQ(Sent(), Bytes{0x03});
}

// ---- address register -------------------------------------------------------------------

TEST_P(Q3BothBackEndsTest, AddressRegisterLoadsCountsAndSetsUpperLines)
{
    Start(GetParam());
    Ep8Hdw h(2);
    h.SetAdress(0);
    EXPECT_EQ(Sent(), (Bytes{0x10, 0x10, 0x10, 0x10}));
    h.SetAdress(0);
    EXPECT_EQ(Sent(), Bytes{});
    h.SetAdress(1);
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x10, 0x70, 0x10}));
    EXPECT_EQ(sim.Instrument().AddressRegister() & 0xFFFF, 1u);

    h.SetAdress(0xFFFF);
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x00, 0x70, 0x1F, 0x1F, 0x1F, 0x1F}));
    h.SetAdress(0x10000); // counts, then writes the upper lines: A16 set
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x10, 0x70, 0x10, 0x71, 0x15}));
    EXPECT_TRUE(Latch(1, 5, 1));
    h.SetAdress(0x20000); // loads 0x0000, A16 reset, A17 set
    EXPECT_EQ(Sent(), (Bytes{0x00, 0x70, 0x10, 0x10, 0x10, 0x10, 0x71, 0x05, 0x0E}));
    EXPECT_TRUE(Latch(1, 6, 0));
    EXPECT_FALSE(Latch(1, 5, 1));
    h.SetAdress(0xF1234);
    Sent();
    EXPECT_TRUE(Latch(1, 6, 1) && Latch(1, 7, 0) && Latch(1, 5, 1));
    EXPECT_EQ(sim.Instrument().AddressRegister() & 0xFFFF, 0x1234u);

    // The 20-bit load leaves the remembered address alone.
    h.LoadAdress20Reg(0x12345);
    EXPECT_EQ(Sent(), (Bytes{0x70, 0x11, 0x12, 0x13, 0x14, 0x15}));
    h.SetAdress(0xF1235);
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x10, 0x70, 0x10}));
}

TEST_P(Q3BothBackEndsTest, MicrocontrollerAddressesAreSixteenBits)
{
    Start(GetParam());
    for (auto make : {&MakeAs<Mcu87C5xHdw>, &MakeAs<Mcu89C53xHdw>, &MakeAs<W78C5XHdw>}) {
        auto h = make(11);
        h->SetAdress(0xFFFF);
        Sent();
        h->SetAdress(0x10000);
        EXPECT_EQ(Sent(), (Bytes{0x71, 0x10, 0x70, 0x10}));
        h->SetAdress(0x30005);
        EXPECT_EQ(Sent(), (Bytes{0x71, 0x00, 0x70, 0x10, 0x10, 0x10, 0x15}));
        EXPECT_FALSE(Latch(1, 5, 1));
        EXPECT_FALSE(Latch(1, 6, 0));
    }
}

// ---- data register ----------------------------------------------------------------------

class Q3DataRegisterTest : public Q3HdwTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(0, GetParam());
        SetDebugOutputSink([this](const char* text) { debug += text; });
    }
    void TearDown() override
    {
        SetDebugOutputSink(nullptr);
        Q3HdwTest::TearDown();
    }
    std::string debug;
};

TEST_P(Q3DataRegisterTest, LoadAndReadBack)
{
    Ep8Hdw ep8(2);
    ep8.LoadDataReg(0x1234);
    EXPECT_EQ(Sent(), (Bytes{0x03, 0x04}));
    EXPECT_EQ(ep8.ReadDatenReg(), 0x34);
    // Port-level and driver reads send the same bytes: M1, channel 2, eight shifts.
    Bytes read{0x71, LatchByte(1, 1, 1), 0x70, 0x52};
    read.insert(read.end(), 8, 0x00);
    EXPECT_EQ(Sent(), read);
    EXPECT_FALSE(Latch(1, 0, 0)); // Endo off while reading
    EXPECT_TRUE(Latch(1, 1, 1));  // M1 on: shift out

    Ep16Hdw ep16(1);
    ep16.LoadDataReg(0x1234);
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x01, 0x70, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(ep16.ReadDatenReg(), 0x1234);
    Sent();

    // The kernel-driver objects read with one driver command.
    Codes();
    ep16.ReadDatenReg();
    ep8.ReadDatenReg();
    const auto codes = Codes();
    const bool kernel = GetParam();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), quarndrv::kReadData16), kernel ? 1 : 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), quarndrv::kReadData8), kernel ? 1 : 0);
}

TEST_P(Q3DataRegisterTest, FpgaTestComparesWhatTravels)
{
    Ep8Hdw ep8(2);
    unsigned short read = 0;
    EXPECT_EQ(ep8.FpgaTest(0xAA, &read), 1);
    EXPECT_EQ(read, 0xAA);
    EXPECT_TRUE(debug.empty());
    EXPECT_EQ(ep8.FpgaTest(0x55AA, &read), 0); // only the low byte travels
    EXPECT_EQ(read, 0xAA);
    EXPECT_EQ(debug, "\n!!! ==> hdw\\Ep16And8Hdw, UCHAR Ep16And8Hdw::FpgaTest(WORD uiData,WORD *pReadData) :\n"
                     "!!! ==> ReadData != WriteData\n");
    Ep16Hdw ep16(1);
    EXPECT_EQ(ep16.FpgaTest(0x55AA, nullptr), 1);
}

TEST_P(Q3DataRegisterTest, DevicePinsAreCapturedAndCompared)
{
    sim.Instrument().SetSocketData([] { return uint16_t{0xBEEF}; });
    Ep16Hdw ep16(1);
    ep16.SetEndo();
    EXPECT_EQ(ep16.ReadEpromData(), 0xBEEF);
    EXPECT_FALSE(Latch(1, 0, 0));

    // The PALCE 22V10 read leaves Endo alone and never uses the driver's read.
    Pce22v10Hdw pce(36);
    pce.SetEndo();
    Codes();
    EXPECT_EQ(pce.ReadEpromData(), 0xBEEF);
    EXPECT_TRUE(Latch(1, 0, 0));
    const auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), quarndrv::kReadData16), 0);
    pce.LoadDataReg(0x0F0F);
    Sent();
    pce.ReadDatenReg();
    Bytes expected{0x71, LatchByte(1, 1, 1), 0x70, 0x52};
    expected.insert(expected.end(), 16, 0x00);
    Bytes sent = Sent();
    EXPECT_EQ(sent, expected);

    sim.Instrument().SetReadbackSource(0, [] { return true; });
    EXPECT_EQ(ep16.DataIsEqual(), 1);
    sim.Instrument().SetReadbackSource(0, [] { return false; });
    EXPECT_EQ(ep16.DataIsEqual(), 0);
    EXPECT_EQ(sim.Instrument().ReadbackChannel(), 0);
}

TEST_P(Q3DataRegisterTest, EightBitDevicePins)
{
    sim.Instrument().SetDataWidth(8);
    sim.Instrument().SetSocketData([] { return uint16_t{0xA5}; });
    Pce16v8Hdw pce(5);
    pce.SetEndo();
    EXPECT_EQ(pce.ReadPceData(), 0xA5);
    EXPECT_TRUE(Latch(1, 0, 0));

    Fl28F002Hdw flash(59);
    EXPECT_EQ(flash.ReadEPD7(), 1);
    EXPECT_FALSE(Latch(1, 0, 0));
    sim.Instrument().SetSocketData([] { return uint16_t{0x7F}; });
    EXPECT_EQ(flash.ReadEPD7(), 0);
    EXPECT_EQ(sim.Instrument().ReadbackChannel(), 2);
}

INSTANTIATE_TEST_SUITE_P(KernelAndDirectPort, Q3DataRegisterTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? std::string("Kernel") : std::string("DirectPort");
                         });

// ---- paged EPROM ------------------------------------------------------------------------

TEST_P(Q3BothBackEndsTest, PagedEpromWritesThePageAtEachBoundary)
{
    Start(GetParam());
    Ep513Hdw h(24);
    h.SetAdress(0x3FFF);
    h.LoadDataReg(0xAB);
    Sent();
    h.SetAdress(0x4000);
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x10, 0x70, 0x10,          // count
                             0x71, 0x0A,                      // Set_Oel
                             0x70, 0x00, 0x00, 0x00, 0x01,    // page 1
                             0x71, 0x18, 0x23, 0x33,          // Endo, WE pulse
                             0x02, 0x10,                      // Reset_Oel, Endo off
                             0x70, 0x00, 0x00, 0x0A, 0x0B})); // last data word back
    EXPECT_EQ(sim.Instrument().DataRegister() & 0xFFFF, 0xABu);
    h.SetAdress(0x4001);
    EXPECT_EQ(Sent(), Bytes{0x10});
}

TEST_P(Q3BothBackEndsTest, PagedEpromPulsesOnWeWithTheSupplyOff)
{
    Start(GetParam());
    Ep513Hdw h(24);
    h.SetAdress(0x3FFF);
    h.LoadDataReg(0x1234);
    h.Set_Oel();
    h.Set_Cel();
    h.SelectPgmImpPin(1);
    h.SetPgmImpLOW_Activ();
    h.SetVcp2_OE();
    Sent();
    Delays();
    h.SetAdress(0x4000);
    EXPECT_EQ(Sent(), (Bytes{0x10, 0x70, 0x10,             // count
                             0x71, 0x22,                   // VCP2 off
                             0x0A,                         // Reset_Cel
                             0x70, 0x00, 0x00, 0x00, 0x01, // page 1
                             0x71, 0x18, 0x23, 0x03, 0x13, // Endo, WE low, Pgminv pulse
                             0x1A, 0x2A, 0x10,             // Set_Cel, VCP2 on, Endo off
                             0x70, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Delays(), (std::vector<uint32_t>{0, 0}));
}

TEST_P(Q3BothBackEndsTest, PagedEpromPageWriteBeforeAnyDataRestoresZero)
{
    Start(GetParam());
    // Made over memory that is not zero, so that a last word left unset would show.
    alignas(Ep513Hdw) unsigned char storage[sizeof(Ep513Hdw)];
    std::memset(storage, 0xA5, sizeof storage);
    auto* h = new (storage) Ep513Hdw(24);
    h->SetAdress(0x8000);
    const Bytes sent = Sent();
    h->~Ep513Hdw();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(Bytes(sent.end() - 5, sent.end()), (Bytes{0x70, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(sim.Instrument().DataRegister() & 0xFFFF, 0u);
}

// ---- 8051 family ------------------------------------------------------------------------

TEST_P(Q3BothBackEndsTest, PinModeTextDrivesTheNamedPortLines)
{
    Start(GetParam());
    Mcu89C53xHdw h(57);
    struct Case {
        const char* text;
        Bytes expected;
    };
    // clang-format off
    const Case cases[] = {
        {"1x0x1x0", {0x71, 0x0A, 0x17}},              // P2.6 and P3.3 set; P3.0, P3.7 already low
        {"", {}},
        {nullptr, {}},
        {"x1x1x1x", {0x1A, 0x36, 0x15}},              // P2.7, P3.1, P3.6
        {"00", {0x12, 0x02}},                         // a short text stops at its end
        {"0000000", {0x26, 0x07, 0x05}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        h.SetDeviceMode(c.text);
        EXPECT_EQ(Sent(), c.expected);
    }
}

TEST_P(Q3BothBackEndsTest, PinModeWordWritesAllFourLines)
{
    Start(GetParam());
    Mcu89C53xHdw h(57);
    h.SetDeviceMode_(0x0F); // P3.7, P3.1, P3.0, P2.6 in that order
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x0E, 0x36, 0x2D, 0x0A}));
    h.SetDeviceMode_(0x10); // higher bits ignored: all four reset
    EXPECT_EQ(Sent(), (Bytes{0x06, 0x26, 0x25, 0x02}));
    h.SetDeviceMode_(0);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_P(Q3BothBackEndsTest, CrystalSelection)
{
    Start(GetParam());
    for (auto make : {&MakeAs<Mcu89C53xHdw>, &MakeAs<C505Hdw>}) {
        auto h = make(57);
        h->SwitchInterfaceMode(0);
        Sent();
        h->SetQuarz(1);
        EXPECT_EQ(Sent(), (Bytes{0x71, 0x35, 0x33}));
        h->ResetQuarz();
        EXPECT_EQ(Sent(), (Bytes{0x23, 0x25}));
        h->SetQuarz(2);
        EXPECT_EQ(Sent(), (Bytes{0x2E, 0x2C}));
        h->SetQuarz(3);
        EXPECT_EQ(Sent(), Bytes{});
        h->ResetQuarz();
        EXPECT_EQ(Sent(), (Bytes{0x24, 0x26}));
    }
}

TEST_P(Q3BothBackEndsTest, ModeRegisterOf87C748)
{
    Start(GetParam());
    M87C748Hdw h(20);
    h.SetMode_M1();
    h.SetSel_Mode_Clk();
    Sent();
    h.LoadModeReg(0xABCD);
    EXPECT_EQ(Sent(), (Bytes{0x07, 0x06, 0x70, 0x4A, 0x4B, 0x4C, 0x4D}));
    EXPECT_EQ(sim.Instrument().ModeRegister(), 0xABCD);
}

TEST_P(Q3BothBackEndsTest, CrystalHandOverOfAt89C10x)
{
    Start(GetParam());
    At89C10xHdw h(17);
    // The first falling edge after construction enables the Xtal1 driver around it.
    Delays();
    h.ResetXtal1_AS();
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x2C, 0x24}));
    EXPECT_EQ(Delays(), std::vector<uint32_t>{0});
    h.ResetXtal1_AS();
    EXPECT_EQ(Sent(), Bytes{});
    h.SetXtal1_AS();
    EXPECT_EQ(Sent(), Bytes{0x17});
    h.ResetXtal1_AS();
    EXPECT_EQ(Sent(), (Bytes{0x2C, 0x07, 0x24}));
    EXPECT_FALSE(Latch(2, 4, 0));
}

// ---- PIC pulse adapters and the 93-series clock: supply steering ------------------------

class Q3SteeringTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(0);
        sim.Instrument().ClearChainBits();
    }
    std::vector<uint8_t> Chain()
    {
        Sent();
        auto bits = sim.Instrument().ChainBits();
        sim.Instrument().ClearChainBits();
        return bits;
    }
    static std::vector<uint8_t> Masks(uint32_t config, uint32_t load)
    {
        auto bits = LsbFirst(config, 20);
        const auto more = LsbFirst(load, 20);
        bits.insert(bits.end(), more.begin(), more.end());
        return bits;
    }
};

TEST_F(Q3SteeringTest, PolarityChangesFollowTheProgramState)
{
    Pic1Hdw h(3);
    ASSERT_EQ(h.GetPgmState(), 0);
    h.SetPgmImpHIGH_Activ();
    EXPECT_EQ(Sent(), Bytes{});
    h.SetPgmImpLOW_Activ();
    EXPECT_EQ(Sent(), (Bytes{0x71, LatchByte(1, 3, 1)}));
    EXPECT_EQ(h.GetPgmState(), 1);
    h.SetPgmImpLOW_Activ();
    EXPECT_EQ(Sent(), Bytes{});
    // The state lives in the shared interface object.
    Pic2Hdw other(4);
    EXPECT_EQ(other.GetPgmState(), 1);
}

TEST_F(Q3SteeringTest, PulseReSteersTheSupplyWhileActiveLow)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Hdw>(short)> make;
        short programmerType;
        std::vector<uint8_t> chain;
    };
    const Case cases[] = {
        {"Pic1 on Q3", &MakeAs<Pic1Hdw>, 0, Masks(0x12000, 0x2000)},
        {"Pic2 on Q3", &MakeAs<Pic2Hdw>, 1, Masks(0x30000, 0x10000)},
        {"Sx28 on Q3", &MakeAs<Sx28ACHdw>, 4, Masks(0x30000, 0x10000)},
        {"Pic1 on Q4", &MakeAs<Pic1Hdw>, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterfaceDat.SetQuarnDeviceHdw(c.programmerType);
        auto h = c.make(3);
        h->SetPgmImpLOW_Activ();
        Chain();
        h->StartPgmImpuls();
        EXPECT_EQ(Chain(), c.chain);
        h->SetPgmImpHIGH_Activ();
        EXPECT_EQ(Chain(), c.chain);
        EXPECT_FALSE(Latch(1, 3, 1));
        EXPECT_EQ(static_cast<Pic1Hdw&>(*h).GetPgmState(), 0);
        // Active-high pulses leave the supply alone.
        h->StartPgmImpuls();
        EXPECT_EQ(Chain(), std::vector<uint8_t>{});
    }
}

TEST_F(Q3SteeringTest, PulseOnTheQ4SendsOnlyTheStart)
{
    InterfaceDat.SetQuarnDeviceHdw(2);
    Pic1Hdw h(3);
    h.SetPgmImpLOW_Activ();
    Sent();
    h.StartPgmImpuls();
    EXPECT_EQ(Sent(), (Bytes{0x70, 0x20}));
}

TEST_F(Q3SteeringTest, Serial93ClockFallReSteersVcp1AfterARise)
{
    struct Case {
        short programmerType;
        bool rise;
        std::vector<uint8_t> chain;
    };
    const Case cases[] = {{0, true, Masks(0xC000, 0x4000)}, {0, false, {}}, {2, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.programmerType << (c.rise ? " rise" : " no rise"));
        InterfaceDat.SetQuarnDeviceHdw(c.programmerType);
        Serial93Hdw h(15);
        if (c.rise)
            h.SetSclk();
        Chain();
        h.ResetSclk();
        EXPECT_EQ(Chain(), c.chain);
        EXPECT_FALSE(Latch(1, 2, 0));
        h.ResetSclk();
        EXPECT_EQ(Chain(), std::vector<uint8_t>{});
    }
    // The AVR serial adapter's clock is plain.
    At90sxxHdw avr(42);
    avr.SetSclk();
    avr.ResetSclk();
    EXPECT_EQ(Chain(), std::vector<uint8_t>{});
}

TEST_P(Q3BothBackEndsTest, ReadBackLinesSelectTheirChannelEachTime)
{
    Start(GetParam());
    Pic3Hdw pic(27);
    sim.Instrument().SetReadbackSource(8, [] { return true; });
    EXPECT_EQ(pic.ReadRb7(), 1);
    EXPECT_EQ(Sent(), (Bytes{0x58}));
    EXPECT_EQ(pic.ReadRb7(), 1);
    EXPECT_EQ(Sent(), (Bytes{0x58}));

    At90sxxHdw avr(42);
    sim.Instrument().SetReadbackSource(12, [] { return false; });
    EXPECT_EQ(avr.ReadSclk(), 0);
    EXPECT_EQ(Sent(), (Bytes{0x71, LatchByte(1, 0, 1), 0x70, 0x5C}));
    EXPECT_EQ(avr.ReadSclk(), 0);
    EXPECT_EQ(Sent(), (Bytes{0x5C}));

    Xc17sxxHdw xc(60);
    xc.LoadNibble(0x1A);
    EXPECT_EQ(Sent(), (Bytes{0x0A}));
}

// ---- test, battery-timer and driver-test objects ----------------------------------------

class Q3TestObjectsTest : public Q3HdwTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(0, GetParam());
    }
};

TEST_P(Q3TestObjectsTest, ProgrammerTypeFromFourBits)
{
    TestInHdw h(9);
    struct Case {
        uint8_t type;
        bool charge;
        unsigned expected;
    };
    for (const Case& c : {Case{2, true, 2}, Case{4, false, 4}, Case{7, true, 7}, Case{0, false, 0}}) {
        sim.Instrument().SetProgrammerType(c.type);
        sim.Instrument().SetChargeBit(c.charge);
        EXPECT_EQ(h.ReadQuarnHdw(), c.expected);
    }
    EXPECT_EQ(sim.Instrument().ReadbackChannel(), 14);
}

TEST_P(Q3TestObjectsTest, SocketPinsReadTheSameOnBothPaths)
{
    static constexpr uint64_t pins = 0xABCDE'12345ull;
    sim.Instrument().SetSocketPins([] { return pins; });
    TestInHdw h(34);
    EXPECT_EQ(h.ReadPinData1_20(), 0x12345u);
    EXPECT_EQ(h.ReadPinData21_40(), 0xABCDEu);
    Scanp1Hdw scan(23);
    EXPECT_EQ(scan.ReadPinData(), 0x12345u);
    Codes();
    h.ReadDataRegPin1_20();
    const auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), quarndrv::kReadPins1_20), GetParam() ? 1 : 0);
}

TEST_P(Q3TestObjectsTest, BusySpeedSetsTheTimeOut)
{
    TestInHdw h(9);
    EXPECT_EQ(h.MeasureBusySpeed(), 1);
    const unsigned long count = h.GetBusyTimeOutCount();
    // 2 s worth of polls at the measured rate: a multiple of 20,000 up to float rounding.
    EXPECT_GE(count, 20000u);
    EXPECT_NEAR(static_cast<double>(count) / 20000.0, std::round(static_cast<double>(count) / 20000.0), 0.01);

    // A pulse the busy line never shows is a failed measurement with the default time-out.
    sim.Instrument().SetBusyStuck(false);
    EXPECT_EQ(h.MeasureBusySpeed(), 0);
    EXPECT_EQ(h.GetBusyTimeOutCount(), 5000000u);
    sim.Instrument().SetBusyStuck(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(KernelAndDirectPort, Q3TestObjectsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? std::string("Kernel") : std::string("DirectPort");
                         });

TEST_F(Q3HdwTest, BusySpeedWithAStuckLineEndsAsAFailure)
{
    Start(0, false);
    TestInHdw h(9);
    sim.Instrument().SetBusyStuck(true);
    EXPECT_EQ(h.MeasureBusySpeed(), 0);
    EXPECT_EQ(h.GetBusyTimeOutCount(), 5000000u);
}

TEST_P(Q3BothBackEndsTest, OutputRegistersAndStrobes)
{
    Start(GetParam());
    TestOutHdw out(10);
    out.LoadDataRegPin21_40(0xABCDE);
    EXPECT_EQ(Sent(), (Bytes{0x1A, 0x1B, 0x1C, 0x1D, 0x1E}));
    out.LoadDataRegPin1_20(0xABCDE);
    EXPECT_EQ(Sent(), (Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0x0E}));
    EXPECT_EQ(sim.Instrument().PinsOut1_20(), 0xABCDEu);

    CPDTST2Hdw cpd(103);
    cpd.LoadDataReg(0x1234);
    EXPECT_EQ(Sent(), (Bytes{0x01, 0x02, 0x03, 0x04, 0x71, LatchByte(2, 6, 1), 0x26}));

    Scanp1Hdw scan(23);
    scan.ClearSpikeFF();
    EXPECT_EQ(Sent(), (Bytes{LatchByte(1, 0, 1), 0x00}));

    // The battery timer's reset release goes out whatever the images hold.
    BattimerHdw batt(7);
    batt.ResetEnReset();
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x02}));
    batt.SetEnReset();
    Sent();
    batt.ResetEnReset();
    EXPECT_EQ(Sent(), (Bytes{0x71, 0x02}));
    EXPECT_EQ(batt.GetL1_Q20(), 8);
    EXPECT_FALSE(Latch(1, 2, 0));
}

TEST_F(Q3HdwTest, FailedDriverReadsGiveNoStaleValues)
{
    Start(0);
    Ep16Hdw ep16(1);
    ep16.LoadDataReg(0x1234);
    ASSERT_EQ(ep16.ReadDatenReg(), 0x1234);
    TestInHdw test(9);
    ASSERT_EQ(test.MeasureBusySpeed(), 1);

    sim.Driver().InjectFault(SimDriver::Fault::FailExecute, -1);
    GlobelErrorCount = 0;
    EXPECT_EQ(ep16.ReadDatenReg(), 0);
    EXPECT_EQ(test.MeasureBusySpeed(), 0);
    EXPECT_EQ(test.GetBusyTimeOutCount(), 5000000u);
    EXPECT_GE(GlobelErrorCount, 1);
    EXPECT_EQ(GlobelErrorId[0], 2022);
    sim.Driver().ClearFaults();
}
