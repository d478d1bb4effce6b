// The serial memories' verify and blank check, each side area alone: a part whose data memory
// matches and whose one setting, fuse or option differs from the buffer fails the verify; a
// blank part with only that setting programmed fails the blank check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AT17CxxFixture.h"
#include "Ser24C65Fixture.h"
#include "SerialPromFixture.h"

namespace {

// What a failed action names: the place, the data expected and read (no place: the action
// names none).
struct Named {
    bool named;
    uint32_t address, expected, read;
};

void ExpectNamed(const TAG_ALGO_ERRORINFO* e, const Named& n)
{
    if (!n.named)
        return;
    EXPECT_EQ(e->ErrCode, 1);
    EXPECT_EQ(e->ErrAddr, n.address);
    EXPECT_EQ(e->ErrExpected, n.expected);
    EXPECT_EQ(e->ErrRead, n.read);
}

} // namespace

namespace c65side {

using namespace ser24c65test;

struct C65Row {
    const char* name;
    uint32_t area;   // option bit
    uint32_t at;     // buffer byte
    uint8_t written; // what the part gets
    uint8_t changed; // what the buffer then asks for
    Named verify, blank;
};

// The security byte is first block << 4 | count (blank: the record's value, 0xF0 in the
// fixture), the high-endurance block is compared in its four bits (blank 0x0F).
const C65Row kC65Rows[] = {
    {"Security", 0x2, kSecurityAt, 0x01, 0x11, {true, kSecurityAt, 0x11, 0x01}, {true, kSecurityAt, 0xF0, 0x01}},
    {"HighEndurance", 0x10, kHighEnduranceAt, 0x05, 0x04, {true, kHighEnduranceAt, 0x04, 0x05},
     {true, kHighEnduranceAt, 0x0F, 0x05}},
};

class C65SideAreaTest : public Ser24C65Test, public ::testing::WithParamInterface<C65Row> {};

TEST_P(C65SideAreaTest, VerifyAndBlankCheckSeeTheSettingAlone)
{
    const C65Row& r = GetParam();
    const auto p = Pattern(kWalkBytes);
    std::copy(p.begin(), p.end(), buffer.begin());
    buffer[kSecurityAt] = 0x01;
    buffer[kHighEnduranceAt] = 0x05;
    rec->SelectedOptions = 0x13;
    ASSERT_EQ(New().Program(), 0);
    ASSERT_EQ(New().Verify(), 0);
    buffer[r.at] = r.changed;
    EXPECT_EQ(New().Verify(), -1) << "the verify misses the setting";
    ExpectNamed(algo->GetErrorInfo(), r.verify);
    EXPECT_FALSE(SuppliesOn());

    // A fresh part with only this setting written.
    TearDown();
    SetUp();
    ASSERT_EQ(New().BlankCheck(), 1);
    buffer[r.at] = r.written;
    rec->SelectedOptions = r.area;
    ASSERT_EQ(New().Program(), 0);
    rec->SelectedOptions = 0x13;
    EXPECT_EQ(New().BlankCheck(), -1) << "the blank check misses the setting";
    ExpectNamed(algo->GetErrorInfo(), r.blank);
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Settings, C65SideAreaTest, ::testing::ValuesIn(kC65Rows),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace c65side

namespace promside {

using namespace promtest;

class PromSideAreaTest : public SerialPromTest, public ::testing::WithParamInterface<PromKind> {};

// The reset polarity fuse, shown as its row (0x00 programmed, 0xFF not).
TEST_P(PromSideAreaTest, VerifyAndBlankCheckSeeTheFuseAlone)
{
    Use(GetParam());
    FillPattern();
    std::fill_n(buffer.begin() + kFuseRow, kRowBytes, 0xFF);
    rec->SelectedOptions = 0x201;
    ASSERT_EQ(New().Program(), 0);
    ASSERT_FALSE(prom->FuseProgrammed());
    ASSERT_EQ(New().Verify(), 0);
    buffer[kFuseRow + kRowBytes - 1] = 0x00;
    EXPECT_EQ(New().Verify(), -1) << "the verify misses the fuse";
    ExpectNamed(algo->GetErrorInfo(), {true, kFuseRow + kRowBytes - 1, 0x00, 0xFF});
    EXPECT_FALSE(SuppliesOn());

    Use(GetParam());
    ASSERT_EQ(New().BlankCheck(), 1);
    prom->SetFuse(true);
    EXPECT_EQ(New().BlankCheck(), -1) << "the blank check misses the fuse";
    ExpectNamed(algo->GetErrorInfo(), {true, kFuseRow, 0xFF, 0x00});
    EXPECT_FALSE(SuppliesOn());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PromSideAreaTest, ::testing::Values(k37LV, kXC17, kXC17E, kXC17S),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace promside

namespace at17side {

using namespace at17test;

// The reset option byte behind the data (any non-zero value sets the option).
TEST_F(AT17CxxTest, VerifyAndBlankCheckSeeTheResetOptionAlone)
{
    Use();
    FillPattern();
    buffer[kOption] = 0x01;
    rec->SelectedOptions = 0x201;
    ASSERT_EQ(New().Program(), 0);
    ASSERT_EQ(New().Verify(), 0);
    buffer[kOption] = 0x00;
    EXPECT_EQ(New().Verify(), -1) << "the verify misses the option";
    ExpectNamed(algo->GetErrorInfo(), {true, kOption, 0x00, 0xFF});
    EXPECT_FALSE(SuppliesOn());

    TearDown();
    SetUp();
    Use();
    ASSERT_EQ(New().BlankCheck(), 1);
    chip->SetOption(true);
    EXPECT_EQ(New().BlankCheck(), -1) << "the blank check misses the option";
    ExpectNamed(algo->GetErrorInfo(), {true, kOption, 0x00, 0xFF});
    EXPECT_FALSE(SuppliesOn());
}

} // namespace at17side
