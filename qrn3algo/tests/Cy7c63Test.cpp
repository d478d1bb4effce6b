// The CY7C63 EPROM controllers on the programmer of the generation, over the register-mode chip
// model: round trip with one pulse a byte, the security bit through Program, Verify, Read and
// BlankCheck, cells that need more pulses or never take, a wrong mode entry, pulses outside
// the device's window, address registers written only when their byte changes, cancel, records
// out of range refused at Init, Erase not offered and the pin interface freed with its owner.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Algostrc.h"
#include "CY7C63xxx.h"
#include "EpHdw.h"
#include "McuGenerationFixture.h"
#include "SimCy7c63Chip.h"

namespace {

constexpr uint32_t kLast = 0x1FF;
constexpr uint32_t kBoth = CY7C63xxx::kOptEprom | CY7C63xxx::kOptSecurity;

class Cy7c63Test : public McuGenerationTest {
protected:
    void SetUp() override
    {
        StartDevice<Ep8Hdw>(134);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<CY7C63xxx_CFG_STRUCT*>(record.data());
        AlgoStrC<CY7C63xxx_CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = cfg->Area.AreaLast = kLast;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.5f;
        cfg->Mcu.AdapterSelect = 1;
        cfg->Mcu.Hdw.PinsVcc = 40;
        cfg->Mcu.Hdw.PinsVpp = 31;
        cfg->Mcu.Hdw.PinsGnd = 10;
        cfg->Mcu.ImpulseLength = 100;
        cfg->Mcu.BlankValue = 0xFF;
        cfg->Area.McuAvail = 3;
        cfg->Area.McuSelected = CY7C63xxx::kOptEprom;
        para = {};
        para.CfgStruct = cfg;
        std::memset(&ui, 0, sizeof ui);
        SetOneRange(ui, buffer, kLast + 1, kLast);
        SimCy7c63Config c;
        c.size = kLast + 1;
        InsertChip(c);
        sim.Instrument().SetDataWidth(8);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        McuGenerationTest::TearDown();
    }
    void InsertChip(const SimCy7c63Config& c)
    {
        socket->Insert(nullptr);
        chip = std::make_unique<SimCy7c63Chip>(c);
        socket->Insert(chip.get());
    }
    std::unique_ptr<CY7C63xxx> Make()
    {
        auto a = std::make_unique<CY7C63xxx>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }
    // A pattern with blank bytes among the programmed ones.
    std::vector<uint8_t> Pattern() const
    {
        std::vector<uint8_t> p(kLast + 1);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = i % 7 == 3 ? 0xFF : static_cast<uint8_t>(i * 37 + 11);
        return p;
    }
    void ExpectCleanBus()
    {
        EXPECT_EQ(chip->Refused(), 0);
        EXPECT_EQ(chip->BadEntries(), 0);
        EXPECT_EQ(chip->StrayClocks(), 0);
        EXPECT_EQ(chip->Contentions(), 0);
        EXPECT_FALSE(SupplyOutputsOn());
    }
    uint32_t& Flags() { return cfg->Area.McuSelected; }

    std::vector<uint8_t> record;
    CY7C63xxx_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::unique_ptr<SimCy7c63Chip> chip;
};

} // namespace

TEST_F(Cy7c63Test, ProgramReadVerifyRoundTripWithOnePulseAByte)
{
    for (const uint16_t adapter : {uint16_t{1}, uint16_t{2}, uint16_t{3}}) {
        SCOPED_TRACE(adapter);
        cfg->Mcu.AdapterSelect = adapter;
        SimCy7c63Config c;
        c.size = kLast + 1;
        InsertChip(c);
        EXPECT_EQ(Make()->BlankCheck(), 0);
        const std::vector<uint8_t> data = Pattern();
        std::copy(data.begin(), data.end(), buffer.begin());
        EXPECT_EQ(Make()->Program(buffer.data()), 0);
        EXPECT_EQ(chip->Cells(), data);
        EXPECT_EQ(chip->Pulses(), static_cast<int>(kLast + 1));
        EXPECT_FALSE(chip->Secured());
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(Make()->Read(buffer.data()), 0);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
        EXPECT_EQ(Flags() & CY7C63xxx::kOptSecurity, 0u);
        EXPECT_EQ(Make()->Verify(buffer.data()), 0);
        EXPECT_EQ(Make()->BlankCheck(), -1);
        EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0u);
        EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0xFFu);
        EXPECT_EQ(ui.ErrorInfo.ErrRead, data[0]);
        EXPECT_EQ(chip->Entries(), 5);
        ExpectCleanBus();
    }
}

