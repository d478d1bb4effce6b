// The serial base (pin word, bit-serial write and read, buffer words) and the command-sequence
// interpreter, on a serial object whose pin operations are recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "SerialCommandSequence.h"
#include "SerialFixture.h"
#include "StdSeriel.h"

namespace {

class PinRecorder : public StdSeriel {
public:
    using StdSeriel::StdSeriel;
    using StdSeriel::ErrorInfo;

    void SetClk() override
    {
        log += "C";
        rising.push_back(di);
    }
    void ResetClk() override { log += "c"; }
    void SetDI() override
    {
        log += "D";
        di = 1;
    }
    void ResetDI() override
    {
        log += "d";
        di = 0;
    }
    void SetCS() override { log += "S"; }
    void ResetCS() override { log += "s"; }
    void SetA0() override { ++a0Up; }
    void ResetA0() override { ++a0Down; }
    void SetA1() override { ++a1Up; }
    unsigned char GetD0() override
    {
        if (reads.empty())
            return 1;
        const int v = reads.front();
        reads.pop_front();
        return static_cast<unsigned char>(v);
    }
    void ReadSetup() override { ++readSetups; }
    void ProgramSetup() override { ++programSetups; }
    void AfterReadSetup() override { ++readDowns; }
    void AfterProgramSetup() override { ++programDowns; }
    short Cancel() override { return cancelAfter >= 0 && a1Up >= cancelAfter ? 1 : 0; }

    int Run(const std::string& tokens, unsigned char mode = 0, unsigned char* buffer = nullptr)
    {
        return Commander(buffer, reinterpret_cast<const unsigned char*>(tokens.data()),
                         static_cast<unsigned char>(tokens.size()), mode);
    }
    void Walk(int n)
    {
        for (int i = 0; i < n; ++i)
            SetNextAdr();
    }

    std::string log;
    std::vector<int> rising;
    std::deque<int> reads;
    int di = 0;
    int a0Up = 0, a0Down = 0, a1Up = 0;
    int readSetups = 0, programSetups = 0, readDowns = 0, programDowns = 0;
    int cancelAfter = -1;
};

std::vector<int> Bits(unsigned value, int n)
{
    std::vector<int> bits;
    for (int i = n - 1; i >= 0; --i)
        bits.push_back((value >> i) & 1);
    return bits;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SerialSequenceTest : public SerialAlgoTest {
protected:
    void SetUp() override
    {
        SerialAlgoTest::SetUp();
        SerialHardware<Serial93Hdw>(15);
        rec = Record<St93_CFG_STRUCT>(8, 0x3F);
        rec->BlankValue = 0xFF;
        rec->SeqWord = 16;
        SetBuffer(0x40, 8);
        ui.Range[0].DevEnd = 0x3F;
        obj = std::make_unique<PinRecorder>(hdwObj.get(), &para, &ui);
        obj->SetAlgoCtrlData(&ctrl);
    }
    void TearDown() override
    {
        obj.reset();
        SerialAlgoTest::TearDown();
    }

    St93_CFG_STRUCT* rec = nullptr;
    std::unique_ptr<PinRecorder> obj;
};

TEST_F(SerialSequenceTest, PinWordAppliesOnlyChangesInTheFixedOrder)
{
    obj->SImpuls(serpin::DI | serpin::CLK);
    obj->SImpuls(serpin::DI | serpin::CLK);
    obj->SImpuls(serpin::CS);
    EXPECT_EQ(obj->log, "DCScd"); // DI before the rising clock; the clock before DI falls
}

TEST_F(SerialSequenceTest, WriteSequenceClocksMostSignificantBitFirst)
{
    obj->WriteDATA_SEQ(0xA5, 0x80, 1);
    EXPECT_EQ(obj->rising, Bits(0xA5, 8));
    EXPECT_EQ(obj->GetPStatus() & (serpin::CLK | serpin::DI), 0);

    obj->rising.clear();
    ASSERT_EQ(obj->Run("NA4_"), 1); // address 0, clock held high after the last bit
    EXPECT_EQ(obj->rising.size(), 4u);
    EXPECT_EQ(obj->GetPStatus() & (serpin::CLK | serpin::DI), serpin::CLK);
}

TEST_F(SerialSequenceTest, ReadSequenceSamplesBeforeEachRisingEdge)
{
    obj->reads = {1, 0, 1, 1, 0, 0, 1, 0};
    EXPECT_EQ(obj->ReadDATA_SEQ(0x80), 0xB2);
    EXPECT_EQ(obj->rising.size(), 8u);
}

TEST_F(SerialSequenceTest, BufferWordsFollowTheDataWidth)
{
    std::vector<unsigned char> b = {0x11, 0x22, 0x33};
    obj->Walk(1);
    EXPECT_EQ(obj->GetDataWord(b.data()), 0x11);
    EXPECT_EQ(obj->GetDataWord(nullptr), 0);
    EXPECT_EQ(obj->GetDataWord(reinterpret_cast<unsigned char*>(~uintptr_t{0})), 0xFF);
    obj->SetDataWord(b.data(), 0xABCD);
    EXPECT_EQ(b, (std::vector<unsigned char>{0xCD, 0x22, 0x33}));
    rec->DataWidth = 16;
    EXPECT_EQ(obj->GetDataWord(b.data()), 0x22CD);
}

// A data token outside the walk (before its first address) names no buffer byte.
TEST_F(SerialSequenceTest, DataWordOutsideTheWalkTouchesNoBuffer)
{
    ASSERT_EQ(obj->Run("WD8_", 0, buffer.data()), 1);
    EXPECT_EQ(obj->rising, Bits(0, 8));
    obj->reads = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(obj->Run("RD8_", 0, buffer.data()), 1);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xFF), static_cast<long>(buffer.size()));
    EXPECT_EQ(obj->Sequencor(buffer.data(), "P:S<WD8_>", 0), 1);
}

