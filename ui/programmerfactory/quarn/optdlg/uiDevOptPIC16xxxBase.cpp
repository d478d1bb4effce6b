#include "uiDevOptPIC16xxxBase.h"

#include "QuarnFormLayout.h"
#include "gcNumberInputWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

uiDevOptPIC16xxxBase::uiDevOptPIC16xxxBase(QWidget* parent, const char* name)
    : gcDeviceOptionWidgetBase(parent, name ? name : "uiDevOptPIC16xxxBase")
{
    setObjectName(name ? name : "uiDevOptPIC16xxxBase");
    setMinimumSize(570, 453);
    auto* page = new QGridLayout(this);
    page->setObjectName("uiDevOptPIC16xxxBaseLayout");
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(20);

    frmAction = namedChild<QGroupBox>(this, "frmAction");
    QGridLayout* actions = groupColumnGrid(frmAction, 24, 10);
    cbActionProgramMemory = namedChild<QCheckBox>(frmAction, "cbActionProgramMemory");
    cbActionDataMemory = namedChild<QCheckBox>(frmAction, "cbActionDataMemory");
    cbActionConfig = namedChild<QCheckBox>(frmAction, "cbActionConfig");
    for (QCheckBox* b : {cbActionProgramMemory, cbActionDataMemory, cbActionConfig})
        b->setChecked(true);
    actions->addWidget(cbActionProgramMemory, 0, 0);
    actions->addWidget(cbActionDataMemory, 1, 0);
    actions->addWidget(cbActionConfig, 2, 0);
    page->addWidget(frmAction, 0, 0);
    page->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);

    frmDeviceFeatures = namedChild<QGroupBox>(this, "frmDeviceFeatures");
    QGridLayout* features = groupColumnGrid(frmDeviceFeatures, 24, 10);
    cbCodeProtect = namedChild<QCheckBox>(frmDeviceFeatures, "cbCodeProtect");
    cbDataProtect = namedChild<QCheckBox>(frmDeviceFeatures, "cbDataProtect");
    cbPowerUpTimer = namedChild<QCheckBox>(frmDeviceFeatures, "cbPowerUpTimer");
    cbWDT = namedChild<QCheckBox>(frmDeviceFeatures, "cbWDT");
    features->addWidget(cbCodeProtect, 0, 0, 1, 2);
    features->addWidget(cbDataProtect, 1, 0, 1, 2);
    features->addWidget(cbPowerUpTimer, 2, 0, 1, 2);
    features->addWidget(cbWDT, 3, 0, 1, 2);
    textLabel1 = namedChild<QLabel>(frmDeviceFeatures, "textLabel1");
    cbOszillator = namedChild<QComboBox>(frmDeviceFeatures, "cbOszillator");
    cbOszillator->setEditable(false);
    features->addWidget(textLabel1, 4, 0);
    features->addWidget(cbOszillator, 4, 1);

    auto* layout5 = new QVBoxLayout;
    layout5->setObjectName("layout5");
    layout5->setSpacing(10);
    auto idLine = [&](const char* layoutName, QLabel*& label, const char* labelName, gcNumberInputWidget*& input,
                      const char* inputName) {
        auto* line = new QHBoxLayout;
        line->setObjectName(layoutName);
        line->setSpacing(10);
        label = namedChild<QLabel>(frmDeviceFeatures, labelName);
        input = new gcNumberInputWidget(frmDeviceFeatures, inputName);
        input->setObjectName(inputName);
        line->addWidget(label);
        line->addWidget(input);
        layout5->addLayout(line);
    };
    idLine("layout1", textLabel2, "textLabel2", txtID0, "txtID0");
    idLine("layout2", textLabel1_2, "textLabel1_2", txtID1, "txtID1");
    idLine("layout3", textLabel2_2, "textLabel2_2", txtID2, "txtID2");
    idLine("layout4", textLabel3, "textLabel3", txtID3, "txtID3");
    features->addLayout(layout5, 5, 0, 1, 2);
    page->addWidget(frmDeviceFeatures, 0, 2);
    page->addItem(new QSpacerItem(110, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3);
    page->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 2);

    for (QCheckBox* b : {cbActionProgramMemory, cbActionDataMemory, cbActionConfig, cbCodeProtect, cbDataProtect,
                         cbPowerUpTimer, cbWDT})
        connect(b, &QCheckBox::toggled, this, qOverload<bool>(&uiDevOptPIC16xxxBase::uiOptionChanged));
    connect(cbOszillator, &QComboBox::activated, this, qOverload<int>(&uiDevOptPIC16xxxBase::uiOptionChanged));
    for (gcNumberInputWidget* id : {txtID0, txtID1, txtID2, txtID3})
        connect(id, &gcNumberInputWidget::sigValidInput, this, qOverload<int>(&uiDevOptPIC16xxxBase::uiOptionChanged));

    languageChange();
}

uiDevOptPIC16xxxBase::~uiDevOptPIC16xxxBase() = default;

void uiDevOptPIC16xxxBase::languageChange()
{
    setWindowTitle(tr("gcDeviceOptionWidgetBaseForm"));
    frmAction->setTitle(tr("Action"));
    cbActionProgramMemory->setText(tr("Program Memory"));
    cbActionDataMemory->setText(tr("Data Memory"));
    cbActionConfig->setText(tr("Configuration"));
    frmDeviceFeatures->setTitle(tr("Device Features"));
    cbCodeProtect->setText(tr("Code Memory Protection"));
    cbDataProtect->setText(tr("Data Memory Protection"));
    cbPowerUpTimer->setText(tr("Power Up Timer Enabled"));
    cbWDT->setText(tr("Watch Dog Timer Enabled"));
    textLabel1->setText(tr("Oszillator:"));
    cbOszillator->clear();
    cbOszillator->addItems({tr("LP"), tr("XT"), tr("HS"), tr("RC")});
    textLabel2->setText(tr("ID0:"));
    textLabel1_2->setText(tr("ID1:"));
    textLabel2_2->setText(tr("ID2:"));
    textLabel3->setText(tr("ID3:"));
}
