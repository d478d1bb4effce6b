// Connection side of the programmer object: construction, connect and
// identify, disconnect, the interface record and the buffer service.
#include "gcQuarnHdwAccess.h"

#include "BufferControl.h"
#include "GCAlgoControl.h"
#include "GCAlgoQrn3UiControl.h"
#include "InterfaceDat.h"
#include "LinkTransport.h"
#include "QrnmainInterface.h"
#include "QuarnControl.h"
#include "QuarnLog.h"
#include "gcQuarnAccessInfo.h"
#include "gcQuarnConfig.h"
#include "gcQuarnConfigWidget.h"

#include <QByteArray>

#include <cstring>
#include <iostream>

gcQuarnHdwAccess::gcQuarnHdwAccess()
{
    // The programmer is reached through the kernel driver.
    KH.KernelMode = 1;
    mpInfo = new gcQuarnAccessInfo(this);
    mLastShownAddress = -1;
    mActionSize = 0;
    GCAlgoQrn3UiControl::SetMessageHook(quarnShowMessage);
    translateConfigToHdw();
    resetInternal();
}

gcQuarnHdwAccess::~gcQuarnHdwAccess()
{
    doClearAction();
    delete mpInfo;
    mpInfo = nullptr;
    stopConnection();
    resetInternal();
    // The control layer must not keep binding buffers through a deleted control.
    if (pcBC != nullptr && static_cast<AbstractBufferControlBase*>(pcBC) == mpBufferControl)
        pcBC = nullptr;
    delete mpBufferControl;
    mpBufferControl = nullptr;
    if (mpConfigPage)
        mpConfigPage->forgetProgrammer();
    // The interface record must not keep pointing into this object.
    if (InterfaceDat.HdwDir == mHdwDir)
        InterfaceDat.HdwDir = nullptr;
    std::cout << "~gcQuarnAccess" << std::endl;
}

gcHdwAccessInfo* gcQuarnHdwAccess::getInfo() { return mpInfo; }

QWidget* gcQuarnHdwAccess::getConfigDialog(QWidget* parent)
{
    auto* page = new gcQuarnConfigWidget(parent, this);
    mpConfigPage = page;
    return page;
}

QString gcQuarnHdwAccess::checkSettings()
{
    return mpConfigPage ? mpConfigPage->checkSettings() : hardwareDirectoryProblem(mConfig.hardwareDirectory);
}

void gcQuarnHdwAccess::forgetConfigPage() { mpConfigPage = nullptr; }

void gcQuarnHdwAccess::setupConnection()
{
    stopConnection();
    quarnLog("try connect to quarn...", 0);
    resetInternal();

    mpFacade = new GCAlgoQrn3UiControl;
    mpInterface = new CQrnmainInterface;
    mpFacadeAlgoControl = mpFacade->UseAlgoDLLCtrl(mpInterface);
    mpAlgoControl = mpInterface->GetAlgoControl();
    if (!mpBufferControl)
        mpBufferControl = mpInterface->GetBufferControl();
    mpQuarnControl = mpInterface->GetQuarnControl();

    applyCurrentSettings();
    translateConfigToHdw();

    quarnLog("connecting...", 0);
    const int up = mpQuarnControl->FirstFpgaInit();
    quarnLog(QString("  + link: %1").arg(QString::fromStdString(LinkTransportDescription())), 3);
    if (up == 0) {
        quarnLog("  + error connecting to quarn", 2);
        if (const QString problem = hardwareDirectoryProblem(mConfig.hardwareDirectory); !problem.isEmpty())
            quarnLog("  + " + problem, 2);
        stopConnection();
        return;
    }

    mType = mpQuarnControl->GetQuarnType();
    mProgrammerName = programmerNameOfType(mType);
    mQ4 = mType == 2;
    const QString text = "Erkannter Typ: " + mProgrammerName;
    if (mProgrammerName.isEmpty()) {
        quarnLog("unbekannte hardware", 2);
        stopConnection();
        return;
    }
    quarnLog(text, 3);

    if (mQ4) {
        if (mpQuarnControl->ReadEeprom() == 0)
            quarnLog(QString::fromLatin1("  + Internal E\xb2PROM detected."), 3);
        quarnLog("  + calibrate...", 3);
        quarnLog(mpQuarnControl->CalibVoltage() != 0 ? "    + ok" : "    - failed", 3);
    }

    translateConfigFromHdw();
    useCurrentSettings();
}

