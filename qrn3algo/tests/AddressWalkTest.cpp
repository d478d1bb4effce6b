// The address walk, as a separate object and inside AlgoBaseEp.
#include <gtest/gtest.h>

#include <vector>

#include "AlgoAddressManager.h"
#include "AlgoBaseEp.h"
#include "AlgoDataCtrlManager.h"

namespace {

TAG_UI_ALGODATA_QRN3 Ui(uint32_t bufStart, uint32_t bufEnd, uint32_t devStart, int32_t size, uint16_t width)
{
    TAG_UI_ALGODATA_QRN3 ui{};
    ui.Range[0].BufStart = bufStart;
    ui.Range[0].BufEnd = bufEnd;
    ui.Range[0].DevStart = devStart;
    ui.BufSize = size;
    ui.BufWidth = width;
    return ui;
}

struct Visit {
    uint32_t dev, buf;
    bool operator==(const Visit&) const = default;
};

template <class Walk>
std::vector<Visit> OneDevice(Walk& w)
{
    std::vector<Visit> v;
    while (w.SetNextAdr() != 0)
        v.push_back({static_cast<uint32_t>(w.GetEpAdr()), static_cast<uint32_t>(w.GetPufferAdr())});
    return v;
}

class WalkedEp : public AlgoBaseEp {
public:
    using AlgoBaseEp::AlgoBaseEp;
    using AlgoBaseEp::EpCfg;
};

} // namespace

TEST(AlgoAddressManager, TwoByteDevicesInA16BitBufferWalkTheirOwnLanes)
{
    auto ui = Ui(0, 7, 0, 8, 16);
    AlgoAddressManagerEx w;
    ASSERT_EQ(w.Init(8, 3, &ui, nullptr), 1);
    EXPECT_EQ(OneDevice(w), (std::vector<Visit>{{0, 0}, {1, 2}, {2, 4}, {3, 6}}));
    EXPECT_EQ(w.GetEpNumber(), 2);
    EXPECT_EQ(OneDevice(w), (std::vector<Visit>{{0, 1}, {1, 3}, {2, 5}, {3, 7}}));
    EXPECT_EQ(w.GetEpNumber(), 0);
    EXPECT_EQ(w.SetNextAdr(), 0);
}

TEST(AlgoAddressManager, LayoutTableAndUnsupportedPairs)
{
    struct Row {
        unsigned dw, bw;
        uint8_t step, set, lane;
        // clang-format off
    } rows[] = {{8, 8, 1, 0x11, 0}, {8, 16, 2, 0x12, 1}, {8, 32, 4, 0x14, 1}, {16, 16, 2, 0x11, 0},
                {16, 32, 4, 0x12, 2}, {16, 8, 0, 0, 0},  {4, 8, 0, 0, 0},      {32, 32, 0, 0, 0}};
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.dw << "/" << r.bw);
        const DeviceSetLayout l = LayoutFor(r.dw, r.bw);
        EXPECT_EQ(l.AdrStep, r.step);
        EXPECT_EQ(l.EpSet, r.set);
        EXPECT_EQ(l.LaneStep, r.lane);
    }
    auto ui = Ui(0, 7, 0, 8, 8);
    AlgoAddressManager w;
    EXPECT_EQ(w.Init(16, 3, &ui, nullptr), 0);
    EXPECT_EQ(w.CheckProcess(), kMsgBufferOutsideRange);
    EXPECT_EQ(w.SetNextAdr(), 0);
    // A width below a byte neither walks nor divides by zero.
    EXPECT_EQ(w.Init(4, 3, &ui, nullptr), 0);
    EXPECT_EQ(w.CheckProcess(), kMsgBufferOutsideRange);
    w.SetSinglNullMode();
    EXPECT_EQ(w.GetEpEndAdr(), 0xFFFFFFFFu);
}

TEST(AlgoAddressManager, ForcedJumpsFromAFreshWalk)
{
    auto ui = Ui(0, 0xFF, 0, 0x100, 8);
    AlgoAddressManagerEx a, b;
    a.Init(8, 0xFF, &ui, nullptr);
    b.Init(8, 0xFF, &ui, nullptr);
    EXPECT_EQ(a.ForceAdr(10), 1);
    EXPECT_EQ(a.GetEpAdr(), 9u);
    EXPECT_EQ(b.ForceAddrAt(10), 1);
    EXPECT_EQ(b.GetDevAddr(), 10u);
    EXPECT_EQ(b.GetBufAddr(), 10u);
    EXPECT_EQ(b.ForceAddrAt(5), 0); // never backwards
}

TEST(AlgoAddressManager, CheckProcessAndEndAddress)
{
    auto ui = Ui(0, 8, 0, 8, 8); // BufEnd equal to BufSize
    AlgoAddressManager w;
    w.Init(8, 0xFF, &ui, nullptr);
    EXPECT_EQ(w.CheckProcess(), kMsgBufferOutsideRange);
    auto big = Ui(0, 0x1FFFF, 0, 0x20000, 16);
    w.Init(8, 0xFFFF, &big, nullptr);
    EXPECT_EQ(w.GetEpEndAdr(), 0xFFFFu);
    EXPECT_EQ(w.CheckProcess(), 0);
    w.Init(8, 0x7FFF, &big, nullptr);
    EXPECT_EQ(w.CheckProcess(), kMsgRangeBeyondDevice);
    w.SetProcessCode(2400);
    w.Init(8, 0xFFFF, &big, nullptr);
    EXPECT_EQ(w.CheckProcess(), 2400);
}

