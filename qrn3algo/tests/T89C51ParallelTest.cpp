// The T89C51 line over the simulated programmer with a T89C51 in the socket: the actions and
// area loops of T89C51 and the parallel protocol of T89C51Parallel, T89C51CC01 and T89C51AC2.
#include <algorithm>

#include "StuckWaitCancel.h"
#include "T89C51SimFixture.h"

namespace {

class T89C51ActionTest : public T89C51SimTest {
protected:
    // The chip's three areas laid out as the buffer holds them.
    std::vector<uint8_t> ChipImage()
    {
        std::vector<uint8_t> image(chip->Flash());
        image.insert(image.end(), chip->Eeprom().begin(), chip->Eeprom().end());
        image.insert(image.end(), chip->Boot().begin(), chip->Boot().end());
        return image;
    }

    // Pulses the chip saw in the mode word.
    std::vector<SimT89C51Chip::Pulse> PulsesIn(uint16_t word) const
    {
        std::vector<SimT89C51Chip::Pulse> out;
        for (const auto& p : chip->Pulses())
            if (p.word == word)
                out.push_back(p);
        return out;
    }

    TAG_ALGO_ERRORINFO& Err() { return ui.ErrorInfo; }
};

} // namespace

TEST_F(T89C51ActionTest, ProgramThenReadRoundTripsAllThreeAreas)
{
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    auto algo = Make();
    EXPECT_EQ(algo->Program(), 0);
    EXPECT_EQ(ChipImage(), data);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_EQ(chip->UnknownPulses(), 0);
    EXPECT_EQ(chip->RefusedWhileLocked(), 0);
    EXPECT_TRUE(chip->Locked()) << "every program loop locks the device again";
    // Areas in order with the verify pass and the configuration step after them.
    const std::vector<int> flow{2267, 2268, 2578, 2346, 2267, 2268, 2578, 2017, 2343, 2346};
    auto ids = algo->Ids();
    ids.resize(std::min(ids.size(), flow.size()));
    EXPECT_EQ(ids, flow);

    std::fill(buffer.begin(), buffer.end(), 0);
    auto reader = Make();
    EXPECT_EQ(reader->Read(), 0);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(reader->Verify(), 0);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ActionTest, PagesAreProgrammedOncePerPageAndAPartialPageAfterTheLoop)
{
    // FLASH only, buffer ending in the middle of the sixth page.
    cfg->T89Selected = kT89C51AreaFlash;
    SetBuffer(5 * 128 + 40);
    const auto data = Pattern(buffer.size(), 3);
    std::copy(data.begin(), data.end(), buffer.begin());
    auto algo = Make();
    chip->ClearPulses();
    EXPECT_EQ(algo->Program(), 0);
    EXPECT_EQ(chip->PagePrograms(), 6 + 1) << "six FLASH pages and the XAF page";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), chip->Flash().begin()));
    EXPECT_EQ(chip->Flash()[5 * 128 + 40], 0xFF);
    // Load pulses get 14 us, page pulses 10 ms; the load word is set again after each page.
    EXPECT_EQ(PulsesIn(0xC180).size(), 2u * 6);

    // A page size of 1 programs every byte as a page of its own.
    InsertChip([] {
        auto o = T89C51ChipOptions();
        o.pageSize = 1;
        return o;
    }());
    cfg->HalfWord = 0; // no page size: taken as one byte, never as one page over the area
    EXPECT_EQ(Make()->GetPageMask(), 0u);
    cfg->HalfWord = 1;
    SetBuffer(20);
    std::copy(data.begin(), data.begin() + 20, buffer.begin());
    auto single = Make();
    EXPECT_EQ(single->GetPageMask(), 0u);
    EXPECT_EQ(single->Program(), 0);
    EXPECT_EQ(chip->PagePrograms(), 20 + 1) << "twenty one-byte pages and the XAF page";
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 20, chip->Flash().begin()));
}

