// Values the microcontroller loaders derive from their texts: time rule,
// option bits, presets, addresses and the records' special fields.
#include <gtest/gtest.h>

#include <cmath>

#include "FujitsuSectorMaps.h"
#include "McuLoadFixture.h"
#include "OptionPresets.h"

namespace {

std::string MicText(const char* pulse, const char* feature)
{
    return std::string("1 8751 5 5 12.75 5 5 ") + pulse + " 25 FFF FF 8 " + feature + " \n";
}

TEST(MicCntrlLoader, TimeRuleAndFeatureCodeOptions)
{
    struct Case {
        const char* pulse;
        const char* feature;
        uint32_t pulseTime;
        uint32_t avail;
    };
    // clang-format off
    const Case cases[] = {
        {"5", "0", 5000, 1},           {"-300", "0", 300, 1},       {"0", "0", 0, 1},
        {"1", "10230", 1000, 0x800F1}, {"1", "110", 1000, 0x31},    {"1", "20", 1000, 0x61},
        {"1", "300", 1000, 1},         {"1", "40", 1000, 1},        {"1", "20000", 1000, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(301, MicText(c.pulse, c.feature)), 1u) << c.pulse << " " << c.feature;
        const auto& r = d.Rec<MicCntrl_CFG_STRUCT>();
        EXPECT_EQ(r.PulseTime, c.pulseTime) << c.pulse;
        EXPECT_EQ(r.AvailOptions, c.avail) << c.feature;
        EXPECT_EQ(r.SelectedOptions, 0x80001u);
        EXPECT_EQ(r.HeadWord, 1u);
        EXPECT_EQ(r.ExpectedSignature, 0x8751u);
        EXPECT_EQ(r.PulseCount, 25u);
        EXPECT_EQ(r.LastAddr, 0xFFFu);
        EXPECT_EQ(r.BlankValue, 0xFF);
        EXPECT_EQ(r.DataWidth, 8);
    }
}

TEST(MicCntrlLoader, SiblingsDeriveTheirOwnBits)
{
    struct Case {
        unsigned short number;
        const char* text;
        uint32_t avail;
        uint32_t selected;
    };
    const Case cases[] = {
        // 87C5x ignores bits 16-19 of the feature code
        {321, "0 0 5 5 12.75 5 5 1 25 3 1FFF FF 8 10000 \n", 1, 1},
        {304, "0 DA30 5 5 12.75 5 5 1 25 0 1FFF FF 8 30 \n", 0x400E1, 1},
        {304, "0 DA31 5 5 12.75 5 5 1 25 0 1FFF FF 8 30 \n", 0xE1, 1},
        {355, "0 1E52 5 5 12 5 5 5 5 1 7FFF FF 8 10000 \n", 0x80001, 0x80001},
        {303, "0 1E11 5 12 5 2 1 3FF FF \n", 0x61, 1},
    };
    for (const Case& c : cases) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(c.number, c.text), 1u) << c.text;
        EXPECT_EQ(d.Rec<MicCntrl_CFG_STRUCT>().AvailOptions, c.avail) << c.text;
        EXPECT_EQ(d.Rec<MicCntrl_CFG_STRUCT>().SelectedOptions, c.selected) << c.text;
    }
}

TEST(MicCntrlLoader, At89c1051AlwaysByteWide)
{
    LoadedDevice d;
    d.Scribble();
    d.Rec<MicCntrl_CFG_STRUCT>() = MicCntrl_CFG_STRUCT{};
    d.Rec<MicCntrl_CFG_STRUCT>().DataWidth = 16;
    ASSERT_EQ(d.Load(303, "0 1E11 5 12 5 -40 1 3FF FF \n"), 1u);
    EXPECT_EQ(d.Rec<MicCntrl_CFG_STRUCT>().DataWidth, 8);
    EXPECT_EQ(d.Rec<MicCntrl_CFG_STRUCT>().PulseTime, 40u);
    EXPECT_EQ(d.Rec<MicCntrl_CFG_STRUCT>().ExpectedSignature, 0x1E11u);
}

