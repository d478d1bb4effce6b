// Algorithm control facade: the plug-in's one entry to argument loading, the
// record exchange with the control layer, and the actions.
#pragma once

#include <string>

#include "AlgoControlInterfaces.h"
#include "AlgoData.h"

class gcDeviceQRNXItem;
class GCAtlAlgoControl;

// Error ids handed to SetErrInfo; their texts belong to the user interface.
inline constexpr int kErrUiRecordRefused = 2185;
inline constexpr int kErrDeviceRecordRefused = 2186;
inline constexpr int kErrUiRecordNotReturned = 2187;
inline constexpr int kErrArgumentsNotLoaded = 2191;
inline constexpr int kErrDeviceSelectFailed = 2193;
inline constexpr int kMsgNeedsQ4Programmer = 2500;
inline constexpr int kErrDeviceRecordNotReturned = 2618;

class GCAlgoQrn3UiControl {
public:
    GCAlgoQrn3UiControl();
    virtual ~GCAlgoQrn3UiControl();
    GCAlgoQrn3UiControl(const GCAlgoQrn3UiControl&) = delete;
    GCAlgoQrn3UiControl& operator=(const GCAlgoQrn3UiControl&) = delete;

    // Shows a numbered message (the plug-in sets it; by default the id goes to
    // standard error).
    using MessageHook = void (*)(int id);
    static void SetMessageHook(MessageHook hook);

    // Set-up.
    AbstractAlgoControlBase* UseAlgoDLLCtrl(CGDllInterface* dllInterface);
    void UseAlgoAtlCtrl();
    void SetBufferControl(AbstractBufferControlBase* bufferControl);
    void SetActiveQrnCfgDataPointer(TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device);
    // Resets ui and gives device a new cleared record buffer (the caller owns
    // it and releases it with delete[]).
    void InitAlgoDocData(TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device);
    unsigned int GetDeviceCfgBufferSize() const;

    // Device selection.
    int CfgAlgoDataOnDeviceSelect(int programmerType, gcDeviceQRNXItem* item);
    int GetDeviceBufEnableFlag(int programmerType, gcDeviceQRNXItem* item);
    int LoadArguments(char* text, TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, gcDeviceQRNXItem* item);
    // Why the last device selection, load or pre-start failed.
    const std::string& GetLastError() const { return mLastError; }

    // Actions.
    void CfgAlgoDataOnActionStart();
    void ClearQ3ErrorInfo(TAG_UI_ALGODATA_QRN3* ui);
    int PreStartProgram();
    int PreStartVerify();
    int PreStartRead();
    int PreStartErase();
    int PreStartBlank();
    int StartProgram();
    int StartVerify();
    int StartRead();
    int StartErase();
    int StartBlank();
    int SetAlgo3UIData();
    int GetAlgo3UIData();
    int SetDeviceParam3();
    int GetDeviceParam3();
    int PostActionFkt();
    int CancelAlgoExecution();
    void DeleteAlgo();

    // Polling, forwarded to the control.
    int ShowProgress();
    int ContinueThread();
    int ContinueThreadAfterMessageDisplay();
    int GetAlgoTerminationFlag();
    int GetProgressMessageId();
    int ForceToShowProgress();
    int ForceToShowMessageId();
    int GetKindOfMessage();
    int lGetParam1OfMessage();
    int lGetParam2OfMessage();
    float fGetParam1OfMessage();
    float fGetParam2OfMessage();

    void SetErrInfo(int id);
    int GetErrCount() const { return 0; }
    void ClearErrCount() {}

private:
    int PreStart();
    int Start(int (AbstractAlgoControlBase::*action)());
    void MarkFailure(int id, const std::string& why);

    GCAtlAlgoControl* pAtlControl = nullptr;
    TAG_UI_ALGODATA_QRN3* pUiData = nullptr;
    TAG_DEVICE_PARA* pDevicePara = nullptr;
    AbstractAlgoControlBase* pDllAlgoControl = nullptr;
    AbstractBufferControlBase* pBufferControl = nullptr;
    CGDllInterface* pDllInterface = nullptr;
    AbstractAlgoControlBase* pAlgoControl = nullptr;
    std::string mLastError;
};

// Algorithm control that does nothing: the getters and actions give 0 and the
// record exchange refuses.
class GCAtlAlgoControl : public AbstractAlgoControlBase {
public:
    int GetAlgoTerminationFlag() override { return 0; }
    int ContinueThread() override { return 0; }
    int ContinueThreadAfterMessageDisplay() override { return 0; }
    int ShowProgress() override { return 0; }
    int GetProgressMessageId() override { return 0; }
    int ForceToShowProgress() override { return 0; }
    int ForceToShowMessageId() override { return 0; }
    int GetKindOfMessage() override { return 0; }
    int lGetParam1OfMessage() override { return 0; }
    int lGetParam2OfMessage() override { return 0; }
    float fGetParam1OfMessage() override { return 0.0f; }
    float fGetParam2OfMessage() override { return 0.0f; }
    int Cancel() override { return 0; }
    int Read() override { return 0; }
    int Verify() override { return 0; }
    int Program() override { return 0; }
    int Erase() override { return 0; }
    int Blank() override { return 0; }
    void PostActionFkt() override {}
    int CreateAlgo() override { return 0; }
    void DeleteAlgo() override {}
    void SetAlgo3UIData(void*, long* ok) override { Refuse(ok); }
    void GetAlgo3UIData(void*, long* ok) override { Refuse(ok); }
    void SetDeviceParam3(void*, long* ok) override { Refuse(ok); }
    void GetDeviceParam3(void*, long* ok) override { Refuse(ok); }

private:
    static void Refuse(long* ok)
    {
        if (ok != nullptr)
            *ok = 0;
    }
};