TEST_F(T89C51ActionTest, EepromAndBootBytesAreAddressedInsideTheirArea)
{
    const auto data = Pattern(buffer.size(), 9);
    std::copy(data.begin(), data.end(), buffer.begin());
    cfg->T89Selected = kT89C51AreaEeprom | kT89C51AreaBoot;
    auto algo = Make();
    chip->ClearPulses();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_TRUE(std::equal(chip->Eeprom().begin(), chip->Eeprom().end(), data.begin() + kT89C51EepromStart));
    EXPECT_TRUE(std::equal(chip->Boot().begin(), chip->Boot().end(), data.begin() + kT89C51BootStart));
    EXPECT_TRUE(std::all_of(chip->Flash().begin(), chip->Flash().end(), [](uint8_t b) { return b == 0xFF; }));
    // EEPROM loads carry P3.5 (address bit 15) and relative addresses; boot loads do not.
    const auto eeprom = PulsesIn(0xA080);
    ASSERT_EQ(eeprom.size(), 0x100u);
    EXPECT_EQ(eeprom.front().address, 0);
    EXPECT_EQ(eeprom.back().address, 0xFF);
    const auto boot = PulsesIn(0x8080);
    ASSERT_EQ(boot.size(), 0x100u);
    EXPECT_EQ(boot.front().address, 0);
}

TEST_F(T89C51ActionTest, VerifyMismatchNamesTheBufferAddressAndBothBytes)
{
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    ASSERT_EQ(Make()->Program(), 0);
    chip->Eeprom()[0x10] ^= 0x21;
    auto algo = Make();
    EXPECT_EQ(algo->Verify(), -1);
    EXPECT_EQ(Err().ErrAddr, kT89C51EepromStart + 0x10);
    EXPECT_EQ(Err().ErrExpected, data[kT89C51EepromStart + 0x10]);
    EXPECT_EQ(Err().ErrRead, static_cast<uint32_t>(data[kT89C51EepromStart + 0x10] ^ 0x21));
    EXPECT_EQ(Err().ErrCode, 1);
    EXPECT_EQ(Err().ErrKind, 0);
    EXPECT_FALSE(algo->Posted(2017)) << "no configuration step after a failed area";
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ActionTest, BlankCheckFollowsTheEraseBits)
{
    // Blank chip, erased XAF with the signature copy: blank.
    cfg->T89Selected = kT89C51EraseFlash | kT89C51EraseEeprom;
    EXPECT_EQ(Make()->BlankCheck(), 0);
    EXPECT_EQ(Err().ErrAddr, kT89C51BootEnd + 1) << "the configuration step reports one past the memory";

    // The boot area follows the EEPROM erase bit.
    chip->Boot()[0x20] = 0x7F;
    cfg->T89Selected = kT89C51EraseFlash;
    EXPECT_EQ(Make()->BlankCheck(), 0);
    cfg->T89Selected = kT89C51EraseEeprom;
    std::memset(&ui.ErrorInfo, 0, sizeof ui.ErrorInfo);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(Err().ErrAddr, kT89C51BootStart + 0x20);
    EXPECT_EQ(Err().ErrExpected, 0xFFu);
    EXPECT_EQ(Err().ErrRead, 0x7Fu);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ActionTest, ContinueFlagBeyondTheMemorySkipsTheConfigurationStep)
{
    chip->Xaf()[1] = 0x00; // a configuration byte that is not blank
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(Err().ErrAddr, kT89C51BootEnd + 1);
    ui.ErrorInfo.ErrWord = 1; // continue after the error
    auto algo = Make();
    EXPECT_EQ(algo->BlankCheck(), 0);
    EXPECT_FALSE(algo->Posted(2017));
}

