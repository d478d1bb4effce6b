#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "Algostrc.h"
#include "RecordHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

template <class T>
void expectIdentityRow(uint32_t ident, uint16_t size)
{
    SCOPED_TRACE(ident);
    std::vector<uint8_t> buffer(GetMaxCfgStructSize(), 0);
    auto* record = reinterpret_cast<T*>(buffer.data());
    EXPECT_EQ(AlgoStrC<T>(record).SetIdent(), 1);
    EXPECT_EQ(record->Ident, ident);
    EXPECT_EQ(record->Size, size);
    EXPECT_EQ(CfgStructSizeTable[ident], size);
    EXPECT_EQ(sizeof(T), size);
    // Only the header changes.
    for (std::size_t i = sizeof(ALGO_STRUCT_IDENT); i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0u) << "byte " << i;
}

TEST(Algostrc, EveryTypeStampsItsRowOfTheTable)
{
    expectIdentityRow<BASE_PARAM_STRUCT>(1, 84);
    expectIdentityRow<GalBC_CFG_STRUCT>(2, 100);
    expectIdentityRow<EP_CFG_STRUCT>(3, 104);
    expectIdentityRow<EP2_CFG_STRUCT>(4, 108);
    expectIdentityRow<EP3_CFG_STRUCT>(5, 128);
    expectIdentityRow<PIC16C5X_CFG_STRUCT>(6, 116);
    expectIdentityRow<PALCE_CFG_STRUCT>(7, 104);
    expectIdentityRow<I_BaseClass2_CFG_STRUCT>(8, 276);
    expectIdentityRow<I_BaseClass_CFG_STRUCT>(9, 200);
    expectIdentityRow<AVR_CFG_STRUCT>(10, 416);
    expectIdentityRow<P8xCxxx_CFG_STRUCT>(11, 392);
    expectIdentityRow<PH89CxxP_CFG_STRUCT>(12, 212);
    expectIdentityRow<I28FxxxP_CFG_STRUCT>(13, 208);
    expectIdentityRow<MX26CxxxP_CFG_STRUCT>(14, 220);
    expectIdentityRow<PH89C51RX_CFG_STRUCT>(15, 284);
    expectIdentityRow<CyPalce_CFG_STRUCT>(16, 88);
    expectIdentityRow<MicCntrl_CFG_STRUCT>(17, 112);
    expectIdentityRow<St93_CFG_STRUCT>(18, 204);
    expectIdentityRow<St24_25_CFG_STRUCT>(19, 220);
    expectIdentityRow<St24_25_Seq_CFG_STRUCT>(20, 508);
    expectIdentityRow<FlBC_CFG_STRUCT>(21, 188);
    expectIdentityRow<Pic16C6x_CFG_STRUCT>(22, 228);
    expectIdentityRow<Ser37LVxx_CFG_STRUCT>(23, 116);
    expectIdentityRow<Zeropower_CFG_STRUCT>(24, 104);
    expectIdentityRow<SXx8AC_CFG_STRUCT>(25, 128);
    expectIdentityRow<UC_CFG_STRUCT>(26, 1660);
    expectIdentityRow<Pic16C8x_CFG_STRUCT>(27, 232);
    expectIdentityRow<XX_CFG_STRUCT>(28, 2676);
    expectIdentityRow<XX_Q4CFG_STRUCT>(29, 2844);
    expectIdentityRow<PHILIPS_CFG_STRUCT>(30, 204);
    expectIdentityRow<ST62Txx_Q3CFG_STRUCT>(31, 2940);
    expectIdentityRow<ST62Txx_Q4CFG_STRUCT>(32, 2984);
    expectIdentityRow<W78Exxx_CFG_STRUCT>(33, 2812);
    expectIdentityRow<T89C51Rx2_CFG_STRUCT>(34, 2804);
    expectIdentityRow<AT89C51RC_CFG_STRUCT>(35, 2800);
    expectIdentityRow<Q4UC_CFG_STRUCT>(36, 1704);
    expectIdentityRow<XX_Q3CFG_STRUCT>(37, 2796);
    expectIdentityRow<T89C51_CFG_STRUCT>(38, 332);
    expectIdentityRow<T87C5101_CFG_STRUCT>(39, 288);
    expectIdentityRow<CY7C63xxx_CFG_STRUCT>(40, 280);
    expectIdentityRow<MB90F_CFG_STRUCT>(41, 5620);
    expectIdentityRow<Ser24C65_CFG_STRUCT>(42, 236);
    expectIdentityRow<Pic18xxx_CFG_STRUCT>(43, 256);
    expectIdentityRow<Pic18Fxxx_CFG_STRUCT>(44, 296);
    expectIdentityRow<Gal4_GAL_CFG_STRUCT>(45, 104);
    expectIdentityRow<Pic16F_Univ_CFG_STRUCT>(46, 320);
    expectIdentityRow<PM16_CFG_STRUCT>(47, 1704);
}

