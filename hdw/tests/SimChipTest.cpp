// The simulated EPROM, PROM and flash chips, driven through the Q3 EPROM and flash hardware
// classes: they see only what those classes put on the socket's pins.
#include <gtest/gtest.h>

#include "EpFlashHdw.h"
#include "Q3EmuQ4.h"
#include "SimChipFixture.h"
#include "SimEpromChip.h"
#include "SimFlashChip.h"
#include "SimQ4Socket.h"

namespace {

// A 27C512-like part: 28 pins, Vcc on pin 28, Vpp (shared with OE) on pin 22, A9 on pin 24.
SimPackage Dip28() { return SimPackage{28, 28, 22, 24}; }
// 32-pin flash: Vcc pin 32, Vpp pin 1, A9 pin 26.
SimPackage Dip32() { return SimPackage{32, 32, 1, 26}; }
SimPackage Dip32NoVpp() { return SimPackage{32, 32, 0, 26}; }

} // namespace

class SimEpromChipTest : public SimSocketTest {
protected:
    void Power(Hdw& h, float vpp)
    {
        Supply(h, 1, 34, 5.0f);
        Supply(h, 2, 28, vpp);
        h.Set_Oel();
    }
    void Pulse(Hdw& h, uint32_t a, uint16_t d, bool drive = true)
    {
        h.SetAdress(a);
        h.LoadDataReg(d);
        if (drive)
            h.SetEndo();
        h.LoadTimerSerReg(h.CalcTimerWert(100));
        h.StartPgmImpuls();
        h.ResetEndo();
        h.EndKrnlOperation();
    }
    uint16_t Read(Hdw& h, uint32_t a)
    {
        h.SetAdress(a);
        h.Reset_Oel();
        const uint16_t v = h.ReadEpromData();
        h.Set_Oel();
        return v;
    }
    bool Equal(Hdw& h, uint32_t a, uint16_t d)
    {
        h.SetAdress(a);
        h.LoadDataReg(d);
        h.Reset_Oel();
        const bool eq = h.DataIsEqual() != 0;
        h.Set_Oel();
        return eq;
    }
};

TEST_F(SimEpromChipTest, PulseClearsOnlyZerosUnderProgrammingConditions)
{
    SimEpromChip chip(0x10000, 8, Dip28());
    Insert(chip);
    Ep8Hdw h(2);
    struct Case {
        const char* name;
        float vpp;
        bool drive;
        uint16_t before, data, after;
    };
    const Case cases[] = {
        {"programs", 12.75f, true, 0xFF, 0x5A, 0x5A},
        {"only 1 to 0", 12.75f, true, 0xF0, 0x5A, 0x50},
        {"read voltage on Vpp", 5.0f, true, 0xFF, 0x00, 0xFF},
        {"data drivers off", 12.75f, false, 0xFF, 0x00, 0xFF},
    };
    uint32_t a = 0x1234;
    for (const Case& c : cases) {
        chip.SetCell(a, c.before);
        Power(h, c.vpp);
        Pulse(h, a, c.data, c.drive);
        EXPECT_EQ(Read(h, a), c.after) << c.name;
        EXPECT_EQ(chip.Cell(a), c.after) << c.name;
        EXPECT_TRUE(Equal(h, a, c.after)) << c.name;
        EXPECT_FALSE(Equal(h, a, static_cast<uint16_t>(c.after ^ 0x01))) << c.name;
        a += 0x101;
    }
    EXPECT_EQ(chip.IgnoredPulses(), 2);
    chip.EraseAll();
    EXPECT_EQ(chip.Cell(0x1234), 0xFF);
}

TEST_F(SimEpromChipTest, OutputsOnlyWithSupplyAndOutputEnable)
{
    SimEpromChip chip(0x10000, 8, Dip28());
    chip.SetCell(5, 0x12);
    Insert(chip);
    Ep8Hdw h(2);
    EXPECT_EQ(Read(h, 5), 0xFF) << "no supply: the pins float high";
    Power(h, 5.0f);
    h.SetAdress(5);
    h.Set_Oel();
    EXPECT_EQ(h.ReadEpromData(), 0xFF) << "output enable inactive";
    EXPECT_EQ(Read(h, 5), 0x12);
    // Address lines above the device are not connected.
    EXPECT_EQ(Read(h, 0x20005), 0x12);
}

