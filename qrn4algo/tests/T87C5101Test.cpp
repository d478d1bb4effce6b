// The T87C5101 algorithm (40020) on the T87C5101 chip model in the simulated Q4 socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Q4McuRecordFixture.h"
#include "SimT87C5101Chip.h"
#include "T87C5101.h"

namespace {

constexpr uint32_t kLast = 0x2FF;
constexpr uint32_t kKey = 64;

class T87C5101Test : public Q4McuRecordTest<T87C5101_CFG_STRUCT> {
protected:
    void SetUp() override
    {
        StartRecord(98, 40020);
        InsertChip(SimT87C5101Options{});
        cfg->DataWidth = 8;
        cfg->LastAddr = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.75f;
        cfg->Mcu.ExpectedSignature = 0x5857BB;
        SetFrameworkBlock(cfg->Mcu);
        cfg->Area.AreaStart = 0;
        cfg->Area.AreaLast = kLast;
        cfg->Area.McuSelected = 1;
        cfg->McuWord1 = kKey;
        SetBuffer(kLast + 1);
    }

    void InsertChip(const SimT87C5101Options& o)
    {
        socket->Insert(nullptr);
        chip = std::make_unique<SimT87C5101Chip>(o);
        socket->Insert(chip.get());
    }

    void SetBuffer(size_t size) { Q4McuRecordTest::SetBuffer(size, kLast); }

    std::unique_ptr<q4::T87C5101> Make(int expectInit = 1) { return MakeAlgo<q4::T87C5101>(expectInit); }

    static std::vector<uint8_t> Pattern(size_t n)
    {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<uint8_t>(i * 53 + 3);
        return p;
    }

    std::unique_ptr<SimT87C5101Chip> chip;
};

} // namespace

TEST_F(T87C5101Test, ProgramReadVerifyRoundTrip)
{
    EXPECT_EQ(Make()->BlankCheck(), 0) << "a blank device passes with 0, as every other action";
    const auto data = Pattern(kLast + 1);
    std::copy(data.begin(), data.end(), buffer.begin());
    auto algo = Make();
    EXPECT_EQ(algo->Program(), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), chip->Array().begin()));
    EXPECT_EQ(chip->Refused(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(algo->Signature() >> 8, 0x5857BBu);

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make()->Read(), 0);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
    EXPECT_EQ(cfg->McuWord2, 0) << "security level read back";
    EXPECT_EQ(Make()->Verify(), 0);
}

TEST_F(T87C5101Test, BlankCheckOfAProgrammedByteNamesIt)
{
    chip->Array()[0x42] = 0x7E;
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x42u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x7Eu);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    // Lock bits programmed: not blank either.
    chip->Array()[0x42] = 0xFF;
    chip->SetLockByte(0x7F);
    EXPECT_EQ(Make()->BlankCheck(), -1);
}

// Bytes equal to the blank value take no pulse; a cell that does not take fails the verify.
TEST_F(T87C5101Test, BlankBytesAreSkippedAndAStuckCellFailsTheVerify)
{
    buffer[3] = 0x00;
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Programmed(), 1);
    chip->SetStuckCell(7);
    buffer[7] = 0x12;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 7u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x12u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFFu);
    EXPECT_FALSE(SupplyOutputsOn());
}

// The high byte is latched by TEST only when it changes; a mode change always latches again.
TEST_F(T87C5101Test, HighByteIsLatchedOnlyWhenItChanges)
{
    auto algo = Make();
    algo->Setup();
    algo->SetDeviceMode(0xC0);
    hdwObj->EndKrnlOperation();
    const int before = chip->HighLatches();
    algo->LoadAddress(0x012F);
    algo->LoadAddress(0x0130);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip->HighLatches(), before + 1);
    algo->LoadAddress(0x0200);
    algo->SetDeviceMode(0xC0);
    algo->LoadAddress(0x0200);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(chip->HighLatches(), before + 3);
    algo->ShutDown();
}

TEST_F(T87C5101Test, SecurityLevelOfTheLockByte)
{
    const std::pair<unsigned char, unsigned short> cases[] = {{0xFF, 0}, {0x7F, 1}, {0xBF, 2},
                                                              {0xDF, 3}, {0x3F, 2}, {0x00, 3}};
    for (const auto& [lock, level] : cases)
        EXPECT_EQ(q4::T87C5101::GetSecurityLevel(lock), level) << int{lock};
}

TEST_F(T87C5101Test, LockBitsAreWrittenForLevelsOneAndTwoAndVerified)
{
    cfg->Area.McuSelected = 1 | 4;
    const std::pair<uint16_t, uint8_t> cases[] = {{1, 0x7F}, {2, 0xBF}};
    for (const auto& [level, lock] : cases) {
        InsertChip(SimT87C5101Options{});
        cfg->McuWord2 = level;
        EXPECT_EQ(Make()->Program(), 0) << level;
        EXPECT_EQ(chip->LockByte(), lock) << level;
        EXPECT_EQ(Make()->Verify(), 0) << level;
        cfg->McuWord2 = 0;
        EXPECT_EQ(Make()->Verify(), -1) << "another level than the device's";
    }
    // A level that cannot be written is refused without writing.
    InsertChip(SimT87C5101Options{});
    cfg->McuWord2 = 3;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->LockByte(), 0xFF);
}

TEST_F(T87C5101Test, EncryptionKeyFromBehindTheImageAndItsVerify)
{
    cfg->Area.McuSelected = 1 | 2;
    SetBuffer(kLast + 1 + kKey);
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    EXPECT_EQ(Make()->Program(), 0);
    EXPECT_TRUE(std::equal(chip->Key().begin(), chip->Key().end(), data.begin() + kLast + 1));
    // The device now puts out its bytes through the key.
    EXPECT_EQ(Make()->Verify(), -1);
}

