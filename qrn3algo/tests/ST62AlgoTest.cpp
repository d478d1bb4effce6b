// The ST62 algorithm on the microcontroller framework against a simulated ST62: programming
// mode, the serial link, program ROM, EEPROM, option bytes and software protection.
#include <array>
#include <chrono>
#include <set>

#include "ST62Fixture.h"

namespace {

using st62msg::kNoCounterEcho;
using st62msg::kNoRegisterEcho;

// ROM cells the chip received writes for, as a set.
std::set<uint32_t> Written(const SimSt62Chip& c) { return {c.RomWrites().begin(), c.RomWrites().end()}; }

TEST_F(St62Test, SetupEntersProgrammingModeAndShutDownPowersOff)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Setup(5.0f, 13.0f), 0);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(c.InProgrammingMode());
    EXPECT_EQ(c.Entries(), 1u);
    EXPECT_EQ(algo->GetCounter(), 11) << "2 plus three register writes";
    EXPECT_EQ(c.Register(0xC5), 0x80);
    EXPECT_EQ(c.Register(0xC8), 0x00);
    EXPECT_EQ(c.Register(0xD8), 0xFE);
    EXPECT_TRUE(DevicePowered());
    EXPECT_FALSE(VppOn()) << "Vpp only while programming";
    algo->ShutDown();
    EXPECT_FALSE(DevicePowered());
    EXPECT_FALSE(c.InProgrammingMode());
    EXPECT_FALSE(algo->IsSetUp());
}

TEST_F(St62Test, AnyOtherEntryHandshakeFailsSetupWithTheDeviceShutDown)
{
    // The first three cycles, then the two pairs: 0xFF, 0x00, 0x01 is right.
    const std::vector<uint16_t> cases[] = {{0xFE}, {0xFFF, 0x01}, {0xFFF, 0x00, 0x00}};
    for (const auto& answers : cases) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        c.SetHandshake(answers);
        auto algo = MakeAlgo();
        ctrl.MessageId = 0;
        EXPECT_EQ(algo->Setup(5.0f, 13.0f), -1) << answers.size();
        EXPECT_EQ(ctrl.MessageId.load(), st62msg::kSetupFailed);
        EXPECT_FALSE(DevicePowered());
        EXPECT_FALSE(algo->IsSetUp());
    }
    // The three register writes must see the counter echoed (2, 5, 8); what they echo of
    // the value written is not checked.
    struct Echo {
        unsigned brokenWrite; // nth write with a wrong counter echo, 0 = none
        uint8_t brokenRegister;
        short result;
    };
    const Echo echoes[] = {{1, 0, -1}, {3, 0, -1}, {0, 0xC5, 0}, {0, 0xD8, 0}};
    for (const Echo& k : echoes) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        if (k.brokenWrite != 0)
            c.BreakCounterEcho(0x0D, k.brokenWrite);
        if (k.brokenRegister != 0)
            c.BreakRegisterEcho(k.brokenRegister);
        auto algo = MakeAlgo();
        ctrl.MessageId = 0;
        EXPECT_EQ(algo->Setup(5.0f, 13.0f), k.result) << k.brokenWrite << " " << int{k.brokenRegister};
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(ctrl.MessageId.load() == st62msg::kSetupFailed, k.result != 0) << k.brokenWrite;
        EXPECT_EQ(c.InProgrammingMode(), k.result == 0) << k.brokenWrite;
        EXPECT_EQ(DevicePowered(), k.result == 0) << k.brokenWrite;
        algo->ShutDown();
    }
}

TEST_F(St62Test, ProgramThenReadRoundTripsAndZeroBytesAreNeverWritten)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        buffer[a] = (a % 5 == 0) ? 0x00 : static_cast<uint8_t>(a * 13 + 1);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    for (uint32_t a = 0x800; a <= 0x87F; ++a) {
        ASSERT_EQ(c.Rom(a), buffer[a]) << std::hex << a;
        if (buffer[a] == 0) {
            EXPECT_EQ(Written(c).count(a), 0u) << std::hex << a;
        }
    }
    EXPECT_FALSE(DevicePowered());
    EXPECT_FALSE(VppOn());

    std::vector<uint8_t> image(buffer.size(), 0xEE);
    auto reader = MakeAlgo();
    ASSERT_EQ(reader->Read(image.data()), 0);
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        ASSERT_EQ(image[a], buffer[a]) << std::hex << a;
}