TEST(MicCntrlLoader, W78c51IsThe301RecordWithFourthVoltage)
{
    const std::string text = MicText("2", "230");
    LoadedDevice a, b;
    ASSERT_EQ(a.Load(301, text), 1u);
    ASSERT_EQ(b.Load(312, text), 1u);
    EXPECT_EQ(b.Rec<MicCntrl_CFG_STRUCT>().Voltage4, 14.5f);
    b.Rec<MicCntrl_CFG_STRUCT>().Voltage4 = a.Rec<MicCntrl_CFG_STRUCT>().Voltage4;
    EXPECT_EQ(a.buffer, b.buffer);
    EXPECT_EQ(b.Rec<MicCntrl_CFG_STRUCT>().Ident, 17u);
}

TEST(PinListLoaders, Ph89CxxpAndPh89c51rx)
{
    LoadedDevice p;
    ASSERT_EQ(p.Load(320, "0 20 40 31 15A0 5 5 12 5 5 5 5 FFFF FF 8 ABC \n"), 1u);
    const auto& r = p.Rec<PH89CxxP_CFG_STRUCT>();
    EXPECT_EQ(r.PulseTime, 5000u);
    EXPECT_EQ(r.TailWord, 0xABCu);
    EXPECT_EQ(r.DeviceCode, 0x15A0u);
    EXPECT_STREQ(r.VppPins, "31");
    EXPECT_EQ(r.AvailOptions, 1u);

    const char* head = "0 20 40 31 15";
    for (const char* low : {"00", "A1"}) {
        LoadedDevice d;
        const std::string text = std::string(head) + low + " 5 12 5 12 5 12 5 12 5 12 5 12 5 FFFF FF 8 1 2 3 -4 \n";
        ASSERT_EQ(d.Load(327, text), 1u) << d.loader.GetLastError();
        const auto& x = d.Rec<PH89C51RX_CFG_STRUCT>();
        const bool boot = std::string(low) != "00";
        EXPECT_EQ(x.AvailOptions, boot ? 0x200E1u : 0xE1u);
        EXPECT_EQ(x.BootVectorValid, boot ? 1u : 0u);
        EXPECT_EQ(x.BootVector, 0xFC);
        // The second timing item goes to the third word.
        EXPECT_EQ(x.TimingWordA, 1);
        EXPECT_EQ(x.TimingWordC, 2);
        EXPECT_EQ(x.TimingWordB, 3);
        EXPECT_EQ(x.TimingWordD, -4);
        EXPECT_EQ(x.VoltagePair[3].Vpp, 12.0f);
    }
}

TEST(PinListLoaders, P87lpc762CopiesVccAndKeepsItsPins)
{
    LoadedDevice d;
    ASSERT_EQ(d.Load(334, "0x1 10 15 4 5.5 12 5 7FF 3FF FF 8 \n"), 1u);
    const auto& r = d.Rec<PHILIPS_CFG_STRUCT>();
    EXPECT_EQ(r.Dc.DriverSelect, 1u);
    EXPECT_STREQ(r.Dc.GndPins, "10");
    EXPECT_EQ(r.Voltage1, 5.5f);
    EXPECT_EQ(r.Voltage3, 5.5f);
    EXPECT_EQ(r.CodeLast, 0x7FFu);
    EXPECT_EQ(r.LastAddr, 0x3FFu);
    EXPECT_EQ(r.AvailOptions, 0x6C6Eu);
    EXPECT_EQ(r.SelectedOptions, 0xC00u);
}

TEST(PinListLoaders, OverlongPinListIsRefused)
{
    LoadedDevice d;
    const std::string pins(40, '1');
    EXPECT_EQ(d.Load(334, "0 " + pins + " 15 4 5 12 5 7FF 3FF FF 8 \n"), 0u);
    EXPECT_NE(d.loader.GetLastError().find("too long"), std::string::npos) << d.loader.GetLastError();
}

// ---- extended 8051 branch ---------------------------------------------------

uint32_t OrOfBits(const algoargs::OptionPreset& p)
{
    uint32_t bits = 0;
    for (const auto& e : p.entries)
        bits |= e.bit;
    return bits;
}

