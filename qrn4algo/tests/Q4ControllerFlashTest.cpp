// The flash controllers of the microcontroller framework built for the Q4, in the simulated Q4
// socket: the MB90F, MB91F361, MB91F376 and MB91F109 over the controllers' embedded flash model, the
// M5M28F101 and M37753 over the pulse-command flash model. Each device programs (with its
// verify), reads back, fails a blank check and erases (with its blank check); the MB91F walks
// cover 256K or 384K words, so the test adds no walk of its own. A stuck part and a cancel fail
// with the socket powered down.
#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "Q4McuRecordFixture.h"
#include "MB90Fxxx.h"
#include "SimFujitsuFlashChip.h"

namespace {

constexpr uint32_t kMb90fStart = 0x7FF00;
constexpr uint32_t kMb90fSector = 0x40;

// A buffer byte the test writes and the device cell that must hold it afterwards.
struct Placed {
    uint32_t byte;
    uint8_t value;
};
struct CellValue {
    uint32_t address;
    uint16_t value;
};

struct Device {
    const char* name;
    int32_t number;
    short fileId;
    int width;
    uint32_t bufferBytes;
    // The record and the range beyond the fixture's framework block.
    void (*fill)(MB90F_CFG_STRUCT&, TAG_UI_ALGODATA_QRN3&);
    std::unique_ptr<SimFlashChip> (*chip)(SimInstrument&);
    // A fault that keeps the first programmed byte or word from ever completing.
    void (*fault)(SimFlashChip&);
    // Every other buffer byte programmed too (small devices) or left blank (the fixed MB91F
    // layouts, whose words are many).
    bool fullPattern;
    std::vector<Placed> placed;
    std::vector<CellValue> cells;
    // The buffer address (in units of the device width) a verify reports for a change of the
    // second of those cells.
    uint32_t verifyErrAddr;
};

void FillMb90f(MB90F_CFG_STRUCT& r, TAG_UI_ALGODATA_QRN3& ui)
{
    r.DataWidth = 8;
    r.LastAddr = 0x7FFFF;
    r.Voltage2 = 12.0f;
    r.Mcu.Hdw.PinsVpp = 0;
    r.Mcu.ImpulseLength = 4;
    r.AreaStart = kMb90fStart;
    r.AreaLast = 0x7FFFF;
    r.SectorCount = 4;
    for (uint32_t i = 0; i < 4; ++i)
        r.SectorMap[i] = {kMb90fStart + i * kMb90fSector, kMb90fStart + (i + 1) * kMb90fSector - 1};
    r.EraseParam1 = 0x247;
    r.EraseParam2 = 7;
    r.EraseParam3 = 8;
    ui.Range[0].DevStart = kMb90fStart;
    ui.Range[0].DevEnd = 0x7FFFF;
}

void FillMb91f(MB90F_CFG_STRUCT& r, TAG_UI_ALGODATA_QRN3& ui, uint16_t pins)
{
    r.DataWidth = 16;
    r.LastAddr = 0x3FFFF;
    r.Voltage2 = 5.0f;
    r.Mcu.AdapterSelect = pins;
    r.Mcu.Hdw.PinsVpp = 0;
    r.Mcu.ImpulseLength = 4;
    r.Mcu.BlankValue = 0xFFFF;
    ui.BufWidth = 16;
}

void Fill28F(MB90F_CFG_STRUCT& r, TAG_UI_ALGODATA_QRN3&)
{
    r.DataWidth = 8;
    r.LastAddr = 0xFF;
    r.Voltage2 = 12.0f;
    r.Mcu.Hdw.PinsVcc = 36;
    r.Mcu.Hdw.PinsVpp = 5;
    r.Mcu.ImpulseLength = 10;
    r.Mcu.ExpectedSignature = 0x1CD0;
    r.AreaStart = 0;
    r.AreaLast = 0xFF;
}

void NeverReady(SimFlashChip& c) { c.SetStuckBusy(true); }
void BitNeverClears(SimFlashChip& c) { c.SetStuckBits(0, 0x01); }

std::unique_ptr<SimFlashChip> PulseCommandFlash(SimInstrument&)
{
    SimFlashOptions o;
    o.style = SimFlashStyle::PulseCommand;
    o.pulseIsWe = true;
    o.erasePulses = 2;
    o.programPulseUs = 10;
    o.erasePulseUs = 10;
    auto chip = std::make_unique<SimFlashChip>(0x20000, 8, SimPackage{32, 32, 1, 0}, o);
    chip->SetSignature(0x1C, 0xD0);
    return chip;
}

std::unique_ptr<SimFlashChip> Mb90fFlash(SimInstrument& inst)
{
    std::vector<uint32_t> starts{0};
    for (uint32_t i = 0; i < 4; ++i)
        starts.push_back(kMb90fStart + i * kMb90fSector);
    return std::make_unique<SimFujitsuFlashChip>(inst, 0x80000, 8, SimFujitsuFlashChip::Package(),
                                                 SimFujitsuFlashChip::MB90FOptions(starts));
}

std::unique_ptr<SimFlashChip> Mb91f361Flash(SimInstrument& inst)
{
    return std::make_unique<SimFujitsuFlashChip>(inst, 0x40000, 16, SimFujitsuFlashChip::Package(),
                                                 SimFujitsuFlashChip::MB91F361Options({0, 0x8000, 0x10000}));
}

std::unique_ptr<SimFlashChip> Mb91f376Flash(SimInstrument& inst)
{
    auto chip = std::make_unique<SimFujitsuFlashChip>(inst, 0x80000, 16, SimFujitsuFlashChip::Package(),
                                                      SimFujitsuFlashChip::MB91F376Options({0, 0x40000}));
    chip->SetUpperLatch(SimFujitsuFlashChip::MB91F376Latch());
    return chip;
}

std::unique_ptr<SimFlashChip> Mb91f109Flash(SimInstrument& inst)
{
    return std::make_unique<SimFujitsuFlashChip>(inst, 0x100000, 8, SimFujitsuFlashChip::Package(),
                                                 SimFujitsuFlashChip::MB91F109Options({0, 0xC0000, 0xE0000}));
}

void FillMb91f109(MB90F_CFG_STRUCT& r, TAG_UI_ALGODATA_QRN3& ui)
{
    FillMb91f(r, ui, 3);
    r.DataWidth = 8;
}

void FillMb91f361(MB90F_CFG_STRUCT& r, TAG_UI_ALGODATA_QRN3& ui) { FillMb91f(r, ui, 2); }
void FillMb91f376(MB90F_CFG_STRUCT& r, TAG_UI_ALGODATA_QRN3& ui) { FillMb91f(r, ui, 1); }

const std::vector<Device>& Devices()
{
    // clang-format off
    static const std::vector<Device> devices = {
        {"MB90F", 40022, 68, 8, 4 * kMb90fSector, FillMb90f, Mb90fFlash, NeverReady, true,
         {{0, 0x12}, {0xFF, 0x7F}}, {{kMb90fStart, 0x12}, {0x7FFFF, 0x7F}}, 0xFF},
        {"MB91F361", 40035, 71, 16, 2 * 0x40000, FillMb91f361, Mb91f361Flash, NeverReady, false,
         {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}, {0x7FFFC, 0x00}, {0x7FFFF, 0x01}},
         {{0, 0x1234}, {0x20000, 0x5678}, {0x1FFFF, 0x00FF}, {0x3FFFF, 0xFF01}}, 1},
        {"MB91F376", 40034, 71, 16, 2 * 0x60000, FillMb91f376, Mb91f376Flash, NeverReady, false,
         {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}, {0x80000, 0xAA}, {0xBFFFF, 0xDD}},
         {{0x40000, 0x1234}, {0x60000, 0x5678}, {0x10000, 0xAAFF}, {0x3FFFF, 0xFFDD}}, 1},
        {"MB91F109", 40067, 68, 8, 2 * 0x1FC00, FillMb91f109, Mb91f109Flash, NeverReady, false,
         {{0, 0x12}, {1, 0x34}, {2, 0x56}, {3, 0x78}, {0x3F7FE, 0x01}, {0x3F7FF, 0x02}},
         {{0xC0400, 0x34}, {0xC0401, 0x12}, {0xE0400, 0x78}, {0xE0401, 0x56}, {0xFFFFE, 0x02}, {0xFFFFF, 0x01}}, 0},
        {"M5M28F101", 40081, 2, 8, 0x100, Fill28F, PulseCommandFlash, BitNeverClears, true,
         {{0, 0x12}, {0xFF, 0x7F}}, {{0, 0x12}, {0xFF, 0x7F}}, 0xFF},
        {"M37753", 40080, 2, 8, 0x100, Fill28F, PulseCommandFlash, BitNeverClears, true,
         {{0, 0x12}, {0xFF, 0x7F}}, {{0, 0x12}, {0xFF, 0x7F}}, 0xFF},
    };
    // clang-format on
    return devices;
}