// A buffer holding only the array: device 0x800 is buffer byte 0.
TEST_F(St62Test, ABufferRangeStartingAtTheArrayIsIndexedByBufferAddress)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    for (uint32_t a = 0x800; a <= 0x87F; ++a)
        c.SetRom(a, static_cast<uint8_t>(a * 5));
    std::vector<uint8_t> image(0x80, 0xEE);
    ui.BufSize = 0x80;
    ui.Range[0].DevStart = 0x800;
    ui.Range[0].BufEnd = 0x7F;
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Read(image.data()), 0);
    for (uint32_t i = 0; i < 0x80; ++i)
        ASSERT_EQ(image[i], static_cast<uint8_t>((0x800 + i) * 5)) << i;
    image[0x45] ^= 0x01;
    auto verify = MakeAlgo();
    EXPECT_EQ(verify->Verify(image.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x845u) << "the device address";
}

// A buffer range that ends before the array holds nothing of the program ROM.
TEST_F(St62Test, ABufferRangeEndingBeforeTheArrayNeverTouchesTheProgramRom)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    c.SetRom(0x7FF, 0x55);
    std::vector<uint8_t> image(0x800, 0xEE);
    ui.BufSize = 0x800;
    ui.Range[0].BufEnd = 0x7FF;
    auto reader = MakeAlgo();
    ASSERT_EQ(reader->Read(image.data()), 0);
    EXPECT_EQ(image[0x7FF], 0xEE);
    auto blank = MakeAlgo();
    EXPECT_EQ(blank->BlankCheck(), 0) << "error at " << std::hex << ui.ErrorInfo.ErrAddr;
    auto verify = MakeAlgo();
    EXPECT_EQ(verify->Verify(image.data()), 0) << "error at " << std::hex << ui.ErrorInfo.ErrAddr;
    EXPECT_TRUE(c.Transactions().empty()) << "the device is never asked";
}

// The verify pass after programming catches a cell that holds more than a zero buffer byte.
TEST_F(St62Test, ProgramEndsWithAVerifyPassAndRetriesTheArrayUntilItPasses)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    c.SetRom(0x840, 0x01);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    buffer[0x83F] = 0x80;
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x840u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x00u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x01u);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_EQ(c.Rom(0x83F), 0x80);
    buffer[0x840] = 0x01;
    c.ClearLog();
    EXPECT_EQ(algo->Program(buffer.data()), 0) << "the array is still pending";
    EXPECT_EQ(Written(c), (std::set<uint32_t>{0x83F, 0x840}));
}

TEST_F(St62Test, VerifyReportsWhereAndHowTheFirstByteDiffers)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    for (uint32_t a = 0x800; a <= 0x87F; ++a) {
        buffer[a] = static_cast<uint8_t>(a);
        c.SetRom(a, static_cast<uint8_t>(a));
    }
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->Verify(buffer.data()), 0);

    // A buffer zero is still compared with the device.
    buffer[0x845] = 0x00;
    auto second = MakeAlgo();
    EXPECT_EQ(second->Verify(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x845u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x00u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x45u);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 0);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
    EXPECT_FALSE(DevicePowered());
}

TEST_F(St62Test, BlankCheckFindsTheFirstProgrammedByte)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    auto algo = MakeAlgo();
    EXPECT_EQ(algo->BlankCheck(), 0);
    c.SetRom(0x861, 0x10);
    auto second = MakeAlgo();
    EXPECT_EQ(second->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x861u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x00u);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0x10u);
    EXPECT_FALSE(DevicePowered());
}

// Addresses at the edges of the protected ranges: the blank check and verify skip the
// protected ones and fail on the others; programming never writes a protected one.
TEST_F(St62Test, ProtectedAddressesAreReadButNeverComparedOrProgrammed)
{
    struct Case {
        uint32_t address;
        bool isProtected;
    };
    // clang-format off
    const Case cases[] = {{0xF9F, false},  {0xFA0, true},   {0xFEF, true},   {0xFF0, false}, {0xFF7, false},
                          {0xFF8, true},   {0xFFB, true},   {0xFFC, false},  {0xFFF, false}, {0x1000, true},
                          {0x100F, true},  {0x1010, false}, {0x17FF, false}, {0x1800, true}, {0x180F, true},
                          {0x1810, false}};
    // clang-format on
    for (const Case& k : cases) {
        const uint32_t start = k.address < 0x1400 ? 0xF80 : 0x17C0;
        SetArray(start, k.address < 0x1400 ? 0x9F : 0x7F, 0);
        EXPECT_EQ(Q4MCU_ST62Txx::ProtectedAddr(k.address), k.isProtected ? 1 : 0) << std::hex << k.address;
        SimSt62Chip& c = Insert(kSt62T00Chip);
        c.SetRom(k.address, 0x5A);
        auto blank = MakeAlgo();
        EXPECT_EQ(blank->BlankCheck(), k.isProtected ? 0 : -1) << std::hex << k.address;
        auto verify = MakeAlgo();
        EXPECT_EQ(verify->Verify(buffer.data()), k.isProtected ? 0 : -1) << std::hex << k.address;
        std::vector<uint8_t> image(buffer.size(), 0);
        auto reader = MakeAlgo();
        ASSERT_EQ(reader->Read(image.data()), 0);
        EXPECT_EQ(image[k.address], 0x5A) << "read " << std::hex << k.address;
    }
    SetArray(0xF80, 0x9F, 0);
    SimSt62Chip& c = Insert(kSt62T00Chip);
    std::fill(buffer.begin(), buffer.end(), 0x33);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    for (const Case& k : cases) {
        if (k.address > 0x101F)
            continue;
        EXPECT_EQ(Written(c).count(k.address), k.isProtected ? 0u : 1u) << std::hex << k.address;
        EXPECT_EQ(c.Rom(k.address), k.isProtected ? 0x00 : 0x33) << std::hex << k.address;
    }
}