TEST(OptionPresets, StatedAvailabilityMatchesTheEntries)
{
    using namespace algoargs;
    for (const OptionPreset* p : {&kPresetA, &kPresetB, &kPresetC, &kPresetD, &kPresetI, &kPresetJ, &kPresetK})
        EXPECT_EQ(p->optAvail, OrOfBits(*p));
    // 0x2 of E only with an extra memory; the last value entry of F-H is offered, not available.
    EXPECT_EQ(kPresetE.optAvail, OrOfBits(kPresetE) & ~0x2u);
    for (const OptionPreset* p : {&kPresetF, &kPresetG, &kPresetH})
        EXPECT_EQ(p->optAvail, OrOfBits(*p) & ~0x2000u);
    for (const OptionPreset* p : {&kPresetA, &kPresetB, &kPresetC, &kPresetD, &kPresetE, &kPresetF, &kPresetG,
                                  &kPresetH, &kPresetI, &kPresetJ, &kPresetK}) {
        EXPECT_LT(p->entries.size(), kOptionTableSize);
        for (std::size_t i = 0; i < p->entries.size(); ++i) {
            EXPECT_NE(p->entries[i].bit, 0u);
            for (std::size_t j = i + 1; j < p->entries.size(); ++j)
                EXPECT_NE(p->entries[i].bit, p->entries[j].bit);
        }
    }
}

std::size_t TableLength(const XX_CFG_STRUCT& r)
{
    std::size_t n = 0;
    while (n < kOptionTableSize && r.OptionTable[n].OptionBit != 0)
        ++n;
    return n;
}

TEST(Extended8051Loaders, T89c51xx2PresetByIdAndVariant)
{
    struct Case {
        const char* id;
        const char* variant;
        uint32_t optAvail;
        std::size_t entries;
    };
    const Case cases[] = {{"58D7FC", "0", 0x18FF, 11}, {"58D7F7", "0", 0x1B7F, 12}, {"58D7EC", "1", 0x1F7F, 13},
                          {"58D7FB", "1", 0x1F7F, 13}, {"58D7F7", "2", 0, 0},       {"123456", "0", 0, 0}};
    for (const Case& c : cases) {
        LoadedDevice d;
        const std::string text = std::string("0 20 40 31 5 12 5 ") + c.id + " " + c.variant + " 7FFF 0 FF 8 \n";
        ASSERT_EQ(d.Load(350, text), 1u) << text;
        const auto& r = d.Rec<T89C51Rx2_CFG_STRUCT>();
        EXPECT_EQ(r.OptAvail, c.optAvail) << text;
        EXPECT_EQ(TableLength(r), c.entries) << text;
        EXPECT_EQ(r.OptSelected, 1u);
    }
    LoadedDevice f;
    ASSERT_EQ(f.Load(350, "0 20 40 31 5 12 5 58D7FC 0 7FFF 0 FF 8 \n"), 1u);
    const OptionEntry& boot = f.Rec<T89C51Rx2_CFG_STRUCT>().OptionTable[8];
    EXPECT_EQ(boot.OptionBit, 0x800u);
    EXPECT_EQ(boot.TextId, 2257);
    EXPECT_EQ(boot.ValueKind, 1);
    EXPECT_EQ(boot.DefaultValue, 0xFC);
}

TEST(Extended8051Loaders, W78exxxAddressesAndExtraMemory)
{
    struct Case {
        const char* extraSize;
        uint32_t lastAddr;
        uint32_t optAvail;
    };
    for (const Case& c : {Case{"0", 0xFFFF, 0x3D}, Case{"FFF", 0x10FFF, 0x3F}}) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(347, std::string("0 20 40 31 5 12 5 DA1 -2 FF 8 0 FFFF 0 ") + c.extraSize + " 0 \n"), 1u);
        const auto& r = d.Rec<W78Exxx_CFG_STRUCT>();
        EXPECT_EQ(r.LastAddr, c.lastAddr);
        EXPECT_EQ(r.OptAvail, c.optAvail);
        EXPECT_EQ(TableLength(r), 6u);
        EXPECT_EQ(r.PinClassSelect, 0xFFFEu);
        EXPECT_EQ(r.Voltage3, 5.0f);
    }
}

