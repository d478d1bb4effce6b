#include "GCAlgoControl.h"

#include <bit>
#include <cstring>
#include <vector>

#include "Algostrc.h"
#include "BufferControl.h"
#include "DebugOutput.h"
#include "Events.h"
#include "GCQrn3WrapAlgo.h"
#include "GCQrn4WrapAlgo.h"
#include "QrnmainInterface.h"

TAG_GLOBAL_ALGOCTRL_DATA gACd;
TAG_UI_ALGODATA_QRN3 UiAlgoDataQrn3{};
TAG_DEVICE_PARA DeviceParam3{};
GCAlgoWrapFktInterface* pAlgoWrapFktInterface = nullptr;

namespace {

// The worker that last ran in the current wrapper; owned by the control that started it.
// The wrapper is replaced or deleted only after this worker has left it.
tThread* gWrapperWorker = nullptr;

// The configuration-record buffer behind DeviceParam3: owned by the library alone, so no
// control can free it under another.
unsigned char* ConfigRecordBuffer()
{
    static std::vector<unsigned char> buffer(GetMaxCfgStructSize(), 0);
    return buffer.data();
}

bool ActionRunning() { return gWrapperWorker != nullptr && gWrapperWorker->isAlive(); }

void JoinWrapperWorker()
{
    if (gWrapperWorker != nullptr)
        gWrapperWorker->stop();
}

void SetOk(long* ok, long value)
{
    if (ok != nullptr)
        *ok = value;
}

unsigned int RunAction(GCAlgoWrapFktInterface* wrapper, int (GCAlgoWrapFktInterface::*action)())
{
    if (wrapper == nullptr) {
        // Nothing to run: the job fails, and ends so that the poller sees it.
        UiAlgoDataQrn3.ErrFlagA = 1;
        UiAlgoDataQrn3.ErrIdA = static_cast<uint32_t>(kWrapErrNoAlgorithm);
        UiAlgoDataQrn3.ErrorInfo.ErrCode = static_cast<uint16_t>(kWrapErrNoAlgorithm);
        UiAlgoDataQrn3.ErrWordC = static_cast<uint32_t>(ActionOutcome::Failed);
        gACd.TerminationFlag = 1;
        return 0;
    }
    // The result and the error block travel in UiAlgoDataQrn3 (ErrWordC, ErrWordD, ErrorInfo).
    return static_cast<unsigned int>((wrapper->*action)());
}

} // namespace

void ReleaseWrapperBeforeHardwareChange()
{
    JoinWrapperWorker();
    delete pAlgoWrapFktInterface;
    pAlgoWrapFktInterface = nullptr;
}

unsigned int ThreadReadFkt(void*)
{
    GCAlgoWrapFktInterface* wrapper = pAlgoWrapFktInterface;
    if (wrapper == nullptr)
        OutputDebugString("ReadFunc:  pAlgoWrapFktInterface ist NULL !!!\n");
    OutputDebugString("ReadFunc Thread...");
    if (wrapper != nullptr)
        OutputDebugString("ReadFunc Thread (immernoch)");
    return RunAction(wrapper, &GCAlgoWrapFktInterface::Read);
}

unsigned int ThreadVerifyFkt(void*) { return RunAction(pAlgoWrapFktInterface, &GCAlgoWrapFktInterface::Verify); }
unsigned int ThreadProgramFkt(void*) { return RunAction(pAlgoWrapFktInterface, &GCAlgoWrapFktInterface::Program); }
unsigned int ThreadEraseFkt(void*) { return RunAction(pAlgoWrapFktInterface, &GCAlgoWrapFktInterface::Erase); }
unsigned int ThreadBlankFkt(void*) { return RunAction(pAlgoWrapFktInterface, &GCAlgoWrapFktInterface::Blank); }

GCAlgoControl::GCAlgoControl() : mpACd(&gACd)
{
    mpACd->TerminationFlag = 0;
    mpACd->AddrWaiting = 0;
    mpACd->MessageWaiting = 0;
    mpACd->CancelFlag = 0;
    mpACd->CurrentAddr = 0;
    mpACd->AddrEvent = 0;
    mpACd->MessageEvent = 0;
    mpACd->MessageId = 0;
    DeviceParam3.CfgStruct = ConfigRecordBuffer();
}

