// The Q4 universal memory algorithm on flash chips in the simulated Q4 socket: the five actions
// through the loaded scripts, the ready-wait methods, the script interpreter, Init's checks,
// failures, cancel and the resume of a failed program.
#include "Q4UniversalFixture.h"

#include <algorithm>

#include "CancelInWait.h"
#include "quarndrv/QuarnDriver.h"

namespace {

using Algo = q4::Q4UniversalAlgo;

// A JEDEC flash line with a 1K device range (the chip is bigger: the range keeps tests quick).
const std::string kJedecArgs = Q4UniversalArgs(1, 20, 36, 0, "BFB5", "3FF");

class Q4UniversalActionTest : public Q4UniversalTest {
protected:
    void SetUp() override
    {
        Q4UniversalTest::SetUp();
        Load(40001, kJedecArgs);
        Insert(chip);
        for (std::size_t a = 0; a < buffer.size(); ++a)
            buffer[a] = static_cast<unsigned char>((a * 7 + 3) ^ (a >> 3));
    }

    int DriverCommands(uint32_t code)
    {
        const auto pairs = sim.Driver().ExecutedPairs();
        return static_cast<int>(std::count_if(pairs.begin(), pairs.end(),
                                              [code](const quarndrv::CmdPair& p) { return p.command == code; }));
    }

    // Asks for a cancel once the chip has taken n bus writes (as the user pressing Cancel).
    void CancelAfterWrites(const SimFlashChip& watched, int n)
    {
        sim.Instrument().AddListener([this, alive = std::weak_ptr<int>(listening), &watched, n](const SimEvent&) {
            if (!alive.expired() && watched.Writes() >= n)
                ctrl.CancelFlag = 1;
        });
    }

    bool SocketPowered()
    {
        q4->EndKrnlOperation();
        return socket->PinVolts(36) > 1.0;
    }

    SimFlashChip chip = MakeJedecFlash();
    std::shared_ptr<int> listening = std::make_shared<int>(0);
};

} // namespace

TEST_F(Q4UniversalActionTest, ProgramReadVerifyBlankCheckAndEraseRoundTrip)
{
    ASSERT_EQ(Run(&Algo::Program), 0) << ui.ErrorInfo.ErrCode;
    for (uint32_t a = 0; a <= 0x3FF; ++a)
        ASSERT_EQ(chip.Cell(a), buffer[a]) << a;
    EXPECT_EQ(chip.Cell(0x400), 0xFF) << "cells past the device range stay untouched";
    EXPECT_FALSE(SocketPowered());

    const std::vector<unsigned char> written = buffer;
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ASSERT_EQ(Run(&Algo::Read), 0);
    EXPECT_EQ(buffer, written);
    EXPECT_EQ(Run(&Algo::Verify), 0);

    // Not blank: the first programmed cell, what was read there.
    const uint32_t first = 0;
    EXPECT_EQ(Run(&Algo::BlankCheck), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, first);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, chip.Cell(first));

    ui.ErrorInfo = {};
    EXPECT_EQ(Run(&Algo::Erase), 0);
    EXPECT_EQ(chip.Erases(), 1);
    for (uint32_t a = 0; a < chip.Words(); a += 0x111)
        EXPECT_EQ(chip.Cell(a), 0xFF) << a;
    EXPECT_EQ(Run(&Algo::BlankCheck), 0);
    EXPECT_FALSE(SocketPowered());
}

TEST_F(Q4UniversalActionTest, EveryProgramWaitMethodThatWaitsProgramsTheFlash)
{
    // Without a wait the next write reaches the chip while it is still programming, and the
    // program script's verify finds the cells it missed; a code above 11 binds no wait.
    const struct {
        uint16_t method;
        uint32_t parameter;
        short result;
        // clang-format off
    } cases[] = {{0, 0, -1}, {1, 0, -1}, {1, 100, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0},
                 {7, 0, 0},  {8, 0, 0},  {9, 0, 0},   {10, 0, 0}, {12, 0, -1}};
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " parameter " << c.parameter);
        chip.EraseAll();
        Rec().ProgramWait = c.method;
        Rec().ProgramTime = c.parameter;
        ui.ErrorInfo = {};
        EXPECT_EQ(Run(&Algo::Program), c.result) << ui.ErrorInfo.ErrCode;
        if (c.result == 0) {
            EXPECT_EQ(chip.Cell(0x3FF), buffer[0x3FF]);
        }
    }
}