// The chip's transaction counter stops at 4095: the loops start a fresh programming mode
// before a window could take it past that.
TEST_F(St62Test, LongPassesReenterProgrammingModeBeforeTheCounterRunsOut)
{
    struct Case {
        uint32_t windows;
        bool program;
        unsigned entries;
    };
    // 31 read windows fit one entry, the 32nd needs a second; with every byte written,
    // 10 windows fit, the 11th needs a second (its verify pass is one more entry).
    const Case cases[] = {{31, false, 1}, {32, false, 2}, {10, true, 2}, {11, true, 3}};
    for (const Case& k : cases) {
        SetArray(0, k.windows * 64 - 1, 0);
        SimSt62Chip& c = Insert(kSt62T00Chip);
        std::fill(buffer.begin(), buffer.end(), 0x81);
        auto algo = MakeAlgo();
        if (k.program) {
            ASSERT_EQ(algo->Program(buffer.data()), 0) << k.windows;
            EXPECT_EQ(c.Rom(k.windows * 64 - 1), 0x81);
        } else {
            ASSERT_EQ(algo->Read(buffer.data()), 0) << k.windows;
        }
        EXPECT_EQ(c.Entries(), k.entries) << k.windows << (k.program ? " programmed" : " read");
    }
}

// Retried fast writes add to the counter beyond the window's allowance; a window that
// starts near the limit must still not run past it.
TEST_F(St62Test, RetriedWritesNearTheCounterLimitStillProgram)
{
    // Nine windows of first-round writes leave the counter at 3494, within the window
    // check; two rounds for every byte of the tenth window would take it to 4265.
    SetArray(0, 10 * 64 - 1, 0);
    SimSt62Chip& c = Insert(kSt62T00Chip);
    c.SetWritesNeeded([](uint32_t a) { return a >= 9 * 64 ? 3u : 1u; });
    std::fill(buffer.begin(), buffer.end(), 0x42);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(buffer.data()), 0) << "error code " << ui.ErrorInfo.ErrCode;
    EXPECT_EQ(c.Rom(10 * 64 - 1), 0x42);
}

TEST_F(St62Test, AFastWriteCountsAsProgrammedUpToItsFifthRound)
{
    struct Case {
        unsigned writesNeeded;
        short result;
    };
    // Each round writes twice and checks the echo of its second write.
    const Case cases[] = {{9, 0}, {10, -1}};
    for (const Case& k : cases) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        c.SetWritesNeeded([&](uint32_t a) { return a == 0x812 ? k.writesNeeded : 1u; });
        std::fill(buffer.begin(), buffer.end(), 0x24);
        ui.ErrorInfo = {};
        auto algo = MakeAlgo();
        EXPECT_EQ(algo->Program(buffer.data()), k.result) << k.writesNeeded;
        if (k.result != 0) {
            EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x812u);
            EXPECT_EQ(c.Rom(0x813), 0x00) << "programming stops at the failing byte";
        } else {
            EXPECT_EQ(c.Rom(0x87F), 0x24);
        }
        EXPECT_FALSE(VppOn());
    }
}

TEST_F(St62Test, LinkFailuresEndTheActionWithTheirMessageAsErrorKind9)
{
    struct Case {
        const char* what;
        uint8_t command;
        unsigned nth;
        uint8_t brokenRegister;
        short code;
    };
    const Case cases[] = {
        {"counter echo of the tenth read", 0x1F, 10, 0, kNoCounterEcho},
        {"counter echo of the window write", 0x0D, 4, 0, kNoCounterEcho},
        {"echo of the window register", 0, 0, 0xC9, kNoRegisterEcho},
    };
    for (const Case& k : cases) {
        SimSt62Chip& c = Insert(kSt62T00Chip);
        if (k.command != 0)
            c.BreakCounterEcho(k.command, k.nth);
        if (k.brokenRegister != 0)
            c.BreakRegisterEcho(k.brokenRegister);
        ui.ErrorInfo = {};
        auto algo = MakeAlgo();
        EXPECT_EQ(algo->Read(buffer.data()), -1) << k.what;
        EXPECT_EQ(ui.ErrorInfo.ErrKind, 9) << k.what;
        EXPECT_EQ(ui.ErrorInfo.ErrCode, k.code) << k.what;
        EXPECT_FALSE(DevicePowered()) << k.what;
    }
}

