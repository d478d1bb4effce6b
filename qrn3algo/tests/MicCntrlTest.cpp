// The direct-pin 8051 line (87C51 EPROM, AT89C51 flash and their variants) over the 87C5x
// adapter and a strict chip model: programs built by sdcc and as31 round-trip, lock bits,
// encryption table, watchdog bit, signature, erase, and the refusals and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "McuHdw.h"
#include "Mcu8051DirectFixture.h"
#include "MicCntrl.h"
#include "SimMcu8051DirectChip.h"
#include "TraceDigest.h"

namespace {

constexpr uint32_t kCodeEnd = 0x7FF;
constexpr std::array<uint8_t, 3> kAt89C51Sig{0x1E, 0x51, 0xFF};
constexpr std::array<uint8_t, 3> k87C51Sig{0x89, 0x58, 0xFF};

class MicCntrlTest : public Mcu8051DirectTest<Mcu87C5xHdw, MicCntrl_CFG_STRUCT> {
public:
    void SetUp() override
    {
        StartProgrammer(11, "MCU87C5X.HDW");
        SetBuffer(kCodeEnd + 1 + 32, kCodeEnd);
    }

    // An AT89C51-like flash part: 12 V, one pulse of 50 us, 3 lock bits (readable), a table.
    void At89C51Device()
    {
        para.AlgoNumber = 302;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->Voltage3 = 5.0f;
        cfg->PulseTime = 50;
        cfg->PulseCount = 1;
        cfg->FeatureCode = 0x1 | 0x30 | 0x100 | kMicLockReadable;
        cfg->AvailOptions = kMicCode | kMicEncTable | kMicLock1 | kMicLock2 | kMicLock3;
        cfg->SelectedOptions = kMicCode;
        cfg->BlankValue = 0xFF;
        cfg->ExpectedSignature = 0x1E51;
        chip = std::make_unique<SimMcu8051DirectChip>(SimDirectAt89C51Config(kCodeEnd + 1, kAt89C51Sig));
        InsertChip(chip.get());
    }

    // An 87C51-like EPROM: 12.75 V, 25 pulses of 100 us, watchdog bit.
    void Eprom8751Device()
    {
        para.AlgoNumber = 301;
        cfg->LastAddr = kCodeEnd;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.75f;
        cfg->Voltage3 = 5.0f;
        cfg->PulseTime = 100;
        cfg->PulseCount = 25;
        cfg->FeatureCode = 0x1 | 0x20 | 0x100 | kMicLockReadable;
        cfg->AvailOptions = kMicCode | kMicEncTable | kMicLock1 | kMicWatchdog;
        cfg->SelectedOptions = kMicCode;
        cfg->BlankValue = 0xFF;
        cfg->ExpectedSignature = 0;
        SimMcu8051DirectConfig c = SimDirect8751Config(kCodeEnd + 1, k87C51Sig);
        c.hasWatchdog = true;
        chip = std::make_unique<SimMcu8051DirectChip>(c);
        InsertChip(chip.get());
    }

    // Class T programs a tool-built image with lock bits 1 and 3, then erases: code and lock
    // bits clear after `erasePulses` erase pulses and the part checks blank.
    template <class T>
    void ProgramLockedThenErase(size_t erasePulses)
    {
        const std::vector<uint8_t> image = BuildHex("as31", "count51.asm", kCodeEnd + 1);
        Fill(image);
        cfg->SelectedOptions = kMicCode | kMicLock1 | kMicLock3;
        ASSERT_EQ(Make<T>()->Program(buffer.data()), 0);
        EXPECT_TRUE(ChipHolds(image));
        ASSERT_EQ(chip->Locks(), 0x5);
        EXPECT_EQ(Make<T>()->Erase(), 0);
        EXPECT_EQ(std::count(chip->CodeBytes().begin(), chip->CodeBytes().end(), 0xFF), kCodeEnd + 1);
        EXPECT_EQ(chip->Locks(), 0);
        EXPECT_EQ(chip->PulsesOf(SimDirectRole::Erase).size(), erasePulses);
        EXPECT_EQ(Make<T>()->BlankCheck(), 1);
    }