TEST_F(Q4UniversalActionTest, AVerifyMismatchSaysWhereWhatWasExpectedAndWhatWasRead)
{
    ASSERT_EQ(Run(&Algo::Program), 0);
    chip.SetCell(0x123, static_cast<uint16_t>(buffer[0x123] & 0x0F));
    EXPECT_EQ(Run(&Algo::Verify), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x123u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, buffer[0x123]);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, chip.Cell(0x123));
    EXPECT_EQ(ui.ErrorInfo.BatchStep, 0x123u) << "resume position";
    EXPECT_FALSE(SocketPowered());
}

TEST_F(Q4UniversalActionTest, AWrongSignatureFailsIdentificationAndLeavesTheChipUntouched)
{
    chip.SetSignature(0xBF, 0xB6);
    EXPECT_EQ(Run(&Algo::Program), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xBFB5u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xBFB6u);
    EXPECT_EQ(chip.Cell(0), 0xFF);
    EXPECT_FALSE(SocketPowered());
}

TEST_F(Q4UniversalActionTest, ACellThatWillNotProgramFailsTheWaitAndKeepsTheResumePosition)
{
    chip.SetStuckBits(0x40, 0xFF);
    sim.Port().SetAccessNs(1'000'000); // the 60 s bound in fewer polls
    EXPECT_EQ(Run(&Algo::Program), -1);
    EXPECT_EQ(ui.ErrorInfo.BatchStep, 0x40u);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 0) << "the code moves to the saved code for a resumed run";
    EXPECT_EQ(chip.Cell(0x41), 0xFF) << "nothing after the failing cell";
    EXPECT_FALSE(SocketPowered());
}

TEST_F(Q4UniversalActionTest, AStuckBusyDeviceTimesOutInBoundedTime)
{
    chip.SetStuckBusy(true);
    sim.Port().SetAccessNs(1'000'000);
    const uint64_t before = sim.Clock().NowUs();
    EXPECT_EQ(Run(&Algo::Program), -1);
    const uint64_t elapsedMs = (sim.Clock().NowUs() - before) / 1000;
    EXPECT_GE(elapsedMs, 60000u);
    EXPECT_LT(elapsedMs, 70000u);
    EXPECT_FALSE(SocketPowered());
}

TEST_F(Q4UniversalActionTest, CancelEndsTheActionUnpoweredAndAsAFailure)
{
    // A cancel already asked for: the first ready-wait or loop that polls it fails the action.
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Run(&Algo::Program), -1);
    EXPECT_EQ(chip.Cell(1), 0xFF);
    EXPECT_FALSE(SocketPowered());
    EXPECT_EQ(DriverCommands(quarndrv::kDisable), DriverCommands(quarndrv::kEnable));
}

TEST_F(Q4UniversalActionTest, PageModeWritesWholePagesAndKeepsTheCellsOutsideTheRange)
{
    SimFlashChip pageChip = MakeJedecFlash(64);
    for (uint32_t a = 0; a < 0x10; ++a)
        pageChip.SetCell(a, static_cast<uint16_t>(0xA0 + a));
    Insert(pageChip);
    Rec().PageSize = 64;
    // The buffer range covers device addresses 0x10-0x8F.
    ui.Range[0].DevStart = 0x10;
    ui.Range[0].BufStart = 0x10;
    ui.Range[0].BufEnd = 0x8F;
    EXPECT_EQ(Run(&Algo::Program), 0) << ui.ErrorInfo.ErrCode;
    for (uint32_t a = 0; a < 0x10; ++a)
        EXPECT_EQ(pageChip.Cell(a), 0xA0 + a) << "read back and written unchanged: " << a;
    for (uint32_t a = 0x10; a <= 0x8F; ++a)
        ASSERT_EQ(pageChip.Cell(a), buffer[a]) << a;
    for (uint32_t a = 0x90; a < 0xC0; ++a)
        EXPECT_EQ(pageChip.Cell(a), 0xFF) << a;
    EXPECT_EQ(DriverCommands(quarndrv::kDisable), DriverCommands(quarndrv::kEnable));
}

TEST_F(Q4UniversalActionTest, TheInterpreterSkipsUnknownNibblesAndStopsOnAMissingOperation)
{
    // 0x4123 is no step; the read still runs.
    Rec().ActionScript.Read[0] = 0x4123;
    Rec().ActionScript.Read[1] = 0x1000;
    Rec().ActionScript.Read[2] = 0x3001;
    Rec().ActionScript.Read[3] = 0x2000;
    Rec().ActionScript.Read[4] = 0;
    chip.SetCell(7, 0x42);
    EXPECT_EQ(Run(&Algo::Read), 0);
    EXPECT_EQ(buffer[7], 0x42);

    // 0x3012 names no operation: a message, a failure and the socket powered down.
    Rec().ActionScript.Read[2] = 0x3012;
    EXPECT_EQ(Run(&Algo::Read), -1);
    EXPECT_EQ(ctrl.MessageId.load(), q4::kMsgOperationNotFound);
    EXPECT_FALSE(SocketPowered());

    // An empty script succeeds at once.
    Rec().ActionScript.Erase[0] = 0;
    EXPECT_EQ(Run(&Algo::Erase), 0);
    EXPECT_EQ(chip.Erases(), 0);
}