// The security bit: written by Program only on a device not yet secured; a secured device
// reads blank; Verify wants the selected state, BlankCheck fails a secured device and Read
// takes the device's state into the selection.
TEST_F(Cy7c63Test, SecurityBit)
{
    struct Case {
        const char* name;
        bool securedBefore;
        uint32_t flags;
        bool blankData;
        char action; // P program, V verify, B blank check, R read
        short result;
        bool securedAfter;
        int securityPulses;
    };
    // clang-format off
    const Case cases[] = {
        {"program writes the bit, the blank pass follows",  false, kBoth, false, 'P',  0, true,  1},
        {"program skips the bit on a secured device",       true,  kBoth, true,  'P',  0, true,  0},
        {"program without the bit leaves it",               false, CY7C63xxx::kOptEprom, false, 'P', 0, false, 0},
        {"program of data into a secured device fails",     true,  CY7C63xxx::kOptEprom, false, 'P', -1, true, 0},
        {"verify wants the bit set",                        false, kBoth, false, 'V', -1, false, 0},
        {"verify of the bit alone on a secured device",     true,  CY7C63xxx::kOptSecurity, false, 'V', 0, true, 0},
        {"blank check fails a secured device",              true,  CY7C63xxx::kOptEprom, true, 'B', -1, true, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimCy7c63Config config;
        config.size = kLast + 1;
        InsertChip(config);
        const std::vector<uint8_t> data = c.blankData ? std::vector<uint8_t>(kLast + 1, 0xFF) : Pattern();
        std::copy(data.begin(), data.end(), buffer.begin());
        if (c.action == 'V' && !c.securedBefore) {
            Flags() = CY7C63xxx::kOptEprom;
            ASSERT_EQ(Make()->Program(buffer.data()), 0);
        }
        chip->SetSecured(c.securedBefore);
        Flags() = c.flags;
        auto a = Make();
        short r = 0;
        switch (c.action) {
        case 'P':
            r = a->Program(buffer.data());
            break;
        case 'V':
            r = a->Verify(buffer.data());
            break;
        default:
            r = a->BlankCheck();
            break;
        }
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(chip->Secured(), c.securedAfter);
        EXPECT_EQ(chip->SecurityPulses(), c.securityPulses);
        EXPECT_FALSE(SupplyOutputsOn());
    }
}

TEST_F(Cy7c63Test, ReadTakesTheSecurityStateIntoTheSelection)
{
    const std::vector<uint8_t> data = Pattern();
    std::copy(data.begin(), data.end(), buffer.begin());
    Flags() = kBoth;
    ASSERT_EQ(Make()->Program(buffer.data()), 0);
    ASSERT_TRUE(chip->Secured());
    // The secured device hides its EPROM; the state read is selected for the next Program.
    Flags() = CY7C63xxx::kOptEprom;
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(Make()->Read(buffer.data()), 0);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Flags(), kBoth);
    EXPECT_EQ(chip->Cells(), data);

    chip->SetSecured(false);
    EXPECT_EQ(Make()->Read(buffer.data()), 0);
    EXPECT_EQ(Flags(), CY7C63xxx::kOptEprom);
}