// The key cannot be read back: a Read over a buffer of other bytes gives the image as the part
// puts it out and the key bytes behind it the erased value, the unprogrammed key, with a key
// programmed or not. Programmed back, that buffer reads out the same.
TEST_F(T87C5101Test, ReadGivesTheKeyTheErasedValue)
{
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed ? "key programmed" : "no key");
        InsertChip(SimT87C5101Options{});
        cfg->Area.McuSelected = keyed ? 1 | 2 : 1;
        SetBuffer(kLast + 1 + kKey);
        const auto data = Pattern(buffer.size());
        std::copy(data.begin(), data.end(), buffer.begin());
        ASSERT_EQ(Make()->Program(), 0);
        std::ranges::transform(data, buffer.begin(), [](uint8_t b) { return static_cast<uint8_t>(~b); });
        ASSERT_EQ(Make()->Read(), 0);
        for (uint32_t a = 0; a <= kLast; ++a) {
            const uint8_t shown = keyed ? static_cast<uint8_t>(~(data[a] ^ data[kLast + 1 + a % kKey])) : data[a];
            ASSERT_EQ(buffer[a], shown) << a;
        }
        for (uint32_t k = 0; k < kKey; ++k)
            ASSERT_EQ(buffer[kLast + 1 + k], 0xFF) << "key byte " << k;
    }
}

// A key cell that takes no pulse: the image verifies, the key verify fails naming that key byte
// behind the image and the key the device applies there.
TEST_F(T87C5101Test, KeyCellThatDoesNotTakeFailsTheKeyVerify)
{
    cfg->Area.McuSelected = 1 | 2;
    SetBuffer(kLast + 1 + kKey);
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    buffer[kLast + 1 + 5] = 0x3C;
    chip->SetStuckKeyCell(5);
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + kLast + 1, chip->Array().begin()));
    EXPECT_EQ(chip->Key()[4], data[kLast + 1 + 4]);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, kLast + 1 + 5);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x3Cu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFFu);
    EXPECT_FALSE(SupplyOutputsOn());
}

// A key that the buffer does not hold (or of a size that is no power of two) is refused
// before anything is programmed.
TEST_F(T87C5101Test, KeyBeyondTheBufferIsRefusedBeforeProgramming)
{
    cfg->Area.McuSelected = 1 | 2;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    struct Case {
        size_t bufSize;
        uint16_t keySize;
    } const cases[] = {{kLast + 1, kKey}, {kLast + kKey, kKey}, {kLast + 1 + 48, 48}, {kLast + 1 + 64, 0}};
    for (const Case& c : cases) {
        SetBuffer(c.bufSize);
        std::fill(buffer.begin(), buffer.end(), 0x00);
        cfg->McuWord1 = c.keySize;
        EXPECT_EQ(Make()->Program(), -1) << c.bufSize;
        EXPECT_EQ(chip->Programmed(), 0) << c.bufSize;
        EXPECT_FALSE(SupplyOutputsOn());
    }
}

TEST_F(T87C5101Test, SignatureMismatchFailsTheFirstActionOnly)
{
    SimT87C5101Options o;
    o.signature = {0x11, 0x22, 0x33, 0xFF};
    InsertChip(o);
    auto algo = Make();
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x5857BBu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x112233u);
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(algo->Read(), 0) << "the signature is compared only once per object";
    // No expected signature: nothing is read in the signature mode.
    cfg->Mcu.ExpectedSignature = 0;
    auto none = Make();
    EXPECT_EQ(none->Read(), 0);
    EXPECT_EQ(none->Signature(), 0u);
}

TEST_F(T87C5101Test, CancelFailsAndPowersDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Programmed(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
}

TEST_F(T87C5101Test, InitNeedsPinVariantOneOrTwo)
{
    const std::pair<uint16_t, int> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    for (const auto& [variant, init] : cases) {
        cfg->Mcu.AdapterSelect = variant;
        auto algo = Make(init);
        if (init == 0) {
            EXPECT_EQ(algo->Read(), -1);
            EXPECT_EQ(algo->BlankCheck(), -1);
            EXPECT_FALSE(SupplyOutputsOn());
        }
    }
    cfg->Mcu.AdapterSelect = 1;
    EXPECT_EQ(Make()->Erase(), -1) << "an OTP offers no erase";
}

// A pulse too short for the device, or no Vpp on its pin, programs nothing.
TEST_F(T87C5101Test, PulsesOutsideTheWindowOrWithoutVppAreRefused)
{
    buffer[0] = 0x00;
    cfg->Mcu.ImpulseLength = 20;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Array()[0], 0xFF);
    EXPECT_GT(chip->Refused(), 0);
    cfg->Mcu.ImpulseLength = 100;
    cfg->Mcu.Hdw.PinsVpp = 30;
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Array()[0], 0xFF);
}

// What each action sends to the instrument, from the pin set-up of Init to power-down. A change
// of order, a dropped line or a changed delay shows.
TEST_F(T87C5101Test, CallSequencesStayPinned)
{
    struct Case {
        const char* action;
        short (*run)(q4::T87C5101&);
        TraceDigest digest;
    };
    // clang-format off
    const Case cases[] = {
        {"Program", [](q4::T87C5101& a) { return a.Program(); }, {18120, 0xbd8299918a6cb279ull}},
        {"Read", [](q4::T87C5101& a) { return a.Read(); }, {17852, 0x820247f625dcbea7ull}},
        {"Verify", [](q4::T87C5101& a) { return a.Verify(); }, {7079, 0xba0b29d118c19a48ull}},
    };
    // clang-format on
    const std::vector<uint8_t> pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());
    for (const Case& c : cases)
        EXPECT_EQ(DigestOfAction(c.run), c.digest) << c.action;
}
