// The ST62 data EEPROM, option bytes and software protection against a simulated ST62.
#include <utility>

#include "ST62Fixture.h"

namespace {

constexpr uint32_t kEepromStart = 0x880; // after the array 0x800-0x87F

class St62EepromTest : public St62Test {
protected:
    void SetUp() override
    {
        St62Test::SetUp();
        SetArray(0x800, 0x7F, 0x7F);
        cfg->OptSelected = 0x80000 | 0x40000;
    }
};

TEST_F(St62EepromTest, ProgramThenReadRoundTripsEveryEepromByte)
{
    SimSt62Chip& c = Insert(kSt62T52Chip);
    for (uint32_t a = 0x800; a < buffer.size(); ++a)
        buffer[a] = static_cast<uint8_t>(a * 3); // zero bytes in the EEPROM are written too
    auto algo = MakeAlgo<Q4MCU_ST62T52>();
    ASSERT_EQ(algo->Program(buffer.data()), 0) << "code " << ui.ErrorInfo.ErrCode;
    for (uint32_t e = 0; e < 0x80; ++e)
        ASSERT_EQ(c.Eeprom(e), buffer[kEepromStart + e]) << e;
    EXPECT_FALSE(DevicePowered());

    std::vector<uint8_t> image(buffer.size(), 0xEE);
    auto reader = MakeAlgo<Q4MCU_ST62T52>();
    ASSERT_EQ(reader->Read(image.data()), 0);
    for (uint32_t a = 0x800; a < buffer.size(); ++a)
        ASSERT_EQ(image[a], buffer[a]) << std::hex << a;
}

TEST_F(St62EepromTest, VerifyReportsTheEepromAddressThatDiffers)
{
    SimSt62Chip& c = Insert(kSt62T52Chip);
    for (uint32_t e = 0; e < 0x80; ++e) {
        c.SetEeprom(e, static_cast<uint8_t>(e));
        buffer[kEepromStart + e] = static_cast<uint8_t>(e);
    }
    c.SetEeprom(0x47, 0x99);
    auto algo = MakeAlgo<Q4MCU_ST62T52>();
    EXPECT_EQ(algo->Verify(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, kEepromStart + 0x47);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x47u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x99u);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
}

// The polls end with the time-out or when the device's transaction count runs out,
// whichever comes first; either way within the bound.
TEST_F(St62EepromTest, AnEepromWriteThatStaysBusyEndsTheProgramming)
{
    SimSt62Chip& c = Insert(kSt62T52Chip);
    c.SetEepromStuckBusy(true);
    cfg->OptSelected = 0x40000;
    auto algo = MakeAlgo<Q4MCU_ST62T52>();
    const uint64_t t0 = sim.Clock().NowUs();
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_LE(sim.Clock().NowUs() - t0, 800'000u);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, kEepromStart);
    EXPECT_FALSE(DevicePowered());
}

// Cancel is also polled while an EEPROM write is busy.
TEST_F(St62EepromTest, CancelEndsTheBusyPolling)
{
    SimSt62Chip& c = Insert(kSt62T52Chip);
    c.SetEepromStuckBusy(true);
    cfg->OptSelected = 0x40000;
    sim.Instrument().AddListener([this](const SimEvent&) {
        if (chip == nullptr)
            return;
        unsigned polls = 0;
        for (const auto& t : chip->Transactions())
            polls += t.command == 0x1F && t.address == 0xEA ? 1 : 0;
        if (polls >= 3)
            ctrl.CancelFlag = 1;
    });
    auto algo = MakeAlgo<Q4MCU_ST62T52>();
    const uint64_t t0 = sim.Clock().NowUs();
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_LT(sim.Clock().NowUs() - t0, 300'000u) << "well before the time-out";
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, kEepromStart);
    EXPECT_FALSE(DevicePowered());
    ctrl.CancelFlag = 0;
}

// A buffer holding only the EEPROM: device 0x880 is buffer byte 0. The program-ROM pass
// has nothing to visit there.
TEST_F(St62EepromTest, ABufferRangeOfTheEepromNeverTouchesTheProgramRom)
{
    SimSt62Chip& c = Insert(kSt62T52Chip);
    for (uint32_t e = 0; e < 0x80; ++e) {
        c.SetEeprom(e, static_cast<uint8_t>(0x30 + e));
        c.SetRom(kEepromStart + e, 0x55); // ROM cells behind the EEPROM's device addresses
    }
    std::vector<uint8_t> image(0x80, 0xEE);
    ui.BufSize = 0x80;
    ui.Range[0].DevStart = kEepromStart;
    ui.Range[0].BufEnd = 0x7F;
    auto algo = MakeAlgo<Q4MCU_ST62T52>();
    ASSERT_EQ(algo->Read(image.data()), 0);
    for (uint32_t i = 0; i < 0x80; ++i)
        ASSERT_EQ(image[i], static_cast<uint8_t>(0x30 + i)) << i;
    auto blank = MakeAlgo<Q4MCU_ST62T52>();
    EXPECT_EQ(blank->BlankCheck(), 0) << "error at " << std::hex << ui.ErrorInfo.ErrAddr;
}

TEST_F(St62EepromTest, BlankCheckLeavesTheEepromAlone)
{
    Insert(kSt62T52Chip); // EEPROM cells 0xFF
    auto algo = MakeAlgo<Q4MCU_ST62T52>();
    EXPECT_EQ(algo->BlankCheck(), 0);
}

// ---- option bytes ------------------------------------------------------------

class St62OptionTest : public St62Test {
protected:
    void SetUp() override
    {
        St62Test::SetUp();
        SetSt62Options(cfg);
    }
    // Option cells 0xFF0-0xFF3: low, its complement, high, its complement.
    void SetOptionCells(uint8_t low, uint8_t lowComp, uint8_t high, uint8_t highComp)
    {
        chip->SetOption(0xFF0, low);
        chip->SetOption(0xFF1, lowComp);
        chip->SetOption(0xFF2, high);
        chip->SetOption(0xFF3, highComp);
    }
    // Option-space writes as (data address, value), repeats of one write folded.
    std::vector<std::pair<uint8_t, uint8_t>> OptionWrites() const
    {
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (const auto& t : chip->Transactions()) {
            if (t.command != 0x0D || t.address < 0x40 || t.address >= 0x80)
                continue;
            if (out.empty() || out.back() != std::make_pair(t.address, t.data))
                out.emplace_back(t.address, t.data);
        }
        return out;
    }
};

TEST_F(St62OptionTest, ProtectionBitIsProgrammedLastAfterValueAndComplement)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    cfg->OptSelected = 0x20000 | 0x2000 | 0x80 | 0x400; // protection, bit 0x40, bit 0x200
    auto algo = MakeAlgo<Q4MCU_ST62T15>();
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    // Word 0x2C0 without the protection bit: 0x240, complement 0xFD3F; then 0xC0 last.
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {
        {0x70, 0x40}, {0x71, 0x3F}, {0x72, 0x02}, {0x73, 0xFD}, {0x70, 0xC0}};
    EXPECT_EQ(OptionWrites(), expected);
    EXPECT_EQ(c.Option(0xFF0), 0xC0);
    EXPECT_EQ(c.Option(0xFF1), 0x3F);
    EXPECT_EQ(c.Rom(0xFF0), 0x00) << "option mode keeps the program ROM untouched";
    EXPECT_FALSE(DevicePowered());
}

TEST_F(St62OptionTest, OptionWordCarriesTheGroupsReservedValue)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    cfg->OptSelected = 0x20000 | 0x80; // bit 0x40
    auto algo = MakeAlgo<Q4MCU_ST62T00>();
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    // 0x40 | 0x0414 = 0x0454, complement 0xFBAB.
    EXPECT_EQ(c.Option(0xFF0), 0x54);
    EXPECT_EQ(c.Option(0xFF1), 0xAB);
    EXPECT_EQ(c.Option(0xFF2), 0x04);
    EXPECT_EQ(c.Option(0xFF3), 0xFB);
    auto verify = MakeAlgo<Q4MCU_ST62T00>();
    EXPECT_EQ(verify->Verify(buffer.data()), 0);
}

