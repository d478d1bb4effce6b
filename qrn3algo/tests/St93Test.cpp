// Microwire EEPROMs (St93, St93_Seq) over the Serial93 adapter and the 93Cxx chip model.
#include <gtest/gtest.h>

#include <string>

#include "SerialFixture.h"
#include "SimMicrowireChip.h"
#include "St93.h"

namespace {

struct MwDevice {
    const char* name;
    uint32_t algo;
    uint8_t width;
    uint32_t lastAddr;
    uint8_t commandBits;
    SimMicrowireOptions chip;
};

// 93C46 in both organisations, 93C56 (eight address bits) and the 93CS46 and 93CS56 with a
// protect register.
const MwDevice k93C46x16{"93C46 x16", 401, 16, 0x3F, 6, {64, 6, false, 6, 4'000'000}};
const MwDevice k93C46x8{"93C46 x8", 401, 8, 0x7F, 7, {64, 6, false, 6, 4'000'000}};
const MwDevice k93C56x16{"93C56 x16", 401, 16, 0x7F, 8, {128, 8, false, 8, 4'000'000}};
const MwDevice k93CS46{"93CS46", 404, 16, 0x3F, 6, {64, 6, true, 6, 4'000'000}};
const MwDevice k93CS56{"93CS56", 404, 16, 0x7F, 8, {128, 8, true, 8, 4'000'000}};

class St93Test : public SerialAlgoTest, public ::testing::WithParamInterface<MwDevice> {
protected:
    void Use(const MwDevice& d)
    {
        SerialHardware<Serial93Hdw>(15);
        rec = Record<St93_CFG_STRUCT>(d.width, d.lastAddr);
        rec->BlankValue = d.width == 16 ? 0xFFFF : 0xFF;
        rec->MwCommandBits = d.commandBits;
        rec->WriteTime = 10.0f;
        rec->SetupWord = 0;
        rec->SeqLimit = d.commandBits == 8 ? 1 : 0;
        rec->ProtectRegWord = 1;
        rec->AvailOptions = d.algo == 404 ? 0x3001 : 1;
        mw = &Insert(std::make_unique<SimMicrowireChip>(sim.Instrument(), d.chip));
        const size_t bytes = (d.lastAddr + 1) * d.width / 8;
        SetBuffer(bytes + (d.algo == 404 ? 4 : 0), d.width);
        ui.Range[0].BufEnd = static_cast<uint32_t>(bytes - 1);
        device = d;
    }

    AlgoBaseEp& New() { return Make(device.algo); }

    uint16_t ChipUnit(uint32_t a) const
    {
        if (device.width == 16)
            return mw->Word(a);
        const uint16_t w = mw->Word(a / 2);
        return (a & 1) ? static_cast<uint16_t>(w >> 8) : static_cast<uint16_t>(w & 0xFF);
    }

    size_t DataBytes() const { return (device.lastAddr + 1) * device.width / 8; }

    St93_CFG_STRUCT* rec = nullptr;
    SimMicrowireChip* mw = nullptr;
    MwDevice device{};
};

TEST_P(St93Test, ProgramVerifyReadEraseRoundTrip)
{
    Use(GetParam());
    const auto pattern = Pattern(DataBytes());
    std::copy(pattern.begin(), pattern.end(), buffer.begin());

    EXPECT_EQ(New().Program(), 0);
    for (uint32_t a = 0; a <= device.lastAddr; ++a) {
        const uint16_t want =
            device.width == 16 ? static_cast<uint16_t>(pattern[2 * a] | pattern[2 * a + 1] << 8) : pattern[a];
        ASSERT_EQ(ChipUnit(a), want) << a;
    }
    EXPECT_EQ(New().Verify(), 0);
    EXPECT_EQ(New().BlankCheck(), -1);

    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), buffer.begin()));

    EXPECT_EQ(device.algo == 404 ? New().Erase() : New().Erase(), device.algo == 404 ? 0 : 1);
    EXPECT_EQ(mw->Word(0), 0xFFFF);
    EXPECT_EQ(New().BlankCheck(), 1);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(St93Test, VerifyNamesTheFirstDifference)
{
    Use(GetParam());
    EXPECT_EQ(New().Program(), 0);
    mw->SetWord(3, 0x1234);
    auto& a = New();
    EXPECT_EQ(a.Verify(), -1);
    const auto* e = a.GetErrorInfo();
    EXPECT_EQ(e->ErrAddr, device.width == 16 ? 3u : 6u);
    EXPECT_EQ(e->ErrCode, 1);
    EXPECT_EQ(e->ErrRead, device.width == 16 ? 0x1234u : 0x34u);
}

