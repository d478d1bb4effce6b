// Job side of the programmer object: device creation, preparing, starting,
// polling, cancelling and clearing read, program and erase jobs.
#include "gcQuarnHdwAccess.h"

#include "AlgoWrapCore.h"
#include "Algostrc.h"
#include "GCAlgoQrn3UiControl.h"
#include "DeviceSelected.h"
#include "QuarnControl.h"
#include "QuarnLeftOut.h"
#include "QuarnLog.h"
#include "gcDeviceBufferDesc.h"
#include "gcQuarnDeviceAccess.h"
#include "gcQuarnPSWidget.h"

#include <QLineEdit>
#include <QProgressBar>

#include <cstdint>
#include <memory>

namespace {

// Current buffer range of a record, or null.
TAG_BUFFER_RANGE* currentRange(TAG_UI_ALGODATA_QRN3* record)
{
    if (!record || record->ActiveRange >= kBufferRangeCount)
        return nullptr;
    return &record->Range[record->ActiveRange];
}

// Last address of a range: the shown end when the loader set one, else the device end.
uint32_t rangeEnd(const TAG_BUFFER_RANGE& r) { return r.ViewDevEnd != 0xFFFFFFFFu ? r.ViewDevEnd : r.DevEnd; }

QString hex(uint32_t v) { return QString::asprintf("0x%x", v); }

// Tells the program which device the user selected (on the simulated instrument a blank chip
// fitting it goes into the socket).
void announceSelectedDevice(gcQuarnDeviceAccess& device)
{
    const TAG_DEVICE_PARA* parameters = device.getQuarnDeviceParam();
    if (!parameters || !parameters->CfgStruct)
        return;
    SelectedDevice selected;
    selected.name = device.getName().toStdString();
    selected.number = parameters->AlgoNumber;
    // Size, width and the identifier fields of the records that have them, read by the
    // record's stamp; the listener says which identifier the family checks.
    if (const auto* base = CfgRecordAs<BASE_PARAM_STRUCT>(parameters->CfgStruct)) {
        selected.lastAddr = base->LastAddr;
        selected.width = base->DataWidth;
    }
    if (const auto* flash = CfgRecordAs<FlBC_CFG_STRUCT>(parameters->CfgStruct))
        selected.flashId = flash->DeviceId;
    if (const auto* coded = CfgRecordAs<I_BaseClass_CFG_STRUCT>(parameters->CfgStruct))
        selected.deviceCode = coded->DeviceCode;
    selected.record = parameters->CfgStruct;
    const std::string line = NotifyDeviceSelected(selected);
    if (!line.empty())
        quarnLog(QString::fromStdString(line), 0);
}

} // namespace

unsigned gcQuarnHdwAccess::wrapperGeneration(const gcDeviceQRNXItem& item)
{
    // The line's algorithm generation when it names one, else its keyword's.
    if (item.programmerGeneration == 3 || item.programmerGeneration == 4)
        return static_cast<unsigned>(item.programmerGeneration);
    return static_cast<unsigned>(item.generation) + 2;
}

gcDeviceAccess* gcQuarnHdwAccess::createDevice(gcDefDeviceInfo* device, int housing)
{
    if (!device)
        return nullptr;
    if (!isConnected()) {
        quarnLog("Programmer not ready!", 0);
        return nullptr;
    }
    std::unique_ptr<gcQuarnDeviceAccess> object(new gcQuarnDeviceAccess(this, device, housing));
    if (!object->isValid())
        object.reset();

    TAG_UI_ALGODATA_QRN3 record{};
    TAG_DEVICE_PARA parameters{};
    const bool ok = internalInitDeviceData(object.get(), &record, &parameters);
    // The facade must not keep pointers to these local records.
    if (mpFacade)
        mpFacade->SetActiveQrnCfgDataPointer(nullptr, nullptr);
    if (!ok) {
        delete[] static_cast<uint8_t*>(parameters.CfgStruct);
        quarnLog("Unable to select device. (internal problem f.e. with LoadArguments)", 2);
        return nullptr;
    }
    object->setupDevicePara(&record, &parameters);
    object->setupDeviceBuffers();
    announceSelectedDevice(*object);
    // The addresses on show belong to an earlier device's job.
    if (!mRunning)
        clearSurfaceAddresses();
    return object.release();
}

