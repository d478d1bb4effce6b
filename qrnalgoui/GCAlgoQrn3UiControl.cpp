#include "GCAlgoQrn3UiControl.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Algostrc.h"
#include "GCLoadArguments.h"
#include "gcdeviceqrnxitem.h"

namespace {

void defaultMessage(int id) { std::fprintf(stderr, "message %d\n", id); }

GCAlgoQrn3UiControl::MessageHook gMessageHook = defaultMessage;

// The range the algorithm works on, or null when ActiveRange names none.
TAG_BUFFER_RANGE* currentRange(TAG_UI_ALGODATA_QRN3* ui)
{
    return ui->ActiveRange < kBufferRangeCount ? &ui->Range[ui->ActiveRange] : nullptr;
}

struct ArgumentText {
    explicit ArgumentText(const gcDeviceQRNXItem* item) : text(item != nullptr ? item->getQRNXArguments() : nullptr) {}
    ~ArgumentText() { delete[] text; }
    ArgumentText(const ArgumentText&) = delete;
    ArgumentText& operator=(const ArgumentText&) = delete;
    char* text;
};

} // namespace

void GCAlgoQrn3UiControl::SetMessageHook(MessageHook hook) { gMessageHook = hook != nullptr ? hook : defaultMessage; }

GCAlgoQrn3UiControl::GCAlgoQrn3UiControl() = default;

GCAlgoQrn3UiControl::~GCAlgoQrn3UiControl()
{
    if (pDllAlgoControl != nullptr && pDllInterface != nullptr)
        pDllInterface->ReleaseAlgoControl();
    delete pAtlControl;
}

AbstractAlgoControlBase* GCAlgoQrn3UiControl::UseAlgoDLLCtrl(CGDllInterface* dllInterface)
{
    pDllInterface = dllInterface;
    if (dllInterface != nullptr) {
        pDllAlgoControl = dllInterface->GetAlgoControl();
        if (pDllAlgoControl != nullptr)
            pAlgoControl = pDllAlgoControl;
    }
    return pDllAlgoControl;
}

void GCAlgoQrn3UiControl::UseAlgoAtlCtrl()
{
    delete pAtlControl;
    pAtlControl = new GCAtlAlgoControl;
    pAlgoControl = pAtlControl;
}

void GCAlgoQrn3UiControl::SetBufferControl(AbstractBufferControlBase* bufferControl) { pBufferControl = bufferControl; }

void GCAlgoQrn3UiControl::SetActiveQrnCfgDataPointer(TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device)
{
    pUiData = ui;
    pDevicePara = device;
}

void GCAlgoQrn3UiControl::InitAlgoDocData(TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device)
{
    if (ui != nullptr) {
        ui->ArgsValid = 0;
        if (TAG_BUFFER_RANGE* range = currentRange(ui))
            range->BufferId = -1;
        ui->ErrFlagA = 0;
        ui->ErrIdA = 0;
        ui->ErrFlagB = 0;
        ui->ErrIdB = 0;
        ui->ErrWordC = 0;
        ui->ErrWordD = 0;
        ClearQ3ErrorInfo(ui);
        ui->PrepState = 1;
        ui->InitWord = 0;
        ui->ShortTestEnable = 1;
    }
    if (device != nullptr)
        device->CfgStruct = new uint8_t[GetMaxCfgStructSize()]();
}

unsigned int GCAlgoQrn3UiControl::GetDeviceCfgBufferSize() const { return GetMaxCfgStructSize(); }

void GCAlgoQrn3UiControl::MarkFailure(int id, const std::string& why)
{
    if (pUiData != nullptr)
        pUiData->ErrFlagB = 1;
    SetErrInfo(id);
    mLastError = why;
}

int GCAlgoQrn3UiControl::CfgAlgoDataOnDeviceSelect(int programmerType, gcDeviceQRNXItem* item)
{
    if (item == nullptr)
        return 0;
    if (item->programmerGeneration == 4 && programmerType != 2) {
        gMessageHook(kMsgNeedsQ4Programmer);
        mLastError = "the device needs a Q4 programmer";
        return 0;
    }
    if (pUiData == nullptr || pDevicePara == nullptr) {
        mLastError = "no device records are active";
        return 0;
    }
    pUiData->SelectWord = 0;
    pUiData->DefWord1 = static_cast<uint16_t>(item->algoData1);
    pUiData->DefWord2 = static_cast<uint16_t>(item->algoData2);
    pUiData->Generation = static_cast<uint32_t>(item->programmerGeneration);
    pDevicePara->AlgoNumber = static_cast<uint32_t>(item->algoNumber);
    pDevicePara->DeviceInfo = static_cast<uint16_t>(item->deviceWord1);
    pDevicePara->ShortTestPins = static_cast<uint32_t>(item->deviceWord2);
    ArgumentText args(item);
    if (LoadArguments(args.text, pDevicePara, pUiData, item) != 0)
        return 1;
    const std::string why = mLastError;
    MarkFailure(kErrDeviceSelectFailed, why);
    return 0;
}