TEST_F(SimEpromChipTest, FaultsAndSignature)
{
    SimEpromChip chip(0x10000, 8, Dip28());
    chip.SetStuckBits(7, 0x04);
    chip.SetPulsesNeeded(8, 3);
    chip.SetSignature(0x20, 0x3D);
    Insert(chip);
    Ep8Hdw h(2);
    Power(h, 12.75f);
    Pulse(h, 7, 0x00);
    EXPECT_EQ(chip.Cell(7), 0x04) << "a bit that never programs";
    for (int i = 1; i <= 3; ++i) {
        Pulse(h, 8, 0x00);
        EXPECT_EQ(chip.Cell(8), i < 3 ? 0xFF : 0x00) << i;
    }
    EXPECT_EQ(chip.PulsesAt(8), 3);
    // A9 (socket pin 30) at 12 V gives the signature.
    Supply(h, 2, 30, 12.0f);
    EXPECT_EQ(Read(h, 0), 0x20);
    EXPECT_EQ(Read(h, 1), 0x3D);
}

// The same EPROM model in the Q4 socket: the Q3 EPROM class runs under the Q3 emulation, whose
// CPD01 pin words and VCP1-3 outputs put the supplies on the chip's pins.
class SimQ4SocketEpromTest : public SimEpromChipTest {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(1);
        q4Socket = std::make_unique<SimQ4Socket>(sim.Instrument(), sim.Q4Board());
    }
    void TearDown() override
    {
        q4Socket.reset();
        Q3HdwTest::TearDown();
    }
    void InsertQ4(SimChip& chip)
    {
        q4Socket->Insert(&chip);
        sim.Instrument().SetDataWidth(static_cast<uint8_t>(chip.Width()));
    }

    std::unique_ptr<SimQ4Socket> q4Socket;
};

TEST_F(SimQ4SocketEpromTest, SuppliesComeFromThePinWordsAndTheVcpOutputs)
{
    SimEpromChip chip(0x10000, 8, Dip28());
    chip.SetCell(5, 0x12);
    InsertQ4(chip);
    // The device image: on the test image read-back channel 0 is the EEPROM's data line.
    MakeHdwDir({"4TEST1.HDW", "4EP8.HDW"});
    Ep8Hdw h(2);
    ASSERT_EQ(h.LoadFPGA(), -1);
    h.CfgCPD01AfterFpgaLoadIfNecessary();
    EXPECT_EQ(Read(h, 5), 0xFF) << "no supply: the pins float high";
    Power(h, 12.75f);
    h.EndKrnlOperation();
    sim.Clock().AdvanceUs(1000); // the DAC outputs settle
    const SimQ4Board& q4Board = sim.Q4Board();
    // Socket pin 34 is the chip's Vcc (VCP1), 28 its Vpp (VCP2).
    EXPECT_EQ(SimQ4Socket::ConnectedSupply(q4Board.ActivePinWord(34)), 1);
    EXPECT_EQ(SimQ4Socket::ConnectedSupply(q4Board.ActivePinWord(28)), 2);
    EXPECT_DOUBLE_EQ(q4Socket->PinVolts(34), q4Board.VcpOutput(SimQ4Board::Vcp1));
    EXPECT_DOUBLE_EQ(q4Socket->PinVolts(28), q4Board.VcpOutput(SimQ4Board::Vcp2));
    EXPECT_NEAR(q4Socket->PinVolts(34), 5.0, 0.3);
    EXPECT_GT(q4Socket->PinVolts(28), 12.0);
    EXPECT_EQ(q4Socket->PinVolts(20), 0.0) << "a pin no supply reaches";
    EXPECT_FALSE(q4Socket->PinGrounded(34));

    // Programs 1 to 0 only, and reads back through the comparator and the data pins.
    Pulse(h, 0x1234, 0x5A);
    EXPECT_EQ(chip.Cell(0x1234), 0x5A);
    chip.SetCell(0x2000, 0xF0);
    Pulse(h, 0x2000, 0x5A);
    EXPECT_EQ(Read(h, 0x2000), 0x50);
    EXPECT_TRUE(Equal(h, 0x2000, 0x50));
    EXPECT_FALSE(Equal(h, 0x2000, 0x51));
    EXPECT_EQ(Read(h, 5), 0x12);

    // Ground through its pin word; with the pin drivers off nothing reaches the socket.
    h.ConfigGndDriverReg(static_cast<unsigned short>(PinGNDDefArray[20])); // the chip's pin 14
    h.SetGnd_OE();
    h.EndKrnlOperation();
    EXPECT_EQ(Read(h, 5), 0x12);
    EXPECT_TRUE(q4Socket->PinGrounded(20));
    auto* emulation = dynamic_cast<Q3HdwEmulation*>(h.GetEmuPointer());
    ASSERT_NE(emulation, nullptr);
    emulation->DisableCPD01();
    h.EndKrnlOperation();
    EXPECT_EQ(Read(h, 5), 0xFF);
    EXPECT_EQ(q4Socket->PinVolts(34), 0.0);
    EXPECT_FALSE(q4Socket->PinGrounded(20));
}