bool gcQuarnHdwAccess::internalInitDeviceData(gcQuarnDeviceAccess* device, TAG_UI_ALGODATA_QRN3* record,
                                              TAG_DEVICE_PARA* parameters)
{
    if (!isConnected() || !device || !record || !parameters)
        return false;
    for (TAG_BUFFER_RANGE& r : record->Range) {
        r.DevStart = r.BufStart = r.BufEnd = r.ViewDevEnd = r.DevEnd = 0xFFFFFFFFu;
        r.BufferId = -1;
        r.Data = 0;
    }
    record->ActiveRange = 0;
    mpFacade->InitAlgoDocData(record, parameters);
    record->ProgrammerType = static_cast<uint16_t>(getType());
    record->SelectWord = 0;
    record->BufSize = 0x400000;
    record->Generation = 2;
    record->PrepState = 2;
    mpFacade->SetActiveQrnCfgDataPointer(record, parameters);
    if (mpFacade->CfgAlgoDataOnDeviceSelect(getType(), device->getQRNXItem()) == 0)
        return false;
    // One rule for the wrapper, also for lines that leave the field 0.
    record->Generation = wrapperGeneration(*device->getQRNXItem());
    return true;
}

bool gcQuarnHdwAccess::internalASetupDeviceDataBeforeAction(gcQuarnDeviceAccess* device)
{
    if (!isConnected() || !device)
        return false;
    TAG_UI_ALGODATA_QRN3* record = device->getQuarnDeviceAlgoData();
    TAG_DEVICE_PARA* parameters = device->getQuarnDeviceParam();
    mpFacade->ClearQ3ErrorInfo(record);
    record->PrepState = 2;
    mpFacade->SetActiveQrnCfgDataPointer(record, parameters);
    return true;
}

bool gcQuarnHdwAccess::canReadDevice(gcDeviceAccess* device)
{
    auto* d = dynamic_cast<gcQuarnDeviceAccess*>(device);
    return d && d->isValid();
}

bool gcQuarnHdwAccess::canWriteDevice(gcDeviceAccess* device) { return canReadDevice(device); }
bool gcQuarnHdwAccess::canEraseDevice(gcDeviceAccess* device) { return canReadDevice(device); }

void gcQuarnHdwAccess::forgetJob()
{
    mpCurrentDevice = nullptr;
    mReading = mWriting = mErasing = false;
}

bool gcQuarnHdwAccess::prepareJob(gcDeviceAccess* device, bool read, bool write, bool erase,
                                  int (GCAlgoQrn3UiControl::*preStart)())
{
    if (read && !isConnected())
        return false;
    auto* d = dynamic_cast<gcQuarnDeviceAccess*>(device);
    if (!d || !d->isValid())
        return false;
    mpCurrentDevice = d;
    mJobResult = {};
    mReading = read;
    mWriting = write;
    mErasing = erase;
    // A preparation that fails leaves no job behind.
    if (!internalASetupDeviceDataBeforeAction(d)) {
        forgetJob();
        return false;
    }
    mpFacade->CancelAlgoExecution();
    if ((mpFacade->*preStart)() == 0) {
        forgetJob();
        return false;
    }
    return true;
}

bool gcQuarnHdwAccess::doInitReadDevice(gcDeviceAccess* device)
{
    return prepareJob(device, true, false, false, &GCAlgoQrn3UiControl::PreStartRead);
}

bool gcQuarnHdwAccess::doInitWriteDevice(gcDeviceAccess* device)
{
    return prepareJob(device, false, true, false, &GCAlgoQrn3UiControl::PreStartProgram);
}

bool gcQuarnHdwAccess::doInitEraseDevice(gcDeviceAccess* device)
{
    return prepareJob(device, false, false, true, &GCAlgoQrn3UiControl::PreStartErase);
}

bool gcQuarnHdwAccess::doStartAction()
{
    if (!isConnected() || mRunning || !mpCurrentDevice)
        return false;
    mLastShownAddress = -1;
    int started = 0;
    if (mReading)
        started = mpFacade->StartRead();
    else if (mWriting)
        started = mpFacade->StartProgram();
    else if (mErasing)
        started = mpFacade->StartErase();
    if (started == 0)
        return false;
    if (mWriting) {
        // Areas of the device's buffer holding data that its actions leave out get a line each.
        gcDeviceBufferDesc* buffer = mpCurrentDevice->getBuffer(0);
        const auto* data = buffer ? static_cast<const uint8_t*>(buffer->getData()) : nullptr;
        const QuarnJobView job{*mpCurrentDevice->getQuarnDeviceParam(), *mpCurrentDevice->getQuarnDeviceAlgoData(),
                               data ? std::span<const uint8_t>(data, buffer->getUsedByteSize())
                                    : std::span<const uint8_t>()};
        quarnLogLeftOut("Program", job);
    }
    const TAG_BUFFER_RANGE* r = currentRange(mpCurrentDevice->getQuarnDeviceAlgoData());
    mActionSize = r ? static_cast<int>(rangeEnd(*r) - r->DevStart) : 0;
    mRunning = true;
    doUpdateUIOnStart();
    return true;
}

