// The register-protocol PALCE16V8 and PALCE20V8 on their chip model: a datasheet map lands
// fuse-exact (the PALCE20V8 through its row order) and reads back; erasing and programming keep
// the signature and configuration, count the program counter and report it above its limit; an
// erase that never ends programs nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CyPalce.h"
#include "GalFixture.h"
#include "SimCyPalceChip.h"

namespace {

struct CyCase {
    const char* name;
    bool twenty;
};
constexpr CyCase kCases[] = {{"PALCE16V8", false}, {"PALCE20V8", true}};

class CyPalceTest : public GalTest {
protected:
    void SetUp() override
    {
        GalTest::SetUp();
        std::fill(record.begin(), record.end(), 0);
        ccfg = reinterpret_cast<CyPalce_CFG_STRUCT*>(record.data());
        AlgoStrC<CyPalce_CFG_STRUCT>(ccfg).SetIdent();
        ccfg->Voltage0 = 5.0f;  // Vcc
        ccfg->Voltage2 = 12.0f; // Vpp
        ccfg->AvailOptions = 3;
        ccfg->SelectedOptions = 1;
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        cy.reset();
        GalTest::TearDown();
    }
    void Use(bool twenty)
    {
        twentyPins = twenty;
        UseHdw<Cyp16v8Hdw>(twenty ? 53 : 52, 16000);
        SetMap(twenty ? 214 : 213, twenty ? 2706 : 2194, 0);
    }
    SimCyPalceChip& Insert(SimCyPalceParams p = {})
    {
        socket->Insert(nullptr);
        cy.reset();
        cy = std::make_unique<SimCyPalceChip>(sim.Instrument(),
                                              twentyPins ? simcypalce::kPalce20v8 : simcypalce::kPalce16v8, p);
        socket->Insert(cy.get());
        return *cy;
    }
    std::unique_ptr<CyPalce16v8> Make()
    {
        std::unique_ptr<CyPalce16v8> a;
        if (twentyPins)
            a = std::make_unique<CyPalce20v8>(hdw.get(), &para, &ui);
        else
            a = std::make_unique<CyPalce16v8>(hdw.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }
    // A map in the datasheet's JEDEC numbering (programmed = 1 on this device): array fuse =
    // inputs × product term + input; XOR, signature, AC1, disable, SYN and AC0 behind it.
    std::vector<uint8_t> DatasheetMap() const
    {
        const int in = twentyPins ? 40 : 32;
        const int xorFuse = in * 64, ues = xorFuse + 8, ac1 = ues + 64, ptd = ac1 + 8, syn = ptd + 64;
        std::vector<uint8_t> f(static_cast<size_t>(syn + 2), 0);
        for (int fuse :
             {0, in - 1, in * 63 + 17, in * 9 + 2, in * 20 + 6, xorFuse + 1, ac1 + 6, ptd, ptd + 63, syn, syn + 1})
            f[static_cast<size_t>(fuse)] = 1;
        for (int b = 0; b < 8; ++b)
            f[static_cast<size_t>(ues + b)] = ('C' >> b) & 1;
        return f;
    }

    CyPalce_CFG_STRUCT* ccfg = nullptr;
    std::unique_ptr<SimCyPalceChip> cy;
    bool twentyPins = false;
};

TEST_F(CyPalceTest, RoundTripKeepsSignatureAndCountsCycles)
{
    for (const CyCase& k : kCases) {
        SCOPED_TRACE(k.name);
        Use(k.twenty);
        SimCyPalceChip& c = Insert();
        const auto signature = c.Row(SimCyPalceChip::kSignatureRow);
        const auto arch = c.Row(SimCyPalceChip::kArchRow);
        const uint16_t counter = c.Counter();
        const std::vector<uint8_t> want = DatasheetMap();
        Load(want);
        auto algo = Make();
        ASSERT_EQ(algo->Program(), 0);
        EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 0);
        EXPECT_EQ(c.Fuses(), want);
        EXPECT_EQ(c.Erases(), 1u);
        EXPECT_EQ(c.RefusedPulses(), 0u);
        EXPECT_EQ(c.Counter(), counter + 1);
        EXPECT_EQ(c.Row(SimCyPalceChip::kSignatureRow), signature);
        // The configuration bits of the architecture row survive the erase.
        EXPECT_EQ(c.Row(SimCyPalceChip::kArchRow)[3] & 0xC0, arch[3] & 0xC0);
        EXPECT_EQ(c.Row(SimCyPalceChip::kArchRow)[4] & 0xC0, arch[4] & 0xC0);
        // Input 2 lies in device row 38 on the PALCE20V8.
        EXPECT_NE(c.Row(k.twenty ? 38 : 2), (std::array<uint8_t, 8>{}));
        std::fill(map.begin(), map.end(), 7);
        ASSERT_EQ(Make()->Read(), 0);
        EXPECT_EQ(map, want);
        EXPECT_EQ(Make()->Verify(), 0);
        auto blank = Make();
        EXPECT_EQ(blank->BlankCheck(), kGalFailed);
        EXPECT_EQ(blank->GetErrorInfo()->ErrKind, 7);
        EXPECT_EQ(blank->GetErrorInfo()->ErrAddr, 0u);
        // The fuse is named with how it differs from blank.
        EXPECT_EQ(blank->GetErrorInfo()->ErrExpected, 0u);
        EXPECT_EQ(blank->GetErrorInfo()->ErrRead, 1u);
        EXPECT_EQ(Make()->Erase(), 0);
        EXPECT_EQ(c.Counter(), counter + 2);
        EXPECT_EQ(c.Row(SimCyPalceChip::kSignatureRow), signature);
        EXPECT_EQ(Make()->BlankCheck(), 1);
        EXPECT_EQ(c.Fuses(), std::vector<uint8_t>(want.size(), 0));
    }
}

TEST_F(CyPalceTest, CounterRowsAndLimit)
{
    Use(false);
    // A counter row stored bit-reversed is turned round and counted on.
    SimCyPalceParams reversed;
    reversed.ReversedCounter = true;
    reversed.Counter = 7;
    SimCyPalceChip& r = Insert(reversed);
    ASSERT_EQ(Make()->Erase(), 0);
    EXPECT_EQ(r.Counter(), 8);
    EXPECT_EQ(r.Row(SimCyPalceChip::kCounterRow)[2], 100);
    // A counter at its limit: the next cycle still succeeds but reports the limit.
    SimCyPalceParams worn;
    worn.Counter = 100;
    worn.Limit = 100;
    Insert(worn);
    Load(DatasheetMap());
    auto algo = Make();
    EXPECT_EQ(algo->Program(), 0);
    EXPECT_EQ(algo->GetErrorInfo()->ErrCode, cypalcemsg::kCounterOverLimit);
    EXPECT_EQ(algo->GetErrorInfo()->ErrKind, 9);
}

TEST_F(CyPalceTest, FailuresAndSecurity)
{
    Use(true);
    // A row pulse that never ends: the step fails with the supplies off.
    Insert();
    Load(DatasheetMap());
    TimeOutFirstPulseOf(2000);
    auto slow = Make();
    EXPECT_EQ(slow->Program(), kGalFailed);
    EXPECT_EQ(slow->GetEpNumber(), 1);
    Unstick();
    // A mismatch names the lowest wrong fuse.
    SimCyPalceChip& c = Insert();
    std::vector<uint8_t> other = DatasheetMap();
    other[5] = 1;
    c.SetFuses(other);
    auto verify = Make();
    EXPECT_EQ(verify->Verify(), kGalFailed);
    EXPECT_EQ(verify->GetErrorInfo()->ErrAddr, 5u);
    EXPECT_EQ(verify->GetErrorInfo()->ErrKind, 6);
    EXPECT_EQ(verify->GetErrorInfo()->ErrExpected, 0u);
    EXPECT_EQ(verify->GetErrorInfo()->ErrRead, 1u);
    // Security after the map: the fuse rows then read erased.
    SimCyPalceChip& sec = Insert();
    ccfg->SelectedOptions = 3;
    ASSERT_EQ(Make()->Program(), 0);
    ccfg->SelectedOptions = 1;
    EXPECT_TRUE(sec.Secured());
    EXPECT_EQ(Make()->Verify(), kGalFailed);
    // Blank check of a part whose map reads blank and whose security bit is set: the failure
    // names the security bit with the level a blank part reads and the one read.
    auto secured = Make();
    EXPECT_EQ(secured->BlankCheck(), kGalFailed);
    const TAG_ALGO_ERRORINFO& e = *secured->GetErrorInfo();
    EXPECT_EQ(e.ErrKind, 7);
    EXPECT_EQ(e.ErrCode, galmsg::kSecured);
    EXPECT_EQ(e.ErrAddr, 0xFFFFFFFFu);
    EXPECT_EQ(e.ErrExpected, 0u);
    EXPECT_EQ(e.ErrRead, 1u);
    // Cancel: the first pulse wait ends the action with the socket powered down, nothing erased.
    SimCyPalceChip& cancelled = Insert();
    auto algo = Make();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(algo->Program(), kGalFailed);
    ctrl.CancelFlag = 0;
    hdw->EndKrnlOperation();
    EXPECT_EQ(cancelled.Erases(), 0u);
    EXPECT_LT(socket->PinVolts(32), 1.0);
}

// A Read gives the security fuse in the byte behind the map, as the shipped lines' buffers hold
// it (bit 0, programmed = 1 as the map's fuses): a secured part reads secured, whatever the
// buffer held before, an open part reads open.
TEST_F(CyPalceTest, ReadShowsTheSecurityFuse)
{
    for (const CyCase& k : kCases) {
        for (const bool secure : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (secure ? " secured" : " open"));
            Use(k.twenty);
            const uint32_t fuses = ccfg->LastAddr;
            SetMap(k.twenty ? 214 : 213, fuses + 1, 0);
            ccfg->LastAddr = fuses;
            SimCyPalceChip& c = Insert();
            Load(DatasheetMap());
            ccfg->SelectedOptions = secure ? 3 : 1;
            ASSERT_EQ(Make()->Program(), 0);
            ccfg->SelectedOptions = 1;
            ASSERT_EQ(c.Secured(), secure);
            std::fill(map.begin(), map.end(), secure ? 0 : 1);
            ASSERT_EQ(Make()->Read(), 0);
            EXPECT_EQ(map[fuses], secure ? 1 : 0);
        }
    }
}