QString gcQuarnHdwAccess::programmerNameOfType(int type)
{
    switch (type) {
    case 0:
    case 1:
    case 4:
        return "Quarn3";
    case 2:
        return "Quarn4";
    default:
        return "";
    }
}

void gcQuarnHdwAccess::stopConnection()
{
    if (mpQuarnControl)
        mpQuarnControl->ResetQuarn();
    resetInternal();
}

void gcQuarnHdwAccess::resetInternal()
{
    mpCurrentDevice = nullptr;
    mReading = mWriting = mErasing = false;
    mRunning = false;

    // The facade hands back the control made last (the plug-in's own); its
    // own control goes here, so no connection leaves one behind.
    delete mpFacade;
    mpFacade = nullptr;
    delete mpFacadeAlgoControl;
    mpFacadeAlgoControl = nullptr;

    delete mpQuarnControl;
    mpQuarnControl = nullptr;

    delete mpInterface;
    mpInterface = nullptr;
    mpAlgoControl = nullptr;

    mQ4 = false;
    mType = -1;
    mProgrammerName.clear();
}

bool gcQuarnHdwAccess::isConnected()
{
    return mpFacade && mpInterface && mpQuarnControl && mpAlgoControl && mpBufferControl;
}

int gcQuarnHdwAccess::getType() { return isConnected() ? mType : -1; }

QString gcQuarnHdwAccess::getTypeString() { return "template-programming-hardware"; }

QString gcQuarnHdwAccess::getDeviceDefID()
{
    switch (getType()) {
    case 0:
    case 1:
    case 4:
        return "QRN3DEF";
    case 2:
        return "QRN4DEF";
    default:
        return "";
    }
}

int gcQuarnHdwAccess::doTestCycle(unsigned short value)
{
    if (!isConnected() || !mpQuarnControl)
        return -1;
    unsigned short readBack = 0;
    if (mpQuarnControl->FpgaTest(value, &readBack) == 0)
        return 0;
    return readBack;
}

void gcQuarnHdwAccess::translateConfigToHdw()
{
    const QByteArray dir = mConfig.hardwareDirectory.toLatin1();
    const size_t n = std::min<size_t>(static_cast<size_t>(dir.size()), sizeof mHdwDir - 1);
    std::memcpy(mHdwDir, dir.constData(), n);
    mHdwDir[n] = '\0';

    InterfaceDat.LoadBattFlag = 0;
    InterfaceDat.PortAdrErrorFlag = 0;
    InterfaceDat.BusyTimeOutCount = 0;
    InterfaceDat.SafetyMargin = static_cast<int16_t>(mConfig.delaySaveMargin);
    InterfaceDat.LptDelay = static_cast<int16_t>(mConfig.delayBeforeStrobe);
    InterfaceDat.BusyDelay = static_cast<int16_t>(mConfig.delayBeforeRead);
    InterfaceDat.LptParamValid = 1;
    if (isAutoModeChecked()) {
        InterfaceDat.LptParamValid = 0;
        InterfaceDat.SafetyMargin = 1;
        InterfaceDat.LptDelay = 0;
        InterfaceDat.BusyDelay = 0;
    }
    InterfaceDat.HdwDir = mHdwDir;
    InterfaceDat.PortAdr = mConfig.portIndex == 1 ? 0x2F8 : 0x378;
}

void gcQuarnHdwAccess::translateConfigFromHdw()
{
    mConfig.portIndex = InterfaceDat.PortAdr == 0x2F8 ? 1 : 0;
    mConfig.delaySaveMargin = InterfaceDat.SafetyMargin;
    mConfig.delayBeforeStrobe = InterfaceDat.LptDelay;
    mConfig.delayBeforeRead = InterfaceDat.BusyDelay;
    mConfig.hardwareDirectory = QString::fromLatin1(InterfaceDat.HdwDir ? InterfaceDat.HdwDir : "");
}

int gcQuarnHdwAccess::allocateNewBuffer(unsigned int size)
{
    auto* control = dynamic_cast<GCBufferControl*>(mpBufferControl);
    if (!control)
        return 0;
    return control->CreateBuffer(static_cast<int>(size));
}

void gcQuarnHdwAccess::destroyBuffer(int id)
{
    if (mpBufferControl)
        mpBufferControl->DeleteBuffer(id);
}

void* gcQuarnHdwAccess::getBufferData(int id)
{
    auto* control = dynamic_cast<GCBufferControl*>(mpBufferControl);
    if (!control || !control->ChooseBuffer(id))
        return nullptr;
    return control->GetPointer();
}