TEST(Algostrc, SizeTableSelfCheck)
{
    EXPECT_EQ(CfgStructSizeTable[0], 40u);
    EXPECT_EQ(GetMaxCfgStructSize(), 5620u);
    EXPECT_EQ(AlgoStrC<BASE_PARAM_STRUCT>::GetMaxStrcSize(), 5620u);
    // Only the Fujitsu record fills the buffer.
    int atMax = 0;
    for (std::size_t i = 1; i < kCfgIdentityCount; ++i)
        atMax += CfgStructSizeTable[i] == 5620 ? 1 : 0;
    EXPECT_EQ(atMax, 1);
}

TEST(Algostrc, LastStampWinsAndBasesHaveNoIdentity)
{
    std::vector<uint8_t> buffer(GetMaxCfgStructSize(), 0);
    auto* ep3 = reinterpret_cast<EP3_CFG_STRUCT*>(buffer.data());
    ASSERT_EQ(AlgoStrC<EP3_CFG_STRUCT>(ep3).SetIdent(), 1);
    EXPECT_EQ(ep3->Ident, 5u);
    ASSERT_EQ(AlgoStrC<EP_CFG_STRUCT>(ep3).SetIdent(), 1);
    EXPECT_EQ(ep3->Ident, 3u);
    EXPECT_EQ(ep3->Size, 104u);

    auto* avr = reinterpret_cast<AVR_CFG_STRUCT*>(buffer.data());
    ASSERT_EQ(AlgoStrC<I_BaseClass_CFG_STRUCT>(avr).SetIdent(), 1);
    ASSERT_EQ(AlgoStrC<AVR_CFG_STRUCT>(avr).SetIdent(), 1);
    EXPECT_EQ(avr->Ident, 10u);
    EXPECT_EQ(avr->Size, 416u);

    // Bases only: nothing written.
    EXPECT_EQ(AlgoStrC<StdSeriel_CFG_STRUCT>(reinterpret_cast<StdSeriel_CFG_STRUCT*>(buffer.data())).SetIdent(), 0);
    EXPECT_EQ(AlgoStrC<ST62_XX_CFG_STRUCT>(reinterpret_cast<ST62_XX_CFG_STRUCT*>(buffer.data())).SetIdent(), 0);
    EXPECT_EQ(avr->Ident, 10u);
    EXPECT_EQ(avr->Size, 416u);

    // No record: nothing to stamp.
    EXPECT_EQ(AlgoStrC<EP_CFG_STRUCT>(nullptr).SetIdent(), 0);
}