TEST(SimQ4Socket, PinWordsConnectTheirSelectedSupply)
{
    struct Case {
        uint16_t word;
        std::optional<int> supply;
    };
    // clang-format off
    const Case cases[] = {
        {0x0C0, 0}, {0x6D1, 1}, {0x0E0, 2}, {0x0F0, 3},
        {0x010, std::nullopt}, {0x611, std::nullopt}, {0x090, std::nullopt}, {0x000, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(SimQ4Socket::ConnectedSupply(c.word), c.supply) << std::hex << c.word;
}

TEST_F(SimEpromChipTest, SixteenBitPartOnTheWordWideClass)
{
    // 27C1024-like: 40 pins, Vpp pin 1, Vcc pin 40.
    SimEpromChip chip(0x10000, 16, SimPackage{40, 40, 1, 0});
    Insert(chip);
    Ep16Hdw h(1);
    Supply(h, 1, 40, 6.25f);
    Supply(h, 2, 1, 12.75f);
    h.Set_Oel();
    Pulse(h, 0x8001, 0xA55A);
    EXPECT_EQ(chip.Cell(0x8001), 0xA55A);
    EXPECT_EQ(Read(h, 0x8001), 0xA55A);
    EXPECT_TRUE(Equal(h, 0x8001, 0xA55A));
    EXPECT_FALSE(Equal(h, 0x8001, 0xA55B));
}

TEST_F(SimEpromChipTest, ElectricalEraseNeedsItsPulsesAndAPromNeverChanges)
{
    SimEpromChip w27(0x8000, 8, Dip28(), SimEpromOptions{true, 24, 11.5, 2});
    Insert(w27);
    Ep8Hdw h(2);
    Power(h, 12.0f);
    Pulse(h, 3, 0x00);
    ASSERT_EQ(w27.Cell(3), 0x00);
    // Erase: Vpp and A9 (socket pin 30) at 14 V.
    h.SetVcp2(14.0f);
    h.ConfigVcp2DriverReg(PinVCP2DefArray[28] | PinVCP2DefArray[30]);
    Pulse(h, 0, 0xFF);
    EXPECT_EQ(w27.Cell(3), 0x00) << "one of two erase pulses";
    Pulse(h, 0, 0xFF);
    EXPECT_EQ(w27.Cell(3), 0xFF);
    EXPECT_EQ(w27.ErasePulses(), 2);

    SimEpromChip prom(0x800, 8, SimPackage{24, 24, 0, 0}, SimEpromOptions{false});
    prom.SetCell(3, 0x77);
    Insert(prom);
    Supply(h, 1, 32, 5.0f);
    Supply(h, 2, 28, 12.75f);
    Pulse(h, 3, 0x00);
    EXPECT_EQ(prom.Cell(3), 0x77);
    EXPECT_EQ(Read(h, 3), 0x77);
}

// ---- flash ---------------------------------------------------------------------------------

class SimFlashChipTest : public SimEpromChipTest {
protected:
    static void Wait(Hdw& h, unsigned long ms)
    {
        cpu.delay(ms);
        h.EndKrnlOperation();
    }
    // A bus write with A18 as write enable (the standard flash adapter's wiring).
    void Write(Hdw& h, uint32_t a, uint8_t d)
    {
        h.SetAdress(a | 0xC0000);
        h.LoadDataReg(d);
        h.Reset_Cel();
        h.SetEndo();
        h.ResetA18();
        h.SetA18();
        h.Set_Cel();
        h.ResetEndo();
        h.EndKrnlOperation();
    }
    uint16_t ReadCycle(Hdw& h, uint32_t a)
    {
        h.SetAdress(a | 0xC0000);
        h.Reset_Cel();
        h.Reset_Oel();
        const uint16_t v = h.ReadEpromData();
        h.Set_Oel();
        h.Set_Cel();
        return v;
    }
    void Unlock(Hdw& h, uint8_t cmd)
    {
        Write(h, 0x5555, 0xAA);
        Write(h, 0x2AAA, 0x55);
        Write(h, 0x5555, cmd);
    }
    void PowerFlash(Hdw& h, float vpp)
    {
        Supply(h, 1, 36, 5.0f);
        Supply(h, 2, 5, vpp);
        h.Set_Oel();
        h.Set_Cel();
        h.SetA18();
    }
    static SimFlashOptions Embedded()
    {
        SimFlashOptions o;
        o.sectors = {0, 0x4000, 0x8000, 0xC000, 0x10000, 0x14000, 0x18000, 0x1C000};
        return o;
    }
};

TEST_F(SimFlashChipTest, EmbeddedProgramWithDataPollingAndToggleBit)
{
    SimFlashChip chip(0x20000, 8, Dip32NoVpp(), Embedded());
    chip.SetSignature(0x01, 0x20);
    Insert(chip);
    Ep8Hdw h(2);
    PowerFlash(h, 5.0f);
    Unlock(h, 0xA0);
    Write(h, 0x100, 0x3C);
    EXPECT_EQ(chip.Cell(0x100), 0x3C);
    // Busy: DQ7 is the complement of the data, DQ6 toggles from read to read.
    const uint16_t r1 = ReadCycle(h, 0x100), r2 = ReadCycle(h, 0x100);
    EXPECT_EQ(r1 & 0x80, 0x80);
    EXPECT_NE(r1 & 0x40, r2 & 0x40);
    Wait(h, 1);
    EXPECT_EQ(ReadCycle(h, 0x100), 0x3C);
    EXPECT_EQ(ReadCycle(h, 0x100), 0x3C);
    // Writes outside a command change nothing.
    Write(h, 0x101, 0x00);
    EXPECT_EQ(chip.Cell(0x101), 0xFF);
    // Autoselect.
    Unlock(h, 0x90);
    EXPECT_EQ(ReadCycle(h, 0), 0x01);
    EXPECT_EQ(ReadCycle(h, 1), 0x20);
    Write(h, 0, 0xF0);
    EXPECT_EQ(ReadCycle(h, 0), 0xFF);
}

TEST_F(SimFlashChipTest, EmbeddedEraseKeepsProtectedSectors)
{
    SimFlashChip chip(0x20000, 8, Dip32NoVpp(), Embedded());
    for (uint32_t a : {0x10u, 0x4010u, 0x8010u})
        chip.SetCell(a, 0x00);
    chip.SetSectorProtected(1, true);
    Insert(chip);
    Ep8Hdw h(2);
    PowerFlash(h, 5.0f);
    Unlock(h, 0x90);
    EXPECT_EQ(ReadCycle(h, 0x4002), 1);
    EXPECT_EQ(ReadCycle(h, 0x0002), 0);
    Write(h, 0, 0xF0);
    Unlock(h, 0x80);
    Write(h, 0x5555, 0xAA);
    Write(h, 0x2AAA, 0x55);
    Write(h, 0x8000, 0x30);
    EXPECT_EQ(chip.Cell(0x8010), 0xFF);
    EXPECT_EQ(ReadCycle(h, 0x8010) & 0x80, 0) << "DQ7 reads 0 while erasing";
    Wait(h, 200);
    Unlock(h, 0x80);
    Write(h, 0x5555, 0xAA);
    Write(h, 0x2AAA, 0x55);
    Write(h, 0x5555, 0x10);
    Wait(h, 600);
    EXPECT_EQ(chip.Cell(0x10), 0xFF);
    EXPECT_EQ(chip.Cell(0x4010), 0x00) << "protected sector";
    EXPECT_EQ(chip.Erases(), 2);
}

TEST_F(SimFlashChipTest, StuckReadyLineNeverCompletes)
{
    SimFlashChip chip(0x20000, 8, Dip32NoVpp(), Embedded());
    chip.SetStuckBusy(true);
    Insert(chip);
    Ep8Hdw h(2);
    PowerFlash(h, 5.0f);
    Unlock(h, 0xA0);
    Write(h, 0x100, 0x3C);
    Wait(h, 5000);
    const uint16_t r1 = ReadCycle(h, 0x100), r2 = ReadCycle(h, 0x100);
    EXPECT_NE(r1, 0x3C);
    EXPECT_NE(r1 & 0x40, r2 & 0x40);
}

TEST_F(SimFlashChipTest, StatusRegisterProgramEraseAndErrors)
{
    SimFlashOptions o;
    o.style = SimFlashStyle::StatusRegister;
    o.sectors = {0, 0x1C000, 0x1D000, 0x1E000};
    SimFlashChip chip(0x20000, 8, Dip32(), o);
    chip.SetSignature(0x89, 0x94);
    chip.SetSectorProtected(3, true);
    Insert(chip);
    Ep8Hdw h(2);
    PowerFlash(h, 12.0f);
    Write(h, 0, 0x90);
    EXPECT_EQ(ReadCycle(h, 1), 0x94);
    Write(h, 0x20, 0x40);
    Write(h, 0x20, 0x11);
    EXPECT_EQ(ReadCycle(h, 0x20) & 0x80, 0) << "busy";
    Wait(h, 1);
    EXPECT_EQ(ReadCycle(h, 0x20), 0x80);
    Write(h, 0, 0xFF);
    EXPECT_EQ(ReadCycle(h, 0x20), 0x11);

    struct Case {
        const char* name;
        uint32_t block;
        uint8_t confirm;
        uint8_t status;
    };
    for (const Case& c : {Case{"erases", 0x1000, 0xD0, 0x80}, Case{"no confirm", 0x1000, 0xFF, 0xB0},
                          Case{"locked block", 0x1E000, 0xD0, 0xA0}}) {
        Write(h, 0, 0x50);
        Write(h, c.block, 0x20);
        Write(h, c.block, c.confirm);
        Wait(h, 200);
        EXPECT_EQ(ReadCycle(h, c.block), c.status) << c.name;
    }
    EXPECT_EQ(chip.Cell(0x20), 0xFF);
    // Without the programming voltage the program fails with the Vpp bit.
    Write(h, 0, 0x50);
    h.SetVcp2(5.0f);
    Write(h, 0x30, 0x40);
    Write(h, 0x30, 0x00);
    EXPECT_EQ(ReadCycle(h, 0x30), 0x98);
    EXPECT_EQ(chip.Cell(0x30), 0xFF);
}

TEST_F(SimFlashChipTest, PulseCommandProgramsAtThePulseAndErasesAfterItsPulses)
{
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    o.erasePulses = 3;
    SimFlashChip chip(0x20000, 8, Dip32(), o);
    Insert(chip);
    Ep8Hdw h(2);
    PowerFlash(h, 12.0f);
    auto program = [&](uint32_t a, uint8_t d) {
        Write(h, a, 0x40);
        h.SetAdress(a | 0xC0000);
        h.LoadDataReg(d);
        h.Reset_Cel();
        h.ResetA18();
        h.SetEndo();
        h.LoadTimerSerReg(h.CalcTimerWert(10));
        h.StartPgmImpuls();
        h.LoadDataReg(0xC0);
        h.SetA18();
        h.Set_Cel();
        h.ResetEndo();
        h.EndKrnlOperation();
    };
    program(0x42, 0x81);
    EXPECT_EQ(chip.Cell(0x42), 0x81);
    EXPECT_EQ(ReadCycle(h, 0x42), 0x81);
    for (int i = 1; i <= 3; ++i) {
        Write(h, 0, 0x20);
        Write(h, 0, 0x20);
        EXPECT_EQ(chip.Cell(0x42), i < 3 ? 0x81 : 0xFF) << i;
    }
    // Without Vpp the command register is off.
    h.SetVcp2(5.0f);
    program(0x42, 0x00);
    EXPECT_EQ(chip.Cell(0x42), 0xFF);
}

TEST_F(SimFlashChipTest, PageWriteWithSoftwareDataProtection)
{
    SimFlashOptions o;
    o.pageSize = 64;
    o.dataProtection = true;
    SimFlashChip chip(0x8000, 8, SimPackage{28, 28, 0, 24}, o);
    Insert(chip);
    Ep8Hdw h(2);
    Supply(h, 1, 34, 5.0f);
    h.Set_Oel();
    h.Set_Cel();
    h.SetA18();
    Write(h, 0x40, 0x00);
    Wait(h, 1);
    EXPECT_EQ(chip.Cell(0x40), 0xFF) << "protected: a lone write does nothing";
    Unlock(h, 0xA0);
    Write(h, 0x41, 0x11);
    Write(h, 0x42, 0x22);
    EXPECT_EQ(chip.Cell(0x41), 0xFF) << "still loading";
    Wait(h, 1);
    EXPECT_EQ(ReadCycle(h, 0x41) & 0x80, 0x80) << "DQ7 complement of the last byte while writing";
    Wait(h, 20);
    EXPECT_EQ(ReadCycle(h, 0x41), 0x11);
    EXPECT_EQ(chip.Cell(0x42), 0x22);
    // Unprotect, then a plain write opens a page.
    Unlock(h, 0x80);
    Unlock(h, 0x20);
    EXPECT_FALSE(chip.DataProtection());
    Write(h, 0x80, 0x5A);
    Wait(h, 20);
    EXPECT_EQ(ReadCycle(h, 0x80), 0x5A);
}