TEST(Extended8051Loaders, P89c5xx2DiffersFromP89c5xbOnlyInOptions)
{
    const char* text = "0 20 40 31 5 12 5.5 4.5 6 5 3 DA3 1 2 FFFF FF 8 \n";
    LoadedDevice b, x;
    ASSERT_EQ(b.Load(364, text), 1u);
    ASSERT_EQ(x.Load(383, text), 1u);
    EXPECT_EQ(b.Rec<AT89C51RC_CFG_STRUCT>().OptAvail, 0x1C001u);
    EXPECT_EQ(x.Rec<AT89C51RC_CFG_STRUCT>().OptAvail, 0x9C001u);
    EXPECT_EQ(TableLength(x.Rec<AT89C51RC_CFG_STRUCT>()), 5u);
    auto& rb = b.Rec<AT89C51RC_CFG_STRUCT>();
    auto& rx = x.Rec<AT89C51RC_CFG_STRUCT>();
    std::memcpy(rb.OptionTable, rx.OptionTable, sizeof rb.OptionTable);
    rb.OptAvail = rx.OptAvail;
    EXPECT_EQ(b.buffer, x.buffer);
    EXPECT_EQ(rx.Voltage4, 12.0f);
    EXPECT_EQ(rx.VccExtra3, 6.0f);
    EXPECT_EQ(rx.ExtWord2, 2u);
}

TEST(Extended8051Loaders, Gms97c1051StampsTheBranchRoot)
{
    LoadedDevice d;
    ASSERT_EQ(d.Load(357, "0 20 40 31 5 12 5.5 4.5 5 2 E051 1 2 3FF FF 8 \n"), 1u);
    const auto& r = d.Rec<XX_Q3CFG_STRUCT>();
    EXPECT_EQ(r.Ident, 28u);
    EXPECT_EQ(r.Size, 2676);
    EXPECT_STREQ(r.Dc.VccPins, "40");
    EXPECT_EQ(r.ExtWord1, 1u);
    EXPECT_EQ(r.OptAvail, 0x2C001u);
}

TEST(Extended8051Loaders, Q4PinWordsByConversionWidth)
{
    LoadedDevice a, b;
    ASSERT_EQ(a.Load(40003, "1 2.5 5 0 70000 2 3 8751 5 12.75 5 FFF FF 8 \n"), 1u);
    EXPECT_EQ(a.Rec<XX_Q4CFG_STRUCT>().Hdw.PinsGnd, 70000u % 65536u);
    EXPECT_EQ(a.Rec<XX_Q4CFG_STRUCT>().OptAvail, 0x7001u);
    ASSERT_EQ(b.Load(40040, "1 2.5 5 0 70000 2 3 8951 5 12 5 FFFF FF 8 \n"), 1u);
    EXPECT_EQ(b.Rec<XX_Q4CFG_STRUCT>().Hdw.PinsGnd, 70000u);
    EXPECT_EQ(b.Rec<XX_Q4CFG_STRUCT>().OptAvail, 0x7B01u);
    EXPECT_EQ(b.Rec<XX_Q4CFG_STRUCT>().Hdw.Vcomp, 2.5f);
}

TEST(Extended8051Loaders, Z8FamiliesSetTheirOptionsAndCopyVcc)
{
    for (auto [number, avail] : {std::pair<unsigned short, uint32_t>{40002, 0xD}, {40068, 1}, {360, 0xD}}) {
        LoadedDevice d;
        const char* text =
            number == 360 ? "0 20 40 31 1 5 4.5 12.5 5 FFF FF 8 \n" : "2.5 5 0 20 40 31 1 5 4.5 12.5 5 FFF FF 8 \n";
        ASSERT_EQ(d.Load(number, text), 1u) << number;
        const auto& r = d.Rec<XX_CFG_STRUCT>();
        EXPECT_EQ(r.OptAvail, avail);
        EXPECT_EQ(r.AvailOptions, avail);
        EXPECT_EQ(r.SelectedOptions, 1u);
        EXPECT_EQ(r.Voltage1, 4.5f);
        EXPECT_EQ(r.Voltage2, 12.5f);
    }
}

