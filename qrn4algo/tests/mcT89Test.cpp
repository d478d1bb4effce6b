// The T89C51xx2 flash algorithm of the Q4 factory (40077-40079) and its programming interface,
// on the T89C51 chip model in the simulated Q4 socket.
#include <algorithm>
#include <functional>

#include "Q4Makealgo.h"
#include "T89C51SimFixture.h"
#include "mcT89_Algo.h"

namespace {

class McT89Test : public T89C51SimTest {
protected:
    std::unique_ptr<AbstractAlgoBase> FromFactory(uint32_t number)
    {
        PrepareJob();
        para.AlgoNumber = static_cast<int32_t>(number);
        std::unique_ptr<AbstractAlgoBase> a(CreateQrn4Algo(hdwObj.get(), &para, &ui));
        if (a)
            a->SetAlgoCtrlData(&ctrl);
        return a;
    }

    // A pin interface and a programming interface of the kind over the record, initialised.
    std::unique_ptr<mcT89_PI_Parallel> MakePI(mcT89_PI_Kind kind)
    {
        PrepareJob();
        pins = MakeT89C51Pins(1, hdwObj.get());
        auto pi = MakeT89ProgrInterface(kind, error);
        pins->Initialize(&cfg->Mcu.Hdw);
        pi->Initialize(pins.get(), cfg);
        return pi;
    }

    void TearDown() override
    {
        pins.reset();
        T89C51SimTest::TearDown();
    }

    uint16_t error = 0;
    std::unique_ptr<T89C51_HDWInterface> pins;
};

} // namespace