TEST_F(St62Test, CancelEndsTheActionWithTheDeviceOff)
{
    Insert(kSt62T00Chip);
    auto algo = MakeAlgo();
    ctrl.CancelFlag = 1;
    EXPECT_EQ(algo->Program(buffer.data()), -1);
    EXPECT_FALSE(DevicePowered());
    EXPECT_FALSE(VppOn());
}

TEST_F(St62Test, ProgramOnTheSameObjectProgramsTheArrayOnlyOnce)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    std::fill(buffer.begin(), buffer.end(), 0x11);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    EXPECT_FALSE(c.RomWrites().empty());
    c.ClearLog();
    ASSERT_EQ(algo->Program(buffer.data()), 0);
    EXPECT_TRUE(c.RomWrites().empty());
    EXPECT_TRUE(c.Transactions().empty()) << "nothing else selected";
}

TEST_F(St62Test, DeletingTheAlgorithmInProgrammingModePowersTheDeviceDown)
{
    SimSt62Chip& c = Insert(kSt62T00Chip);
    auto algo = MakeAlgo();
    ASSERT_EQ(algo->Setup(5.0f, 13.0f), 0);
    hdwObj->EndKrnlOperation();
    ASSERT_TRUE(DevicePowered());
    algo.reset();
    hdwObj->EndKrnlOperation();
    EXPECT_FALSE(DevicePowered());
    EXPECT_FALSE(c.InProgrammingMode());
    EXPECT_FALSE(sim.Instrument().LatchOutput(1, 0, 0)) << "TM2";
    EXPECT_FALSE(sim.Instrument().LatchOutput(1, 4, 0)) << "RST";
}

TEST_F(St62Test, InitNeedsRecordHardwareAndASupportedWidth)
{
    Q4MCU_ST62T00 noHdw(nullptr, &para, &ui);
    EXPECT_EQ(noHdw.Init(), 0);
    Q4MCU_ST62T00 noPara(hdwObj.get(), nullptr, &ui);
    EXPECT_EQ(noPara.Init(), 0);
    EXPECT_EQ(noPara.Read(buffer.data()), -1) << "an action without Init fails";
    cfg->DataWidth = 12;
    Q4MCU_ST62T00 badWidth(hdwObj.get(), &para, &ui);
    EXPECT_EQ(badWidth.Init(), 0);
}

TEST_F(St62Test, AdapterCodesPickTheSocketClassAndWireThePowerPins)
{
    for (unsigned short code = 0; code <= 6; ++code) {
        cfg->PinClassSelect = code;
        auto algo = MakeAlgo();
        ST62HDWInterface* pins = algo->GetPinInterface();
        ASSERT_NE(pins, nullptr);
        const bool socketClass = dynamic_cast<ST62SocketHDWInterface*>(pins) != nullptr;
        EXPECT_EQ(socketClass, code <= 5) << code;
#if QRN_MCU_GENERATION == 4
        // The Q4 pin drivers connect Vcc to VCP1 and Vpp to VCP2.
        hdwObj->EndKrnlOperation();
        const auto supply = [this](int pin) { return SimQ4Socket::ConnectedSupply(sim.Q4Board().ActivePinWord(pin)); };
        EXPECT_EQ(supply(kSt62VccPin), code <= 5 ? std::optional<int>(1) : std::nullopt) << code;
        EXPECT_EQ(supply(kSt62VppPin), code <= 5 ? std::optional<int>(2) : std::nullopt) << code;
#else
        EXPECT_EQ(pins->GetVccMask(), code <= 5 ? PinVCP1DefArray[kSt62VccPin] : 0u) << code;
        EXPECT_EQ(pins->GetVppMask(), code <= 5 ? PinVCP2DefArray[kSt62VppPin] : 0u) << code;
#endif
    }
    cfg->PinClassSelect = 3;
    EXPECT_NE(dynamic_cast<ST62T52HDWInterface*>(MakeAlgo()->GetPinInterface()), nullptr);
    cfg->PinClassSelect = 5;
    EXPECT_NE(dynamic_cast<ST62T55HDWInterface*>(MakeAlgo()->GetPinInterface()), nullptr);
}

} // namespace