TEST_F(Q4UniversalActionTest, AScriptWithoutItsEndWordStopsAfterSixteenWords)
{
    // The read script is full; the words after it (the program script) are never run.
    std::fill(std::begin(Rec().ActionScript.Read), std::end(Rec().ActionScript.Read), uint16_t{0x4000});
    Rec().ActionScript.Program[0] = 0x3012;
    EXPECT_EQ(Run(&Algo::Read), 0);
}

TEST_F(Q4UniversalActionTest, InitRefusesWhatTheAlgorithmCannotServe)
{
    const struct {
        const char* what;
        void (*change)(Q4UC_FIELDS&);
        // clang-format off
    } cases[] = {
        {"no adapter for selector 13", [](Q4UC_FIELDS &r) { r.AdapterSelect = 13; }},
        {"a TSOP48 selector", [](Q4UC_FIELDS &r) { r.AdapterSelect = 10; }},
        {"a page above the 512-byte buffer", [](Q4UC_FIELDS &r) { r.PageSize = 1024; }},
        {"a page that is no power of two", [](Q4UC_FIELDS &r) { r.PageSize = 48; }},
        {"a 16-bit page above 256 words",
         [](Q4UC_FIELDS &r) {
             r.PageSize = 512;
             r.DataWidth = 16;
         }},
        {"more than 32 regions", [](Q4UC_FIELDS &r) { r.RegionCount = 33; }},
        {"a data width the walk refuses", [](Q4UC_FIELDS &r) { r.DataWidth = 12; }},
    };
    // clang-format on
    const std::vector<unsigned char> loaded = record;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record = loaded;
        c.change(Rec());
        Make(0);
        // An action after a failed Init fails without touching the socket.
        EXPECT_EQ(algo->Read(buffer.data()), -1);
        algo.reset();
        EXPECT_FALSE(SocketPowered());
    }
    record = loaded;
    Rec().PageSize = 256;
    Make(1);
    algo.reset();
    // The PM16 algorithm serves only the TSOP48 selectors.
    Make<q4::PM16algo>(0);
    algo.reset();
    // Without records nothing is made ready.
    q4::Q4UClass bare(q4.get(), nullptr, nullptr);
    EXPECT_EQ(bare.Init(), 0);
    EXPECT_EQ(bare.Read(buffer.data()), -1);
}

TEST_F(Q4UniversalActionTest, UnlockCommandCountsAreClampedToTheBlockAndZeroSendsNothing)
{
    Rec().Regions[0].Attr = 0x40000;
    Rec().UnlockCmd.Count = 200;
    for (int j = 0; j < 6; ++j) {
        Rec().UnlockCmd.Addr[j] = 0x100 + static_cast<uint32_t>(j);
        Rec().UnlockCmd.Data[j] = 0xF0;
    }
    q4::Q4UniversalAlgo& a = Make();
    const int before = chip.Writes();
    a.Setup(0);
    q4->EndKrnlOperation();
    EXPECT_EQ(chip.Writes() - before, 6);
    Rec().UnlockCmd.Count = 0;
    const int again = chip.Writes();
    a.Setup(0);
    q4->EndKrnlOperation();
    EXPECT_EQ(chip.Writes(), again);
    a.ShutDown();
}

TEST_F(Q4UniversalActionTest, AnEraseThatLeavesEveryRegionProtectedTakesItsExtraVppPinsOff)
{
    // Two protectable sectors, both protected; high voltage through protection is not asked for.
    Rec().RegionCount = 2;
    Rec().Regions[0] = {0x800, 0, 0x1FF};
    Rec().Regions[1] = {0x800, 0x200, 0x1FF};
    Rec().IdAddr[2] = 2; // protection status address bits
    Rec().AvailOptions = 0x1801;
    Rec().SelectedOptions = 0x201;
    Rec().EraseVppPins = 3; // extra Vpp pin: socket pin 3
    chip.SetSectorProtected(0, true);
    q4::Q4UniversalAlgo& a = Make();
    a.Setup(1);
    a.ReadIdentData_90();
    ASSERT_EQ(a.GetProtectMask(), 0x3u);
    a.EraseArray();
    EXPECT_EQ(a.GetResult(), 0);
    EXPECT_EQ(ctrl.MessageId.load(), q4::kMsgSectorsNotErased);
    EXPECT_EQ(SimQ4Socket::ConnectedSupply(PinWord(3)), std::nullopt);
    EXPECT_EQ(chip.Erases(), 0);
    a.ShutDown();
}