void PrintTo(const Device& d, std::ostream* os) { *os << d.name; }

class Q4ControllerFlashTest : public Q4McuRecordTest<MB90F_CFG_STRUCT>, public ::testing::WithParamInterface<Device> {
protected:
    void SetUp() override
    {
        Q4McuRecordTest::SetUp();
        const Device& d = GetParam();
        StartRecord(d.fileId, d.number, d.width);
        sim.SetQuiet(true);
        SetFrameworkBlock(cfg->Mcu);
        cfg->Voltage0 = 5.0f;
        cfg->MbSelected = 1;
        SetBuffer(d.bufferBytes, d.bufferBytes - 1);
        d.fill(*cfg, ui);
        socket->Insert(nullptr);
        chip = d.chip(sim.Instrument());
        socket->Insert(chip.get());
    }

    void PlaceData()
    {
        const Device& d = GetParam();
        if (d.fullPattern)
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = static_cast<uint8_t>((i * 37 + 11) ^ (i >> 8));
        for (const Placed& p : d.placed)
            buffer[p.byte] = p.value;
    }

    uint16_t Blank() const { return GetParam().width == 16 ? 0xFFFF : 0xFF; }

    std::unique_ptr<AbstractAlgoBase> Make() { return MakeAlgo<AbstractAlgoBase>(1); }

    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        Q4McuRecordTest::TearDown();
    }

    std::unique_ptr<SimFlashChip> chip;
};

} // namespace