// Token strings and the bits they clock out (the device address is 0x2D).
TEST_F(SerialSequenceTest, TokensClockTheirBits)
{
    struct Case {
        const char* tokens;
        std::vector<int> bits;
    };
    const Case cases[] = {
        {"W068WA8_", Join(Bits(0x06, 8), Bits(0x2D, 8))},
        {"WPB9", Bits(0x2D >> 8, 3)},
        {"WP61", Bits(0x2D, 6)},
        {"W044", Bits(0x4, 4)},
        {"WBH_WBL_", {1, 0}},
        {"WST_", {1}},
    };
    obj->Walk(0x2E);
    for (const Case& c : cases) {
        obj->rising.clear();
        EXPECT_EQ(obj->Run(c.tokens), 1) << c.tokens;
        EXPECT_EQ(obj->rising, c.bits) << c.tokens;
    }
}

TEST_F(SerialSequenceTest, MalformedTokenStringsFail)
{
    // clang-format off
    const char *bad[] = {
        "WST_WE",  // not a multiple of 4
        "XXXX", "CSX_", "WQ3_", "RX08", "SQ0H", "WXYZ",
        "WR58", "WRA8",  // register slots past the five of the file
        "M1x_", "MA0_",  // wait digits
        "RD0_",          // bad bit count
    };
    // clang-format on
    for (const char* t : bad)
        EXPECT_EQ(obj->Run(t), 0) << t;
    EXPECT_EQ(obj->Run(""), 1);
    EXPECT_EQ(obj->Run("V35_SA2HSCKX"), 1); // tokens that do nothing
}

TEST_F(SerialSequenceTest, RegisterReadIsWrittenBackLater)
{
    obj->reads = {0, 1, 1, 0, 1, 0, 0, 1};
    ASSERT_EQ(obj->Run("RR28"), 1);
    EXPECT_EQ(obj->Register(2), 0x69);
    obj->rising.clear();
    ASSERT_EQ(obj->Run("WR28"), 1);
    EXPECT_EQ(obj->rising, Bits(0x69, 8));
}

