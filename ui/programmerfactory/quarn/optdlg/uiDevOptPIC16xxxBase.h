#pragma once
// Form of the PIC16 option page: action boxes and the device features kept
// in the configuration word and the four ID locations.

#include "gcDeviceOptionWidgetBase.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class gcNumberInputWidget;

class uiDevOptPIC16xxxBase : public gcDeviceOptionWidgetBase {
    Q_OBJECT
public:
    uiDevOptPIC16xxxBase(QWidget* parent = nullptr, const char* name = nullptr);
    ~uiDevOptPIC16xxxBase() override;

    QGroupBox* frmAction;
    QCheckBox* cbActionProgramMemory;
    QCheckBox* cbActionDataMemory;
    QCheckBox* cbActionConfig;
    QGroupBox* frmDeviceFeatures;
    QCheckBox* cbCodeProtect;
    QCheckBox* cbDataProtect;
    QCheckBox* cbPowerUpTimer;
    QCheckBox* cbWDT;
    QLabel* textLabel1;
    QComboBox* cbOszillator;
    QLabel* textLabel2;
    gcNumberInputWidget* txtID0;
    QLabel* textLabel1_2;
    gcNumberInputWidget* txtID1;
    QLabel* textLabel2_2;
    gcNumberInputWidget* txtID2;
    QLabel* textLabel3;
    gcNumberInputWidget* txtID3;

protected slots:
    virtual void languageChange();
};