// The erase pulse whose busy line never falls leaves the device in doubt: the program fails and
// no byte is programmed after it (only the pre-programming before it).
TEST_F(CyPalceTest, EraseTimeOutProgramsNothing)
{
    Use(false);
    const unsigned preProgrammed = (32 + 5) * 8; // array rows and rows 40-44
    struct Case {
        const char* name;
        bool program;
    } cases[] = {{"program", true}, {"erase", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SimCyPalceChip& c = Insert();
        Load(DatasheetMap());
        armed = true;
        stuckSince = 0;
        TimeOutFirstPulseOf(1000000);
        auto algo = Make();
        EXPECT_EQ(k.program ? algo->Program() : algo->Erase(), kGalFailed);
        EXPECT_EQ(c.BytesProgrammed(), preProgrammed);
        Unstick();
    }
}

TEST_F(CyPalceTest, MapBounds)
{
    for (const CyCase& k : kCases) {
        SCOPED_TRACE(k.name);
        Use(k.twenty);
        const uint32_t fuses = k.twenty ? 2706 : 2194;
        auto init = [&]() {
            return k.twenty ? CyPalce20v8(hdw.get(), &para, &ui).Init() : CyPalce16v8(hdw.get(), &para, &ui).Init();
        };
        SetMap(k.twenty ? 214 : 213, fuses - 1);
        EXPECT_EQ(init(), 0);
        SetMap(k.twenty ? 214 : 213, fuses);
        ui.BufSize = static_cast<int32_t>(fuses - 1);
        EXPECT_EQ(init(), 0);
        SetMap(k.twenty ? 214 : 213, fuses);
        EXPECT_EQ(init(), 1);
    }
}

} // namespace
