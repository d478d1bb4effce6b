// T89C51xx2 flash microcontrollers on the simulated Q3 programmer with a simulated chip of the
// family in the socket: program, verify, read, blank check and erase of the code memory, the
// extra row and the hardware security byte, checked against what the chip received.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "EpromAlgoFixture.h"
#include "McuHdw.h"
#include "Q3T89C51xx2.h"
#include "Q3T89C51xx2Leaves.h"
#include "Q3T89C51xx2Options.h"
#include "SimT89C51xx2Chip.h"

namespace {

constexpr uint32_t kSignature = 0x58D7EC20; // bytes at 0x30, 0x31, 0x60, 0x61
constexpr uint32_t kIdent = kSignature >> 8;

using Maker = std::function<std::unique_ptr<Q3T89C51xx2>(Hdw*, TAG_DEVICE_PARA*, TAG_UI_ALGODATA_QRN3*)>;

template <class T>
Maker MakerOf()
{
    return [](Hdw* h, TAG_DEVICE_PARA* p, TAG_UI_ALGODATA_QRN3* u) { return std::make_unique<T>(h, p, u); };
}

// A device class with the values the chip should end up with, from a chip whose HSB reads
// 0x00: the HSB after an erase, and the HSB target of a program with options 0x0023.
struct DeviceRow {
    const char* name;
    Maker make;
    SimT89Form form;
    unsigned char erasedHsb;
    unsigned char programmedHsb;
};

void PrintTo(const DeviceRow& d, std::ostream* os) { *os << d.name; }

const DeviceRow kDevices[] = {
    {"RD2", MakerOf<Q3T89C51RD2>(), SimT89Form::SingleStep, 0xE7, 0x66},
    {"RB2", MakerOf<Q3T89C51RB2>(), SimT89Form::Page, 0xCF, 0xCE},
    {"IB2", MakerOf<Q3T89C51IB2>(), SimT89Form::Page, 0xEF, 0xEE},
    {"RC2", MakerOf<Q3T89C51RC2>(), SimT89Form::Page, 0xDF, 0xDE},
    {"IC2", MakerOf<Q3T89C51IC2>(), SimT89Form::Page, 0xFF, 0xFE},
};

} // namespace

class T89C51xx2Test : public EpromAlgoTest {
protected:
    void SetUp() override
    {
        EpromAlgoTest::SetUp();
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "T89C51RX.HDW"});
        hdwObj = std::make_unique<Mcu89C53xHdw>(88);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        sim.SetQuiet(true);
        cfg = reinterpret_cast<T89C51Rx2_CFG_STRUCT*>(record.data());
        AlgoStrC<T89C51Rx2_CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = 0xFFFF;
        cfg->Voltage0 = 5.0f;
        cfg->DeviceId = kIdent;
        cfg->BlankValue = 0xFF;
        cfg->OptAvail = 0x1F7F;
        cfg->OptSelected = kT89OptCode;
        Items({});
        std::strcpy(cfg->Dc.VccPins, "40");
        std::strcpy(cfg->Dc.GndPins, "20");
        para.CfgStruct = cfg;
        SetBuffer(0x10000, 8);
        Walk(0, 0x1FF);
    }

    // The device walk from device address start to last, buffer offsets equal to addresses.
    void Walk(uint32_t start, uint32_t last)
    {
        ui.Range[0].DevStart = start;
        ui.Range[0].BufStart = start;
        ui.Range[0].BufEnd = last;
    }

    // The option list: (bit, value) items and the ending item.
    void Items(std::vector<std::pair<uint32_t, uint8_t>> items)
    {
        size_t i = 0;
        for (const auto& [bit, value] : items) {
            cfg->OptionTable[i] = {};
            cfg->OptionTable[i].OptionBit = bit;
            cfg->OptionTable[i].ValueKind = 1;
            cfg->OptionTable[i++].DefaultValue = value;
        }
        cfg->OptionTable[i] = {};
    }

    SimT89C51xx2Chip& Chip(SimT89Form form, uint8_t hsb = 0x00, bool hsbStuck = false)
    {
        SimT89C51xx2Options o;
        o.form = form;
        o.signature = kSignature;
        o.hsb = hsb;
        o.hsbStuck = hsbStuck;
        chip = std::make_unique<SimT89C51xx2Chip>(o);
        InsertChip(*chip);
        return *chip;
    }

    // A new algorithm object with its power pins set up.
    std::unique_ptr<Q3T89C51xx2> Make(const Maker& make)
    {
        auto a = make(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 1);
        return a;
    }

    void FillPattern(uint32_t start, uint32_t last)
    {
        for (uint32_t a = start; a <= last; ++a)
            buffer[a] = static_cast<uint8_t>((a * 37 + 11) ^ (a >> 8));
    }

    void TearDown() override
    {
        socket->Insert(nullptr);
        chip.reset();
        EpromAlgoTest::TearDown();
    }

    T89C51Rx2_CFG_STRUCT* cfg = nullptr;
    std::unique_ptr<SimT89C51xx2Chip> chip;
};