TEST_P(Q4ControllerFlashTest, ProgramReadVerifyBlankCheckErase)
{
    const Device& d = GetParam();
    PlaceData();
    const std::vector<uint8_t> data = buffer;

    ASSERT_EQ(Make()->Program(), 0);
    for (const CellValue& c : d.cells)
        EXPECT_EQ(chip->Cell(c.address), c.value) << std::hex << c.address;
    EXPECT_EQ(chip->WrongPulses(), 0);
    EXPECT_FALSE(SupplyOutputsOn());

    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make()->Read(), 0);
    EXPECT_TRUE(buffer == data);
    EXPECT_EQ(Make()->BlankCheck(), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);

    ui.ErrorInfo = {};
    ASSERT_EQ(Make()->Erase(), 0);
    EXPECT_GE(chip->Erases(), 1);
    for (const CellValue& c : d.cells)
        EXPECT_EQ(chip->Cell(c.address), Blank()) << std::hex << c.address;
    EXPECT_FALSE(SupplyOutputsOn());
}

// The verify action on its own: the programmed part verifies; a cell changed behind the
// algorithm's back fails it there, with the value the buffer wants and the one the part holds.
TEST_P(Q4ControllerFlashTest, VerifyPassesThenNamesAChangedCell)
{
    const Device& d = GetParam();
    PlaceData();
    ASSERT_EQ(Make()->Program(), 0);
    ASSERT_EQ(Make()->Verify(), 0);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, 0);

    const CellValue& changed = d.cells[1];
    chip->SetCell(changed.address, changed.value ^ 0x0101);
    EXPECT_EQ(Make()->Verify(), -1);
    const TAG_ALGO_ERRORINFO& e = ui.ErrorInfo;
    EXPECT_EQ(e.ErrCode, 1);
    const uint32_t differ = e.ErrExpected ^ e.ErrRead;
    EXPECT_TRUE(differ != 0 && (differ & ~0x0101u) == 0) << std::hex << e.ErrExpected << " " << e.ErrRead;
    EXPECT_EQ(e.ErrAddr, d.verifyErrAddr) << std::hex << e.ErrAddr;
    EXPECT_FALSE(SupplyOutputsOn());
}

// A byte or word that never completes fails the program there (the next one is not written),
// and a cancel fails the action; the socket is powered down each time.
TEST_P(Q4ControllerFlashTest, StuckPartOrCancelFailsPoweredDown)
{
    const Device& d = GetParam();
    PlaceData();
    // Slow port accesses: the polls reach the time limit in fewer rounds.
    sim.Port().SetAccessNs(2'000'000);
    d.fault(*chip);
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(chip->Cell(d.cells[1].address), Blank());
    EXPECT_FALSE(SupplyOutputsOn());
    ctrl.CancelFlag = 1;
    EXPECT_EQ(Make()->Read(), -1);
    EXPECT_FALSE(SupplyOutputsOn());
}

