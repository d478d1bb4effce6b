// The second ST62 class (memory base, named pins, DCInterface) against a simulated ST62.
#include <cstring>

#include "ST62Fixture.h"
#include "ST62HdwApi.h"
#include "ST62Txx.h"

namespace {

// The constants and power sequence a device group of this class would give.
class TestSt62 : public ST62Txx {
public:
    using ST62Txx::ST62Txx;
    unsigned short InvertSDIN() override { return invert; }
    unsigned char GetPin_SDOP() override { return 0x80; }
    unsigned char GetReg_DRBR() override { return 0xE8; }
    unsigned char GetReg_EECTL() override { return 0xEA; }
    unsigned short GetDefaultOptionBits() override { return defaultBits; }
    void PowerOn() override { PowerOn_withTM2(); }
    void PowerOff() override { PowerOff_withTM2(); }
    using ST62Txx::ErrorInfo;
    // Programming mode outside an action (which would route the supplies first).
    short Enter()
    {
        Dc.ConfigVxx();
        return Setup(5.0f, 13.0f);
    }
    unsigned short invert = 1;
    unsigned short defaultBits = 0;
};

constexpr SimSt62Variant kChip{true, 0x80, 0xE8, 0xEA};
constexpr SimSt62Variant kPlainChip{false, 0x80, 0xE8, 0xEA};

class St62TxxTest : public St62Test {
protected:
    void SetUp() override
    {
        St62Test::SetUp();
        record3.assign(GetMaxCfgStructSize(), 0);
        rec = reinterpret_cast<ST62Txx_Q3CFG_STRUCT*>(record3.data());
        AlgoStrC<ST62Txx_Q3CFG_STRUCT>(rec).SetIdent();
        rec->Dc.DriverSelect = 0; // Vcc on VCP1, Vpp on VCP2
        std::strcpy(rec->Dc.VccPins, "40");
        std::strcpy(rec->Dc.VppPins, "01");
        std::strcpy(rec->Dc.GndPins, "20");
        rec->Voltage0 = 5.0f;
        rec->Voltage2 = 13.0f;
        rec->DataWidth = 8;
        rec->OptAvail = rec->OptSelected = 0x80000;
        SetArray3(0x800, 0x7F, 0);
        para.CfgStruct = rec;
    }

    void SetArray3(uint32_t start, uint32_t lastOffset, uint32_t eeprom)
    {
        SetArray(start, lastOffset, eeprom);
        rec->St62Start = start;
        rec->St62Span = lastOffset;
        rec->St62ExtraSize = eeprom;
        rec->LastAddr = cfg->LastAddr;
        if (eeprom != 0)
            rec->OptAvail |= 0x40000;
    }

    SimSt62Chip& InsertChip(SimSt62Variant v)
    {
        cfg->St62ExtraSize = rec->St62ExtraSize;
        return Insert(v);
    }

