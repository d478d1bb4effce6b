// The Q4 algorithm base: the defaults of an algorithm that offers no action, the message
// manager before and after the handshake record, and deletion through the root interface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Qrn4AlgoBase.h"
#include "RecordHandle.h"

namespace {

// An algorithm that supplies only the abstract operations.
class BareQ4Algo : public q4::xAlgo {
public:
    BareQ4Algo(TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui, bool* destroyed)
        : xAlgo(nullptr, dp, ui), mDestroyed(destroyed)
    {
    }
    ~BareQ4Algo() override { *mDestroyed = true; }
    short CheckProcess() override { return 0; }
    unsigned short GetEpMax() override { return 1; }
    unsigned short GetEpNumber() override { return 0; }
    unsigned short SetEpNumber(unsigned short n) override { return n; }
    void SetSinglNullMode() override {}
    int Cancelled() const { return CtrlManager.Q4Cancel(); }

private:
    bool* mDestroyed;
};

struct Records {
    Records() : buffer(16, 0x5A)
    {
        device.AlgoNumber = 40001;
        ui.ActiveRange = 0;
        ui.Range[0].Data = RegisterRecordPointer(buffer.data());
    }
    ~Records() { ReleaseRecordPointer(ui.Range[0].Data); }
    std::vector<unsigned char> buffer;
    TAG_DEVICE_PARA device{};
    TAG_UI_ALGODATA_QRN3 ui{};
};

} // namespace

TEST(Qrn4AlgoBase, AnAlgorithmWithoutActionsAnswersNotOfferedAndNoErrorBlock)
{
    Records r;
    bool destroyed = false;
    BareQ4Algo algo(&r.device, &r.ui, &destroyed);
    EXPECT_EQ(algo.Init(), 1);
    EXPECT_EQ(algo.Config(), 1);
    EXPECT_EQ(algo.BlankCheck(), -1);
    EXPECT_EQ(r.ui.ErrorInfo.ErrCode, kErrActionNotSupported) << "the record's error block says why";
    r.ui.ErrorInfo = {};
    EXPECT_EQ(algo.Erase(), -1);
    EXPECT_EQ(r.ui.ErrorInfo.ErrCode, kErrActionNotSupported);
    EXPECT_EQ(algo.Program(r.buffer.data()), -1);
    EXPECT_EQ(algo.Verify(r.buffer.data()), -1);
    EXPECT_EQ(algo.Read(r.buffer.data()), -1);
    // The buffer-less entries forward to the buffer operations of the current range.
    EXPECT_EQ(algo.Program(), -1);
    EXPECT_EQ(algo.Verify(), -1);
    EXPECT_EQ(algo.Read(), -1);
    EXPECT_EQ(algo.GetErrorInfo(), nullptr);
    EXPECT_EQ(algo.GetDevicePara(), &r.device);
}

TEST(Qrn4AlgoBase, CancelReadsAsCancelledUntilTheHandshakeRecordIsAttached)
{
    Records r;
    bool destroyed = false;
    BareQ4Algo algo(&r.device, &r.ui, &destroyed);
    EXPECT_EQ(algo.Cancelled(), 1);
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    algo.SetAlgoCtrlData(&ctrl);
    EXPECT_EQ(algo.Cancelled(), 0);
    ctrl.CancelFlag = 1;
    EXPECT_EQ(algo.Cancelled(), 1);
}

TEST(Qrn4AlgoBase, DeletingThroughTheRootInterfaceRunsTheChainAndLeavesTheRecords)
{
    Records r;
    TAG_DEVICE_PARA deviceBefore = r.device;
    TAG_UI_ALGODATA_QRN3 uiBefore = r.ui;
    bool destroyed = false;
    AbstractAlgoBase* algo = new BareQ4Algo(&r.device, &r.ui, &destroyed);
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    algo->SetAlgoCtrlData(&ctrl);
    delete algo;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(std::memcmp(&deviceBefore, &r.device, sizeof r.device), 0);
    EXPECT_EQ(std::memcmp(&uiBefore, &r.ui, sizeof r.ui), 0);
}
