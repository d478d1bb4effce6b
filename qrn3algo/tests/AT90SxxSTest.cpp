// AT90S controllers in serial mode (316) over the AT90S serial adapter and the AVR chip model
// in serial mode with the adapter's lines; programs assembled by avra (a declared test
// dependency, with srec_cat) from the part's include file round-trip on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "AvrFujitsuHdw.h"
#include "PinDefArrays.h"
#include "SerialFixture.h"
#include "SimAvrChip.h"
#include "ToolRun.h"
#include "gcdfhexintel.h"
#include "qrn_ser8.h"

namespace {

struct At90sDevice {
    const char* name;
    const char* include; // avra's include file of the part
    uint32_t signature;  // as the datasheet writes it: byte 0 in bits 23-16
    uint32_t flashEnd;
    uint32_t eepromBytes;
};

const At90sDevice kAT90S2313{"AT90S2313", "2313def.inc", 0x1E9101, 0x7FF, 128};
const At90sDevice kAT90S8515{"AT90S8515", "8515def.inc", 0x1E9301, 0x1FFF, 512};

constexpr int kVccPin = 40;
constexpr uint32_t kFlashArea = 0x400;
constexpr uint32_t kEepromArea = 0x800;

// The record's identity: signature byte 2 in bits 23-16, byte 0 in bits 7-0.
uint32_t RecordIdentity(uint32_t signature)
{
    return (signature & 0xFF) << 16 | (signature & 0xFF00) | signature >> 16;
}

class AT90SxxSTest : public SerialAlgoTest {
protected:
    void Use(const At90sDevice& d, uint32_t flashEnd = 0)
    {
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "AT90SXX.HDW"});
        SerialHardware<At90sxxHdw>(42);
        device = d;
        device.flashEnd = flashEnd != 0 ? flashEnd : d.flashEnd;
        rec = Record<St93_CFG_STRUCT>(8, device.flashEnd);
        rec->BlankValue = 0xFF;
        rec->SerDeviceId = RecordIdentity(d.signature);
        rec->ExtraMemWord = d.eepromBytes;
        rec->SetupByte = 0; // Vcc from VCP1
        std::strcpy(rec->PinListText, "40");
        rec->SeqLimit = 0;
        rec->AvailOptions = 0xC60;
        rec->SelectedOptions = kFlashArea | kEepromArea;
        socket->Insert(nullptr);
        chip.reset(); // before the new one takes the read-back channels
        avr = &Insert(std::make_unique<SimAvrChip>(sim.Instrument(),
                                                   SimAt90sVariant(d.signature, device.flashEnd + 1, d.eepromBytes),
                                                   SimAt90sSerialWiring(kVccPin)));
        SetBuffer(device.flashEnd + 1 + d.eepromBytes, 8);
    }

    AT90SxxS& New()
    {
        AlgoBaseEp& a = Make(316);
        EXPECT_EQ(a.Init(), 1);
        return static_cast<AT90SxxS&>(a);
    }

    uint8_t* Eeprom() { return buffer.data() + device.flashEnd + 1; }

    std::string Violations() const
    {
        std::string all;
        for (const auto& v : avr->Violations())
            all += v + "; ";
        return all;
    }

    St93_CFG_STRUCT* rec = nullptr;
    SimAvrChip* avr = nullptr;
    At90sDevice device{};
};

TEST_F(AT90SxxSTest, FlashAndEepromRoundTripThenEraseLeavesTheDeviceBlank)
{
    Use(kAT90S2313, 0xFF);
    const auto pattern = Pattern(buffer.size());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());

    ASSERT_EQ(New().Program(), 0) << Violations();
    for (uint32_t a = 0; a <= device.flashEnd; ++a)
        ASSERT_EQ(avr->Flash(a), pattern[a]) << a;
    for (uint32_t a = 0; a < device.eepromBytes; ++a)
        ASSERT_EQ(avr->Eeprom(a), pattern[device.flashEnd + 1 + a]) << a;
    EXPECT_EQ(avr->LockWrites(), 0u);
    EXPECT_EQ(New().Verify(), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, pattern);
    EXPECT_EQ(New().BlankCheck(), -1);
    EXPECT_FALSE(SuppliesOn());

    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(avr->ChipErases(), 1u);
    EXPECT_EQ(avr->Flash(0), 0xFF);
    EXPECT_EQ(avr->Eeprom(0), 0xFF);
    EXPECT_EQ(New().BlankCheck(), 1);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
    EXPECT_FALSE(SuppliesOn());
}

