// The microcontroller base chain: its own message manager, the error block it reports and
// the power-down of a device an action left powered.
#include <memory>

#include "AlgoSimFixture.h"
#include "McuAlgoBase.h"

namespace {

// A controller family that powers its device in Setup.
class TestMcu : public MCUAlgo {
public:
    using MCUAlgo::MCUAlgo;
    void Setup() override
    {
        pHdw->SetVcp1_OE();
        pHdw->SetVcp2_OE();
        pHdw->SetGnd_OE();
        SetupDone = 1;
    }
    using MCUAlgo::Read;
    short Read(unsigned char*) override { return 0; }
    int Walk(std::vector<uint32_t>& addresses)
    {
        if (BindWalk(8, 3) == 0)
            return 0;
        while (AddrManager.SetNextAddr() != 0)
            addresses.push_back(static_cast<uint32_t>(AddrManager.GetDevAddr()));
        return 1;
    }
    using AlgoBase::SetActionText;
};

class McuChainTest : public AlgoSimTest {};

} // namespace

TEST_F(McuChainTest, MessagesGoThroughTheChainsOwnManagerOnce)
{
    TestMcu mcu(ep.get(), &para, &ui);
    mcu.SetAlgoCtrlData(&ctrl);
    mcu.ActionMessage(2100);
    EXPECT_EQ(ctrl.MessageId.load(), 2100);
    EXPECT_EQ(ctrl.MessageWaiting.load(), 1);
    ctrl.MessageWaiting = 0;
    mcu.ActionMessage(2100);
    EXPECT_EQ(ctrl.MessageWaiting.load(), 0);
    // AlgoBase's own manager has no record in this chain.
    mcu.SetActionText(2200);
    EXPECT_EQ(ctrl.MessageId.load(), 2100);
    EXPECT_EQ(mcu.Q4Cancel(), 1);
}

TEST_F(McuChainTest, ErrorBlockIsTheAlgorithmDataRecordsBlock)
{
    TestMcu mcu(ep.get(), &para, &ui);
    ASSERT_NE(mcu.GetErrorInfo(), nullptr);
    EXPECT_EQ(mcu.GetErrorInfo(), &ui.ErrorInfo);
    TestMcu bare(ep.get(), &para, nullptr);
    EXPECT_NE(bare.GetErrorInfo(), nullptr);
}

TEST_F(McuChainTest, WalkAnswersFromTheAddressManager)
{
    TestMcu mcu(ep.get(), &para, &ui);
    EXPECT_EQ(mcu.SetNextAdr(), 0); // nothing bound yet
    std::vector<uint32_t> addresses;
    ASSERT_EQ(mcu.Walk(addresses), 1);
    EXPECT_EQ(addresses, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mcu.GetEpNumber(), 0);
}

TEST_F(McuChainTest, DeletingAPoweredAlgorithmSwitchesTheSuppliesOff)
{
    std::unique_ptr<AbstractAlgoBase> algo = std::make_unique<TestMcu>(ep.get(), &para, &ui);
    static_cast<TestMcu*>(algo.get())->Setup();
    ep->EndKrnlOperation();
    ASSERT_TRUE(Latch(2, 1, 0));
    algo.reset();
    EXPECT_FALSE(Latch(2, 1, 0)) << "VCP1 output";
    EXPECT_FALSE(Latch(2, 2, 0)) << "VCP2 output";
    EXPECT_FALSE(Latch(2, 3, 0)) << "GND output";
}