// ---- device constants ------------------------------------------------------------------------

TEST(T89C51xx2Classes, DeviceValuesOfEveryClass)
{
    struct Row {
        const char* name;
        Maker make;
        unsigned char emptyMask, lockBit, size00, sizeFF;
        bool eraseImpulse;
        unsigned short pgxl;
    };
    const Row rows[] = {
        {"RD2", MakerOf<Q3T89C51RD2>(), 0xE7, 0x80, 0x00, 0xFF, false, 11},
        {"xB2", MakerOf<Q3T89C51xB2>(), 0x00, 0x00, 0x00, 0xEF, true, 8},
        {"RB2", MakerOf<Q3T89C51RB2>(), 0xCF, 0x00, 0x00, 0xEF, true, 8},
        {"IB2", MakerOf<Q3T89C51IB2>(), 0xEF, 0x00, 0x00, 0xEF, true, 8},
        {"xC2", MakerOf<Q3T89C51xC2>(), 0x00, 0x00, 0x10, 0xFF, true, 8},
        {"RC2", MakerOf<Q3T89C51RC2>(), 0xCF, 0x00, 0x10, 0xFF, true, 8},
        {"IC2", MakerOf<Q3T89C51IC2>(), 0xEF, 0x00, 0x10, 0xFF, true, 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto a = r.make(nullptr, nullptr, nullptr);
        EXPECT_EQ(a->HSBEmptyMask(), r.emptyMask);
        EXPECT_EQ(a->HSBLockBit(), r.lockBit);
        unsigned char low = 0x00, high = 0xFF;
        a->SetSizeBit(low);
        a->SetSizeBit(high);
        EXPECT_EQ(low, r.size00);
        EXPECT_EQ(high, r.sizeFF);
        EXPECT_EQ(a->EraseImpulseOnProgram(), r.eraseImpulse);
        EXPECT_EQ(a->PGXL(), r.pgxl);
    }
}

TEST(T89C51xx2Classes, OptionTablesNameOneDeviceBitPerOption)
{
    std::set<uint32_t> seen;
    for (std::span<const T89OptionBit> table :
         {std::span<const T89OptionBit>(kT89HsbOptions), std::span<const T89OptionBit>(kT89Byte5Options)})
        for (const T89OptionBit& o : table) {
            EXPECT_EQ(std::popcount(o.Option), 1) << o.Option;
            EXPECT_EQ(std::popcount(static_cast<unsigned>(o.Bit)), 1) << o.Option;
            EXPECT_TRUE(seen.insert(o.Option).second) << o.Option;
            EXPECT_EQ(o.Option & (kT89OptCode | kT89OptByte1 | kT89OptByte0), 0u) << o.Option;
        }
    EXPECT_EQ(seen.size(), 10u);
}

// Without device parameters there is nothing to drive: every action fails instead of
// reaching through a null record or hardware object.
TEST(T89C51xx2Classes, NoDeviceParametersFailsEveryAction)
{
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    unsigned char byte = 0;
    for (const DeviceRow& d : kDevices) {
        SCOPED_TRACE(d.name);
        auto a = d.make(nullptr, nullptr, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), 0);
        EXPECT_EQ(a->Read(&byte), -1);
        EXPECT_EQ(a->Verify(&byte), -1);
        EXPECT_EQ(a->Program(&byte), -1);
        EXPECT_EQ(a->BlankCheck(), -1);
        EXPECT_EQ(a->Erase(), -1);
    }
}

// ---- whole device --------------------------------------------------------------------------