GCAlgoControl::~GCAlgoControl()
{
    if (pcAC == this)
        pcAC = nullptr;
    if (mpThread != nullptr) {
        mpACd->CancelFlag = 1;
        ReapWorker();
    }
    mpACd->CancelFlag = 0;
    mpACd->CurrentAddr = 0;
    mpACd->TerminationFlag = 0;
}

int GCAlgoControl::GetAlgoTerminationFlag() { return mpACd->TerminationFlag; }

int GCAlgoControl::ContinueThread()
{
    mpACd->AddrWaiting = 0;
    return SetEvent(mpACd->AddrEvent) != 0 ? 1 : 0;
}

int GCAlgoControl::ContinueThreadAfterMessageDisplay()
{
    mpACd->MessageWaiting = 0;
    return SetEvent(mpACd->MessageEvent) != 0 ? 1 : 0;
}

int GCAlgoControl::ShowProgress() { return static_cast<int>(mpACd->CurrentAddr.load()); }
int GCAlgoControl::GetProgressMessageId() { return mpACd->MessageId; }
int GCAlgoControl::ForceToShowProgress() { return mpACd->AddrWaiting; }
int GCAlgoControl::ForceToShowMessageId() { return mpACd->MessageWaiting; }
int GCAlgoControl::GetKindOfMessage() { return mpACd->MessageKind; }
int GCAlgoControl::lGetParam1OfMessage() { return static_cast<int32_t>(mpACd->MessageParam1.load()); }
int GCAlgoControl::lGetParam2OfMessage() { return static_cast<int32_t>(mpACd->MessageParam2.load()); }
float GCAlgoControl::fGetParam1OfMessage() { return std::bit_cast<float>(mpACd->MessageParam1.load()); }
float GCAlgoControl::fGetParam2OfMessage() { return std::bit_cast<float>(mpACd->MessageParam2.load()); }

int GCAlgoControl::Cancel()
{
    mpACd->CancelFlag = 1;
    ContinueThread();
    ContinueThreadAfterMessageDisplay();
    WaitForSingleObject(reinterpret_cast<QrnHandle>(mpThread), 1);
    ResetEvent(mpACd->AddrEvent);
    ResetEvent(mpACd->MessageEvent);
    ReapWorker();
    mpACd->CancelFlag = 0;
    return 1;
}

void GCAlgoControl::PostActionFkt()
{
    WaitForSingleObject(reinterpret_cast<QrnHandle>(mpThread), 1);
    ReapWorker();
}

void GCAlgoControl::ReapWorker()
{
    if (mpThread == nullptr)
        return;
    // Joins: returns once the wrapper's action has returned.
    mpThread->stop();
    if (gWrapperWorker == mpThread)
        gWrapperWorker = nullptr;
    delete mpThread;
    mpThread = nullptr;
}

int GCAlgoControl::StartAction(tThreadProc proc)
{
    if (mpThread != nullptr || ActionRunning())
        return 0;
    // Nothing of an earlier job's end may be read as this job's.
    mpACd->TerminationFlag = 0;
    mpACd->MessageId = 0;
    mpACd->CurrentAddr = 0;
    UiAlgoDataQrn3.ErrFlagA = 0;
    UiAlgoDataQrn3.ErrIdA = 0;
    UiAlgoDataQrn3.ErrWordC = 0;
    UiAlgoDataQrn3.ErrWordD = 0;
    UiAlgoDataQrn3.ErrorInfo = TAG_ALGO_ERRORINFO{};
    tThread* thread = tThread::createThread(proc, mpACd);
    if (thread == nullptr)
        return 0;
    if (!thread->wasStarted()) {
        delete thread;
        return 0;
    }
    mpThread = thread;
    gWrapperWorker = thread;
    return 1;
}

int GCAlgoControl::Read() { return StartAction(&ThreadReadFkt); }
int GCAlgoControl::Verify() { return StartAction(&ThreadVerifyFkt); }
int GCAlgoControl::Program() { return StartAction(&ThreadProgramFkt); }
int GCAlgoControl::Erase() { return StartAction(&ThreadEraseFkt); }
int GCAlgoControl::Blank() { return StartAction(&ThreadBlankFkt); }

