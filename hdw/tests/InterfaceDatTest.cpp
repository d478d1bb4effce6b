// The interface record, the hardware error list and the bounded directory field.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "HdwDirectory.h"
#include "InterfaceDat.h"

TEST(ErrorList, KeepsTheFirstNineAndTheLatest)
{
    GlobelErrorCount = 0;
    for (int code = 2001; code <= 2012; ++code)
        ErrFkt(code);
    EXPECT_EQ(GlobelErrorCount, 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(GlobelErrorId[i], 2001 + i);
    EXPECT_EQ(GlobelErrorId[9], 2012);
    GlobelErrorCount = 0;
    ErrFkt(2022);
    EXPECT_EQ(GlobelErrorCount, 1);
    EXPECT_EQ(GlobelErrorId[0], 2022);
}

TEST(InterfaceRecord, ResetSelectsTheFourthGenerationApi)
{
    DAT_TAG dat;
    dat.SetHdwApi(0);
    dat.SetQuarnDeviceHdw(4);
    EXPECT_EQ(dat.GetQuarnDeviceHdw(), 4);
    dat.Reset();
    EXPECT_EQ(dat.GetHdwApi(), 1);
    EXPECT_EQ(dat.GetQuarnDeviceHdw(), 0);
}

TEST(InterfaceRecord, FreshRecordHoldsNoLeftovers)
{
    alignas(DAT_TAG) unsigned char raw[sizeof(DAT_TAG)];
    std::memset(raw, 0xAB, sizeof raw);
    DAT_TAG* dat = new (raw) DAT_TAG();
    EXPECT_EQ(dat->LptDelay, 0);
    EXPECT_EQ(dat->BusyDelay, 0);
    EXPECT_EQ(dat->BusyTimeOutCount, 0u);
    EXPECT_EQ(dat->HdwDir, nullptr);
    EXPECT_EQ(dat->GetHdwApi(), 1);
    dat->~DAT_TAG();
}

TEST(HdwDirectory, TakesUpTo1023CharactersAndRefusesMore)
{
    tHdwDirectory field;
    EXPECT_STREQ(field.Get(), "");
    EXPECT_TRUE(field.Set("hdw-files/"));
    EXPECT_STREQ(field.Get(), "hdw-files/");
    const std::string fits(1023, 'a');
    EXPECT_TRUE(field.Set(fits.c_str()));
    EXPECT_EQ(std::string(field.Get()), fits);
    const std::string tooLong(1024, 'b');
    EXPECT_FALSE(field.Set(tooLong.c_str()));
    EXPECT_EQ(std::string(field.Get()), fits);
    EXPECT_FALSE(field.Set(nullptr));
    EXPECT_EQ(std::string(field.Get()), fits);
}