TEST(Extended8051Loaders, Mb91f36xWidthFlagsAndBufferStart)
{
    struct Case {
        const char* width;
        uint32_t flags;
    };
    for (const Case& c : {Case{"8", 0x14000000}, Case{"16", 0x24000000}, Case{"32", 0x44000000}}) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(600, std::string("0 20 40 31 5 3.3 3.3 12 5 1 2 80000 FFFFF FFFF ") + c.width + " \n"), 1u);
        EXPECT_EQ(d.ui.BufEnableFlags, c.flags);
        EXPECT_EQ(d.ui.SelectWord, 0x80000u);
        EXPECT_EQ(d.Rec<XX_Q3CFG_STRUCT>().BufStartAddr, 0x80000u);
    }
    LoadedDevice odd;
    odd.ui.BufEnableFlags = 0x1000;
    ASSERT_EQ(odd.Load(600, "0 20 40 31 5 3.3 3.3 12 5 1 2 80000 FFFFF FFFF 24 \n"), 1u);
    EXPECT_EQ(odd.ui.BufEnableFlags, 0x4001000u);
}

// ---- ST62 ---------------------------------------------------------------------

TEST(St62Loader, ModeAndPresetBuildTheOptions)
{
    struct Case {
        const char* span;
        const char* extra;
        const char* mode;
        uint32_t optAvail;
        uint32_t optDefault;
        uint32_t lastAddr;
        std::size_t entries;
    };
    // clang-format off
    const Case cases[] = {
        {"7FF", "0", "13", 0x926E8, 0x90000, 0x7FF, 7},
        {"7FF", "0", "12", 0xA2288, 0xA0000, 0x7FF, 7},
        {"7FF", "0", "41", 0x84000, 0x80000, 0x7FF, 7},
        {"7FF", "3F", "13", 0x926E8 | 0x40000, 0x90000, 0x83F, 7},
        {"FFF", "0", "73", 0x90000, 0x90000, 0xFFF, 0},
        {"FFF", "0", "5", 0x80000, 0x80000, 0xFFF, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        LoadedDevice d;
        const std::string text =
            std::string("1 2.5 5 0 1 2 3 5 13 5 FF 0 ") + c.span + " " + c.extra + " 8 " + c.mode + " 1 2 3 4 \n";
        ASSERT_EQ(d.Load(40005, text), 1u) << text;
        const auto& r = d.Rec<ST62Txx_Q4CFG_STRUCT>();
        EXPECT_EQ(r.OptAvail, c.optAvail) << c.mode;
        EXPECT_EQ(r.OptDefault, c.optDefault) << c.mode;
        EXPECT_EQ(r.OptSelected, c.optDefault) << c.mode;
        EXPECT_EQ(r.LastAddr, c.lastAddr) << c.mode;
        std::size_t n = 0;
        while (n < kOptionByteTableSize && r.OptionByteTable[n].OptionMask != 0)
            ++n;
        EXPECT_EQ(n, c.entries) << c.mode;
        EXPECT_EQ(r.St62Word4, 4);
    }
}

TEST(St62Loader, OptionBytePresetsAreWellFormed)
{
    for (int p = 1; p <= 6; ++p) {
        const auto preset = algoargs::kOptionBytePresets[p];
        EXPECT_LT(preset.size(), kOptionByteTableSize) << p;
        uint32_t masks = 0;
        for (const auto& e : preset) {
            EXPECT_NE(e.mask, 0u) << p;
            EXPECT_EQ(masks & e.mask, 0u) << "mask used twice in preset " << p;
            masks |= e.mask;
        }
    }
}

TEST(St62Loader, TimekeeperRecordTakesLastAddressFromText)
{
    LoadedDevice d;
    ASSERT_EQ(d.Load(344, "0 20 40 31 5 12 5 1 FF 7FFF 10 8 3 \n"), 1u);
    const auto& r = d.Rec<ST62Txx_Q3CFG_STRUCT>();
    EXPECT_EQ(r.Ident, 31u);
    EXPECT_EQ(r.LastAddr, 0x7FFFu);
    EXPECT_EQ(r.St62ExtraSize, 0x10u);
    EXPECT_EQ(r.OptAvail, 0u);
    EXPECT_EQ(r.AvailOptions, 1u);
}

// ---- microcontroller framework ------------------------------------------------

const char* kFrameworkHead = "103 2.5 5 0 70000 2 3 5 12 5 ";

TEST(FrameworkLoaders, T89c51PresetsBySignature)
{
    struct Case {
        const char* sig;
        uint32_t avail;
        uint32_t selected;
        uint32_t configMask;
        uint8_t first;
        uint8_t fifth;
        uint16_t word;
    };
    // clang-format off
    const Case cases[] = {
        {"58D7FC", 0x61, 1, 0xDF, 0xFC, 0xFF, 0},           {"58D7F7EF", 0x1079, 0x1001, 0x35F, 0xF8, 0xFF, 0xC9C0},
        {"58D7FBFF", 0x1079, 0x1001, 0x35F, 0xF8, 0xFF, 0xC9C0}, {"58D7F7FF", 0x30FF, 0x1001, 0x247, 0xF8, 0xFF, 0xE9C0},
        {"58D7BB", 0x377F, 0x1001, 0x25F, 0xF8, 0xFE, 0},   {"123", 0, 1, 0, 0xFF, 0xFF, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        LoadedDevice d;
        const std::string text = std::string(kFrameworkHead) + c.sig + " 0 7FFF 7FF 0 0 FFFF 9 100 FF 8 -5 \n";
        ASSERT_EQ(d.Load(381, text), 1u) << text;
        const auto& r = d.Rec<T89C51_CFG_STRUCT>();
        EXPECT_EQ(r.LastAddr, 0xFFFFu);
        EXPECT_EQ(r.T89Avail, c.avail) << c.sig;
        EXPECT_EQ(r.T89Selected, c.selected) << c.sig;
        EXPECT_EQ(r.T89ConfigMask, c.configMask) << c.sig;
        EXPECT_EQ(r.T89ConfigWord, c.word) << c.sig;
        for (int i = 0; i < 7; ++i) {
            const uint8_t want = i == 0 ? c.first : i == 4 ? c.fifth : 0xFF;
            EXPECT_EQ(r.ConfigBytes[i][0], want) << c.sig << " byte " << i;
            EXPECT_EQ(r.ConfigBytes[i][1], want) << c.sig << " byte " << i;
        }
        EXPECT_EQ(r.T89Param, -5);
        EXPECT_EQ(r.HalfWord, 9);
        EXPECT_EQ(r.Mcu.Hdw.PinsVcc, 70000u % 65536u);
        EXPECT_EQ(r.Mcu.AdapterSelect, 103);
    }
}

// An EEPROM placed above FLASH and boot area is inside the walk up to its last byte.
TEST(FrameworkLoaders, T89c51WalkEndsAtTheHighestAreaEnd)
{
    const struct {
        const char* areas;
        uint32_t last;
    } cases[] = {
        {"0 7FFF 7FF 0 0 FFFF", 0xFFFF},
        {"0 7FFF 10000 107FF F000 FFFF", 0x107FF},
        {"0 1FFFF 0 7FF 0 0", 0x1FFFF},
    };
    for (const auto& c : cases) {
        LoadedDevice d;
        const std::string text = std::string(kFrameworkHead) + "58D7FC " + c.areas + " 9 100 FF 8 0 \n";
        ASSERT_EQ(d.Load(381, text), 1u) << text;
        EXPECT_EQ(d.Rec<T89C51_CFG_STRUCT>().LastAddr, c.last) << c.areas;
    }
}

TEST(FrameworkLoaders, T87c5101At89sxxCy7c63Options)
{
    struct Case {
        unsigned short number;
        const char* sig;
        uint32_t avail;
        uint16_t w1, w2, w3;
    };
    const Case cases[] = {
        {40020, "5857BB", 7, 0x40, 0, 0}, {40020, "5857BC", 0, 0, 0, 0}, {40058, "1E5106", 3, 0, 1, 1}};
    for (const Case& c : cases) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(c.number, std::string(kFrameworkHead) + c.sig + " 100 7FFF 100 FF 8 \n"), 1u);
        const auto& r = d.Rec<T87C5101_CFG_STRUCT>();
        EXPECT_EQ(r.Area.McuAvail, c.avail) << c.sig;
        EXPECT_EQ(r.Area.McuSelected, 1u);
        EXPECT_EQ(r.McuWord1, c.w1);
        EXPECT_EQ(r.McuWord2, c.w2);
        EXPECT_EQ(r.McuWord3, c.w3);
        EXPECT_EQ(r.LastAddr, 0x7FFFu);
        EXPECT_EQ(r.Area.AreaStart, 0x100u);
    }
    LoadedDevice cy;
    ASSERT_EQ(cy.Load(40021, std::string(kFrameworkHead) + "63000 0 1FFF 100 FF 8 \n"), 1u);
    EXPECT_EQ(cy.Rec<CY7C63xxx_CFG_STRUCT>().Area.McuAvail, 3u);
    EXPECT_EQ(cy.Rec<CY7C63xxx_CFG_STRUCT>().Mcu.ImpulseLength, 100u);
}

