// Posting of progress and messages into the handshake record.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <thread>
#include <vector>

#include "AlgoBaseEp.h"
#include "AlgoDataCtrlManager.h"
#include "Events.h"

TEST(AlgoDataCtrlManager, PostsStoreValuesAndRaiseTheWaitingFlags)
{
    TAG_GLOBAL_ALGOCTRL_DATA rec;
    AlgoDataCtrlManager m;
    m.SetAlgoCtrlData(&rec);
    m.Q4ShowAdr(0x1234);
    EXPECT_EQ(rec.CurrentAddr.load(), 0x1234u);
    EXPECT_EQ(rec.AddrWaiting.load(), 1);

    rec.MessageParam2 = 99;
    m.Q4ShowMessage(7, 1.5f);
    EXPECT_EQ(rec.MessageId.load(), 7);
    EXPECT_EQ(rec.MessageKind.load(), 4);
    EXPECT_EQ(rec.MessageParam1.load(), std::bit_cast<uint32_t>(1.5f));
    EXPECT_EQ(rec.MessageParam2.load(), 99u);
    EXPECT_EQ(rec.MessageWaiting.load(), 1);

    struct Kind {
        void (*post)(AlgoDataCtrlManager&);
        int kind;
        uint32_t p1, p2;
        // clang-format off
    } kinds[] = {
        {[](AlgoDataCtrlManager &x) { x.Q4ShowMessage(1); }, 1, 0, 0},
        {[](AlgoDataCtrlManager &x) { x.Q4ShowMessage(2, 5L); }, 2, 5, 0},
        {[](AlgoDataCtrlManager &x) { x.Q4ShowMessage(3, -1L, 6L); }, 3, 0xFFFFFFFFu, 6},
        {[](AlgoDataCtrlManager &x) { x.Q4ShowMessage(5, 2.0f, 0.5f); }, 5, std::bit_cast<uint32_t>(2.0f),
         std::bit_cast<uint32_t>(0.5f)},
    };
    // clang-format on
    for (const Kind& k : kinds) {
        rec.MessageParam1 = 0;
        rec.MessageParam2 = 0;
        k.post(m);
        EXPECT_EQ(rec.MessageKind.load(), k.kind);
        EXPECT_EQ(rec.MessageParam1.load(), k.p1);
        EXPECT_EQ(rec.MessageParam2.load(), k.p2);
    }
}

TEST(AlgoDataCtrlManager, CancelStoresWithoutRaisingAndNoRecordMeansCancelled)
{
    TAG_GLOBAL_ALGOCTRL_DATA rec;
    rec.CancelFlag = 1;
    AlgoDataCtrlManager m;
    EXPECT_EQ(m.Q4Cancel(), 1);
    m.Q4ShowMessage(2346); // dropped
    m.SetAlgoCtrlData(&rec);
    m.Q4ShowMessage(2346);
    m.Q4ShowAdr(10);
    EXPECT_EQ(rec.MessageId.load(), 2346);
    EXPECT_EQ(rec.MessageKind.load(), 1);
    EXPECT_EQ(rec.MessageWaiting.load(), 0);
    EXPECT_EQ(rec.CurrentAddr.load(), 10u);
    EXPECT_EQ(rec.AddrWaiting.load(), 0);
    EXPECT_EQ(m.Q4Cancel(), 1);
    rec.CancelFlag = 0;
    EXPECT_EQ(m.Q4Cancel(), 0);
}

// A UI thread that takes each message it sees sees them in the order they were posted.
TEST(AlgoDataCtrlManager, MessagesReachAnAcknowledgingUiThreadInOrder)
{
    TAG_GLOBAL_ALGOCTRL_DATA rec;
    const QrnHandle event = CreateEvent(false, false);
    rec.MessageEvent = static_cast<int32_t>(event);
    std::atomic<bool> done{false};
    std::vector<int> seen;
    std::thread ui([&] {
        while (!done.load()) {
            if (rec.MessageWaiting.load() == 1) {
                seen.push_back(rec.MessageId.load());
                rec.MessageWaiting = 0;
                SetEvent(event);
            }
        }
    });
    AlgoDataCtrlManager m;
    m.SetAlgoCtrlData(&rec);
    for (int id = 2018; id < 2068; ++id)
        m.Q4ShowMessage(id);
    done = true;
    ui.join();
    CloseHandle(event);
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i - 1], seen[i]);
}

namespace {

class PostingAlgo : public AlgoBaseEp {
public:
    PostingAlgo() : AlgoBaseEp(nullptr, nullptr, nullptr) {}
};

} // namespace

TEST(AlgoBasePosting, ActionTextPostsOnChangeInfoTextEveryTime)
{
    TAG_GLOBAL_ALGOCTRL_DATA rec;
    PostingAlgo algo;
    algo.SetAlgoCtrlData(&rec);
    int posts = 0;
    auto taken = [&] {
        if (rec.MessageWaiting.load() == 1) {
            ++posts;
            rec.MessageWaiting = 0;
        }
    };
    algo.SetActionText(2346);
    taken();
    algo.SetActionText(2346);
    taken();
    EXPECT_EQ(posts, 1);
    algo.SetInfoText(2346);
    taken();
    algo.SetInfoText(2346);
    taken();
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(rec.MessageKind.load(), 1);

    // Address posts by granularity; all ones stands for the current device address.
    struct Case {
        unsigned short g;
        unsigned long a;
        bool posts;
    } cases[] = {{1, 0x1FF, false}, {1, 0x200, true}, {0, 5, true}, {0, 0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        rec.AddrWaiting = 0;
        algo.ShowAdr(c.g, c.a, 0);
        EXPECT_EQ(rec.AddrWaiting.load(), c.posts ? 1 : 0) << c.a;
    }
    EXPECT_EQ(rec.CurrentAddr.load(), algo.GetEpAdr());
    // Without a device parameter record there is nothing to walk or to do.
    EXPECT_EQ(algo.InitFIRST(), 0);
    EXPECT_EQ(algo.Erase(), kActionNotSupported);
    EXPECT_EQ(algo.GetErrorInfo()->ErrCode, kErrActionNotSupported);
    EXPECT_EQ(algo.GetErrorInfo()->ErrKind, 9);
    EXPECT_EQ(algo.Program(), -1);
}