// Each number makes its class, Init succeeds with the interface the class creates, and a
// program, read, verify and erase round trip runs on the chip.
TEST_F(McT89Test, EachDeviceNumberRoundTripsOnItsChip)
{
    struct Case {
        uint32_t number;
        uint8_t hsbReserved;
        bool readyWait; // pages wait on the ready line (else a fixed time)
        // clang-format off
    } const cases[] = {{40077, 0x30, true}, {40078, 0x10, true}, {40079, 0x38, false}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        InsertChip(T89C51ChipOptions());
        ResetRecord();
        auto algo = FromFactory(c.number);
        ASSERT_NE(algo, nullptr);
        auto* t89 = dynamic_cast<mcT89_AlgoParallel*>(algo.get());
        ASSERT_NE(t89, nullptr);
        EXPECT_EQ(t89->HSBReserved(), c.hsbReserved);
        EXPECT_EQ(t89->PGXL(), 0x8180);
        ASSERT_EQ(algo->Init(), 1) << "the class creates its programming interface";
        ASSERT_NE(t89->ProgrInterface(), nullptr);

        const auto data = Pattern(buffer.size(), c.number);
        std::copy(data.begin(), data.end(), buffer.begin());
        EXPECT_EQ(algo->Program(), 0);
        EXPECT_TRUE(std::equal(chip->Flash().begin(), chip->Flash().end(), data.begin()));
        EXPECT_TRUE(std::equal(chip->Boot().begin(), chip->Boot().end(), data.begin() + kT89C51BootStart));
        EXPECT_FALSE(SuppliesOn());

        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(algo->Read(), 0);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), data.begin()));
        EXPECT_EQ(algo->Verify(), 0);

        cfg->T89Selected = kT89C51EraseFlash;
        EXPECT_EQ(algo->Erase(), 0);
        EXPECT_TRUE(std::all_of(chip->Flash().begin(), chip->Flash().end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_EQ(chip->Hsb(), static_cast<uint8_t>(0xFF)) << "an erased HSB";

        // A ready line that never comes fails the page on the polling classes only.
        chip->SetStuckBusy(true);
        sim.Port().SetAccessNs(200'000); // polls of the ready line cost time: few of them
        SetBuffer(8);
        std::copy(data.begin(), data.begin() + 8, buffer.begin());
        cfg->T89Selected = kT89C51AreaFlash;
        EXPECT_EQ(algo->Program() == 0, !c.readyWait);
        chip->SetStuckBusy(false);
        sim.Port().SetAccessNs(1000);
        EXPECT_FALSE(SuppliesOn());
        SetBuffer(kT89C51BootEnd + 1);
    }
}

// The pin interface made by Init goes with the algorithm: its pulse binding is released.
TEST_F(McT89Test, ThePinInterfaceGoesWithTheAlgorithm)
{
    auto algo = FromFactory(40078);
    ASSERT_EQ(algo->Init(), 1);
    EXPECT_NE(xWriteImpulsePin::GetHDW(), nullptr);
    algo.reset();
    EXPECT_EQ(xWriteImpulsePin::GetHDW(), nullptr);
}

TEST_F(McT89Test, InitFailsWithoutAPinInterfaceAndActionsThenTouchNothing)
{
    cfg->Mcu.AdapterSelect = 2;
    auto algo = FromFactory(40077);
    EXPECT_EQ(algo->Init(), 0);
    chip->ClearPulses();
    EXPECT_EQ(algo->Program(), -1);
    EXPECT_EQ(algo->BlankCheck(), -1);
    EXPECT_TRUE(chip->Pulses().empty());
    EXPECT_FALSE(SuppliesOn());
}

// Loading a whole page programs it after its last byte; the same page is not programmed again.
TEST_F(McT89Test, PageIsProgrammedAfterItsLastByteAndOnlyOnce)
{
    auto pi = MakePI(mcT89_PI_Kind::xx2);
    EXPECT_EQ(pi->GetPageMask(), 127u);
    pi->PowerOn();
    pi->UnLockDevice();
    pi->SetMode_WriteFLASH();
    EXPECT_EQ(pi->GetLoadMode(), 0x8180);
    EXPECT_EQ(pi->GetPageMode(), 0xC180);
    for (unsigned long a = 0; a < 128; ++a) {
        pi->WriteDataByte(a, static_cast<unsigned char>(a ^ 0x5A));
        EXPECT_EQ(chip->PagePrograms(), a == 127 ? 1 : 0) << a;
    }
    pi->WritePage(127);
    EXPECT_EQ(chip->PagePrograms(), 1) << "the page programmed last is not programmed again";
    EXPECT_EQ(pi->GetLastPageAddr(), 127u);
    pi->PowerOff();
    hdwObj->EndKrnlOperation();
    for (unsigned a = 0; a < 128; ++a)
        ASSERT_EQ(chip->Flash()[a], static_cast<uint8_t>(a ^ 0x5A)) << a;
    EXPECT_EQ(error, 0);
}

// A pin mask of 0 changes no port pin but still sets the pulse length of write modes; the XAF
// load mode of the variants and the pulse length it leaves.
TEST_F(McT89Test, ModeWordsFollowThePinMaskAndTheVariant)
{
    cfg->T89ConfigWord = 0;
    auto pi = MakePI(mcT89_PI_Kind::xx2);
    pi->PowerOn();
    hdwObj->EndKrnlOperation();
    const bool p37 = Latch(1, 6, 0);
    pi->SetDeviceMode(0xC180);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(Latch(1, 6, 0), p37);
    EXPECT_EQ(pi->GetPulseLength(), 10000u);
    pi->SetMode_WriteXAF();
    EXPECT_EQ(pi->GetLoadMode(), 0x8180);
    EXPECT_EQ(pi->GetPulseLength(), 14u);

    auto old = MakePI(mcT89_PI_Kind::OldRD2);
    old->SetPulseLength(10000);
    old->SetMode_WriteXAF();
    EXPECT_EQ(old->GetLoadMode(), 0x89C0);
    EXPECT_EQ(old->GetPageMode(), 0x81C0);
    EXPECT_EQ(old->GetPulseLength(), 10000u) << "0x89C0 keeps the length set before";
    old->PowerOff();
}

// The polling variants time out after 6 s on a stuck ready line and write -1; CC01 never does.
TEST_F(McT89Test, ReadyWaitOfTheVariants)
{
    chip->SetStuckBusy(true);
    sim.Port().SetAccessNs(200'000);
    const std::pair<mcT89_PI_Kind, uint16_t> cases[] = {
        {mcT89_PI_Kind::xx2, 0xFFFF}, {mcT89_PI_Kind::OldRD2, 0xFFFF}, {mcT89_PI_Kind::CC01, 0}};
    for (const auto& [kind, expected] : cases) {
        error = 0;
        auto pi = MakePI(kind);
        pi->wait_4_Ready();
        EXPECT_EQ(error, expected);
    }
}