TEST(FrameworkLoaders, P8xcxxxOptionsByDeviceCode)
{
    struct Case {
        const char* code;
        uint32_t avail;
    };
    for (const Case& c : {Case{"15CC12", 0xC00000C9}, Case{"15FF00", 0xC00000C9}, Case{"15CE12", 0xC00000C8},
                          Case{"C2F0", 0x80000000}}) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(40026, std::string(kFrameworkHead) + c.code + " 7FFF -1 0 0 FF 8 \n"), 1u);
        const auto& r = d.Rec<P8xCxxx_CFG_STRUCT>();
        EXPECT_EQ(r.P8xAvail, c.avail) << c.code;
        EXPECT_EQ(r.P8xSelected, 0x80000000u);
        EXPECT_EQ(r.LastAddr, 0x7FFFu);
        EXPECT_EQ(r.HalfWord, -1);
    }
}

// ---- Fujitsu ------------------------------------------------------------------

TEST(FujitsuSectorMaps, MapsAreOrderedAndSignaturesUnique)
{
    std::vector<uint32_t> seen;
    for (const auto& map : algoargs::kSectorMaps) {
        EXPECT_LE(map.sectors.size(), kMbSectorMax) << map.name;
        for (std::size_t i = 0; i < map.sectors.size(); ++i) {
            EXPECT_LE(map.sectors[i].first, map.sectors[i].last) << map.name;
            if (i > 0) {
                EXPECT_GT(map.sectors[i].first, map.sectors[i - 1].last) << map.name;
            }
        }
        EXPECT_EQ(map.sectors.back().last, 0x7FFFFu) << map.name;
        for (const auto& s : map.signatures) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), s.signature), 0) << std::hex << s.signature;
            seen.push_back(s.signature);
        }
    }
}