    template <class A = TestSt62>
    std::unique_ptr<A> Make()
    {
        auto a = std::make_unique<A>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    std::vector<uint8_t> record3;
    ST62Txx_Q3CFG_STRUCT* rec = nullptr;
};

TEST_F(St62TxxTest, ProgramThenReadRoundTripsWithTheDeviceOffBetweenRoutines)
{
    SimSt62Chip& c = InsertChip(kChip);
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        buffer[a] = (a % 7 == 0) ? 0 : static_cast<uint8_t>(a ^ 0x5A);
    auto algo = Make();
    ASSERT_EQ(algo->Program(buffer.data()), 0) << algo->ErrorInfo.ErrCode;
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        ASSERT_EQ(c.Rom(a), buffer[a]) << std::hex << a;
    EXPECT_FALSE(DevicePowered());
    EXPECT_FALSE(VppOn());
    std::vector<uint8_t> image(buffer.size(), 0xEE);
    auto reader = Make();
    ASSERT_EQ(reader->Read(image.data()), 0);
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        ASSERT_EQ(image[a], buffer[a]) << std::hex << a;
    EXPECT_EQ(reader->BlankCheck(), -1);
    EXPECT_EQ(reader->ErrorInfo.ErrAddr, 0x800u);
}

// A buffer holding only the array: windows and ranges follow the device address, the
// buffer is indexed by the buffer address.
TEST_F(St62TxxTest, ABufferRangeStartingAtTheArrayReadsTheArray)
{
    SimSt62Chip& c = InsertChip(kChip);
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        c.SetRom(a, static_cast<uint8_t>(a * 3));
    std::vector<uint8_t> image(0x80, 0xEE);
    ui.BufSize = 0x80;
    ui.Range[0].DevStart = 0x800;
    ui.Range[0].BufEnd = 0x7F;
    auto algo = Make();
    ASSERT_EQ(algo->Read(image.data()), 0);
    for (uint32_t i = 0; i < 0x80; ++i)
        ASSERT_EQ(image[i], static_cast<uint8_t>((0x800 + i) * 3)) << i;
}

// A buffer holding only the EEPROM: the program-ROM pass has nothing to visit there.
TEST_F(St62TxxTest, ABufferRangeOfTheEepromNeverTouchesTheProgramRom)
{
    SetArray3(0x800, 0x7F, 0x7F);
    SimSt62Chip& c = InsertChip(kChip);
    for (uint32_t e = 0; e < 0x80; ++e) {
        c.SetEeprom(e, static_cast<uint8_t>(0x30 + e));
        c.SetRom(0x880 + e, 0x55);
    }
    std::vector<uint8_t> image(0x80, 0xEE);
    ui.BufSize = 0x80;
    ui.Range[0].DevStart = 0x880;
    ui.Range[0].BufEnd = 0x7F;
    auto algo = Make();
    ASSERT_EQ(algo->Read(image.data()), 0);
    for (uint32_t i = 0; i < 0x80; ++i)
        ASSERT_EQ(image[i], static_cast<uint8_t>(0x30 + i)) << i;
    auto blank = Make();
    EXPECT_EQ(blank->BlankCheck(), 1) << "error at " << std::hex << blank->ErrorInfo.ErrAddr;
}

// A buffer range that ends before the array holds nothing of the program ROM.
TEST_F(St62TxxTest, ABufferRangeEndingBeforeTheArrayNeverTouchesTheProgramRom)
{
    SimSt62Chip& c = InsertChip(kChip);
    c.SetRom(0x7FF, 0x55);
    std::vector<uint8_t> image(0x800, 0x33);
    ui.BufSize = 0x800;
    ui.Range[0].BufEnd = 0x7FF;
    auto writer = Make();
    ASSERT_EQ(writer->Program(image.data()), 0);
    EXPECT_EQ(c.Rom(0x7FF), 0x55) << "no write below the array";
    auto blank = Make();
    EXPECT_EQ(blank->BlankCheck(), 1) << "error at " << std::hex << blank->ErrorInfo.ErrAddr;
    EXPECT_TRUE(c.Transactions().empty()) << "the device is never asked";
}

// EEPROM programming takes a fresh programming mode, with writes enabled, every two banks;
// reading and verifying take one for up to 16 banks.
TEST_F(St62TxxTest, EepromRoundTripsWithAFreshProgrammingModeEveryTwoBanks)
{
    SetArray3(0x800, 0x7F, 0xFF); // four banks
    rec->OptSelected = 0x80000 | 0x40000;
    SimSt62Chip& c = InsertChip(kChip);
    for (uint32_t a = 0x800; a < buffer.size(); ++a)
        buffer[a] = static_cast<uint8_t>(a * 7);
    auto algo = Make();
    ASSERT_EQ(algo->Program(buffer.data()), 0) << algo->ErrorInfo.ErrCode;
    for (uint32_t e = 0; e <= 0xFF; ++e)
        ASSERT_EQ(c.Eeprom(e), buffer[0x880 + e]) << e;
    // Array 1, EEPROM 2, then the verify pass: array 1, EEPROM 1.
    EXPECT_EQ(c.Entries(), 5u);
    EXPECT_FALSE(DevicePowered());

    std::vector<uint8_t> image(buffer.size(), 0xEE);
    auto reader = Make();
    ASSERT_EQ(reader->Read(image.data()), 0);
    for (uint32_t a = 0x800; a < buffer.size(); ++a)
        ASSERT_EQ(image[a], buffer[a]) << std::hex << a;
    c.SetEeprom(0x9A, 0x00);
    auto verify = Make();
    EXPECT_EQ(verify->Verify(buffer.data()), -1);
    EXPECT_EQ(verify->ErrorInfo.ErrAddr, 0x880u + 0x9A);
    EXPECT_EQ(verify->ErrorInfo.ErrExpected, buffer[0x880 + 0x9A]);
    EXPECT_EQ(verify->ErrorInfo.ErrRead, 0x00u);
}

TEST_F(St62TxxTest, BlankCheckAnswersOneForABlankDevice)
{
    InsertChip(kChip);
    auto algo = Make();
    EXPECT_EQ(algo->BlankCheck(), 1);
}

// After the 2048 clocks: three cycles answering 0xFFF (12 bits compared), then pairs 0-3.
TEST_F(St62TxxTest, EntryHandshakeComparesTwelveBitsThenFourPairs)
{
    struct Case {
        std::vector<uint16_t> answers;
        bool enters;
    };
    const Case cases[] = {{{0x0FFF}, true}, {{0x1FFF}, true}, {{0x0FFE}, false}, {{0x0FFF, 0, 1, 2, 4}, false}};
    for (const Case& k : cases) {
        SimSt62Chip& c = InsertChip(kChip);
        c.SetHandshake(k.answers);
        auto algo = Make();
        algo->ErrorInfo = {};
        EXPECT_EQ(algo->Read(buffer.data()), k.enters ? 0 : -1) << k.answers.front();
        if (!k.enters) {
            EXPECT_EQ(algo->ErrorInfo.ErrKind, 9);
            EXPECT_EQ(algo->ErrorInfo.ErrCode, st62msg::kSetupFailed);
        }
        EXPECT_FALSE(DevicePowered());
    }
}

TEST_F(St62TxxTest, AllThirteenClocksCarryTheComplementedWord)
{
    for (const unsigned short invert : {1, 0}) {
        SimSt62Chip& c = InsertChip(invert ? kChip : kPlainChip);
        auto algo = Make();
        algo->invert = invert;
        ASSERT_EQ(algo->Read(buffer.data()), 0);
        ASSERT_FALSE(c.WireWords().empty());
        for (const uint16_t w : c.WireWords())
            ASSERT_EQ(w & 0x1F00, invert ? 0x1F00 : 0x0000) << std::hex << w;
        // The first command after the four handshake pairs: 0x0D, counter 4 echoed.
        EXPECT_EQ(c.WireWords()[11] & 0xFF, invert ? 0xF2 : 0x0D);
    }
}

TEST_F(St62TxxTest, TwoObjectsShareOneTransactionCounter)
{
    SimSt62Chip& c = InsertChip(kChip);
    c.SetRom(0x805, 0x6C);
    auto first = Make();
    auto second = Make();
    ASSERT_EQ(first->Enter(), 0);
    EXPECT_EQ(ST62Txx::PC, 13) << "4 after the handshake, three register writes";
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(c.Register(0xC5), 0x80);
    EXPECT_EQ(c.Register(0xC8), 0x00);
    EXPECT_EQ(c.Register(0xD8), 0xFE);
    // The second object continues the first one's session.
    ASSERT_EQ(second->SetRomWindowRegister(0x800 >> 6), 0);
    unsigned char value = 0;
    ASSERT_EQ(second->ReadDataByte(0x45, value), 0);
    EXPECT_EQ(value, 0x6C);
    EXPECT_EQ(ST62Txx::idata2, 0x6C);
    first->ShutDown();
    EXPECT_FALSE(DevicePowered());
}

// Reads take a fresh programming mode every 16 windows, programming every 2.
TEST_F(St62TxxTest, LoopsReenterProgrammingModeEveryFewWindows)
{
    struct Case {
        uint32_t windows;
        bool program;
        unsigned entries;
    };
    const Case cases[] = {{16, false, 1}, {17, false, 2}, {2, true, 2}, {3, true, 3}};
    for (const Case& k : cases) {
        SetArray3(0, k.windows * 64 - 1, 0);
        SimSt62Chip& c = InsertChip(kChip);
        std::fill(buffer.begin(), buffer.end(), 0x18);
        auto algo = Make();
        if (k.program)
            ASSERT_EQ(algo->Program(buffer.data()), 0);
        else
            ASSERT_EQ(algo->Read(buffer.data()), 0);
        EXPECT_EQ(c.Entries(), k.entries) << k.windows << (k.program ? " programmed" : " read");
        EXPECT_FALSE(DevicePowered());
    }
}

class St62TxxOptionTest : public St62TxxTest {
protected:
    void SetUp() override
    {
        St62TxxTest::SetUp();
        SetSt62Options(cfg);
        std::copy(std::begin(cfg->OptionByteTable), std::end(cfg->OptionByteTable), rec->OptionByteTable);
        rec->St62Word1 = 0xFF0;
        rec->St62Word2 = 0xFF1;
        rec->St62Word3 = 0xFF2;
        rec->St62Word4 = 0xFF3;
        rec->OptAvail |= 0x20000;
    }
};

TEST_F(St62TxxOptionTest, OptionBytesAreCheckedByteByByte)
{
    rec->OptSelected = 0x20000 | 0x2000 | 0x80; // protection and bit 0x40: word 0x00C0

    SimSt62Chip& c = InsertChip(kChip);
    auto algo = Make();
    algo->defaultBits = 0x0100; // starts from the group's default bits: word 0x01C0
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    EXPECT_EQ(c.Option(0xFF0), 0xC0);
    EXPECT_EQ(c.Option(0xFF1), 0x3F);
    EXPECT_EQ(c.Option(0xFF2), 0x01);
    EXPECT_EQ(c.Option(0xFF3), 0xFE);
    auto verify = Make();
    verify->defaultBits = 0x0100;
    EXPECT_EQ(verify->Verify(buffer.data()), 0);

    struct Case {
        uint32_t address;
        uint8_t value;
        uint8_t expected;
    };
    const Case cases[] = {{0xFF0, 0xC8, 0xC0}, {0xFF1, 0x3E, 0x3F}, {0xFF2, 0x03, 0x01}, {0xFF3, 0xFF, 0xFE}};
    for (const Case& k : cases) {
        SimSt62Chip& fitted = InsertChip(kChip);
        fitted.SetOption(0xFF0, 0xC0);
        fitted.SetOption(0xFF1, 0x3F);
        fitted.SetOption(0xFF2, 0x01);
        fitted.SetOption(0xFF3, 0xFE);
        fitted.SetOption(k.address, k.value);
        auto v = Make();
        v->defaultBits = 0x0100;
        EXPECT_EQ(v->Verify(buffer.data()), -1) << std::hex << k.address;
        EXPECT_EQ(v->ErrorInfo.ErrKind, 10);
        EXPECT_EQ(v->ErrorInfo.ErrCode, st62msg::kOptionByteMismatch);
        EXPECT_EQ(v->ErrorInfo.ErrExpected, k.expected) << std::hex << k.address;
        EXPECT_EQ(v->ErrorInfo.ErrRead, k.value) << std::hex << k.address;

        // Blank check: every option byte must read 0.
        auto b = Make();
        EXPECT_EQ(b->BlankCheck(), -1);
        EXPECT_EQ(b->ErrorInfo.ErrCode, st62msg::kOptionByteMismatch);
        EXPECT_EQ(b->ErrorInfo.ErrRead, k.address == 0xFF0 ? k.value : 0xC0u) << "the first byte read";
    }
}

// The options of the low byte, then those of the high byte (bit 0x200 is option 0x400).
TEST_F(St62TxxOptionTest, ReadSetsTheFlagsOfBothOptionBytes)
{
    SimSt62Chip& c = InsertChip(kChip);
    c.SetOption(0xFF0, 0x48);
    c.SetOption(0xFF2, 0x02);
    rec->OptSelected = 0x80000 | 0x20000 | 0x2000;
    auto algo = Make();
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(rec->OptSelected, 0x80000u | 0x20000u | 0x80u | 0x8u | 0x400u);

    // A protected device shows no options.
    SimSt62Chip& p = InsertChip(kChip);
    p.SetOption(0xFF0, 0xC8);
    p.SetOption(0xFF2, 0x02);
    auto second = Make();
    ASSERT_EQ(second->Read(buffer.data()), 0);
    EXPECT_EQ(ctrl.MessageId.load(), st62msg::kProtectedOptions);
    EXPECT_EQ(rec->OptSelected, 0x80000u | 0x20000u);
}

// Each option address has its message, the protection bit its own; a byte that never takes
// is read back into the error block.
TEST_F(St62TxxOptionTest, AnOptionByteThatNeverTakesIsReadBackIntoTheErrorBlock)
{
    SimSt62Chip& c = InsertChip(kChip);
    c.SetWritesNeeded([](uint32_t a) { return a == 0xFF1 ? 0u : 1u; });
    c.SetOption(0xFF1, 0x0F);
    rec->OptSelected = 0x20000 | 0x400; // word 0x0200: 0x00, 0xFF, 0x02, 0xFD
    auto algo = Make();
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(algo->ErrorInfo.ErrKind, 10);
    EXPECT_EQ(algo->ErrorInfo.ErrCode, st62msg::kOptionByteMismatch);
    EXPECT_EQ(algo->ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(algo->ErrorInfo.ErrRead, 0x0Fu);
    EXPECT_EQ(ctrl.MessageId.load(), st62msg::kOptionAddress1 + 1);
    EXPECT_EQ(c.Option(0xFF2), 0x00) << "nothing after the failing byte";
    EXPECT_FALSE(DevicePowered());

    struct Case {
        uint32_t selected;
        int lastMessage;
    };
    const Case cases[] = {{0x20000 | 0x400, st62msg::kOptionAddress1 + 3},
                          {0x20000 | 0x2000 | 0x400, st62msg::kProtectionBit}};
    for (const Case& k : cases) {
        InsertChip(kChip);
        rec->OptSelected = k.selected;
        auto ok = Make();
        ASSERT_EQ(ok->Program(buffer.data()), 0);
        EXPECT_EQ(ctrl.MessageId.load(), k.lastMessage) << std::hex << k.selected;
    }
}

TEST_F(St62TxxTest, OnlyAdapterZeroDrivesTheLinesAndBadPinListsFailInit)
{
    InsertChip(kChip);
    rec->PinClassSelect = 1;
    auto plain = Make();
    EXPECT_EQ(dynamic_cast<HDWAPI_ST62Txx*>(plain->GetPinInterface()), nullptr);
    EXPECT_EQ(plain->Read(buffer.data()), -1);
    EXPECT_EQ(plain->ErrorInfo.ErrCode, st62msg::kSetupFailed);
    EXPECT_FALSE(DevicePowered());

    rec->PinClassSelect = 0;
    std::strcpy(rec->Dc.VccPins, "4x");
    TestSt62 bad(hdwObj.get(), &para, &ui);
    EXPECT_EQ(bad.Init(), 0);
    TestSt62 none(hdwObj.get(), nullptr, &ui);
    EXPECT_EQ(none.Init(), 0);
    EXPECT_EQ(none.Read(buffer.data()), -1);
}

// Without a device group the class has no power sequence: its device never answers.
TEST_F(St62TxxTest, TheBareClassNeverEntersProgrammingMode)
{
    SimSt62Chip& c = InsertChip(kChip);
    auto algo = Make<ST62Txx>();
    EXPECT_EQ(algo->Read(buffer.data()), -1);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, st62msg::kSetupFailed);
    EXPECT_EQ(c.Entries(), 0u);
}

TEST_F(St62TxxTest, CancelPostsTheAddressAndLeavesTheDeviceOff)
{
    InsertChip(kChip);
    auto algo = Make();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ctrl.CurrentAddr.load(), 0x800u);
    EXPECT_FALSE(DevicePowered());
    EXPECT_FALSE(VppOn());
}

} // namespace