TEST_F(St62OptionTest, VerifyComparesWordAndComplement)
{
    struct Case {
        const char* what;
        uint8_t low, lowComp, high, highComp;
        short result;
        uint32_t expected, read;
    };
    // Selected: bits 0x40 and 0x200 (word 0x0240, complement 0xFDBF).
    const Case cases[] = {
        {"match", 0x40, 0xBF, 0x02, 0xFD, 0, 0, 0},
        {"word differs", 0x48, 0xBF, 0x02, 0xFD, -1, 0x240, 0x248},
        {"complement differs", 0x40, 0xBE, 0x02, 0xFD, -1, 0xFDBF, 0xFDBE},
        {"complement word 0 is not compared", 0x40, 0x00, 0x02, 0x00, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Insert(kSt62T00Chip);
        SetOptionCells(k.low, k.lowComp, k.high, k.highComp);
        cfg->OptSelected = 0x20000 | 0x80 | 0x400;
        ui.ErrorInfo = {};
        ctrl.MessageId = 0;
        auto algo = MakeAlgo<Q4MCU_ST62T15>();
        EXPECT_EQ(algo->Verify(buffer.data()), k.result) << k.what;
        if (k.result != 0) {
            EXPECT_EQ(ui.ErrorInfo.ErrKind, 10) << k.what;
            EXPECT_EQ(ui.ErrorInfo.ErrCode, st62msg::kOptionMismatch) << k.what;
            EXPECT_EQ(ui.ErrorInfo.ErrExpected, k.expected) << k.what;
            EXPECT_EQ(ui.ErrorInfo.ErrRead, k.read) << k.what;
        }
        EXPECT_EQ(ctrl.MessageId.load() == st62msg::kOptionComplement, k.lowComp == 0xBE) << k.what;
    }
    // An option word of 0 skips the complement comparison.
    Insert(kSt62T00Chip);
    SetOptionCells(0x00, 0x12, 0x00, 0x34);
    cfg->OptSelected = 0x20000;
    auto algo = MakeAlgo<Q4MCU_ST62T15>();
    EXPECT_EQ(algo->Verify(buffer.data()), 0);
}

TEST_F(St62OptionTest, OptionBlankCheckAcceptsOnlyTheGroupsNonProgrammedBits)
{
    struct Case {
        bool t30;
        uint8_t word, comp;
        short result;
    };
    const Case cases[] = {
        {true, 0x80, 0x80, 0},  {false, 0x80, 0x00, -1}, {false, 0x00, 0x80, -1},
        {false, 0x00, 0x00, 0}, {true, 0x81, 0x00, -1},  {true, 0x00, 0x01, -1},
    };
    for (const Case& k : cases) {
        Insert(k.t30 ? kSt62T30Chip : kSt62T00Chip);
        SetOptionCells(k.word, k.comp, 0, 0);
        cfg->OptSelected = 0x80000 | 0x20000;
        ui.ErrorInfo = {};
        std::unique_ptr<Q4MCU_ST62Txx> algo;
        if (k.t30)
            algo = MakeAlgo<Q4MCU_ST62T30>();
        else
            algo = MakeAlgo<Q4MCU_ST62T15>();
        EXPECT_EQ(algo->BlankCheck(), k.result) << (k.t30 ? "T30 " : "T15 ") << int{k.word} << " " << int{k.comp};
        if (k.result != 0) {
            EXPECT_EQ(ui.ErrorInfo.ErrKind, 10);
            const uint8_t mayBeSet = k.t30 ? 0x80 : 0x00;
            EXPECT_EQ(ui.ErrorInfo.ErrRead, (k.word & ~mayBeSet) != 0 ? k.word : k.comp);
        }
    }
}

TEST_F(St62OptionTest, ReadSetsTheFlagsOfTheOptionsFound)
{
    Insert(kSt62T00Chip);
    SetOptionCells(0x48, 0xB7, 0x02, 0xFD); // bits 0x40, 0x08 and 0x200
    cfg->OptSelected = 0x80000 | 0x20000 | 0x2000;
    auto algo = MakeAlgo<Q4MCU_ST62T15>();
    ASSERT_EQ(algo->Read(buffer.data()), 0);
    EXPECT_EQ(cfg->OptSelected, 0x80000u | 0x20000u | 0x80u | 0x8u | 0x400u);

    // A protected device shows no options.
    Insert(kSt62T00Chip);
    SetOptionCells(0xC8, 0x37, 0x02, 0xFD);
    auto second = MakeAlgo<Q4MCU_ST62T15>();
    ASSERT_EQ(second->Read(buffer.data()), 0);
    EXPECT_EQ(ctrl.MessageId.load(), st62msg::kProtectedOptions);
    EXPECT_EQ(cfg->OptSelected, 0x80000u | 0x20000u);
}

TEST_F(St62OptionTest, AChecklessWriteThatNeverTakesFailsAfterFiveAttempts)
{
    struct Case {
        unsigned writesNeeded;
        short result;
    };
    const Case cases[] = {{5, 0}, {6, -1}};
    for (const Case& k : cases) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        c.SetWritesNeeded([&](uint32_t a) { return a == 0xFF1 ? k.writesNeeded : 1u; });
        cfg->OptSelected = 0x20000 | 0x400; // word 0x0200: complement 0xFF at 0xFF1, 0x02 at 0xFF2
        auto algo = MakeAlgo<Q4MCU_ST62T15>();
        EXPECT_EQ(algo->Program(buffer.data()), k.result) << k.writesNeeded;
        EXPECT_EQ(c.Option(0xFF2) != 0, k.result == 0) << "the high byte waits for the complement";
    }
}