TEST(AlgoAddressManager, SetEpNumberWalksToTheAskedDevice)
{
    auto ui = Ui(0, 7, 0, 8, 16);
    AlgoAddressManagerEx w;
    w.Init(8, 3, &ui, nullptr);
    EXPECT_EQ(w.SetEpNumber(2), 2);
    EXPECT_EQ(OneDevice(w).front(), (Visit{0, 1}));
    EXPECT_EQ(w.SetEpNumber(100), 0);
}

TEST(AlgoAddressManager, ShowAdrPostsAtItsGranularity)
{
    TAG_GLOBAL_ALGOCTRL_DATA rec;
    AlgoDataCtrlManager m;
    m.SetAlgoCtrlData(&rec);
    auto ui = Ui(0, 0xFFF, 0, 0x1000, 8);
    AlgoAddressManager w;
    w.Init(8, 0xFFF, &ui, &m);
    struct Case {
        unsigned short g;
        unsigned long a;
        bool posts;
    } cases[] = {{1, 0x1FF, false}, {1, 0x200, true}, {0, 5, true}, {2, 0x11, false}, {2, 0x20, true}, {3, 0x7, true}};
    for (const Case& c : cases) {
        rec.AddrWaiting = 0;
        EXPECT_EQ(w.ShowAdr(c.g, c.a), c.a);
        EXPECT_EQ(rec.AddrWaiting.load(), c.posts ? 1 : 0) << c.g << " " << c.a;
    }
}

TEST(AlgoBaseEpWalk, DataFrameAndRecordDrivenWalk)
{
    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0);
    auto* cfg = reinterpret_cast<EP_CFG_STRUCT*>(record.data());
    AlgoStrC<EP_CFG_STRUCT>(cfg).SetIdent();
    cfg->DataWidth = 8;
    cfg->LastAddr = 3;
    TAG_DEVICE_PARA para{};
    para.CfgStruct = cfg;
    auto ui = Ui(0, 7, 0, 8, 16);
    WalkedEp ep(nullptr, &para, &ui);
    EXPECT_EQ(OneDevice(ep), (std::vector<Visit>{{0, 0}, {1, 2}, {2, 4}, {3, 6}}));
    EXPECT_EQ(ep.SetEpNumber(2), 2);

    AlgoBaseEp::TagDataFrame frame{0, 5, 2}; // buffer end below its start
    ep.SetDataFrame(&frame);
    EXPECT_EQ(ep.SetNextAdr(), 0);
    AlgoBaseEp::TagDataFrame back{};
    ep.GetDataFrame(&back);
    EXPECT_EQ(back.BufStart, 5u);
    EXPECT_EQ(back.BufEnd, 2u);

    TAG_DEVICE_PARA none{};
    WalkedEp noRecord(nullptr, nullptr, &ui);
    EXPECT_EQ(noRecord.InitFIRST(), 0);
    EXPECT_EQ(noRecord.GetEpNumber(), 0);
    (void)none;
}

TEST(AlgoBaseEpWalk, DefaultsOfTheBaseActions)
{
    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0);
    auto* cfg = reinterpret_cast<EP_CFG_STRUCT*>(record.data());
    AlgoStrC<EP_CFG_STRUCT>(cfg).SetIdent();
    cfg->DataWidth = 8;
    cfg->EpHeadWord = 0x1234;
    TAG_DEVICE_PARA para{};
    para.CfgStruct = cfg;
    auto ui = Ui(0, 7, 0, 8, 8);
    WalkedEp ep(nullptr, &para, &ui);
    EXPECT_EQ(ep.Program(), -1);
    EXPECT_EQ(ep.Erase(), kActionNotSupported);
    EXPECT_EQ(ep.BlankCheck(), kActionNotSupported);
    EXPECT_EQ(ep.GetErrorInfo()->ErrCode, kErrActionNotSupported) << "the error block says why";
    ep.ClearErrorInfo();
    std::vector<unsigned char> bytes(8, 0xFF);
    using Action = short (AlgoBaseEp::*)(unsigned char*);
    for (Action action : {Action{&AlgoBaseEp::Program}, Action{&AlgoBaseEp::Verify}, Action{&AlgoBaseEp::Read}}) {
        EXPECT_EQ((ep.*action)(bytes.data()), kActionNotSupported);
        EXPECT_EQ(ep.GetErrorInfo()->ErrCode, kErrActionNotSupported);
        ep.ClearErrorInfo();
    }
    EXPECT_EQ(ep.PostBlankCheck(), 0);
    EXPECT_EQ(ep.Signature(), 0x1234u);
    EXPECT_EQ(ep.Check_Signature(), 0);
    char text[4] = "id";
    EXPECT_EQ(ep.ReadUserIdentification(text, 2), 1);
    EXPECT_EQ(ep.WriteUserIdentification(nullptr, 2), 0);
    // A width below a byte: no division, the range reaches nothing.
    cfg->DataWidth = 4;
    EXPECT_NO_FATAL_FAILURE(ep.GetEpEndAdr());
    ep.SetSinglNullMode();
    EXPECT_EQ(ep.CheckProcess(), kMsgBufferOutsideRange);
}