int GCAlgoControl::CreateAlgo()
{
    const uint32_t generation = UiAlgoDataQrn3.Generation;
    if (generation == 3 || generation == 4) {
        DeleteAlgo();
        if (generation == 3)
            pAlgoWrapFktInterface = new GCQrn3WrapAlgo(&gACd, &UiAlgoDataQrn3, &DeviceParam3);
        else
            pAlgoWrapFktInterface = new GCQrn4WrapAlgo(&gACd, &UiAlgoDataQrn3, &DeviceParam3);
    }
    if (pAlgoWrapFktInterface == nullptr)
        return 0;
    JoinWrapperWorker();
    return pAlgoWrapFktInterface->CreateAlgo();
}

void GCAlgoControl::DeleteAlgo()
{
    if (pAlgoWrapFktInterface != nullptr)
        ReleaseWrapperBeforeHardwareChange();
}

void GCAlgoControl::SetAlgo3UIData(void* uiData, long* ok)
{
    const auto* source = static_cast<const TAG_UI_ALGODATA_QRN3*>(uiData);
    if (source == nullptr || source->ArgsValid == 0 || ActionRunning()) {
        SetOk(ok, 0);
        return;
    }
    TAG_UI_ALGODATA_QRN3 copy = *source;
    const auto count = static_cast<int32_t>(copy.RangeCount);
    if (count > static_cast<int32_t>(kBufferRangeCount) || (count > 0 && pcBC == nullptr)) {
        SetOk(ok, 0);
        return;
    }
    bool bound = true;
    if (count > 0) {
        const int mdiActive = pcBC->GetMdiActiveBufferId();
        for (int32_t i = 0; i < count && bound; ++i) {
            // A range whose id names no buffer is refused rather than given another buffer.
            bound = pcBC->ChooseBuffer(copy.Range[i].BufferId);
            if (bound)
                copy.Range[i].Data = pcBC->GetPointerHandle();
        }
        pcBC->ChooseBuffer(mdiActive);
    }
    if (!bound) {
        SetOk(ok, 0);
        return;
    }
    UiAlgoDataQrn3 = copy;
    SetOk(ok, 1);
}

void GCAlgoControl::GetAlgo3UIData(void* uiData, long* ok)
{
    if (uiData == nullptr || UiAlgoDataQrn3.ArgsValid == 0 || ActionRunning()) {
        SetOk(ok, 0);
        return;
    }
    *static_cast<TAG_UI_ALGODATA_QRN3*>(uiData) = UiAlgoDataQrn3;
    SetOk(ok, 1);
}

void GCAlgoControl::SetDeviceParam3(void* deviceParam, long* ok)
{
    const auto* source = static_cast<const TAG_DEVICE_PARA*>(deviceParam);
    if (source == nullptr || source->CfgStruct == nullptr || ActionRunning()) {
        SetOk(ok, 0);
        return;
    }
    DeviceParam3.AlgoNumber = source->AlgoNumber;
    DeviceParam3.DeviceInfo = source->DeviceInfo;
    DeviceParam3.ShortTestPins = source->ShortTestPins;
    std::memcpy(DeviceParam3.CfgStruct, source->CfgStruct, GetMaxCfgStructSize());
    SetOk(ok, 1);
}

void GCAlgoControl::GetDeviceParam3(void* deviceParam, long* ok)
{
    auto* target = static_cast<TAG_DEVICE_PARA*>(deviceParam);
    if (target == nullptr || target->CfgStruct == nullptr || ActionRunning()) {
        SetOk(ok, 0);
        return;
    }
    target->AlgoNumber = DeviceParam3.AlgoNumber;
    target->DeviceInfo = DeviceParam3.DeviceInfo;
    target->ShortTestPins = DeviceParam3.ShortTestPins;
    std::memcpy(target->CfgStruct, DeviceParam3.CfgStruct, GetMaxCfgStructSize());
    SetOk(ok, 1);
}