// A byte that takes its third pulse programs; one that never takes fails its action after 25
// pulses with the error block untouched, and the verify names it; a security bit that never
// takes fails after 25 pulses.
TEST_F(Cy7c63Test, CellsThatNeedMorePulsesOrNeverTake)
{
    const std::vector<uint8_t> data(kLast + 1, 0x5A);
    std::copy(data.begin(), data.end(), buffer.begin());
    chip->SetPulsesNeeded(0x20, 3);
    EXPECT_EQ(Make()->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Cell(0x20), 0x5A);
    EXPECT_EQ(chip->PulsesAt(0x20), 3);
    EXPECT_EQ(chip->PulsesAt(0x21), 1);

    SimCy7c63Config c;
    c.size = kLast + 1;
    InsertChip(c);
    chip->SetStuck(0x10);
    ui.ErrorInfo = {};
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->PulsesAt(0x10), CY7C63xxx::kMaxPulses);
    EXPECT_EQ(chip->Cell(0x0F), 0x5A);
    EXPECT_EQ(chip->PulsesAt(0x11), 0) << "the pass stops at the failing byte";
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 0);
    EXPECT_FALSE(SupplyOutputsOn());
    EXPECT_EQ(Make()->Verify(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrAddr, 0x10u);
    EXPECT_EQ(ui.ErrorInfo.ErrExpected, 0x5Au);
    EXPECT_EQ(ui.ErrorInfo.ErrRead, 0xFFu);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);

    InsertChip(c);
    chip->SetSecurityPulsesNeeded(0);
    std::fill(buffer.begin(), buffer.end(), 0xFF);
    Flags() = kBoth;
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->SecurityPulses(), CY7C63xxx::kMaxPulses);
    EXPECT_FALSE(SupplyOutputsOn());
}

// The device keeps out of the register mode unless the entry is right: it sees no bus cycle,
// takes no pulse, and the action fails without a byte changed.
TEST_F(Cy7c63Test, AWrongModeEntryReachesNoRegister)
{
    struct Case {
        const char* name;
        int entryClocks;
        int armClocks;
        float vcc;
    };
    const Case cases[] = {
        {"more entry clocks before DM", CY7C63xxx::kEntryClocks + 1, CY7C63xxx::kArmClocks, 5.0f},
        {"more arm clocks after DM", CY7C63xxx::kEntryClocks, CY7C63xxx::kArmClocks + 1, 5.0f},
        {"Vcc above the read level at entry", CY7C63xxx::kEntryClocks, CY7C63xxx::kArmClocks, 6.0f},
    };
    std::fill(buffer.begin(), buffer.end(), 0x00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimCy7c63Config config;
        config.size = kLast + 1;
        config.entryClocks = c.entryClocks;
        config.armClocks = c.armClocks;
        InsertChip(config);
        cfg->Voltage0 = c.vcc;
        EXPECT_EQ(Make()->Program(buffer.data()), -1);
        EXPECT_EQ(chip->Entries(), 0);
        EXPECT_GT(chip->BadEntries() + chip->StrayClocks(), 0);
        EXPECT_EQ(chip->Pulses(), 0);
        EXPECT_TRUE(std::all_of(chip->Cells().begin(), chip->Cells().end(), [](uint8_t b) { return b == 0xFF; }));
        EXPECT_FALSE(SupplyOutputsOn());
    }
}

// Pulses outside the device's window (width, Vpp) are refused and program nothing.
TEST_F(Cy7c63Test, PulsesOutsideTheWindowProgramNothing)
{
    struct Case {
        const char* name;
        uint32_t pulseUs;
        float vpp;
    };
    const Case cases[] = {
        {"pulse too short", 40, 12.5f},
        {"pulse too long", 2000, 12.5f},
        {"Vpp too low", 100, 9.0f},
        {"Vpp too high", 100, 14.5f},
    };
    std::fill(buffer.begin(), buffer.end(), 0x00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimCy7c63Config config;
        config.size = kLast + 1;
        InsertChip(config);
        cfg->Mcu.ImpulseLength = c.pulseUs;
        cfg->Voltage2 = c.vpp;
        EXPECT_EQ(Make()->Program(buffer.data()), -1);
        EXPECT_EQ(chip->Refused(), CY7C63xxx::kMaxPulses);
        EXPECT_EQ(chip->Cell(0), 0xFF);
        EXPECT_FALSE(SupplyOutputsOn());
    }
}