TEST_F(Q4UniversalActionTest, ACancelInsideAPageEndsWithTheInterruptWindowOpen)
{
    // A page longer than the command buffer: the writes reach the chip while the page is still
    // being sent, and the cancel comes in the middle of it.
    SimFlashChip pageChip = MakeJedecFlash(512);
    Insert(pageChip);
    Rec().PageSize = 512;
    CancelAfterWrites(pageChip, 100);
    EXPECT_EQ(Run(&Algo::Program), -1);
    EXPECT_LT(pageChip.Writes(), 400) << "the page loop stopped at the cancel";
    EXPECT_EQ(DriverCommands(quarndrv::kDisable), DriverCommands(quarndrv::kEnable));
    EXPECT_FALSE(SocketPowered());
}

TEST_F(Q4UniversalActionTest, AResumedProgramContinuesAtTheDeviceAddressOfTheResumePosition)
{
    // The buffer range starts at buffer address 0 but device address 0x100.
    ui.Range[0].DevStart = 0x100;
    ui.Range[0].BufStart = 0;
    ui.Range[0].BufEnd = 0xFF;
    Rec().ProgramWait = 1; // a timed wait: a cell that needs a second write is found by the verify
    Rec().ProgramTime = 100;
    chip.SetPulsesNeeded(0x140, 2);
    EXPECT_EQ(Run(&Algo::Program), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x140u);
    EXPECT_EQ(ui.ErrorInfo.BatchStep, 0x40u) << "the buffer address of the failed cell";
    EXPECT_NE(chip.Cell(0x140), buffer[0x40]);

    ui.ErrorInfo.ErrWord = 1; // continue
    EXPECT_EQ(Run(&Algo::Program), 0) << ui.ErrorInfo.ErrCode;
    EXPECT_EQ(chip.Cell(0x140), buffer[0x40]);
    EXPECT_EQ(chip.PulsesAt(0x13F), 1) << "the words before the resume position were not written again";
    EXPECT_EQ(chip.Cell(0x40), 0xFF) << "nothing written at the buffer address taken as a device address";
}

TEST_F(Q4UniversalActionTest, ACancelDuringUnprotectFailsTheOperation)
{
    Rec().RegionCount = 2;
    Rec().Regions[0] = {0x800, 0, 0x1FF};
    Rec().Regions[1] = {0x800, 0x200, 0x1FF};
    Rec().IdAddr[2] = 2;
    Rec().SelectedOptions = 0x2001; // unprotect permitted
    chip.SetSectorProtected(0, true);
    q4::Q4UniversalAlgo& a = Make();
    a.Setup(2);
    a.ReadIdentData_90();
    ASSERT_EQ(a.GetProtectMask(), 0x3u);
    ctrl.CancelFlag = 1;
    a.UnProtectSectorsHV();
    EXPECT_EQ(a.GetResult(), -1);
    EXPECT_EQ(a.GetProtectMask(), 0x3u);
    a.ShutDown();
}

// Cancel while the device stays busy for good: each polling wait sees the cancel itself and the
// action ends at once, unpowered, instead of running to the 60 s bound.
TEST_F(Q4UniversalActionTest, CancelEndsEveryPollingWaitOnADeviceThatNeverGetsReady)
{
    chip.SetStuckBusy(true);
    CancelInWait cancel(sim.Instrument(), sim.Clock(), [this] { ctrl.CancelFlag = 1; });
    for (const uint16_t method : {2, 3, 6, 9}) {
        SCOPED_TRACE(method);
        chip.EraseAll();
        Rec().ProgramWait = method;
        cancel.ArmWhen([this](const SimEvent&) { return chip.Busy(sim.Clock().NowNs()); }, 20'000);
        EXPECT_EQ(Run(&Algo::Program), -1);
        ctrl.CancelFlag = 0;
        ASSERT_TRUE(cancel.Raised());
        EXPECT_LT(cancel.SinceCancelUs(), 500'000u) << "the wait ran on past the cancel";
        EXPECT_FALSE(SocketPowered());
    }
}