INSTANTIATE_TEST_SUITE_P(Devices, Q4ControllerFlashTest, ::testing::ValuesIn(Devices()),
                         [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });

// The MB90F's sector protection on the Q4 socket: protect after program pulses the wanted
// sectors under the raised voltages (a sector that never takes fails after 25 pulses); a
// protected sector is left out of the program.
class Q4Mb90fProtectTest : public Q4ControllerFlashTest {
protected:
    SimFlashChip& Model() { return *chip; }
    // The model's sector of the record's sector i (its sector 0 is the space below the flash).
    static size_t ModelSector(int i) { return static_cast<size_t>(i) + 1; }
    uint16_t Cell(uint32_t offset) const { return chip->Cell(kMb90fStart + offset); }
};

TEST_P(Q4Mb90fProtectTest, ProtectAfterProgramPulsesTheWantedSectors)
{
    std::fill(buffer.begin(), buffer.end(), 0x44);
    cfg->MbSelected = 1 | q4::MB90Fxxx::kOptProtectAfterProgram;
    cfg->ProtectState = 0x5;
    ASSERT_EQ(Make()->Program(), 0);
    const bool want[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Model().SectorProtected(ModelSector(i)), want[i]) << i;
    EXPECT_EQ(Model().ProtectPulses(), 2);
    EXPECT_FALSE(SupplyOutputsOn());

    // Already protected: no further pulses.
    ASSERT_EQ(Make()->Program(), 0);
    EXPECT_EQ(Model().ProtectPulses(), 2);

    Model().SetSectorProtected(ModelSector(0), false);
    Model().SetSectorProtected(ModelSector(2), false);
    Model().SetProtectionFault(ModelSector(0));
    EXPECT_EQ(Make()->Program(), -1);
    EXPECT_EQ(Model().ProtectPulses(), 2 + 25);
    EXPECT_FALSE(Model().SectorProtected(ModelSector(2))) << "the next sector is not tried";
    EXPECT_FALSE(SupplyOutputsOn());
}