int GCAlgoQrn3UiControl::GetDeviceBufEnableFlag(int programmerType, gcDeviceQRNXItem* item)
{
    if (item == nullptr)
        return 0;
    std::unique_ptr<uint8_t[]> record(new uint8_t[GetMaxCfgStructSize()]());
    TAG_DEVICE_PARA device{};
    device.AlgoNumber = static_cast<uint32_t>(item->algoNumber);
    device.DeviceInfo = static_cast<uint16_t>(item->deviceWord1);
    device.ShortTestPins = static_cast<uint32_t>(item->deviceWord2);
    device.CfgStruct = record.get();
    TAG_UI_ALGODATA_QRN3 ui{};
    ui.ProgrammerType = static_cast<uint16_t>(programmerType);
    ui.Generation = static_cast<uint32_t>(item->programmerGeneration);
    ArgumentText args(item);
    if (LoadArguments(args.text, &device, &ui, item) == 0)
        return 0;
    return (ui.BufEnableFlags & 0x0B000000u) != 0 ? 1 : 0;
}

int GCAlgoQrn3UiControl::LoadArguments(char* text, TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui,
                                       gcDeviceQRNXItem* item)
{
    if (text == nullptr || device == nullptr || ui == nullptr || device->CfgStruct == nullptr) {
        mLastError = text == nullptr ? "the definition line has no argument text" : "no device records to fill";
        return 0;
    }
    std::memset(device->CfgStruct, 0, GetMaxCfgStructSize());
    GCLoadArguments loader;
    const unsigned loaded = loader.LoadArguments(static_cast<unsigned short>(device->AlgoNumber), text, device, ui);
    const BASE_PARAM_STRUCT* base = GCLoadArguments::StampedRecord<BASE_PARAM_STRUCT>(device);
    TAG_BUFFER_RANGE* range = currentRange(ui);
    if (loaded == 0 || base == nullptr || range == nullptr) {
        ui->ArgsValid = 0;
        MarkFailure(kErrArgumentsNotLoaded, loaded == 0 ? loader.GetLastError() : "no current buffer range");
        return 0;
    }
    ui->LoadedStartAddr = base->StartAddr;
    range->DevStart = base->StartAddr;
    range->BufStart = base->BufStartAddr;
    range->DevEnd = base->LastAddr;
    ui->BufWidth = base->DataWidth;
    ui->DataWidthCopy = base->DataWidth;
    const int32_t mode = item != nullptr ? item->bufferEndMode : 0;
    if (mode >= 1 && mode <= 3) {
        if (ui->BufWidth == 8) {
            range->BufEnd = base->LastAddr;
            range->ViewDevEnd = base->LastAddr;
        } else if (ui->BufWidth == 16) {
            range->BufEnd = 2 * base->LastAddr + 1;
            range->ViewDevEnd = base->LastAddr;
        }
    } else if (mode == 4) {
        range->BufEnd = base->LastAddr;
    }
    ui->ArgsValid = 1;
    mLastError.clear();
    return 1;
}

void GCAlgoQrn3UiControl::CfgAlgoDataOnActionStart()
{
    if (pUiData != nullptr)
        ClearQ3ErrorInfo(pUiData);
}

void GCAlgoQrn3UiControl::ClearQ3ErrorInfo(TAG_UI_ALGODATA_QRN3* ui)
{
    if (ui != nullptr)
        ui->ErrorInfo = TAG_ALGO_ERRORINFO{};
}

int GCAlgoQrn3UiControl::SetAlgo3UIData()
{
    if (pAlgoControl == nullptr || pUiData == nullptr)
        return 0;
    long ok = 0;
    pAlgoControl->SetAlgo3UIData(pUiData, &ok);
    if (ok == 0) {
        MarkFailure(kErrUiRecordRefused, "the control refused the algorithm data");
        return 0;
    }
    return 1;
}

int GCAlgoQrn3UiControl::GetAlgo3UIData()
{
    if (pAlgoControl == nullptr || pUiData == nullptr)
        return 0;
    long ok = 0;
    pAlgoControl->GetAlgo3UIData(pUiData, &ok);
    if (ok == 0) {
        MarkFailure(kErrUiRecordNotReturned, "the control did not return the algorithm data");
        return 0;
    }
    if (pUiData->ErrFlagA != 0)
        SetErrInfo(static_cast<int>(pUiData->ErrIdA));
    if (pUiData->ErrFlagB != 0)
        SetErrInfo(static_cast<int>(pUiData->ErrIdB));
    return 1;
}