TEST(FujitsuLoaders, ParallelLoaderPicksTheSectorMap)
{
    struct Case {
        const char* sig;
        uint16_t sectors;
        uint32_t mbAvail;
        uint32_t areaStart;
    };
    // clang-format off
    const Case cases[] = {{"90F598", 7, 0x17, 0x60000}, {"90F591", 12, 7, 0x10000}, {"90F5981", 5, 0x17, 0x60000},
                          {"89485", 0, 1, 0x1234},     {"90F000", 0, 7, 0}};
    // clang-format on
    for (const Case& c : cases) {
        LoadedDevice d;
        ASSERT_EQ(d.Load(40022, std::string(kFrameworkHead) + c.sig + " 1234 7FFFF 100 FF 8 \n"), 1u);
        const auto& r = d.Rec<MB90F_CFG_STRUCT>();
        EXPECT_EQ(r.SectorCount, c.sectors) << c.sig;
        EXPECT_EQ(r.MbAvail, c.mbAvail) << c.sig;
        EXPECT_EQ(r.AreaStart, c.areaStart) << c.sig;
        EXPECT_EQ(r.MbSelected, 1u);
        EXPECT_EQ(r.LastAddr, 0x7FFFFu);
        const bool mapped = std::string(c.sig) != "89485";
        EXPECT_EQ(d.ui.SelectWord, mapped ? 0xF80000u : 0u) << c.sig;
        EXPECT_EQ(r.EraseParam1, mapped ? 583u : 0u) << c.sig;
    }
    LoadedDevice m;
    ASSERT_EQ(m.Load(40022, std::string(kFrameworkHead) + "90F598 0 7FFFF 100 FF 8 \n"), 1u);
    EXPECT_EQ(m.Rec<MB90F_CFG_STRUCT>().SectorMap[3].Last, 0x7BBFFu);
    EXPECT_EQ(m.Rec<MB90F_CFG_STRUCT>().SectorMap[4].First, 0x7BC00u);
    EXPECT_EQ(m.Rec<MB90F_CFG_STRUCT>().SectorMap[5].Last, 0x7BFFFu);
}

