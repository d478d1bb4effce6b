#include "gcDevOptPIC16xxxWidget.h"

#include "gcDevPIC16xxxKindSpec.h"
#include "gcNumberInputWidget.h"
#include "gcQuarnDeviceAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>

gcDevOptPIC16xxxWidget::gcDevOptPIC16xxxWidget(QWidget* parent) : uiDevOptPIC16xxxBase(parent, nullptr)
{
    addOptionMark(new gcDeviceOptionMark(frmAction, gcDeviceOptionMark::actionControl, 0, -6));
    addOptionMark(new gcDeviceOptionMark(frmDeviceFeatures, gcDeviceOptionMark::deviceDependent, 0, -6));
    setWindowTitle("Device Options");
}

gcDevOptPIC16xxxWidget::~gcDevOptPIC16xxxWidget() = default;

bool gcDevOptPIC16xxxWidget::setDevice(gcDeviceAccess* device)
{
    auto* d = dynamic_cast<gcQuarnDeviceAccess*>(device);
    if (!d)
        return false;
    mpDevice = d;
    prepareDialog();
    takeSettings();
    return true;
}

bool gcDevOptPIC16xxxWidget::actProgrammMemory() { return true; }
bool gcDevOptPIC16xxxWidget::actDataMemory() { return true; }
bool gcDevOptPIC16xxxWidget::actConfigWord() { return true; }

void gcDevOptPIC16xxxWidget::prepareDialog()
{
    if (!mpDevice)
        return;
    switch (mpDevice->getDialogModeID()) {
    case 0:
        mpSpec = std::make_unique<gcDevSpecPIC16R8x>(mpDevice);
        break;
    case 1:
        mpSpec = std::make_unique<gcDevSpecPIC16F8x>(mpDevice);
        break;
    default:
        mpSpec.reset();
        return;
    }
    if (!mpSpec->hasDataProtection())
        cbDataProtect->hide();
}

void gcDevOptPIC16xxxWidget::takeSettings()
{
    if (!mpSpec)
        return;
    preventMakeSettings(true);
    cbCodeProtect->setChecked(mpSpec->cfgIsCodeProtected());
    cbDataProtect->setChecked(mpSpec->cfgIsDataProtected());
    cbPowerUpTimer->setChecked(mpSpec->cfgIsPowerUpTimerEnabled());
    cbOszillator->setCurrentIndex(mpSpec->cfgGetOszillatorIndex());
    cbWDT->setChecked(mpSpec->cfgIsWDTEnabled());
    gcNumberInputWidget* ids[] = {txtID0, txtID1, txtID2, txtID3};
    for (unsigned i = 0; i < 4; ++i)
        ids[i]->setValue(static_cast<int>(mpSpec->cfgGetIDs(i)), false);
    cbActionProgramMemory->setChecked(actProgrammMemory());
    cbActionDataMemory->setChecked(actDataMemory());
    cbActionConfig->setChecked(actConfigWord());
    preventMakeSettings(false);
    markDangerous(frmDeviceFeatures, mpSpec->cfgIsCodeProtected() || mpSpec->cfgIsDataProtected());
    frmDeviceFeatures->setEnabled(cbActionConfig->isChecked());
}

void gcDevOptPIC16xxxWidget::makeSettings()
{
    if (!mpSpec)
        return;
    frmDeviceFeatures->setEnabled(cbActionConfig->isChecked());
    mpSpec->setConfigWord(0);
    mpSpec->setCodeProtection(cbCodeProtect->isChecked());
    mpSpec->setDataProtection(cbDataProtect->isChecked());
    mpSpec->setOszillatorIndex(cbOszillator->currentIndex());
    mpSpec->setPowerUpTimerEnabled(cbPowerUpTimer->isChecked());
    mpSpec->setWDTEnabled(cbWDT->isChecked());
    gcNumberInputWidget* ids[] = {txtID0, txtID1, txtID2, txtID3};
    for (unsigned i = 0; i < 4; ++i)
        if (ids[i]->checkInput())
            mpSpec->setIDs(i, static_cast<unsigned>(ids[i]->getValue()));
    markDangerous(frmDeviceFeatures, mpSpec->cfgIsCodeProtected() || mpSpec->cfgIsDataProtected());
}