TEST_P(St93Test, WriteCycleThatNeverEndsFailsTheProgram)
{
    Use(GetParam());
    std::fill(buffer.begin(), buffer.end(), 0x5A);
    mw->SetWriteStuck(true);
    EXPECT_EQ(New().Program(), -1);
    EXPECT_NE(mw->Word(0), 0x5A5A);
    EXPECT_FALSE(SuppliesOn());
}

TEST_P(St93Test, CancelEndsTheActionWithTheSuppliesOff)
{
    Use(GetParam());
    ExpectCancelledActions(device.algo);
}

INSTANTIATE_TEST_SUITE_P(Devices, St93Test, ::testing::Values(k93C46x16, k93C46x8, k93C56x16, k93CS46, k93CS56),
                         [](const auto& param) {
                             std::string n = param.param.name;
                             for (char& c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

class St93SeqTest : public St93Test {};

// The protect register of the 93CS kind: programmed from the buffer byte after the memory,
// read back with its flag, protecting the words from its address up, cleared by erase.
TEST_F(St93SeqTest, ProtectRegisterGuardsTheUpperWords)
{
    Use(k93CS46);
    const size_t p = DataBytes();
    std::fill(buffer.begin(), buffer.end(), 0x00);
    buffer[p] = 0x30; // protect from word 0x30 up
    rec->SelectedOptions = 0x1001;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_EQ(mw->ProtectAddress(), 0x30u);
    EXPECT_FALSE(mw->ProtectFlag());
    EXPECT_EQ(buffer[p + 1], 0x00);

    std::fill(buffer.begin(), buffer.end(), 0xEE);
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[p], 0x30);
    EXPECT_EQ(buffer[p + 1], 0x00);

    // Writing the whole memory again: the protected words keep their zeros.
    std::fill(buffer.begin(), buffer.begin() + static_cast<long>(p), 0x77);
    buffer[p] = 0x30;
    rec->SelectedOptions = 0x1;
    EXPECT_EQ(New().Program(), -1);
    EXPECT_EQ(mw->Word(0x2F), 0x7777);
    EXPECT_EQ(mw->Word(0x30), 0x0000);
    EXPECT_GT(mw->Refused(), 0);

    EXPECT_EQ(New().Erase(), 0);
    EXPECT_TRUE(mw->ProtectFlag());
    EXPECT_EQ(mw->Word(0x3F), 0xFFFF);
}

TEST_F(St93SeqTest, ProtectRegisterWithFlagReadsAsTwoBytes)
{
    Use(k93CS56);
    mw->SetProtect(0x60, true);
    rec->SelectedOptions = 0x1000;
    EXPECT_EQ(New().Read(), 0);
    EXPECT_EQ(buffer[DataBytes()], 0x60);
    EXPECT_EQ(buffer[DataBytes() + 1], 0xFF);
}

TEST_F(St93SeqTest, LockedRegisterRefusesChanges)
{
    Use(k93CS46);
    rec->SelectedOptions = 0x3000;
    buffer[DataBytes()] = 0x10;
    EXPECT_EQ(New().Program(), 0);
    EXPECT_TRUE(mw->ProtectLocked());
    EXPECT_EQ(New().Erase(), -1); // the register stays, so the blank check fails
    EXPECT_EQ(mw->ProtectAddress(), 0x10u);
}

// Every Config fills the object's own descriptor from its record.
TEST_F(St93SeqTest, RegionDescriptorFollowsEachDevice)
{
    Use(k93CS46);
    rec->AvailOptions = 0x3001;
    auto& first = New();
    const auto* d1 = static_cast<const uint32_t*>(RecordPointer(rec->AreaList));
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1[0], 128u);
    rec->LastAddr = 0x7F;
    auto second = std::unique_ptr<AlgoBaseEp>(static_cast<AlgoBaseEp*>(CreateQrn3Algo(hdwObj.get(), &para, &ui)));
    second->Config();
    const auto* d2 = static_cast<const uint32_t*>(RecordPointer(rec->AreaList));
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2[0], 256u);
    rec->LastAddr = 0x1F;
    first.Config();
    EXPECT_EQ(static_cast<const uint32_t*>(RecordPointer(rec->AreaList))[0], 64u);
    rec->AvailOptions = 1;
    first.Config();
    EXPECT_EQ(rec->AreaList, 0u);
}

} // namespace