class T89C51xx2DeviceTest : public T89C51xx2Test, public testing::WithParamInterface<DeviceRow> {};

TEST_P(T89C51xx2DeviceTest, EraseProgramVerifyReadBlankCheck)
{
    const DeviceRow& d = GetParam();
    SimT89C51xx2Chip& c = Chip(d.form, 0x00);
    c.SetCode(0x10, 0x00);
    c.SetRow(1, 0x00);

    const bool page = d.form == SimT89Form::Page;
    ASSERT_EQ(Make(d.make)->Erase(), 0);
    EXPECT_EQ(c.ChipErases(), 1);
    EXPECT_EQ(c.PageLoadTests(), page ? 1 : 0);
    EXPECT_EQ(c.Hsb(), d.erasedHsb);
    EXPECT_EQ(c.ShadowHsb(), page ? std::optional<uint8_t>(d.erasedHsb | 0x20) : std::nullopt);
    EXPECT_EQ(c.Code(0x10), 0xFF);
    EXPECT_EQ(c.Row(1), 0xFF);
    for (uint32_t a : {0x30u, 0x31u, 0x60u, 0x61u})
        EXPECT_EQ(c.Row(a), c.SignatureByte(a)) << "signature copy restored at " << a;
    EXPECT_FALSE(c.Unlocked());

    FillPattern(0, 0x1FF);
    cfg->OptSelected = kT89OptCode | 0x0002 | 0x0020;
    ASSERT_EQ(Make(d.make)->Program(buffer.data()), 0);
    for (uint32_t a = 0; a <= 0x1FF; ++a)
        ASSERT_EQ(c.Code(a), buffer[a]) << a;
    EXPECT_EQ(c.Code(0x200), 0xFF);
    EXPECT_EQ(c.Hsb(), d.programmedHsb);
    EXPECT_EQ(c.Row(4), d.programmedHsb);
    EXPECT_EQ(c.Row(1), 0xFC);
    EXPECT_EQ(c.Row(0), 0xFF);
    EXPECT_EQ(c.Row(5), 0xEF);
    EXPECT_EQ(c.IgnoredPulses(), 0);
    EXPECT_FALSE(c.Unlocked());
    EXPECT_EQ(c.OscillatorOff(), d.form == SimT89Form::Page);

    EXPECT_EQ(Make(d.make)->Verify(buffer.data()), 0);
    const std::vector<uint8_t> written(buffer.begin(), buffer.begin() + 0x200);
    std::fill(buffer.begin(), buffer.end(), 0);
    ASSERT_EQ(Make(d.make)->Read(buffer.data()), 0);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), buffer.begin()));
    EXPECT_EQ(Make(d.make)->BlankCheck(), -1);
    EXPECT_EQ(c.IgnoredPulses(), 0);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, T89C51xx2DeviceTest, testing::ValuesIn(kDevices),
                         [](const testing::TestParamInfo<DeviceRow>& i) { return std::string(i.param.name); });

// ---- programming ---------------------------------------------------------------------------