TEST(RecordHandle, RegistersResolvesAndReleases)
{
    int a = 0;
    int b = 0;
    EXPECT_EQ(RegisterRecordPointer(nullptr), 0u);
    EXPECT_EQ(RecordPointer(0), nullptr);
    uint32_t ha = RegisterRecordPointer(&a);
    uint32_t hb = RegisterRecordPointer(&b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(RecordPointer(ha), &a);
    EXPECT_EQ(RecordPointer(hb), &b);
    ReleaseRecordPointer(ha);
    EXPECT_EQ(RecordPointer(ha), nullptr);
    EXPECT_EQ(RecordPointer(hb), &b);
    ReleaseRecordPointer(hb);
}

TEST(AlgoCtrlData, WorkerPostsReachTheReaderInOrder)
{
    // A value written before the waiting flag is seen by whoever sees the flag.
    TAG_GLOBAL_ALGOCTRL_DATA record;
    constexpr uint32_t kPosts = 20000;
    std::thread worker([&] {
        for (uint32_t i = 1; i <= kPosts; ++i) {
            while (record.AddrWaiting.load() != 0) {
            }
            record.CurrentAddr = i;
            record.AddrWaiting = 1;
        }
    });
    uint32_t last = 0;
    while (last < kPosts) {
        if (record.AddrWaiting.load() == 1) {
            uint32_t addr = record.CurrentAddr;
            EXPECT_EQ(addr, last + 1);
            last = addr;
            record.AddrWaiting = 0;
        }
    }
    worker.join();
}

} // namespace

// A record is read as a type when its stamp names that type or one derived from it; an
// unstamped record, a stamp of an unrelated type or no record at all gives none.
TEST(Algostrc, TypedAccessFollowsTheStampAndTheClassTree)
{
    std::vector<unsigned char> buffer(GetMaxCfgStructSize(), 0);
    auto* head = reinterpret_cast<BASE_PARAM_STRUCT*>(buffer.data());
    const struct {
        uint32_t stamp;
        bool asBase, asEp, asFlash, asPinList, asXxQ3;
        // clang-format off
    } cases[] = {
        {0, false, false, false, false, false},  // not stamped
        {CfgIdentity<EP_CFG_STRUCT>::ident, true, true, false, false, false},
        {CfgIdentity<EP3_CFG_STRUCT>::ident, true, true, false, false, false},  // derived from EP
        {CfgIdentity<FlBC_CFG_STRUCT>::ident, true, false, true, false, false},
        {CfgIdentity<MX26CxxxP_CFG_STRUCT>::ident, true, false, false, true, false},
        {CfgIdentity<W78Exxx_CFG_STRUCT>::ident, true, false, false, false, true},  // via XX_Q3CFG
        {CfgIdentity<XX_Q4CFG_STRUCT>::ident, true, false, false, false, false},   // a sibling of XX_Q3CFG
        {kCfgIdentityCount, false, false, false, false, false},                   // no such type
    };
    // clang-format on
    for (const auto& c : cases) {
        head->Ident = c.stamp;
        EXPECT_EQ(CfgRecordAs<BASE_PARAM_STRUCT>(buffer.data()) != nullptr, c.asBase) << c.stamp;
        EXPECT_EQ(CfgRecordAs<EP_CFG_STRUCT>(buffer.data()) != nullptr, c.asEp) << c.stamp;
        EXPECT_EQ(CfgRecordAs<FlBC_CFG_STRUCT>(buffer.data()) != nullptr, c.asFlash) << c.stamp;
        EXPECT_EQ(CfgRecordAs<I_BaseClass_CFG_STRUCT>(buffer.data()) != nullptr, c.asPinList) << c.stamp;
        EXPECT_EQ(CfgRecordAs<XX_Q3CFG_STRUCT>(buffer.data()) != nullptr, c.asXxQ3) << c.stamp;
        EXPECT_EQ(CfgIdentReadableAs(c.stamp, CfgIdentity<EP_CFG_STRUCT>::ident), c.asEp) << c.stamp;
    }
    EXPECT_EQ(CfgRecordAs<BASE_PARAM_STRUCT>(nullptr), nullptr);
}
