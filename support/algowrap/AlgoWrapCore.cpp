#include "AlgoWrapCore.h"

#include "Hdw.h"

namespace {
// Sets the termination flag when an action leaves, whichever way it leaves.
struct TerminationGuard {
    TAG_GLOBAL_ALGOCTRL_DATA* ctrl;
    ~TerminationGuard() { ctrl->TerminationFlag = 1; }
};
} // namespace

GCQrnWrapAlgoBase::GCQrnWrapAlgoBase(TAG_GLOBAL_ALGOCTRL_DATA* ctrl, TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device,
                                     AlgoMaker maker)
    : mpCtrl(ctrl), mpUi(ui), mpDevice(device), mMaker(maker)
{
}

GCQrnWrapAlgoBase::~GCQrnWrapAlgoBase() = default;

int16_t GCQrnWrapAlgoBase::Prepare()
{
    mpAlgo.reset();
    if (mMaker == nullptr)
        return kWrapErrNoAlgorithm;
    int16_t error = kWrapErrNoAlgorithm;
    mpAlgo = mMaker(mpDevice, mpUi, &error);
    if (mpAlgo == nullptr)
        return error != 0 ? error : kWrapErrNoAlgorithm;
    mpAlgo->SetAlgoCtrlData(mpCtrl);
    // An algorithm whose Init failed has no pin interface or no usable record: no action runs on it.
    if (mpAlgo->Init() == 0) {
        mpAlgo.reset();
        return kWrapErrAlgoInit;
    }
    mpAlgo->Config();
    const auto check = static_cast<int16_t>(mpAlgo->CheckProcess());
    if (check != 0)
        mpAlgo.reset();
    return check;
}

int GCQrnWrapAlgoBase::CreateAlgo()
{
    mpUi->CreateError = Prepare();
    return mpUi->CreateError == 0 ? 1 : 0;
}

int GCQrnWrapAlgoBase::Run(int (WrappedAlgo::*action)())
{
    TerminationGuard guard{mpCtrl};
    // An algorithm serves one action; a later action without CreateAlgo gets a new one.
    if (mpAlgo == nullptr) {
        const int16_t error = Prepare();
        if (error != 0) {
            mpUi->ErrFlagA = 1;
            mpUi->ErrIdA = static_cast<uint32_t>(error);
            mpUi->ErrorInfo.ErrCode = static_cast<uint16_t>(error);
            RecordOutcome(-1, false);
            return -1;
        }
    }
    const uint32_t linkFailures = Hdw::LinkFailureCount();
    const int result = (mpAlgo.get()->*action)();
    if (const TAG_ALGO_ERRORINFO* info = mpAlgo->GetErrorInfo())
        mpUi->ErrorInfo = *info;
    // The algorithm powers down in its destructor: that happens before the flag is set.
    mpAlgo.reset();
    RecordOutcome(result, Hdw::LinkFailureCount() != linkFailures);
    return result;
}

void GCQrnWrapAlgoBase::RecordOutcome(int result, bool linkFailed)
{
    TAG_ALGO_ERRORINFO& info = mpUi->ErrorInfo;
    ActionOutcome outcome = ActionOutcome::Done;
    if (mpCtrl->CancelFlag != 0) {
        outcome = ActionOutcome::Cancelled;
        // Without an error of its own the algorithm stopped at the address it posted last.
        if (info.ErrCode == 0) {
            info.ErrCode = kWrapErrCancelled;
            info.ErrAddr = mpCtrl->CurrentAddr;
        }
    } else if (linkFailed) {
        // A command buffer that did not run fails the action: what was read then is no
        // answer of the device, so the link is the error, whatever the algorithm compared.
        outcome = ActionOutcome::Failed;
        info.ErrCode = Hdw::kHdwErrBufferExecution;
        info.ErrExpected = 0;
        info.ErrRead = 0;
    } else if (result < 0 || info.ErrCode != 0) {
        outcome = ActionOutcome::Failed;
        if (info.ErrCode == 0)
            info.ErrCode = kWrapErrActionFailed;
    }
    mpUi->ErrWordC = static_cast<uint32_t>(outcome);
    mpUi->ErrWordD = static_cast<uint32_t>(result);
}

int GCQrnWrapAlgoBase::Read() { return Run(&WrappedAlgo::Read); }
int GCQrnWrapAlgoBase::Verify() { return Run(&WrappedAlgo::Verify); }
int GCQrnWrapAlgoBase::Program() { return Run(&WrappedAlgo::Program); }
int GCQrnWrapAlgoBase::Erase() { return Run(&WrappedAlgo::Erase); }
int GCQrnWrapAlgoBase::Blank() { return Run(&WrappedAlgo::BlankCheck); }