int GCAlgoQrn3UiControl::SetDeviceParam3()
{
    if (pAlgoControl == nullptr || pDevicePara == nullptr)
        return 0;
    long ok = 0;
    pAlgoControl->SetDeviceParam3(pDevicePara, &ok);
    if (ok == 0) {
        MarkFailure(kErrDeviceRecordRefused, "the control refused the device parameters");
        return 0;
    }
    return 1;
}

int GCAlgoQrn3UiControl::GetDeviceParam3()
{
    if (pAlgoControl == nullptr || pDevicePara == nullptr)
        return 0;
    long ok = 0;
    pAlgoControl->GetDeviceParam3(pDevicePara, &ok);
    if (ok == 0) {
        MarkFailure(kErrDeviceRecordNotReturned, "the control did not return the device parameters");
        return 0;
    }
    return 1;
}

int GCAlgoQrn3UiControl::PostActionFkt()
{
    if (pAlgoControl == nullptr)
        return 0;
    pAlgoControl->PostActionFkt();
    const int uiBack = GetAlgo3UIData();
    const int deviceBack = GetDeviceParam3();
    return uiBack != 0 && deviceBack != 0 ? 1 : 0;
}

int GCAlgoQrn3UiControl::PreStart()
{
    if (pAlgoControl == nullptr)
        return 0;
    CfgAlgoDataOnActionStart();
    if (SetAlgo3UIData() == 0)
        return 0;
    if (SetDeviceParam3() == 0)
        return 0;
    const int created = pAlgoControl->CreateAlgo();
    if (GetAlgo3UIData() == 0)
        return 0;
    if (pUiData->CreateError != 0) {
        MarkFailure(pUiData->CreateError,
                    "the algorithm could not be created (error " + std::to_string(pUiData->CreateError) + ")");
        pAlgoControl->DeleteAlgo();
        return 0;
    }
    if (created == 0) {
        MarkFailure(0, "the algorithm could not be created");
        pAlgoControl->DeleteAlgo();
        return 0;
    }
    return 1;
}

int GCAlgoQrn3UiControl::PreStartProgram() { return PreStart(); }
int GCAlgoQrn3UiControl::PreStartVerify() { return PreStart(); }
int GCAlgoQrn3UiControl::PreStartRead() { return PreStart(); }
int GCAlgoQrn3UiControl::PreStartErase() { return PreStart(); }
int GCAlgoQrn3UiControl::PreStartBlank() { return PreStart(); }

int GCAlgoQrn3UiControl::Start(int (AbstractAlgoControlBase::*action)())
{
    if (pAlgoControl == nullptr || SetAlgo3UIData() == 0)
        return 0;
    return (pAlgoControl->*action)();
}

int GCAlgoQrn3UiControl::StartProgram() { return Start(&AbstractAlgoControlBase::Program); }
int GCAlgoQrn3UiControl::StartVerify() { return Start(&AbstractAlgoControlBase::Verify); }
int GCAlgoQrn3UiControl::StartRead() { return Start(&AbstractAlgoControlBase::Read); }
int GCAlgoQrn3UiControl::StartErase() { return Start(&AbstractAlgoControlBase::Erase); }
int GCAlgoQrn3UiControl::StartBlank() { return Start(&AbstractAlgoControlBase::Blank); }

int GCAlgoQrn3UiControl::CancelAlgoExecution() { return pAlgoControl != nullptr ? pAlgoControl->Cancel() : 0; }

void GCAlgoQrn3UiControl::DeleteAlgo()
{
    if (pAlgoControl != nullptr)
        pAlgoControl->DeleteAlgo();
}

#define QRN_FORWARD(Type, Name) \
    Type GCAlgoQrn3UiControl::Name() { return pAlgoControl != nullptr ? pAlgoControl->Name() : Type{}; }
QRN_FORWARD(int, ShowProgress)
QRN_FORWARD(int, ContinueThread)
QRN_FORWARD(int, ContinueThreadAfterMessageDisplay)
QRN_FORWARD(int, GetAlgoTerminationFlag)
QRN_FORWARD(int, GetProgressMessageId)
QRN_FORWARD(int, ForceToShowProgress)
QRN_FORWARD(int, ForceToShowMessageId)
QRN_FORWARD(int, GetKindOfMessage)
QRN_FORWARD(int, lGetParam1OfMessage)
QRN_FORWARD(int, lGetParam2OfMessage)
QRN_FORWARD(float, fGetParam1OfMessage)
QRN_FORWARD(float, fGetParam2OfMessage)
#undef QRN_FORWARD

void GCAlgoQrn3UiControl::SetErrInfo(int) {}
