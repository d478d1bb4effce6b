// Zero-power SRAM modules over the flash hardware (its write-enable lines) and the zero-power
// model: each package's address mapping, fixed lines, Vcc pin and write-enable pin.
#include <gtest/gtest.h>

#include <string>

#include "EpFlashHdw.h"
#include "EpromAlgoFixture.h"
#include "SimZeropowerChip.h"
#include "Zeropower.h"

namespace {

struct Module {
    const char* name;
    uint32_t lastAddr;
    uint16_t pins;
    uint16_t wePin;
    int vccPin;
    uint32_t fixedLines;
    uint32_t walkStart; // the walk covers walkStart .. walkStart + 0x3F
};

const Module k32Pin8K{"Pins32_8K", 0x1FFF, 32, 29, 32, 0x2000, 0x1FC0};
const Module k34Pin8K{"Pins34_8K", 0x1FFF, 34, 33, 34, 0x22000, 0x1FC0};
const Module k34Pin32K{"Pins34_32K", 0x7FFF, 34, 33, 34, 0x20000, 0x3FE0};
const Module k36Pin512K{"Pins36_512K", 0x7FFFF, 36, 29, 36, 0, 0x3FFE0};

class ZeropowerTest : public EpromAlgoTest, public ::testing::WithParamInterface<Module> {
protected:
    void Use(const Module& m)
    {
        module = m;
        hdwObj = std::make_unique<Flash8Hdw>(6);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
        rec = Record<Zeropower_CFG_STRUCT>(8, m.lastAddr);
        rec->Voltage0 = 5.0f;
        rec->ZpDataWord = 0x00;
        rec->ZpWordA = m.pins;
        rec->ZpWordB = m.wePin;
        rec->ZpLongA = 1000;
        rec->ZpLongB = 2500;
        chip = std::make_unique<SimZeropowerChip>(SimZeropowerOptions{m.lastAddr + 1, m.vccPin, m.wePin, m.fixedLines});
        InsertChip(*chip);
        SetBuffer(m.lastAddr + 1, 8);
        ui.Range[0].DevStart = m.walkStart;
        ui.Range[0].BufStart = m.walkStart;
        ui.Range[0].BufEnd = m.walkStart + 0x3F;
    }

    void TearDown() override
    {
        algo.reset();
        socket->Insert(nullptr);
        chip.reset();
        EpromAlgoTest::TearDown();
    }

    AlgoBaseEp& New() { return Make(37); }

    Zeropower_CFG_STRUCT* rec = nullptr;
    std::unique_ptr<SimZeropowerChip> chip;
    Module module{};
};

TEST_P(ZeropowerTest, ProgramVerifyReadEraseRoundTrip)
{
    Use(GetParam());
    const auto p = Pattern(0x40);
    std::copy(p.begin(), p.end(), buffer.begin() + module.walkStart);
    EXPECT_EQ(New().Program(), 0);
    for (uint32_t i = 0; i < 0x40; ++i)
        ASSERT_EQ(chip->Byte(module.walkStart + i), p[i]) << i;
    EXPECT_EQ(chip->Byte(module.walkStart - 1), 0x5A);
    EXPECT_EQ(chip->Deselected(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), buffer.begin() + module.walkStart));

    EXPECT_EQ(New().Erase(), 0);
    EXPECT_EQ(chip->Byte(module.walkStart), 0x00);
    EXPECT_EQ(chip->Byte(module.walkStart + 0x3F), 0x00);
    EXPECT_EQ(New().BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(ZeropowerTest, VerifyDifferenceNamesTheByteAndTheResumePoint)
{
    Use(GetParam());
    EXPECT_EQ(New().Erase(), 0);
    std::fill(buffer.begin(), buffer.end(), 0x00);
    buffer[module.walkStart + 5] = 0x21;
    auto& a = New();
    EXPECT_EQ(a.Verify(), -1);
    EXPECT_EQ(a.GetErrorInfo()->ErrAddr, module.walkStart + 5);
    EXPECT_EQ(a.GetErrorInfo()->ErrExpected, 0x21u);
    EXPECT_EQ(a.GetErrorInfo()->ErrRead, 0x00u);
    EXPECT_EQ(a.GetErrorInfo()->BatchSub, module.walkStart + 6);
}

TEST_P(ZeropowerTest, CancelAndUnwiredRecordsEndWithTheSuppliesOff)
{
    Use(GetParam());
    ctrl.CancelFlag = 1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(New().Read(), -1);
    ctrl.CancelFlag = 0;
    rec->ZpWordB = 30;
    EXPECT_EQ(New().Program(), -1);
    rec->ZpWordB = module.wePin;
    rec->ZpWordA = 28;
    EXPECT_EQ(New().Erase(), -1);
    EXPECT_LE(chip->Writes(), 1);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Modules, ZeropowerTest, ::testing::Values(k32Pin8K, k34Pin8K, k34Pin32K, k36Pin512K),
                         [](const auto& param) { return std::string(param.param.name); });

// Device address bits 14, 15 and 18 travel on lines 0x8000, 0x40000 and 0x80000; the fixed
// lines of a 34-pin module follow its size.
TEST(ZeropowerLines, AddressBitsAndFixedLines)
{
    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0);
    auto* rec = reinterpret_cast<Zeropower_CFG_STRUCT*>(record.data());
    AlgoStrC<Zeropower_CFG_STRUCT>(rec).SetIdent();
    TAG_DEVICE_PARA para{};
    para.CfgStruct = rec;
    TAG_UI_ALGODATA_QRN3 ui{};
    Zeropower z(nullptr, &para, &ui);
    EXPECT_EQ(z.AddressLines(0x4000), 0x8000u);
    EXPECT_EQ(z.AddressLines(0x8000), 0x40000u);
    EXPECT_EQ(z.AddressLines(0x40000), 0x80000u);
    EXPECT_EQ(z.AddressLines(0x31234), 0x31234u);
}

} // namespace