TEST_F(T89C51xx2Test, PagesAreLoadedFromTheWalkStartToThePageEnd)
{
    struct Case {
        const char* what;
        uint32_t start, last;
        std::vector<size_t> loads; // bytes loaded before each program pulse
    };
    const Case cases[] = {
        {"start inside a page", 0x1234, 0x12FF, {0x4C, 0x80}},
        {"one byte", 0x2345, 0x2345, {1}},
        {"ends inside a page", 0x0100, 0x0190, {0x80, 0x11}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(SimT89Form::SingleStep, 0xFF);
        Walk(k.start, k.last);
        FillPattern(k.start, k.last);
        ASSERT_EQ(Make(MakerOf<Q3T89C51RD2>())->Program(buffer.data()), 0);
        std::vector<size_t> loads;
        for (const auto& op : c.ProgramOps())
            if (op.mode == 12)
                loads.push_back(op.addresses.size());
        EXPECT_EQ(loads, k.loads);
        EXPECT_EQ(c.ProgramOps().front().addresses.front(), k.start);
        for (uint32_t a = k.start; a <= k.last; ++a)
            ASSERT_EQ(c.Code(a), buffer[a]) << a;
        EXPECT_EQ(c.Code(k.start - 1), 0xFF);
    }
}

TEST_F(T89C51xx2Test, PageFormGivesEachPageAnErasePulseBeforeItsProgramPulse)
{
    SimT89C51xx2Chip& c = Chip(SimT89Form::Page, 0xFF);
    c.SetCode(0x1240, 0x00); // a programmed byte: page form rewrites it
    Walk(0x1234, 0x12FF);
    FillPattern(0x1234, 0x12FF);
    ASSERT_EQ(Make(MakerOf<Q3T89C51RB2>())->Program(buffer.data()), 0);
    std::vector<std::pair<size_t, bool>> pages;
    for (const auto& op : c.ProgramOps())
        if (op.mode == 12)
            pages.emplace_back(op.addresses.size(), op.erased);
    const std::vector<std::pair<size_t, bool>> expected = {{0x4C, true}, {0x4C, false}, {0x80, true}, {0x80, false}};
    EXPECT_EQ(pages, expected);
    EXPECT_EQ(c.Code(0x1240), buffer[0x1240]);
    EXPECT_EQ(c.PageLoadTests(), 0);
}

TEST_F(T89C51xx2Test, WithoutCodeOptionOnlyTheExtraRowAndHsbAreWritten)
{
    SimT89C51xx2Chip& c = Chip(SimT89Form::SingleStep, 0xFF);
    c.SetCode(0x20, 0x5A);
    cfg->OptSelected = 0x0010; // byte 5 bit 0
    FillPattern(0, 0x1FF);
    ASSERT_EQ(Make(MakerOf<Q3T89C51RD2>())->Program(buffer.data()), 0);
    EXPECT_EQ(c.Code(0x20), 0x5A);
    EXPECT_EQ(c.Code(0x21), 0xFF);
    EXPECT_EQ(c.ModeEntries(Q3T89C51xx2::kModeReadCode), 0) << "no compare pass";
    for (const auto& op : c.ProgramOps())
        EXPECT_EQ(op.mode, 9);
    EXPECT_EQ(c.Row(5), 0xFE);
    EXPECT_EQ(c.Row(1), 0xFC);
    EXPECT_EQ(c.Hsb(), 0x7F); // the lock bit 7 cleared
}

TEST_F(T89C51xx2Test, OptionItemsGiveRowBytesOneAndZero)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> items;
        uint8_t byte1, byte0;
    };
    const Case cases[] = {
        {"no items", {}, 0xFC, 0xFF},
        {"other items only", {{0x0002, 0x00}, {0x2000, 0x12}}, 0xFC, 0xFF},
        {"both items", {{0x0800, 0xA5}, {0x1000, 0x3C}}, 0xA5, 0x3C},
        {"the last item of a bit counts", {{0x0800, 0xF0}, {0x0800, 0x81}}, 0x81, 0xFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(SimT89Form::Page, 0xFF);
        Items(k.items);
        cfg->OptSelected = 0;
        ASSERT_EQ(Make(MakerOf<Q3T89C51IB2>())->Program(buffer.data()), 0);
        EXPECT_EQ(c.Row(1), k.byte1);
        EXPECT_EQ(c.Row(0), k.byte0);
        EXPECT_EQ(Make(MakerOf<Q3T89C51IB2>())->Verify(buffer.data()), 0);
    }
}

// A row byte the device cannot take (bits only clear on the single-step part) fails the
// program at its check, not silently.
TEST_F(T89C51xx2Test, RowByteTheDeviceDidNotTakeFailsTheProgram)
{
    SimT89C51xx2Chip& c = Chip(SimT89Form::SingleStep, 0xFF);
    c.SetRow(5, 0x00);
    cfg->OptSelected = 0;
    ctrl.MessageId = 0;
    EXPECT_EQ(Make(MakerOf<Q3T89C51RD2>())->Program(buffer.data()), -1);
    EXPECT_EQ(ctrl.MessageId.load(), Q3T89C51xx2::kMsgRowByte5);
    EXPECT_EQ(c.Hsb(), 0xFF) << "the HSB step is not reached";
    EXPECT_FALSE(SuppliesOn());
}