TEST_P(Q4Mb90fProtectTest, ProtectedSectorIsLeftOutOfTheProgram)
{
    std::fill(buffer.begin(), buffer.end(), 0x33);
    Model().SetSectorProtected(ModelSector(1), true);
    ASSERT_EQ(Make()->Program(), 0);
    for (uint32_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(Cell(i), (i / kMb90fSector == 1) ? 0xFF : 0x33) << std::hex << i;
    EXPECT_EQ(Model().ProtectPulses(), 0);
    EXPECT_FALSE(SupplyOutputsOn());
}

INSTANTIATE_TEST_SUITE_P(Mb90f, Q4Mb90fProtectTest, ::testing::Values(Devices()[0]),
                         [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });

// The MB90F line's layout: a 512 KiB buffer over the part's whole address space with the flash
// at its top. A Read over a buffer of other bytes gives the bytes below the flash, where the
// part has no memory, the erased value and the flash as the part holds it.
class Q4Mb90fLineTest : public Q4ControllerFlashTest {};

TEST_P(Q4Mb90fLineTest, ReadGivesTheErasedValueBelowTheFlash)
{
    SetBuffer(0x80000, 0x7FFFF);
    std::mt19937 random(562);
    const auto randomize = [&] {
        std::ranges::generate(buffer, [&] { return static_cast<uint8_t>(random() % 0xFF); });
    };
    randomize();
    ASSERT_EQ(Make()->Program(), 0);
    randomize();
    ASSERT_EQ(Make()->Read(), 0);
    for (uint32_t a = 0; a < buffer.size(); ++a)
        ASSERT_EQ(buffer[a], a < kMb90fStart ? 0xFF : chip->Cell(a)) << std::hex << a;
    EXPECT_NE(chip->Cell(kMb90fStart), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Mb90f, Q4Mb90fLineTest, ::testing::Values(Devices()[0]),
                         [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });

// The pulse-command flash parts: on the part that checks it, an identifier that differs fails
// the program before any write, with both identifiers; a window in the upper 64K is programmed there (A16), not in the
// lower half.
class Q4Flash28FTest : public Q4ControllerFlashTest {};

TEST_P(Q4Flash28FTest, AWrongIdentifierFailsTheProgramBeforeAnyWrite)
{
    // The M37753's first action compares the identifier; the M5M28F101's takes none.
    const bool checked = std::string(GetParam().name) == "M37753";
    PlaceData();
    chip->SetSignature(0x1C, 0xD1);
    EXPECT_EQ(Make()->Program(), checked ? -1 : 0);
    if (checked) {
        const TAG_ALGO_ERRORINFO& e = ui.ErrorInfo;
        EXPECT_EQ(e.ErrKind, 2);
        EXPECT_EQ(e.ErrExpected, 0x1CD0u);
        EXPECT_EQ(e.ErrRead, 0x1CD1u);
        EXPECT_EQ(chip->TotalProgramPulses(), 0);
    }
    EXPECT_EQ(chip->Cell(0), checked ? 0xFF : 0x12);
    EXPECT_FALSE(SupplyOutputsOn());
}

TEST_P(Q4Flash28FTest, AWindowInTheUpperHalfIsProgrammedThere)
{
    constexpr uint32_t kStart = 0x1FF00;
    cfg->LastAddr = cfg->AreaLast = 0x1FFFF;
    cfg->AreaStart = kStart;
    ui.Range[0].DevStart = kStart;
    ui.Range[0].DevEnd = 0x1FFFF;
    PlaceData();
    ASSERT_EQ(Make()->Program(), 0);
    EXPECT_EQ(chip->Cell(kStart + 0x42), buffer[0x42]);
    EXPECT_EQ(chip->Cell(0x1FFFF), buffer[0xFF]);
    EXPECT_EQ(chip->Cell(0xFF42), 0xFF) << "nothing written 64K lower";
    std::fill(buffer.begin(), buffer.end(), 0);
    const std::vector<uint8_t> cells = [&] {
        std::vector<uint8_t> v;
        for (uint32_t a = kStart; a <= 0x1FFFF; ++a)
            v.push_back(static_cast<uint8_t>(chip->Cell(a)));
        return v;
    }();
    ASSERT_EQ(Make()->Read(), 0);
    EXPECT_TRUE(buffer == cells);
}

INSTANTIATE_TEST_SUITE_P(PulseCommand, Q4Flash28FTest, ::testing::Values(Devices()[4], Devices()[5]),
                         [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });

// What Program, Read and Erase send to the Q4 instrument, for the devices whose walks are short
// enough to trace. A change of order, a dropped line or a changed delay shows.
class Q4ControllerFlashSequence : public Q4ControllerFlashTest {};

TEST_P(Q4ControllerFlashSequence, CallSequencesStayPinned)
{
    struct Pinned {
        const char* name;
        std::array<TraceDigest, 3> digests; // Program, Read, Erase
    };
    // clang-format off
    const Pinned pinned[] = {
        {"MB90F", {{{23027, 0x4b0004df968974dcull}, {7475, 0xa9dd9687e1109dedull}, {35670, 0x6fbffbb4f7f4b7fbull}}}},
        {"M5M28F101", {{{16453, 0x281c7f41f990136dull}, {8239, 0xd00664b6921b3be0ull}, {20390, 0xe48dcf69fa3234f5ull}}}},
        {"M37753", {{{16567, 0xc95a2564951b8d7cull}, {8353, 0x22ae090ad1d18c95ull}, {20504, 0x47d4a70f01a48b48ull}}}},
    };
    // clang-format on
    const auto* p = std::find_if(std::begin(pinned), std::end(pinned),
                                 [](const Pinned& x) { return std::string(x.name) == GetParam().name; });
    ASSERT_NE(p, std::end(pinned));
    using Action = short (*)(AbstractAlgoBase&);
    const Action actions[] = {
        [](AbstractAlgoBase& a) { return a.Program(); },
        [](AbstractAlgoBase& a) { return a.Read(); },
        [](AbstractAlgoBase& a) { return a.Erase(); },
    };
    PlaceData();
    for (size_t i = 0; i < p->digests.size(); ++i)
        EXPECT_EQ(DigestOfAction(actions[i]), p->digests[i]) << "action " << i;
}

INSTANTIATE_TEST_SUITE_P(ShortWalks, Q4ControllerFlashSequence,
                         ::testing::Values(Devices()[0], Devices()[4], Devices()[5]),
                         [](const ::testing::TestParamInfo<Device>& p) { return std::string(p.param.name); });