// ---- software protection -------------------------------------------------------

TEST_F(St62Test, SoftwareProtectionByteIsProgrammedAtItsAddressOnce)
{
    struct Case {
        uint8_t at0FFA, at0FEF;
        uint32_t programmed; // 0 = nothing written
    };
    const Case cases[] = {{0x00, 0x00, 0xFFA}, {0x09, 0x00, 0xFEF}, {0x29, 0x01, 0}, {0x04, 0x00, 0}};
    for (const Case& k : cases) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        c.SetRom(0xFFA, k.at0FFA);
        c.SetRom(0xFEF, k.at0FEF);
        cfg->OptAvail = 0x80000 | 0x4000;
        cfg->OptSelected = 0x4000;
        auto algo = MakeAlgo();
        ASSERT_EQ(algo->Program(buffer.data()), 0);
        const bool written = !c.RomWrites().empty();
        EXPECT_EQ(written, k.programmed != 0) << int{k.at0FFA};
        if (k.programmed != 0) {
            EXPECT_EQ(c.Rom(k.programmed), 0xFF);
            EXPECT_EQ(c.RomWrites().front(), k.programmed);
        }
        EXPECT_FALSE(DevicePowered());
    }
}

TEST_F(St62Test, ReadShowsTheSoftwareProtectionInTheSelection)
{
    for (const uint8_t at0FFA : {uint8_t{0x00}, uint8_t{0x04}}) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        c.SetRom(0xFFA, at0FFA);
        cfg->OptAvail = 0x80000 | 0x4000;
        cfg->OptSelected = at0FFA != 0 ? 0x80000 : 0x84000;
        auto algo = MakeAlgo();
        ASSERT_EQ(algo->Read(buffer.data()), 0);
        EXPECT_EQ((cfg->OptSelected & 0x4000) != 0, at0FFA != 0);
    }
}

} // namespace