TEST_F(AT90SxxSTest, AreaMaskPicksTheStepsAndTheLockBits)
{
    struct Case {
        uint32_t areas;
        bool eeprom;
        uint8_t lock; // lock bits the chip ends with (bit 0 LB1, bit 1 LB2)
    };
    const Case cases[] = {{kFlashArea, false, 0xFF},
                          {kFlashArea | kEepromArea, true, 0xFF},
                          {kFlashArea | 0x20, false, 0xFE},
                          {kFlashArea | 0x60, false, 0xFC}};
    for (const Case& c : cases) {
        Use(kAT90S2313, 0x3F);
        std::fill(buffer.begin(), buffer.end(), 0x5A);
        rec->SelectedOptions = c.areas;
        ASSERT_EQ(New().Program(), 0) << c.areas << " " << Violations();
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(avr->Flash(0x3F), 0x5A) << c.areas;
        EXPECT_EQ(avr->Eeprom(7), c.eeprom ? 0x5A : 0xFF) << c.areas;
        EXPECT_EQ(avr->Lock(), c.lock) << c.areas;
        EXPECT_TRUE(avr->Violations().empty()) << Violations();
    }
}

TEST_F(AT90SxxSTest, AWrongOrSilentDeviceStopsEveryActionBeforeTheMemory)
{
    for (const bool silent : {false, true}) {
        Use(kAT90S2313, 0x3F);
        if (silent)
            avr->SetSilent(true);
        else
            avr->SetSignature(0x1E9301);
        std::fill(buffer.begin(), buffer.end(), 0x00);
        AT90SxxS& a = New();
        EXPECT_EQ(a.Program(), -1);
        EXPECT_EQ(a.GetErrorInfo()->ErrCode, 2362);
        EXPECT_EQ(a.GetErrorInfo()->ErrKind, 8);
        EXPECT_EQ(New().Read(), -1);
        EXPECT_EQ(New().BlankCheck(), -1);
        EXPECT_EQ(avr->Flash(0), 0xFF);
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(AT90SxxSTest, CancelledActionsFailWithTheSuppliesOff)
{
    Use(kAT90S2313, 0x3F);
    ExpectCancelledActions(316);
}

TEST_F(AT90SxxSTest, InitBuildsTheSupplyPinMaskOrRefusesTheText)
{
    Use(kAT90S2313, 0x3F);
    struct Case {
        const char* pins;
        uint16_t driver;
        int init;
        uint32_t mask;
    };
    const Case cases[] = {
        {"0420", 0, 1, PinVCP1DefArray[4] | PinVCP1DefArray[20]},
        {"420", 0, 1, PinVCP1DefArray[4] | PinVCP1DefArray[20]},
        {"40", 1, 1, PinVCP2DefArray[40]},
        {"4140", 0, 1, PinVCP1DefArray[40]}, // pin 41 adds nothing
        {"", 0, 1, 0},
        {"20x1", 0, 0, 0},
    };
    for (const Case& c : cases) {
        rec->SerReserved = 0;
        std::strcpy(rec->PinListText, c.pins);
        rec->SetupByte = c.driver;
        AT90SxxS a(hdwObj.get(), &para, &ui);
        EXPECT_EQ(a.Init(), c.init) << c.pins;
        if (c.init == 1) {
            EXPECT_EQ(rec->SerReserved, c.mask) << c.pins;
        }
    }
    // A list that fills its field without an end is refused, not read past the field.
    std::memset(rec->PinListText, '1', sizeof rec->PinListText);
    AT90SxxS a(hdwObj.get(), &para, &ui);
    EXPECT_EQ(a.Init(), 0);
}

TEST_F(AT90SxxSTest, EachObjectKeepsItsOwnRegionDescriptorAndConfigRefillsIt)
{
    Use(kAT90S2313, 0x3F);
    auto region = [&](const AT90SxxS&) {
        const auto* words = static_cast<const uint32_t*>(RecordPointer(rec->AreaList));
        return std::vector<uint32_t>(words, words + 6);
    };
    AT90SxxS first(hdwObj.get(), &para, &ui);
    ASSERT_EQ(first.Config(), 1);
    EXPECT_EQ(region(first), (std::vector<uint32_t>{0x40, 128, 2048, 0, 0, 0}));
    rec->LastAddr = 0x7FF;
    rec->ExtraMemWord = 64;
    AT90SxxS second(hdwObj.get(), &para, &ui);
    ASSERT_EQ(second.Config(), 1);
    EXPECT_EQ(region(second), (std::vector<uint32_t>{0x800, 64, 2048, 0, 0, 0}));
    rec->LastAddr = 0x1FFF;
    ASSERT_EQ(first.Config(), 1);
    EXPECT_EQ(region(first), (std::vector<uint32_t>{0x2000, 64, 2048, 0, 0, 0}));
}

TEST_F(AT90SxxSTest, ALockWriteWhoseSequenceFailsIsAFailedStep)
{
    Use(kAT90S2313, 0x3F);
    rec->SelectedOptions = 0x60;
    AT90SxxS& a = New();
    EXPECT_EQ(a.ProgramLockBits(nullptr, 0), 0);
    hdwObj->EndKrnlOperation();
    EXPECT_EQ(avr->Lock(), 0xFC);
    rec->SeqLimit = 1; // no such command set: the sequence cannot run
    EXPECT_EQ(a.ProgramLockBits(nullptr, 0), 1);
}

// ---- programs built by avra -------------------------------------------------------------

class AT90SxxSAvraTest : public AT90SxxSTest, public ::testing::WithParamInterface<At90sDevice> {};

TEST_P(AT90SxxSAvraTest, AssembledProgramRoundTripsWithTheIncludeFilesSignatureAndSizes)
{
    const At90sDevice& d = GetParam();
    Use(d);
    const std::filesystem::path work = dir / d.name;
    std::filesystem::create_directories(work);
    const auto main = work / "main.asm", merged = work / "merged.hex";
    std::ofstream(main) << ".include \"" << d.include << "\"\n.include \"at90s.asm\"\n";
    RunTool(std::string(QRN_AVRA) + " -I " + Quoted(QRN_AVRA_INCLUDE) + " -I " + Quoted(QRN_AVR_DATA_DIR) + " " +
            Quoted(main));
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%X", d.flashEnd + 1);
    RunTool(std::string(QRN_SREC_CAT) + " " + Quoted(work / "main.hex") + " -Intel " + Quoted(work / "main.eep.hex") +
            " -Intel -offset " + offset + " -o " + Quoted(merged) + " -Intel");
    ASSERT_TRUE(gcDFHexIntel().doReadFile(merged.string(), buffer.data(), 0, buffer.size() - 1, 0)) << merged;

    // The include file's signature and sizes, as the program keeps them in its EEPROM.
    const uint8_t* e = Eeprom();
    EXPECT_EQ(static_cast<uint32_t>(e[0] << 16 | e[1] << 8 | e[2]), d.signature);
    EXPECT_EQ(static_cast<uint32_t>(e[3] | e[4] << 8) + 1, d.eepromBytes);
    EXPECT_EQ((static_cast<uint32_t>(e[5] | e[6] << 8) + 1) * 2, d.flashEnd + 1);
    EXPECT_EQ(buffer[0], 0x00); // rjmp reset
    EXPECT_EQ(buffer[1], 0xC0);
    const std::vector<uint8_t> image = buffer;

    ASSERT_EQ(New().Program(), 0) << Violations();
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer, image);
    EXPECT_TRUE(avr->Violations().empty()) << Violations();
}

INSTANTIATE_TEST_SUITE_P(Avra, AT90SxxSAvraTest, ::testing::Values(kAT90S2313, kAT90S8515),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