TEST_F(SerialSequenceTest, BlankCheckMismatchFillsTheErrorBlock)
{
    obj->Walk(6);
    obj->reads = {1, 1, 1, 0, 1, 1, 1, 1};
    EXPECT_EQ(obj->Run("RD8_", 2), 0);
    EXPECT_EQ(obj->ErrorInfo.ErrAddr, 5u);
    EXPECT_EQ(obj->ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(obj->ErrorInfo.ErrRead, 0xEFu);
    EXPECT_EQ(obj->ErrorInfo.ErrCode, 1);
}

TEST_F(SerialSequenceTest, FramedTextsAreCheckedBeforeAnyPin)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t mask;
    };
    // clang-format off
    const Case cases[] = {
        {"P:0x1fS<CSH_>L<WD8_>E<CSL_>", true, 0x1F},
        {"-:S<CSH_>", true, 0xFFFFFFFF},
        {"Q:S<CSH_>", false, 0},
        {"P-S<CSH_>", false, 0},
        {"P:0QS<CSH_>", false, 0},
        {"P:S<CSH_", false, 0},             // a block without '>'
        {"P:S<CSH_>L<WD8_", false, 0},      // the last block unclosed
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto seq = ParseFramedSequence(c.text);
        EXPECT_EQ(seq.has_value(), c.ok) << c.text;
        if (seq && c.ok) {
            EXPECT_EQ(seq->PassMask, c.mask) << c.text;
        }
        if (!c.ok) {
            EXPECT_EQ(obj->Sequencor(nullptr, c.text, 0), -1) << c.text;
        }
    }
    EXPECT_EQ(obj->readSetups + obj->programSetups, 0);
    // A block longer than 255 characters.
    const std::string longBlock = "-:S<" + std::string(256, 'C') + ">";
    EXPECT_FALSE(ParseFramedSequence(longBlock).has_value());
    // The length is searched only inside the text.
    const char unclosed[] = {'S', 'S', 'S', '>'};
    EXPECT_EQ(GetSeqLen(unclosed, unclosed + 3), -1);
    EXPECT_EQ(GetSeqLen(unclosed, unclosed + 4), 3);
}

TEST_F(SerialSequenceTest, PassBoundSplitsTheWalkIntoPages)
{
    // S sets A0, L sets A1, E resets A0; 64 addresses in pages of 32.
    ASSERT_EQ(obj->Sequencor(nullptr, "P:0x1fS<SA0H>L<SA1H>E<SA0L>", 0), 1);
    EXPECT_EQ(obj->a0Up, 2);
    EXPECT_EQ(obj->a1Up, 64);
    EXPECT_EQ(obj->a0Down, 2);
    EXPECT_EQ(obj->programSetups, 1);
    EXPECT_EQ(obj->programDowns, 1);
}

TEST_F(SerialSequenceTest, PageBoundComesFromThePageSize)
{
    ASSERT_EQ(obj->Sequencor(nullptr, "R:0D00S<SA0H>L<SA1H>", 0), 1);
    EXPECT_EQ(obj->a0Up, 4); // 64 addresses in pages of 16
    EXPECT_EQ(obj->readSetups, 1);
    EXPECT_EQ(obj->readDowns, 1);
}

TEST_F(SerialSequenceTest, CancelInTheLoopPowersDownWithoutEndOrFinal)
{
    obj->cancelAfter = 3;
    EXPECT_EQ(obj->Sequencor(nullptr, "P:L<SA1H>E<SA0L>F<SA0L>", 0), -1);
    EXPECT_EQ(obj->a1Up, 3);
    EXPECT_EQ(obj->a0Down, 0);
    EXPECT_EQ(obj->programDowns, 1);
}

TEST_F(SerialSequenceTest, FailingBlockFailsTheRunButFinalStillRuns)
{
    EXPECT_EQ(obj->Sequencor(nullptr, "-:S<XXXX>F<SA0H>", 0), -1);
    EXPECT_EQ(obj->a0Up, 1);
    EXPECT_EQ(obj->readSetups + obj->programSetups, 0);
}

} // namespace