TEST_F(T89C51ActionTest, EraseOfFlashRestoresHsbAndXafThenRunsTheBlankCheck)
{
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    ASSERT_EQ(Make()->Program(), 0);
    chip->SetHsb(0x00); // lock bits and reserved bits programmed
    cfg->T89Selected = kT89C51EraseFlash;
    auto algo = Make();
    EXPECT_EQ(algo->Erase(), 0);
    EXPECT_EQ(chip->FlashErases(), 1);
    EXPECT_EQ(chip->EepromErases(), 0);
    EXPECT_TRUE(std::all_of(chip->Flash().begin(), chip->Flash().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(chip->Eeprom().begin(), chip->Eeprom().end(), data.begin() + kT89C51EepromStart));
    EXPECT_EQ(chip->Hsb(), 0xC7) << "reserved bits 0x38 kept as read, the others erased";
    EXPECT_EQ(chip->Xaf()[1], 0xF8) << "Xaf1 default";
    EXPECT_EQ(chip->Xaf()[5], 0xFF);
    EXPECT_EQ(chip->Xaf()[48], 0x58);
    EXPECT_EQ(chip->Xaf()[49], 0xD7);
    EXPECT_EQ(chip->Xaf()[96], 0xF7);
    EXPECT_EQ(chip->Xaf()[97], 0xFF);
    EXPECT_TRUE(algo->Posted(2349));
    EXPECT_TRUE(chip->Locked());

    // The EEPROM erase leaves the boot area, whose blank check follows the EEPROM bit.
    cfg->T89Selected = kT89C51EraseEeprom;
    EXPECT_EQ(Make()->Erase(), -1);
    EXPECT_EQ(Err().ErrAddr, kT89C51BootStart);
    EXPECT_TRUE(std::all_of(chip->Eeprom().begin(), chip->Eeprom().end(), [](uint8_t b) { return b == 0xFF; }));
    std::fill(chip->Boot().begin(), chip->Boot().end(), 0xFF);
    const uint8_t hsbBefore = chip->Hsb();
    const auto xafBefore = chip->Xaf();
    EXPECT_EQ(Make()->Erase(), 0);
    EXPECT_EQ(chip->EepromErases(), 2);
    EXPECT_EQ(chip->Hsb(), hsbBefore);
    EXPECT_EQ(chip->Xaf(), xafBefore);
}

TEST_F(T89C51ActionTest, SignatureMismatchFailsOnlyTheFirstActionOfAnObject)
{
    InsertChip([] {
        auto o = T89C51ChipOptions();
        o.signature = 0x58D7FBFF;
        return o;
    }());
    auto algo = Make();
    EXPECT_EQ(algo->Read(), -1);
    EXPECT_EQ(Err().ErrExpected, kT89C51Signature);
    EXPECT_EQ(Err().ErrRead, 0x58D7FBFFu);
    EXPECT_EQ(Err().ErrKind, 2);
    EXPECT_EQ(Err().ErrCode, 1);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_EQ(algo->GetSignature(), 0x58D7FBFFu);
    EXPECT_EQ(algo->Read(), 0) << "later actions read without comparing";

    // No expected signature: the wrong one in the chip is neither read nor compared.
    cfg->Mcu.ExpectedSignature = 0;
    auto plain = Make();
    EXPECT_EQ(plain->Read(), 0);
    EXPECT_EQ(plain->GetSignature(), 0u);
}

TEST_F(T89C51ActionTest, XX2OpeningSwitchesTheOscillatorOffAndWritesTheShadowHsbEveryAction)
{
    chip->SetHsb(0xD1);
    auto ac2 = Make();
    EXPECT_EQ(ac2->Read(), 0);
    EXPECT_TRUE(chip->OscillatorOff());
    EXPECT_TRUE(chip->ShadowHsbWritten());
    EXPECT_EQ(chip->ShadowHsb(), 0xF1);
    EXPECT_EQ(ac2->GetHsb(), 0xD1);
    // Lock bits 2 and 0 programmed: level 4, posted without failing.
    ASSERT_FALSE(ac2->messages.empty());
    EXPECT_EQ(ac2->messages.front(), (std::pair<int, std::optional<long>>{2015, 4}));

    InsertChip(T89C51ChipOptions());
    auto cc01 = Make<T89C51CC01>();
    EXPECT_EQ(cc01->Read(), 0);
    EXPECT_FALSE(chip->OscillatorOff());
    EXPECT_FALSE(chip->ShadowHsbWritten());
}

TEST_F(T89C51ActionTest, StuckReadyLineFailsAfterSixSecondsButNotOnTheCC01)
{
    sim.Port().SetAccessNs(200'000);
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    chip->SetStuckBusy(true);
    const uint64_t before = sim.Clock().NowUs();
    EXPECT_EQ(Make()->Program(), -1);
    const uint64_t took = sim.Clock().NowUs() - before;
    EXPECT_GT(took, 6'000'000u);
    EXPECT_LT(took, 11'000'000u) << "the first page's time-out ends the action";
    EXPECT_EQ(chip->PagePrograms(), 1);
    EXPECT_TRUE(chip->Locked());
    EXPECT_FALSE(SuppliesOn());

    // The CC01 gives each page a fixed time and never looks at the ready line.
    InsertChip(T89C51ChipOptions());
    chip->SetStuckBusy(true);
    sim.Port().SetAccessNs(1000);
    EXPECT_EQ(Make<T89C51CC01>()->Program(), 0);
    EXPECT_EQ(ChipImage(), data);
}

// Cancel while the ready line never comes after a page: the ready wait sees the cancel itself
// and the action ends at once, powered down.
TEST_F(T89C51ActionTest, CancelEndsAReadyWaitThatNeverEnds)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false, [&] { return Make()->Program(); });
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ActionTest, FailedEraseSkipsTheRestButLocksAndPowersDown)
{
    chip->SetStuckBusy(true);
    sim.Port().SetAccessNs(200'000);
    cfg->T89Selected = kT89C51EraseFlash | kT89C51EraseEeprom;
    EXPECT_EQ(Make()->Erase(), -1);
    EXPECT_EQ(chip->FlashErases(), 1);
    EXPECT_EQ(chip->EepromErases(), 0);
    EXPECT_EQ(chip->HsbWrites(), 0);
    EXPECT_TRUE(chip->Locked());
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ActionTest, CancelStopsTheLoopAndPowersDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    auto algo = Make();
    EXPECT_EQ(algo->Program(), -1);
    // The power-down has reached the socket when the action returns.
    EXPECT_FALSE(Latch(2, 1, 0));
    EXPECT_FALSE(Latch(2, 3, 0)) << "ground drivers";
    EXPECT_EQ(chip->PagePrograms(), 0);
    EXPECT_FALSE(SuppliesOn());
    EXPECT_TRUE(chip->Locked());
    EXPECT_EQ(Make()->Verify(), -1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(T89C51ActionTest, ModeWordsDriveOnlyThePinsOfTheMask)
{
    auto algo = Make();
    cfg->T89ConfigWord = 0x0080; // P2.7 alone
    hdwObj->EndKrnlOperation();
    const bool p37 = Latch(1, 6, 0);
    algo->SetDeviceMode(0xFFFF);
    hdwObj->EndKrnlOperation();
    EXPECT_TRUE(Latch(1, 2, 1));
    EXPECT_EQ(Latch(1, 6, 0), p37);
    EXPECT_FALSE(Latch(1, 2, 0)) << "P2.6 untouched";
    algo->SetDeviceMode(0x0000);
    hdwObj->EndKrnlOperation();
    EXPECT_FALSE(Latch(1, 2, 1));

    // Load and page words set the pulse length; other words keep it.
    cfg->T89ConfigWord = 0xE9C0;
    algo->SetDeviceMode(0x8180);
    algo->SetDeviceMode(0x01C0);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(sim.Instrument().TimerValue(), static_cast<uint16_t>(65536 - 7));
    algo->SetDeviceMode(0xC180);
    algo->SetDeviceMode(0x89C0);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(sim.Instrument().TimerValue(), static_cast<uint16_t>(65536 - 5000));
}

TEST_F(T89C51ActionTest, UnlockWritesFiftyFiveThenAaAtAddressZero)
{
    auto algo = Make();
    algo->Setup();
    algo->SetDeviceMode(0xC180); // a page word leaves the long pulse behind
    chip->ClearPulses();
    algo->UnLockDevice();
    hdwObj->EndKrnlOperation();
    EXPECT_FALSE(chip->Locked());
    algo->ShutDown();
    const auto unlock = PulsesIn(0x4040);
    ASSERT_EQ(unlock.size(), 2u);
    EXPECT_EQ(unlock[0].data, 0x55);
    EXPECT_EQ(unlock[1].data, 0xAA);
    EXPECT_EQ(unlock[0].address, 0);
    EXPECT_EQ(unlock[1].address, 0);
    EXPECT_EQ(unlock[0].lengthUs, 14u);
    EXPECT_EQ(unlock[1].lengthUs, 14u);
}

TEST_F(T89C51ActionTest, EveryStepPulsesWithItsOwnLength)
{
    // Program with an HSB write, then erase both areas: every pulsed mode word is reached.
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    cfg->T89Selected = kT89C51AreaFlash | kT89C51AreaEeprom | kT89C51AreaBoot | kT89C51AreaHsb;
    cfg->T89ConfigSelected = 0x1; // lock bit 0
    auto algo = Make();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_EQ(chip->Hsb(), 0xFE);
    cfg->T89Selected = kT89C51EraseFlash | kT89C51EraseEeprom;
    std::fill(chip->Boot().begin(), chip->Boot().end(), 0xFF); // the erase leaves the boot area
    ASSERT_EQ(algo->Erase(), 0);
    EXPECT_EQ(chip->Hsb(), 0xFF);

    struct Step {
        uint16_t word;
        uint32_t lengthUs;
    };
    const Step steps[] = {
        {0x8180, 14},    {0xA080, 14},    {0x8080, 14},    {0x01C0, 14},    {0x4840, 14},    {0x4040, 14},
        {0x4100, 14},    {0x4000, 14},    {0x08C0, 14},    {0x48C0, 14},    {0xC180, 10000}, {0xE080, 10000},
        {0xC080, 10000}, {0x81C0, 10000}, {0x89C0, 10000}, {0x0140, 10000}, {0x0040, 10000},
    };
    for (const Step& s : steps) {
        const auto pulses = PulsesIn(s.word);
        EXPECT_FALSE(pulses.empty()) << std::hex << s.word;
        for (const auto& p : pulses)
            EXPECT_EQ(p.lengthUs, s.lengthUs) << std::hex << s.word;
    }
    EXPECT_EQ(chip->ShortPulses(), 0);
    EXPECT_EQ(chip->UnknownPulses(), 0);
}

TEST_F(T89C51ActionTest, AreasOutsideTheBufferRangeAreLeftAlone)
{
    struct Case {
        const char* name;
        uint32_t devStart, devEnd;
    };
    const Case cases[] = {
        {"range ends inside FLASH", 0, 0x2FF},
        {"range is the EEPROM", kT89C51EepromStart, kT89C51EepromEnd},
    };
    for (const Case& c : cases) {
        InsertChip(T89C51ChipOptions());
        SetBuffer(kT89C51BootEnd + 1);
        ui.Range[0].DevStart = ui.Range[0].BufStart = c.devStart;
        ui.Range[0].DevEnd = ui.Range[0].BufEnd = c.devEnd;
        const auto data = Pattern(buffer.size(), 4);
        std::copy(data.begin(), data.end(), buffer.begin());
        auto algo = Make();
        EXPECT_EQ(algo->Program(), 0) << c.name;
        const auto image = ChipImage();
        for (uint32_t a = 0; a < image.size(); ++a) {
            const uint8_t expected = a >= c.devStart && a <= c.devEnd ? data[a] : 0xFF;
            if (image[a] != expected) {
                ADD_FAILURE() << c.name << ": byte " << std::hex << a;
                break;
            }
        }
        // Every selected area still has its step; the ones outside the range load nothing.
        EXPECT_TRUE(algo->Posted(2268) && algo->Posted(2578)) << c.name;
        EXPECT_EQ(PulsesIn(0x8080).size(), 0u) << c.name;
        EXPECT_EQ(PulsesIn(0xA080).empty(), c.devStart != kT89C51EepromStart) << c.name;
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make()->Read(), 0) << c.name;
        EXPECT_TRUE(std::equal(buffer.begin() + c.devStart, buffer.begin() + c.devEnd + 1, data.begin() + c.devStart))
            << c.name;
    }
}

TEST_F(T89C51ActionTest, PageEndsFollowTheAbsoluteAddressInsideARelativeArea)
{
    // An EEPROM that starts half-way into a 128-byte page: its bytes are loaded at 0 to 0xBF,
    // pages end where the device address does (0x87F, 0x8FF), and the range ends on a page.
    constexpr uint32_t start = 0x840;
    cfg->AreaWord3 = start;
    cfg->T89Selected = kT89C51AreaEeprom;
    // clang-format off
    InsertChip([] {
        auto o = T89C51ChipOptions();
        o.eepromSize = kT89C51EepromEnd - start + 1;
        o.pageSize = 256;  // the chip takes any split of its area into pages
        return o;
    }());
    // clang-format on
    const auto data = Pattern(buffer.size(), 6);
    std::copy(data.begin(), data.end(), buffer.begin());
    auto algo = Make();
    chip->ClearPulses();
    ASSERT_EQ(algo->Program(), 0);
    EXPECT_TRUE(std::equal(chip->Eeprom().begin(), chip->Eeprom().end(), data.begin() + start));
    // The last load before each page program.
    std::vector<uint16_t> pageEnds;
    uint16_t lastLoad = 0xFFFF;
    for (const auto& p : chip->Pulses()) {
        if (p.word == 0xA080)
            lastLoad = p.address;
        else if (p.word == 0xE080 && lastLoad != 0xFFFF) {
            pageEnds.push_back(lastLoad);
            lastLoad = 0xFFFF;
        }
    }
    EXPECT_EQ(pageEnds, (std::vector<uint16_t>{0x3F, 0xBF}));
    EXPECT_EQ(chip->PagePrograms(), 2 + 1) << "two EEPROM pages, no partial page, and the XAF page";
}

TEST_F(T89C51ActionTest, InitFailuresAndActionsWithoutInit)
{
    cfg->Mcu.AdapterSelect = 7;
    T89C51AC2 bad(hdwObj.get(), &para, &ui);
    bad.SetAlgoCtrlData(&ctrl);
    EXPECT_EQ(bad.Init(), 0);
    // Without a pin interface every action fails instead of driving nothing.
    EXPECT_EQ(bad.Read(), -1);
    EXPECT_EQ(bad.Program(), -1);
    EXPECT_EQ(bad.Erase(), -1);
    T89C51AC2 noRecord(hdwObj.get(), nullptr, &ui);
    EXPECT_EQ(noRecord.Init(), 0);
    EXPECT_EQ(noRecord.BlankCheck(), -1);
    cfg->Mcu.AdapterSelect = 1;
    cfg->DataWidth = 12; // the address manager refuses it
    T89C51AC2 width(hdwObj.get(), &para, &ui);
    EXPECT_EQ(width.Init(), 0);
    EXPECT_EQ(width.Pins(), nullptr);
}

TEST_F(T89C51ActionTest, PinVariantZeroRunsWithoutReachingTheDevice)
{
    cfg->Mcu.AdapterSelect = 0;
    cfg->Mcu.ExpectedSignature = 0;
    auto algo = Make();
    EXPECT_EQ(algo->Read(), 0);
    EXPECT_TRUE(chip->Pulses().empty());
    EXPECT_FALSE(chip->Active());
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xFF; }));
}

TEST_F(T89C51ActionTest, ASecondActionOnOneObjectWalksTheRangeAgain)
{
    const auto data = Pattern(buffer.size());
    std::copy(data.begin(), data.end(), buffer.begin());
    auto algo = Make();
    ASSERT_EQ(algo->Program(), 0);
    chip->Flash()[3] ^= 0xFF;
    EXPECT_EQ(algo->Verify(), -1) << "the second action still compares every byte";
    EXPECT_EQ(Err().ErrAddr, 3u);
}