    void Fill(const std::vector<uint8_t>& image) { std::copy_n(image.begin(), kCodeEnd + 1, buffer.begin()); }
    bool ChipHolds(const std::vector<uint8_t>& image) const
    {
        return std::equal(image.begin(), image.begin() + kCodeEnd + 1, chip->CodeBytes().begin());
    }

    std::unique_ptr<SimMcu8051DirectChip> chip;
};

// ---- programs of the 8051 tools round-trip on each class --------------------------------

struct RoundTripCase {
    const char* name;
    const char* tool;
    const char* source;
    bool flash;
    std::unique_ptr<MicCntrl> (*make)(MicCntrlTest&);
};

template <class T>
std::unique_ptr<MicCntrl> MakeAs(MicCntrlTest& t)
{
    return t.Make<T>();
}

class MicCntrlRoundTrip : public MicCntrlTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(MicCntrlRoundTrip, ToolBuiltProgramRoundTrips)
{
    const RoundTripCase& c = GetParam();
    if (c.flash)
        At89C51Device();
    else
        Eprom8751Device();
    const std::vector<uint8_t> image = BuildHex(c.tool, c.source, kCodeEnd + 1);
    ASSERT_NE(std::count(image.begin(), image.end(), 0xFF), static_cast<long>(image.size()));
    Fill(image);
    EXPECT_EQ(c.make(*this)->Program(buffer.data()), 0);
    EXPECT_TRUE(ChipHolds(image));
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    EXPECT_FALSE(SuppliesOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(c.make(*this)->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + kCodeEnd + 1, buffer.begin()));
    EXPECT_EQ(c.make(*this)->Verify(buffer.data()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, MicCntrlRoundTrip,
    ::testing::Values(RoundTripCase{"At89C51Sdcc", "sdcc", "blink51.c", true, &MakeAs<AT89C51>},
                      RoundTripCase{"At89C51As31", "as31", "count51.asm", true, &MakeAs<AT89C51>},
                      RoundTripCase{"Mic8751Sdcc", "sdcc", "blink51.c", false, &MakeAs<Mic8751>},
                      RoundTripCase{"MicP8751Sdcc", "sdcc", "blink51.c", false, &MakeAs<MicP8751>},
                      RoundTripCase{"Mic87XTPulseAs31", "as31", "count51.asm", false, &MakeAs<Mic87XTPulse>},
                      RoundTripCase{"At87F51RCSdcc", "sdcc", "blink51.c", true, &MakeAs<At87F51RC>}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- lock bits, table, watchdog, signature ---------------------------------------------

// The 87C575 on its own adapter (PSEN on a line of its own) programs, reads back and verifies
// its code, and the verify names a byte that differs.
TEST_F(MicCntrlTest, Mic87C575RoundTripsOnItsAdapter)
{
    MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "87C575.HDW"});
    hdwObj = std::make_unique<M87C575Hdw>(19);
    ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    Eprom8751Device();
    para.AlgoNumber = 307;
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    Fill(image);
    EXPECT_EQ(Make<Mic87C575>()->Program(buffer.data()), 0);
    EXPECT_TRUE(ChipHolds(image));
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_EQ(chip->Contentions(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make<Mic87C575>()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + kCodeEnd + 1, buffer.begin()));
    buffer[0x40] ^= 0x01;
    auto v = Make<Mic87C575>();
    EXPECT_EQ(v->Verify(buffer.data()), -1);
    EXPECT_EQ(v->GetErrorInfo()->ErrAddr, 0x40u);
    EXPECT_EQ(v->GetErrorInfo()->ErrRead, image[0x40]);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicCntrlTest, LockBitsAndTableAfterTheCodeReadBackIntoTheSelection)
{
    At89C51Device();
    const std::vector<uint8_t> image = BuildHex("sdcc", "blink51.c", kCodeEnd + 1);
    Fill(image);
    for (int i = 0; i < 32; ++i)
        buffer[kCodeEnd + 1 + i] = static_cast<uint8_t>(0xF0 ^ i);
    cfg->SelectedOptions = kMicCode | kMicEncTable | kMicLock1 | kMicLock2;
    EXPECT_EQ(Make<AT89C51>()->Program(buffer.data()), 0);
    EXPECT_TRUE(ChipHolds(image));
    EXPECT_EQ(chip->Locks(), 0x3);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(chip->EncryptionTable()[i], static_cast<uint8_t>(0xF0 ^ i)) << i;

    cfg->SelectedOptions = kMicCode;
    std::vector<uint8_t> copy(buffer.size(), 0);
    EXPECT_EQ(Make<AT89C51>()->Read(copy.data()), 0);
    EXPECT_EQ(cfg->SelectedOptions & (kMicLock1 | kMicLock2 | kMicLock3), kMicLock1 | kMicLock2);
    // Lock bit 2 hides the code.
    EXPECT_EQ(std::count(copy.begin(), copy.begin() + kCodeEnd + 1, 0xFF), kCodeEnd + 1);
}

TEST_F(MicCntrlTest, SignatureReadsTheTwoBytes)
{
    At89C51Device();
    EXPECT_EQ(Make<AT89C51>()->Signature(), 0x511Eu);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicCntrlTest, WatchdogBitProgramsAndVerifies)
{
    Eprom8751Device();
    cfg->SelectedOptions = kMicWatchdog;
    EXPECT_EQ(Make<Mic8751>()->Program(buffer.data()), 0);
    EXPECT_TRUE(chip->Watchdog());
    cfg->SelectedOptions = 0;
    EXPECT_EQ(Make<Mic8751>()->Read(buffer.data()), 0);
    EXPECT_NE(cfg->SelectedOptions & kMicWatchdog, 0u);
}

TEST_F(MicCntrlTest, Mic87XTPulseSkipsLockBit3ForItsSignatureAndRestoresTheSelection)
{
    Eprom8751Device();
    chip->SetSignature({0x89, 0x57, 0xFF});
    cfg->ExpectedSignature = 0x5789;
    cfg->AvailOptions |= kMicLock2 | kMicLock3;
    cfg->FeatureCode = 0x1 | 0x30 | 0x100;
    cfg->SelectedOptions = kMicLock1 | kMicLock3;
    cfg->AlgoOptions = 25; // lock pulses
    cfg->PulseCount = 1;
    EXPECT_EQ(Make<Mic87XTPulse>()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Locks(), 0x1);
    EXPECT_EQ(cfg->SelectedOptions, kMicLock1 | kMicLock3);
    EXPECT_EQ(cfg->PulseCount, 1u);
    EXPECT_EQ(chip->PulsesOf(SimDirectRole::Lock1).size(), 25u);
}

// The EPROM's cells and lock bits hold only after their 25 pulses: one pulse fewer leaves the
// byte unprogrammed, and the compare after the train fails the action.
TEST_F(MicCntrlTest, EpromByteAndLockBitNeedAllTheirPulses)
{
    struct Case {
        uint16_t pulses;
        short result;
        uint8_t cell;
        uint8_t locks;
    };
    for (const Case c : {Case{25, 0, 0x12, 0x1}, Case{24, -1, 0xFF, 0x0}}) {
        SCOPED_TRACE(c.pulses);
        Eprom8751Device();
        cfg->PulseCount = c.pulses;
        cfg->SelectedOptions = kMicCode | kMicLock1;
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        buffer[0x10] = 0x12;
        EXPECT_EQ(Make<Mic8751>()->Program(buffer.data()), c.result);
        EXPECT_EQ(chip->Code(0x10), c.cell);
        // The lock bit gets its own train (the record's count) only after the code verified.
        if (c.result == 0) {
            EXPECT_EQ(chip->Locks(), c.locks);
            cfg->SelectedOptions = kMicLock1;
            EXPECT_EQ(Make<Mic8751>()->Verify(buffer.data()), 0);
        }
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_FALSE(SuppliesOn());
    }
}

// ---- erase ------------------------------------------------------------------------------

TEST_F(MicCntrlTest, FlashEraseClearsCodeLocksAndTable)
{
    At89C51Device();
    ProgramLockedThenErase<AT89C51>(1);
}

// The RC flash line erases in its own mode, twice; the At87F51RC holds its lock-bit pulses.
TEST_F(MicCntrlTest, RcFlashLocksByHeldPulsesAndErasesTwice)
{
    At89C51Device();
    para.AlgoNumber = 355;
    cfg->Voltage4 = 5.0f;
    SimMcu8051DirectConfig c = SimDirectAt89C51Config(kCodeEnd + 1, kAt89C51Sig);
    c.roles[0b10000] = SimDirectRole::None;
    c.roles[0b10100] = SimDirectRole::Erase;
    chip = std::make_unique<SimMcu8051DirectChip>(c);
    InsertChip(chip.get());
    ProgramLockedThenErase<At87F51RC>(2);
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_FALSE(SuppliesOn());
}

// The AT89S8252 picks each lock bit by the data of its pulse and writes its fuse bit in a mode
// of its own, as the selection asks; the program reads both back.
TEST_F(MicCntrlTest, At89S8252LockBitsByDataAndItsFuse)
{
    const struct {
        uint32_t options;
        uint8_t locks;
        bool fuse; // unprogrammed
    } cases[] = {
        {kMicLock1, 0x1, true},
        {kMicLock2, 0x2, true},
        {kMicLock3, 0x4, true},
        {kMicLock1 | kMicLock3, 0x5, true},
        {kMicFuse, 0x0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.options);
        At89C51Device();
        para.AlgoNumber = 313;
        cfg->AvailOptions |= kMicFuse;
        chip = std::make_unique<SimMcu8051DirectChip>(SimDirectAt89S8252Config(kCodeEnd + 1, kAt89C51Sig));
        InsertChip(chip.get());
        std::fill(buffer.begin(), buffer.end(), 0xFF);
        cfg->SelectedOptions = k.options;
        auto a = Make<AT89S8252>();
        EXPECT_EQ(a->Program(buffer.data()), 0) << a->GetErrorInfo()->ErrCode;
        EXPECT_EQ(chip->Locks(), k.locks);
        EXPECT_EQ(chip->Fuse(), k.fuse);
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(MicCntrlTest, EpromLineHasNoErase)
{
    Eprom8751Device();
    EXPECT_EQ(Make<Mic8751>()->Erase(), -1);
    EXPECT_TRUE(chip->Pulses().empty());
}

// ---- refusals and failures --------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::function<void(MicCntrl_CFG_STRUCT&, SimMcu8051DirectChip&)> arrange;
};

class MicCntrlFailure : public MicCntrlTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MicCntrlFailure, ProgramFailsAndPowersDown)
{
    At89C51Device();
    GetParam().arrange(*cfg, *chip);
    Fill(BuildHex("as31", "count51.asm", kCodeEnd + 1));
    EXPECT_EQ(Make<AT89C51>()->Program(buffer.data()), -1);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(
    Chip, MicCntrlFailure,
    ::testing::Values(
        FailureCase{"VppTooLow", [](MicCntrl_CFG_STRUCT& c, SimMcu8051DirectChip&) { c.Voltage2 = 9.0f; }},
        FailureCase{"VppTooHigh", [](MicCntrl_CFG_STRUCT& c, SimMcu8051DirectChip&) { c.Voltage2 = 21.0f; }},
        FailureCase{"PulseTooLong", [](MicCntrl_CFG_STRUCT& c, SimMcu8051DirectChip&) { c.PulseTime = 500; }},
        FailureCase{"VccProgTooLow", [](MicCntrl_CFG_STRUCT& c, SimMcu8051DirectChip&) { c.Voltage3 = 3.0f; }},
        FailureCase{"NoClock", [](MicCntrl_CFG_STRUCT& c, SimMcu8051DirectChip&) { c.FeatureCode &= ~0xFu; }},
        FailureCase{"StuckCell", [](MicCntrl_CFG_STRUCT&, SimMcu8051DirectChip& s) { s.SetStuck(2); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MicCntrlTest, VerifyMismatchNamesAddressAndBytes)
{
    At89C51Device();
    chip->SetCode(0x123, 0x5A);
    EXPECT_EQ(Make<AT89C51>()->Verify(buffer.data()), -1);
    auto a = Make<AT89C51>();
    EXPECT_EQ(a->Verify(buffer.data()), -1);
    EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x123u);
    EXPECT_EQ(a->GetErrorInfo()->ErrExpected, 0xFFu);
    EXPECT_EQ(a->GetErrorInfo()->ErrRead & 0xFF, 0x5Au);
    EXPECT_EQ(a->GetErrorInfo()->ErrCode, 1);
}

TEST_F(MicCntrlTest, BlankCheckFindsAProgrammedLockBit)
{
    At89C51Device();
    cfg->SelectedOptions = kMicLock3;
    ASSERT_EQ(Make<AT89C51>()->Program(buffer.data()), 0);
    EXPECT_EQ(Make<AT89C51>()->BlankCheck(), -1);
    EXPECT_EQ(ctrl.MessageId.load(), kMsgLockBitsFailed);
}

// Mended: a lock byte that differs, and a table the buffer does not hold, failed the action with
// an empty error block, so the job could only say the device did not complete it. The error block
// names the lock byte (behind the code memory, expected and read) or the message posted; what the
// instrument is sent stays as it was.
TEST_F(MicCntrlTest, FailedControlStepsNameWhatDiffers)
{
    struct Case {
        const char* name;
        std::function<void(MicCntrlTest&)> arrange;
        std::function<short(AT89C51&)> action;
        uint16_t code, kind;
        uint32_t address, expected, read;
        TraceDigest digest;
    };
    const auto program = [this](AT89C51& a) { return a.Program(buffer.data()); };
    // clang-format off
    const Case cases[] = {
        {"lock bit 2 does not program",
         [](MicCntrlTest& t) { t.cfg->SelectedOptions = kMicLock1 | kMicLock2; t.chip->SetLocksStuck(2); },
         program, 1, 10, kCodeEnd + 1, 0x3F, 0x7F, {535, 0x3beffc816bace97aull}},
        {"lock bit 3 does not program",
         [](MicCntrlTest& t) { t.cfg->SelectedOptions = kMicLock3; t.chip->SetLocksStuck(4); },
         program, 1, 10, kCodeEnd + 1, 0xF7, 0xFF, {350, 0xf86155d225d64b3bull}},
        {"blank check of a part with lock bit 3 programmed",
         [](MicCntrlTest& t) {
             t.cfg->SelectedOptions = kMicLock3;
             ASSERT_EQ(t.Make<AT89C51>()->Program(t.buffer.data()), 0);
         },
         [](AT89C51& a) { return a.BlankCheck(); }, 1, 10, kCodeEnd + 1, 0xFF, 0xF7, {16567, 0xa15da0522b0665bbull}},
        {"table beyond the buffer",
         [](MicCntrlTest& t) { t.SetBuffer(kCodeEnd + 1, kCodeEnd); t.cfg->SelectedOptions = kMicEncTable; },
         program, 2370, 9, 0, 0, 0, {92, 0x908d982faadd236cull}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        At89C51Device();
        SetBuffer(kCodeEnd + 1 + 32, kCodeEnd);
        ASSERT_NO_FATAL_FAILURE(c.arrange(*this));
        auto a = Make<AT89C51>();
        EXPECT_EQ(DigestOfCall([&] { EXPECT_EQ(c.action(*a), -1); }), c.digest);
        const TAG_ALGO_ERRORINFO& e = *a->GetErrorInfo();
        EXPECT_EQ(e.ErrCode, c.code);
        EXPECT_EQ(e.ErrKind, c.kind);
        EXPECT_EQ(e.ErrAddr, c.address);
        EXPECT_EQ(e.ErrExpected, c.expected);
        EXPECT_EQ(e.ErrRead & 0xFF, c.read);
        EXPECT_FALSE(SuppliesOn());
    }
}

// Mended: a cancelled blank check reported the device blank.
TEST_F(MicCntrlTest, CancelledBlankCheckIsNotBlank)
{
    At89C51Device();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make<AT89C51>()->BlankCheck(), -1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicCntrlTest, CancelledProgramFailsAndPowersDown)
{
    At89C51Device();
    Fill(BuildHex("as31", "count51.asm", kCodeEnd + 1));
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make<AT89C51>()->Program(buffer.data()), -1);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_LE(chip->PulsesOf(SimDirectRole::WriteCode).size(), 1u);
}

// Mended: the encryption table was taken from behind the code memory whatever the buffer's
// size; a buffer that ends there fails the table step and writes no table byte.
TEST_F(MicCntrlTest, TableBeyondTheBufferFailsCleanly)
{
    At89C51Device();
    SetBuffer(kCodeEnd + 1, kCodeEnd);
    cfg->SelectedOptions = kMicEncTable;
    auto a = Make<AT89C51>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_TRUE(chip->PulsesOf(SimDirectRole::WriteEncryption).empty());
    EXPECT_EQ(a->GetEpNumber(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(MicCntrlTest, RecordOfAnotherTypeRunsNothing)
{
    At89C51Device();
    AlgoStrC<MicCntrl_CFG_STRUCT>(cfg).SetIdent();
    cfg->Ident ^= 0x5A5A;
    auto a = Make<AT89C51>();
    EXPECT_EQ(a->Program(buffer.data()), -1);
    EXPECT_EQ(a->BlankCheck(), -1);
    EXPECT_TRUE(chip->Pulses().empty());
}

// What the line sends to the instrument per action: the read and program set-ups and their
// ends, the byte program and compare. A change of order, a dropped line or a changed delay shows.
TEST_F(MicCntrlTest, CallSequencesStayPinned)
{
    struct Case {
        const char* name;
        bool flash;
        std::unique_ptr<MicCntrl> (*make)(MicCntrlTest&);
        std::array<TraceDigest, 4> digests; // Program, Read, Verify, BlankCheck
    };
    // clang-format off
    const Case cases[] = {
        {"AT89C51", true, &MakeAs<AT89C51>,
            {{{60315, 0xbfbdd404ecc8e6aull}, {43185, 0xd0fa027e7cd3c5a2ull},
              {20641, 0xbeb33cf876f675d6ull}, {179, 0xe9fd7f6b85c87887ull}}}},
        {"AT89S8252", true, &MakeAs<AT89S8252>,
            {{{52213, 0x4aa602b00b507c3dull}, {43231, 0x98064e3c5eb6de15ull},
              {20687, 0x9f9b426c99c53c8dull}, {225, 0x681fc3324275672cull}}}},
        {"Mic8751", false, &MakeAs<Mic8751>,
            {{{70017, 0x39d66c816d19f2deull}, {43165, 0x7cf7d438103acf4bull},
              {20597, 0x81582c0fce0affa5ull}, {135, 0xd8f143ccf456770full}}}},
    };
    // clang-format on
    std::vector<uint8_t> image(kCodeEnd + 1, 0xFF);
    for (uint32_t a = 0; a < image.size(); a += 5)
        image[a] = static_cast<uint8_t>(a * 7);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.flash ? At89C51Device() : Eprom8751Device();
        Fill(image);
        for (std::size_t action = 0; action < k.digests.size(); ++action) {
            SCOPED_TRACE(action);
            auto algo = k.make(*this);
            sim.Instrument().ClearTrace();
            switch (action) {
            case 0:
                EXPECT_EQ(algo->Program(buffer.data()), 0);
                break;
            case 1:
                EXPECT_EQ(algo->Read(buffer.data()), 0);
                break;
            case 2:
                EXPECT_EQ(algo->Verify(buffer.data()), 0);
                break;
            default:
                EXPECT_EQ(algo->BlankCheck(), -1); // programmed: not blank
                break;
            }
            hdwObj->EndKrnlOperation();
            EXPECT_EQ(DigestOf(sim.Instrument()), k.digests[action]);
        }
    }
}

} // namespace
