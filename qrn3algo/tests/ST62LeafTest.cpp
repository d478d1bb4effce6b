// The ten ST62 device groups: their constants, and that each constant changes what goes
// to the device (data inversion, SDOP mask, register addresses, reserved option bits,
// power sequence).
#include <functional>

#include "ST62Fixture.h"

namespace {

struct LeafRow {
    const char* name;
    std::function<Q4MCU_ST62Txx*(McuHdw*, TAG_DEVICE_PARA*, TAG_UI_ALGODATA_QRN3*)> make;
    unsigned short invert;
    unsigned char sdop, drbr, eectl;
    unsigned short reservedValue, reservedBits, reservedBitsNP;
    SimSt62Variant chip; // the device that fits
};

template <class Leaf>
Q4MCU_ST62Txx* Make(McuHdw* h, TAG_DEVICE_PARA* p, TAG_UI_ALGODATA_QRN3* u)
{
    return new Leaf(h, p, u);
}

const LeafRow kLeaves[] = {
    {"T00", Make<Q4MCU_ST62T00>, 1, 0x80, 0x00, 0x00, 0x0414, 0xFC34, 0x0000, {true, 0x80, 0, 0}},
    {"T08", Make<Q4MCU_ST62T08>, 1, 0x80, 0x00, 0x00, 0x0010, 0xFC30, 0x0000, {true, 0x80, 0, 0}},
    {"T15", Make<Q4MCU_ST62T15>, 1, 0x80, 0x00, 0x00, 0x0000, 0xFC30, 0x0000, {true, 0x80, 0, 0}},
    {"T18", Make<Q4MCU_ST62T18>, 1, 0x40, 0x00, 0x00, 0x0010, 0xE410, 0x0000, {true, 0x40, 0, 0}},
    {"T28", Make<Q4MCU_ST62T28>, 1, 0x40, 0x00, 0x00, 0x0000, 0xE410, 0x0000, {true, 0x40, 0, 0}},
    {"T30", Make<Q4MCU_ST62T30>, 1, 0x40, 0xCB, 0xDF, 0x0000, 0x0080, 0x0080, {true, 0x40, 0xCB, 0xDF}},
    {"T52", Make<Q4MCU_ST62T52>, 0, 0x04, 0xE8, 0xEA, 0x0400, 0xEC10, 0x0000, {false, 0x04, 0xE8, 0xEA}},
    {"T53", Make<Q4MCU_ST62T53>, 0, 0x04, 0xE8, 0xEA, 0x0800, 0xEC00, 0x0000, {false, 0x04, 0xE8, 0xEA}},
    {"T52C", Make<Q4MCU_ST62T52C>, 1, 0x04, 0xE8, 0xEA, 0x0400, 0xEC10, 0x0000, {true, 0x04, 0xE8, 0xEA}},
    {"T53C", Make<Q4MCU_ST62T53C>, 1, 0x04, 0xE8, 0xEA, 0x0800, 0xEC00, 0x0000, {true, 0x04, 0xE8, 0xEA}},
};

using St62LeafTest = St62Test;

TEST_F(St62LeafTest, EachGroupAnswersItsConstants)
{
    for (const LeafRow& row : kLeaves) {
        std::unique_ptr<Q4MCU_ST62Txx> a(row.make(hdwObj.get(), &para, &ui));
        EXPECT_EQ(a->InvertSDIN(), row.invert) << row.name;
        EXPECT_EQ(a->GetPin_SDOP(), row.sdop) << row.name;
        EXPECT_EQ(a->GetReg_DRBR(), row.drbr) << row.name;
        EXPECT_EQ(a->GetReg_EECTL(), row.eectl) << row.name;
        EXPECT_EQ(a->GetOptionWordReservedValue(), row.reservedValue) << row.name;
        EXPECT_EQ(a->GetOptionWordReservedBits(), row.reservedBits) << row.name;
        EXPECT_EQ(a->GetOptionWordReservedBitsNP(), row.reservedBitsNP) << row.name;
    }
    Q4MCU_ST62T52C t52c(hdwObj.get(), &para, &ui);
    EXPECT_EQ(t52c.InvertSDIN(), 1);
    EXPECT_EQ(t52c.GetPin_SDOP(), 0x04);
}

// Every group powers its device, raises TM2 and the test pin, clocks 32 times before reset,
// sends its bytes complemented or not, and sets its SDOP mask.
TEST_F(St62LeafTest, EachGroupEntersProgrammingModeOnItsDevice)
{
    for (const LeafRow& row : kLeaves) {
        SimSt62Chip& c = Insert(row.chip);
        std::unique_ptr<Q4MCU_ST62Txx> a(row.make(hdwObj.get(), &para, &ui));
        a->SetAlgoCtrlData(&ctrl);
        ASSERT_EQ(a->Init(), 1);
        ASSERT_EQ(a->Setup(5.0f, 13.0f), 0) << row.name;
        hdwObj->EndKrnlOperation();
        ASSERT_EQ(c.ResetRises().size(), 1u) << row.name;
        const SimSt62Chip::Entry& entry = c.ResetRises().front();
        EXPECT_TRUE(entry.tm2) << row.name;
        EXPECT_TRUE(entry.testPin) << row.name;
        EXPECT_GE(entry.clocksBefore, 32u) << row.name;
        EXPECT_EQ(entry.sdin, row.invert != 0) << row.name << ": idle data line";
        // Seven handshake cycles of 0x00, then the write command 0x0D.
        ASSERT_GE(c.WireWords().size(), 8u);
        EXPECT_EQ(c.WireWords()[0] & 0xFF, row.invert ? 0xFF : 0x00) << row.name;
        EXPECT_EQ(c.WireWords()[7] & 0xFF, row.invert ? 0xF2 : 0x0D) << row.name;
        EXPECT_EQ(c.Register(0xC5), row.sdop) << row.name;
        a->ShutDown();
        EXPECT_FALSE(DevicePowered()) << row.name;
    }
}

// A group driven on another group's device fails the entry: the constants are what the
// device sees.
TEST_F(St62LeafTest, AGroupOnAnotherGroupsDeviceFailsToEnter)
{
    struct Case {
        const char* what;
        std::function<Q4MCU_ST62Txx*(McuHdw*, TAG_DEVICE_PARA*, TAG_UI_ALGODATA_QRN3*)> make;
        SimSt62Variant chip;
    };
    const Case cases[] = {
        {"T52 sends plain bytes to a T52C", Make<Q4MCU_ST62T52>, kSt62T52CChip},
        {"T52C sends complemented bytes to a T52", Make<Q4MCU_ST62T52C>, kSt62T52Chip},
        {"T18 sets SDOP 0x40 on a T00", Make<Q4MCU_ST62T18>, kSt62T00Chip},
        {"T00 sets SDOP 0x80 on a T18", Make<Q4MCU_ST62T00>, kSt62T18Chip},
        {"the family base has no power sequence", Make<Q4MCU_ST62Txx>, kSt62T00Chip},
    };
    for (const Case& k : cases) {
        SimSt62Chip& c = Insert(k.chip);
        std::unique_ptr<Q4MCU_ST62Txx> a(k.make(hdwObj.get(), &para, &ui));
        a->SetAlgoCtrlData(&ctrl);
        ASSERT_EQ(a->Init(), 1);
        ctrl.MessageId = 0;
        EXPECT_EQ(a->Setup(5.0f, 13.0f), -1) << k.what;
        EXPECT_EQ(ctrl.MessageId.load(), st62msg::kSetupFailed) << k.what;
        EXPECT_FALSE(c.InProgrammingMode()) << k.what;
        EXPECT_FALSE(DevicePowered()) << k.what;
    }
}

TEST_F(St62LeafTest, EepromGroupsUseTheirOwnBankAndControlRegisters)
{
    SetArray(0x800, 0x7F, 0x3F);
    cfg->OptSelected = 0x40000;
    for (uint32_t i = 0; i < 0x40; ++i)
        buffer[0x880 + i] = static_cast<uint8_t>(0xA0 + i);

    SimSt62Chip& c = Insert(kSt62T30Chip);
    auto t30 = MakeAlgo<Q4MCU_ST62T30>();
    ASSERT_EQ(t30->Program(buffer.data()), 0);
    EXPECT_EQ(c.Eeprom(0x3F), 0xDF);
    EXPECT_EQ(c.Register(0xCB), 0x01) << "bank 0 selected in the T30's bank register";

    // The T30's registers on a device with the T52's: the bank register does not answer.
    Insert(SimSt62Variant{true, 0x40, 0xE8, 0xEA});
    ui.ErrorInfo = {};
    auto wrong = MakeAlgo<Q4MCU_ST62T30>();
    EXPECT_EQ(wrong->Read(buffer.data()), -1);
    EXPECT_EQ(ui.ErrorInfo.ErrKind, 9);
    EXPECT_EQ(ui.ErrorInfo.ErrCode, st62msg::kNoRegisterEcho);
}

} // namespace