TEST(FujitsuLoaders, Mb91fHalvesAddressesAndSetsWidthFlags)
{
    LoadedDevice d;
    ASSERT_EQ(d.Load(40034, std::string(kFrameworkHead) + "91F361 80001 FFFFF 100 FFFF 16 \n"), 1u);
    const auto& r = d.Rec<MB90F_CFG_STRUCT>();
    EXPECT_EQ(r.StartAddr, 0x40000u);
    EXPECT_EQ(r.BufStartAddr, 0x80001u);
    EXPECT_EQ(r.LastAddr, 0x7FFFFu);
    EXPECT_EQ(d.ui.SelectWord, 0x80001u);
    EXPECT_EQ(d.ui.BufEnableFlags, 0x20000000u);
    EXPECT_EQ(r.MbAvail, 1u);
}

TEST(FujitsuLoaders, SerialKernelDevicesAreRefused)
{
    for (const char* adapter : {"1", "2"}) {
        LoadedDevice d;
        d.Scribble();
        const auto before = d.buffer;
        const std::string text = std::string(adapter) + " 2.5 5 5 5 5 90F598 0 7FFFF 2 FF 8 \n";
        EXPECT_EQ(d.Load(40066, text), 0u);
        EXPECT_EQ(d.buffer, before);
        EXPECT_NE(d.loader.GetLastError().find("boot kernel"), std::string::npos) << d.loader.GetLastError();

        // Called directly, the loader shows how far it got.
        LoadedDevice direct;
        std::string t = text;
        EXPECT_EQ(direct.loader.LoadArg_ALGO_MB90FxxxSer(t.data(), &direct.dev, &direct.ui), 0u);
        const auto& r = direct.Rec<MB90F_CFG_STRUCT>();
        EXPECT_EQ(r.Ident, 0u);
        EXPECT_EQ(r.MbAvail, 0x500013u); // the map adds 0x10 after the default was taken
        EXPECT_EQ(r.MbDefault, 0x500003u);
        EXPECT_EQ(r.SectorCount, 7);
        const bool two = std::string(adapter) == "2";
        EXPECT_STREQ(r.PortName, two ? "COM1" : "");
        EXPECT_STREQ(r.PortNameCopy, two ? "COM1" : "");
        EXPECT_EQ(r.LinkWord[0], two ? 0x503u : 3u);
    }
}

TEST(FujitsuLoaders, KernelRequestWritesNothing)
{
    unsigned char area[4] = {1, 2, 3, 4};
    short index = 77;
    for (unsigned char kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(algoargs::MB90FxxxGetKernelFile(0x90F598, area, kind, &index), 2003);
        EXPECT_EQ(area[0], 1);
        EXPECT_EQ(index, 77);
    }
}

} // namespace