// A code byte the device cannot take (bits only clear on the single-step part) fails the
// program at its compare pass, before the extra row and the HSB are touched.
TEST_F(T89C51xx2Test, CodeByteTheDeviceDidNotTakeFailsBeforeTheExtraRow)
{
    SimT89C51xx2Chip& c = Chip(SimT89Form::SingleStep, 0xFF);
    c.SetCode(0x10, 0x00);
    Walk(0, 0x7F);
    FillPattern(0, 0x7F);
    buffer[0x10] = 0xA5;
    cfg->OptSelected = kT89OptCode | 0x0002;
    auto a = Make(MakerOf<Q3T89C51RD2>());
    EXPECT_EQ(a->Program(buffer.data()), -1);
    const TAG_ALGO_ERRORINFO* e = a->GetErrorInfo();
    EXPECT_EQ(e->ErrAddr, 0x10u);
    EXPECT_EQ(e->ErrExpected, 0xA5u);
    EXPECT_EQ(e->ErrRead, 0x00u);
    EXPECT_EQ(e->ErrCode, 1);
    for (const auto& op : c.ProgramOps())
        EXPECT_EQ(op.mode, 12) << "no extra-row program";
    EXPECT_EQ(c.Row(4), 0xFF);
    EXPECT_EQ(c.Hsb(), 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

// A chip whose HSB keeps its value through every write: neither a program that has to change
// the HSB nor an erase may report success.
TEST_F(T89C51xx2Test, HsbThatDoesNotTakeFailsProgramAndErase)
{
    for (const DeviceRow& d : {kDevices[0], kDevices[3]}) {
        SCOPED_TRACE(d.name);
        SimT89C51xx2Chip& c = Chip(d.form, 0x00, true);
        cfg->OptSelected = 0x0002;
        EXPECT_EQ(Make(d.make)->Program(buffer.data()), -1);
        EXPECT_GT(c.HsbWrites(), 0);
        EXPECT_FALSE(SuppliesOn());
        EXPECT_EQ(Make(d.make)->Erase(), -1);
        EXPECT_EQ(c.ChipErases(), 1);
        EXPECT_FALSE(SuppliesOn());
    }
}

// ---- the chip checks the protocol ------------------------------------------------------------

// Device classes that drive the chip the wrong way; the chip in the socket must notice.
class RowLoadedInCodeLoadMode : public Q3T89C51RD2 {
public:
    using Q3T89C51RD2::Q3T89C51RD2;
    unsigned short PGXL() override { return kModeLoad; }
};

class OscillatorCommandWithWritePulses : public Q3T89C51RB2 {
public:
    using Q3T89C51RB2::Q3T89C51RB2;
    void Disable32KHzOscillator() override
    {
        SetDeviceMode(kModeOscillator);
        Short(24);
        Timer(10000);
        WriteDataByte(0, 0x69);
        Short(14);
        WriteDataByte(0, 0x96);
        Short(14);
    }
};

// Leaves one line of the programming mode off after the power-up.
template <void (Hdw::*Drop)()>
class DropsLineAfterPowerUp : public Q3T89C51RD2 {
public:
    using Q3T89C51RD2::Q3T89C51RD2;
    void Disable32KHzOscillator() override { (mpHdw->*Drop)(); }
};

TEST_F(T89C51xx2Test, ChipRefusesStepsTheDeviceDoesNotTake)
{
    struct Case {
        const char* what;
        Maker make;
        SimT89Form form;
        short result;
        std::function<bool(const SimT89C51xx2Chip&)> refused;
    };
    const auto ignored = [](const SimT89C51xx2Chip& c) { return c.IgnoredPulses() > 0; };
    const auto untouched = [](const SimT89C51xx2Chip& c) { return c.Unlocks() == 0 && c.ProgramOps().empty(); };
    // clang-format off
    const Case cases[] = {
        {"extra-row bytes loaded in the code-load mode", MakerOf<RowLoadedInCodeLoadMode>(), SimT89Form::SingleStep, -1, ignored},
        {"oscillator command with 10 ms pulses", MakerOf<OscillatorCommandWithWritePulses>(), SimT89Form::Page, 0,
         [](const SimT89C51xx2Chip &c) { return c.IgnoredPulses() > 0 && !c.OscillatorOff(); }},
        {"P3.0 low", MakerOf<DropsLineAfterPowerUp<&Hdw::ResetP3_0>>(), SimT89Form::SingleStep, -1, untouched},
        {"P3.1 low", MakerOf<DropsLineAfterPowerUp<&Hdw::ResetP3_1>>(), SimT89Form::SingleStep, -1, untouched},
        {"crystal off", MakerOf<DropsLineAfterPowerUp<&Hdw::ResetQuarz>>(), SimT89Form::SingleStep, -1, untouched},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(k.form, 0xFF);
        Walk(0, 0x7F);
        FillPattern(0, 0x7F);
        EXPECT_EQ(Make(k.make)->Program(buffer.data()), k.result);
        EXPECT_TRUE(k.refused(c));
        EXPECT_FALSE(SuppliesOn());
    }
}

// ---- verify and blank check ----------------------------------------------------------------

TEST_F(T89C51xx2Test, VerifyReportsTheFirstDifference)
{
    struct Case {
        const char* what;
        std::function<void(SimT89C51xx2Chip&)> change;
        int message; // 0: a code byte
    };
    // clang-format off
    const Case cases[] = {
        {"code byte", [](SimT89C51xx2Chip &c) { c.SetCode(0x123, 0x00); }, 0},
        {"signature copy", [](SimT89C51xx2Chip &c) { c.SetRow(0x61, 0xFF); }, Q3T89C51xx2::kMsgSignatureCopy},
        {"byte 1", [](SimT89C51xx2Chip &c) { c.SetRow(1, 0xFD); }, Q3T89C51xx2::kMsgRowByte1},
        {"byte 0", [](SimT89C51xx2Chip &c) { c.SetRow(0, 0x7F); }, Q3T89C51xx2::kMsgRowByte0},
        {"byte 5", [](SimT89C51xx2Chip &c) { c.SetRow(5, 0xFF); }, Q3T89C51xx2::kMsgRowByte5},
        {"HSB", [](SimT89C51xx2Chip &c) { c.SetHsb(0xCF); }, Q3T89C51xx2::kMsgHsb},
        {"HSB copy", [](SimT89C51xx2Chip &c) { c.SetRow(4, 0xCF); }, Q3T89C51xx2::kMsgRowByte4},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(SimT89Form::Page, 0xFF);
        FillPattern(0, 0x1FF);
        cfg->OptSelected = kT89OptCode | 0x0004 | 0x0020;
        ASSERT_EQ(Make(MakerOf<Q3T89C51RB2>())->Program(buffer.data()), 0);
        ASSERT_EQ(c.Hsb(), 0xFD);
        k.change(c);
        ctrl.MessageId = 0;
        auto a = Make(MakerOf<Q3T89C51RB2>());
        EXPECT_EQ(a->Verify(buffer.data()), -1);
        if (k.message == 0) {
            const TAG_ALGO_ERRORINFO* e = a->GetErrorInfo();
            EXPECT_EQ(e->ErrAddr, 0x123u);
            EXPECT_EQ(e->ErrExpected, buffer[0x123]);
            EXPECT_EQ(e->ErrRead, 0x00u);
            EXPECT_EQ(e->ErrCode, 1);
        } else {
            EXPECT_EQ(ctrl.MessageId.load(), k.message);
        }
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(T89C51xx2Test, BlankCheckNamesWhatIsNotEmpty)
{
    struct Case {
        const char* what;
        std::function<void(SimT89C51xx2Chip&)> change;
        short result;
        int message;
    };
    // clang-format off
    const Case cases[] = {
        {"fresh device", [](SimT89C51xx2Chip &) {}, 1, 0},
        {"signature copy erased", [](SimT89C51xx2Chip &c) { for (uint32_t a : {0x30u, 0x31u, 0x60u, 0x61u}) c.SetRow(a, 0xFF); }, 1, 0},
        {"HSB bits outside the empty mask", [](SimT89C51xx2Chip &c) { c.SetHsb(0xDF); }, 1, 0},
        {"code byte", [](SimT89C51xx2Chip &c) { c.SetCode(0x1FF, 0xFE); }, -1, 0},
        {"HSB", [](SimT89C51xx2Chip &c) { c.SetHsb(0xCE); }, -1, Q3T89C51xx2::kMsgHsb},
        {"signature copy", [](SimT89C51xx2Chip &c) { c.SetRow(0x30, 0x00); }, -1, Q3T89C51xx2::kMsgSignatureCopy},
        {"byte 1", [](SimT89C51xx2Chip &c) { c.SetRow(1, 0xFC); }, -1, Q3T89C51xx2::kMsgRowByte1},
        {"byte 0", [](SimT89C51xx2Chip &c) { c.SetRow(0, 0xFE); }, -1, Q3T89C51xx2::kMsgRowByte0},
        {"byte 5", [](SimT89C51xx2Chip &c) { c.SetRow(5, 0xEF); }, -1, Q3T89C51xx2::kMsgRowByte5},
        {"byte 4", [](SimT89C51xx2Chip &c) { c.SetRow(4, 0xCF); }, -1, Q3T89C51xx2::kMsgRowByte4},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(SimT89Form::Page, 0xFF);
        k.change(c);
        ctrl.MessageId = 0;
        auto a = Make(MakerOf<Q3T89C51RB2>());
        EXPECT_EQ(a->BlankCheck(), k.result);
        if (k.result == -1 && k.message == 0) {
            EXPECT_EQ(a->GetErrorInfo()->ErrAddr, 0x1FFu);
            EXPECT_EQ(a->GetErrorInfo()->ErrExpected, 0xFFu);
            EXPECT_EQ(a->GetErrorInfo()->ErrRead, 0xFEu);
        }
        if (k.message != 0) {
            EXPECT_EQ(ctrl.MessageId.load(), k.message);
        }
        EXPECT_FALSE(SuppliesOn());
    }
}

TEST_F(T89C51xx2Test, ErasedHsbMustShowTheEmptyBitsWithoutTheLockBit)
{
    struct Case {
        const char* name;
        Maker make;
        SimT89Form form;
        uint8_t blank, notBlank;
    };
    const Case cases[] = {
        {"RD2", MakerOf<Q3T89C51RD2>(), SimT89Form::SingleStep, 0x67, 0x66},
        {"RB2", MakerOf<Q3T89C51RB2>(), SimT89Form::Page, 0xCF, 0xC7},
        {"IB2", MakerOf<Q3T89C51IB2>(), SimT89Form::Page, 0xEF, 0xCF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Chip(k.form, k.blank);
        EXPECT_EQ(Make(k.make)->BlankCheck(), 1);
        Chip(k.form, k.notBlank);
        EXPECT_EQ(Make(k.make)->BlankCheck(), -1);
    }
}

// ---- identity, read, failures ----------------------------------------------------------------

TEST_F(T89C51xx2Test, WrongIdentityStopsOnlyTheFirstActionOfAnObject)
{
    SimT89C51xx2Chip& c = Chip(SimT89Form::Page, 0xFF);
    c.SetSignature(0x58D7FC20);
    FillPattern(0, 0x1FF);
    auto a = Make(MakerOf<Q3T89C51RC2>());
    EXPECT_EQ(a->Program(buffer.data()), -1);
    const TAG_ALGO_ERRORINFO* e = a->GetErrorInfo();
    EXPECT_EQ(e->ErrKind, 2);
    EXPECT_EQ(e->ErrCode, 1);
    EXPECT_EQ(e->ErrExpected, kIdent);
    EXPECT_EQ(e->ErrRead, 0x58D7FCu);
    EXPECT_TRUE(c.ProgramOps().empty());
    EXPECT_EQ(c.Code(0), 0xFF);
    EXPECT_FALSE(SuppliesOn());

    a->SetEpNumber(1);
    EXPECT_EQ(a->Read(buffer.data()), 0) << "a later action reads without comparing";
    EXPECT_EQ(a->SignatureRead(), 0x58D7FC20u);

    // The right device first, then a wrong one for the same object.
    SimT89C51xx2Chip& right = Chip(SimT89Form::Page, 0xFF);
    auto b = Make(MakerOf<Q3T89C51RC2>());
    EXPECT_EQ(b->BlankCheck(), 1);
    right.SetSignature(0x58D7FC20);
    EXPECT_EQ(b->Read(buffer.data()), 0);
    EXPECT_EQ(b->SignatureRead(), 0x58D7FC20u);
}

TEST_F(T89C51xx2Test, ReadUpdatesTheOptionsFromTheDevice)
{
    struct Case {
        const char* what;
        uint32_t offered, before;
        uint8_t hsb, byte5;
        uint32_t after;
    };
    const Case cases[] = {
        {"all cleared, all offered", 0x1FFF, 0x1801, 0x00, 0xEE, 0x1FFF},
        {"none cleared", 0x1FFF, 0x1FFF, 0xFF, 0xFF, 0x1801},
        {"bits 7, 5, 3 not offered stay", 0x187F, 0x0281, 0x00, 0xFF, 0x02CF},
        {"HSB bit 5 gives 0x80 and 0x400", 0x1FFF, 0x0001, 0xDF, 0xFF, 0x0481},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(SimT89Form::SingleStep, k.hsb);
        c.SetRow(5, k.byte5);
        c.SetRow(1, 0x42);
        c.SetRow(0, 0x24);
        Items({{0x0800, 0xFC}, {0x1000, 0xFF}, {0x0002, 0}});
        cfg->OptAvail = k.offered;
        cfg->OptSelected = k.before;
        ASSERT_EQ(Make(MakerOf<Q3T89C51RD2>())->Read(buffer.data()), 0);
        EXPECT_EQ(cfg->OptSelected, k.after);
        EXPECT_EQ(cfg->OptionTable[0].DefaultValue, 0x42);
        EXPECT_EQ(cfg->OptionTable[1].DefaultValue, 0x24);
        EXPECT_EQ(cfg->OptionTable[2].DefaultValue, 0);
    }
}

TEST_F(T89C51xx2Test, StuckPulseOrCancelFailsAndPowersDown)
{
    struct Case {
        const char* what;
        std::function<short(Q3T89C51xx2&, uint8_t*)> action;
    };
    // clang-format off
    const Case cases[] = {
        {"program", [](Q3T89C51xx2 &a, uint8_t *b) { return a.Program(b); }},
        {"erase", [](Q3T89C51xx2 &a, uint8_t *) { return a.Erase(); }},
        {"read", [](Q3T89C51xx2 &a, uint8_t *b) { return a.Read(b); }},
        {"verify", [](Q3T89C51xx2 &a, uint8_t *b) { return a.Verify(b); }},
        {"blank check", [](Q3T89C51xx2 &a, uint8_t *) { return a.BlankCheck(); }},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimT89C51xx2Chip& c = Chip(SimT89Form::Page, 0xFF);
        sim.Port().SetAccessNs(200'000); // polls advance the clock towards the time-out
        sim.Instrument().SetBusyStuck(true);
        EXPECT_EQ(k.action(*Make(MakerOf<Q3T89C51IC2>()), buffer.data()), -1) << "stuck busy";
        sim.Instrument().SetBusyStuck(std::nullopt);
        sim.Port().SetAccessNs(1000);
        EXPECT_FALSE(SuppliesOn());
        EXPECT_EQ(c.ChipErases(), 0);

        ctrl.CancelFlag = 1;
        EXPECT_EQ(k.action(*Make(MakerOf<Q3T89C51IC2>()), buffer.data()), -1) << "cancelled";
        ctrl.CancelFlag = 0;
        EXPECT_FALSE(SuppliesOn());
    }
}

// A bad pin list fails Init; a missing buffer fails the actions that need one, while the
// extra row alone needs none.
TEST_F(T89C51xx2Test, BadPinListOrMissingBufferFailsCleanly)
{
    SimT89C51xx2Chip& c = Chip(SimT89Form::SingleStep, 0xFF);
    std::strcpy(cfg->Dc.VccPins, "4x");
    EXPECT_EQ(MakerOf<Q3T89C51RD2>()(hdwObj.get(), &para, &ui)->Init(), 0);
    std::strcpy(cfg->Dc.VccPins, "40");

    EXPECT_EQ(Make(MakerOf<Q3T89C51RD2>())->Program(nullptr), -1);
    EXPECT_EQ(Make(MakerOf<Q3T89C51RD2>())->Verify(nullptr), -1);
    EXPECT_EQ(Make(MakerOf<Q3T89C51RD2>())->Read(nullptr), -1);
    EXPECT_TRUE(c.ProgramOps().empty());
    cfg->OptSelected = 0x0020;
    EXPECT_EQ(Make(MakerOf<Q3T89C51RD2>())->Program(nullptr), 0);
    EXPECT_EQ(c.Row(5), 0xEF);
    EXPECT_EQ(Make(MakerOf<Q3T89C51RD2>())->Verify(nullptr), 0);
}