int gcQuarnHdwAccess::getActionProgress()
{
    if (!isConnected() || !mRunning)
        return 0;
    if (mpFacade->GetAlgoTerminationFlag() != 0) {
        // The last address the job reached stays on show, not the last one polled.
        const int last = mpFacade->ShowProgress();
        if (last != mLastShownAddress) {
            mLastShownAddress = last;
            doUpdateUIOnTheFly(last);
        }
        mRunning = false;
        takeJobResult(false);
        doClearAction();
        doUpdateUIOnStop();
        return 0;
    }
    const int address = mpFacade->ShowProgress();
    if (address != mLastShownAddress) {
        mLastShownAddress = address;
        doUpdateUIOnTheFly(address);
    }
    return address;
}

void gcQuarnHdwAccess::doCancelAction()
{
    if (!isConnected())
        return;
    const bool wasRunning = mRunning;
    mRunning = false;
    mpFacade->CancelAlgoExecution();
    if (wasRunning)
        takeJobResult(true);
    doClearAction();
    doUpdateUIOnStop();
}

void gcQuarnHdwAccess::takeJobResult(bool cancelRequested)
{
    if (!mpCurrentDevice)
        return;
    const QString action = mReading ? "Read" : mWriting ? "Program" : "Erase";
    // The worker has left the wrapper once reaped; only then are the records handed back.
    mpFacade->CancelAlgoExecution();
    TAG_UI_ALGODATA_QRN3* record = mpCurrentDevice->getQuarnDeviceAlgoData();
    if (mpFacade->GetAlgo3UIData() == 0) {
        record->ErrWordC = static_cast<uint32_t>(cancelRequested ? ActionOutcome::None : ActionOutcome::Failed);
        record->ErrorInfo.ErrCode = kWrapErrActionFailed;
    }
    mJobResult = quarnJobResult(action, *record, cancelRequested);
}

void gcQuarnHdwAccess::reportJobResult()
{
    if (mJobResult.text.isEmpty())
        return;
    quarnLog(mJobResult.text, mJobResult.level);
    mJobResult = {};
}

void gcQuarnHdwAccess::doClearAction()
{
    forgetJob();
    // The algorithm of a prepared or ended job holds the current hardware object: it goes,
    // after its worker, before the test object replaces that object.
    if (mpFacade)
        mpFacade->DeleteAlgo();
    if (mpQuarnControl)
        mpQuarnControl->ConfigFpgaFkt(getType() == 4 ? 10 : 11, 9);
}

bool gcQuarnHdwAccess::isActionPending()
{
    if (mRunning)
        return false;
    return isReading() || isWriting() || isErasing();
}

bool gcQuarnHdwAccess::isActionInProgress()
{
    if (!mRunning)
        return false;
    getActionProgress();
    return true;
}

bool gcQuarnHdwAccess::isFinished() { return !mRunning; }

void gcQuarnHdwAccess::doUpdateUIOnStart()
{
    gcQuarnPSWidget* s = surface();
    if (!s)
        return;
    s->txtStartAddr->setEnabled(true);
    s->txtEndAddr->setEnabled(true);
    s->txtCurrentAddr->setEnabled(true);
    // No address of an earlier job stays on show.
    s->txtCurrentAddr->clear();
    s->mpProgress->reset();
    s->mpProgress->setEnabled(true);
    s->mpProgress->setMaximum(mActionSize);
}

void gcQuarnHdwAccess::doUpdateUIOnTheFly(int address)
{
    gcQuarnPSWidget* s = surface();
    if (!s || !mpCurrentDevice)
        return;
    const TAG_BUFFER_RANGE* r = currentRange(mpCurrentDevice->getQuarnDeviceAlgoData());
    if (!r)
        return;
    s->txtCurrentAddr->setText(hex(static_cast<uint32_t>(address)));
    s->txtStartAddr->setText(hex(r->DevStart));
    s->txtEndAddr->setText(hex(rangeEnd(*r)));
    const long long progress = static_cast<long long>(address) - static_cast<long long>(r->DevStart);
    s->mpProgress->setValue(progress < 0 ? 0 : static_cast<int>(progress));
}

void gcQuarnHdwAccess::clearSurfaceAddresses()
{
    gcQuarnPSWidget* s = surface();
    if (!s)
        return;
    s->txtStartAddr->clear();
    s->txtEndAddr->clear();
    s->txtCurrentAddr->clear();
    s->mpProgress->reset();
}

void gcQuarnHdwAccess::doUpdateUIOnStop()
{
    gcQuarnPSWidget* s = surface();
    if (!s)
        return;
    s->txtStartAddr->setEnabled(false);
    s->txtEndAddr->setEnabled(false);
    s->txtCurrentAddr->setEnabled(false);
    s->mpProgress->setEnabled(false);
    s->mpProgress->reset();
}