// Consecutive addresses write the high address register only when its byte changes; the first
// access after the mode entry writes both.
TEST_F(Cy7c63Test, AddressRegistersWrittenOnlyWhenTheirByteChanges)
{
    EXPECT_EQ(Make()->Read(buffer.data()), 0);
    EXPECT_EQ(chip->Writes(CY7C63xxx::kRegAddrHigh), 2);
    EXPECT_EQ(chip->Writes(CY7C63xxx::kRegAddrLow), static_cast<int>(kLast + 1));
    // A range that starts at 0x180: both registers first, the high byte never again.
    SimCy7c63Config c;
    c.size = kLast + 1;
    InsertChip(c);
    cfg->Area.AreaStart = 0x180;
    EXPECT_EQ(Make()->Read(buffer.data()), 0);
    EXPECT_EQ(chip->Writes(CY7C63xxx::kRegAddrHigh), 1);
    EXPECT_EQ(chip->Writes(CY7C63xxx::kRegAddrLow), static_cast<int>(kLast + 1 - 0x180));
}

TEST_F(Cy7c63Test, CancelEndsTheActionPoweredDown)
{
    std::fill(buffer.begin(), buffer.end(), 0x00);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Program(buffer.data()), -1);
    EXPECT_EQ(chip->Pulses(), 0);
    EXPECT_EQ(Make()->Read(buffer.data()), -1);
    EXPECT_FALSE(SupplyOutputsOn());
}

// One-time programmable: Erase is not offered and leaves the device alone.
TEST_F(Cy7c63Test, EraseIsNotSupported)
{
    chip->SetCell(3, 0x00);
    EXPECT_EQ(Make()->Erase(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, kErrActionNotSupported) << "the error block says why";
    EXPECT_EQ(chip->Cell(3), 0x00);
    EXPECT_EQ(chip->Entries(), 0);
}

// Records out of range fail Init, and no action runs after it.
TEST_F(Cy7c63Test, RecordsOutOfRangeFailInit)
{
    struct Case {
        const char* name;
        void (*set)(CY7C63xxx_CFG_STRUCT&);
    };
    // clang-format off
    const Case cases[] = {
        {"adapter 0",             [](CY7C63xxx_CFG_STRUCT& r) { r.Mcu.AdapterSelect = 0; }},
        {"adapter 4",             [](CY7C63xxx_CFG_STRUCT& r) { r.Mcu.AdapterSelect = 4; }},
        {"16-bit device",         [](CY7C63xxx_CFG_STRUCT& r) { r.DataWidth = 16; }},
        {"start after end",       [](CY7C63xxx_CFG_STRUCT& r) { r.Area.AreaStart = 0x100; r.Area.AreaLast = 0xFF; }},
        {"end past 16 bits",      [](CY7C63xxx_CFG_STRUCT& r) { r.Area.AreaLast = 0x10000; }},
        {"no pulse",              [](CY7C63xxx_CFG_STRUCT& r) { r.Mcu.ImpulseLength = 0; }},
        {"pulse past the timer",  [](CY7C63xxx_CFG_STRUCT& r) { r.Mcu.ImpulseLength = CY7C63xxx::kMaxPulseUs + 2; }},
        {"another family's record", [](CY7C63xxx_CFG_STRUCT& r) { AlgoStrC<T87C5101_CFG_STRUCT>(reinterpret_cast<T87C5101_CFG_STRUCT*>(&r)).SetIdent(); }},
    };
    // clang-format on
    const std::vector<uint8_t> good = record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record = good;
        cfg = reinterpret_cast<CY7C63xxx_CFG_STRUCT*>(record.data());
        para.CfgStruct = cfg;
        c.set(*cfg);
        CY7C63xxx a(hdwObj.get(), &para, &ui);
        a.SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a.Init(), 0);
        EXPECT_EQ(a.Program(buffer.data()), -1);
        EXPECT_EQ(a.Read(buffer.data()), -1);
        EXPECT_EQ(a.BlankCheck(), -1);
        EXPECT_EQ(chip->Entries() + chip->BadEntries(), 0);
    }
}

// Mended: the pin interface was never released; it goes with its algorithm (and with a second
// Init), so no write-pulse pin is left pointing at it.
TEST_F(Cy7c63Test, ThePinInterfaceGoesWithItsAlgorithm)
{
    {
        auto a = Make();
        ASSERT_NE(xWriteImpulsePin::GetHDW(), nullptr);
        EXPECT_EQ(a->Init(), 1);
        EXPECT_NE(xWriteImpulsePin::GetHDW(), nullptr);
    }
    EXPECT_EQ(xWriteImpulsePin::GetHDW(), nullptr);
}
