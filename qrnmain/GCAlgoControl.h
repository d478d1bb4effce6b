// GCAlgoControl: runs each action of the current algorithm wrapper once on a worker thread
// and serves the handshake record through which the algorithm reports progress, messages and
// its end, and through which the user interface cancels it.
#pragma once

#include "AlgoControlInterfaces.h"
#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "AlgoWrapInterface.h"
#include "tThread.h"

class GCBufferControl;

// Process-wide state of the control layer: every algorithm control works on these.
extern TAG_GLOBAL_ALGOCTRL_DATA gACd;
extern TAG_UI_ALGODATA_QRN3 UiAlgoDataQrn3;
extern TAG_DEVICE_PARA DeviceParam3;
extern GCAlgoWrapFktInterface* pAlgoWrapFktInterface;

// Joins the last worker and deletes the current wrapper with the algorithm it holds. Called
// before the programmer's hardware object is replaced or dropped: an algorithm keeps that
// object, also for the power-down it sends when it goes.
void ReleaseWrapperBeforeHardwareChange();

// Worker procedures, one per action; the argument is not used.
unsigned int ThreadReadFkt(void*);
unsigned int ThreadVerifyFkt(void*);
unsigned int ThreadProgramFkt(void*);
unsigned int ThreadEraseFkt(void*);
unsigned int ThreadBlankFkt(void*);

class GCAlgoControl : public AbstractAlgoControlBase {
public:
    GCAlgoControl();
    // Cancels and reaps this control's own worker; leaves the wrapper.
    ~GCAlgoControl() override;
    GCAlgoControl(const GCAlgoControl&) = delete;
    GCAlgoControl& operator=(const GCAlgoControl&) = delete;

    int GetAlgoTerminationFlag() override;
    int ContinueThread() override;
    int ContinueThreadAfterMessageDisplay() override;
    int ShowProgress() override;
    int GetProgressMessageId() override;
    int ForceToShowProgress() override;
    int ForceToShowMessageId() override;
    int GetKindOfMessage() override;
    int lGetParam1OfMessage() override;
    int lGetParam2OfMessage() override;
    float fGetParam1OfMessage() override;
    float fGetParam2OfMessage() override;
    int Cancel() override;
    // Each returns 1 when its worker started; 0 when a worker still exists (reap it first
    // with Cancel or PostActionFkt) or the thread could not start.
    int Read() override;
    int Verify() override;
    int Program() override;
    int Erase() override;
    int Blank() override;
    void PostActionFkt() override;
    int CreateAlgo() override;
    void DeleteAlgo() override;
    // The record operations refuse (ok = 0) while an action runs.
    void SetAlgo3UIData(void* uiData, long* ok) override;
    void GetAlgo3UIData(void* uiData, long* ok) override;
    void SetDeviceParam3(void* deviceParam, long* ok) override;
    void GetDeviceParam3(void* deviceParam, long* ok) override;

private:
    int StartAction(tThreadProc proc);
    void ReapWorker();

    tThread* mpThread = nullptr;
    TAG_GLOBAL_ALGOCTRL_DATA* mpACd;
};
