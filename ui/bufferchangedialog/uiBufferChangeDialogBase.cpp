#include "uiBufferChangeDialogBase.h"

#include "gcNumberInputWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

template <typename W, typename... Args>
W* named(const char* name, Args&&... args)
{
    W* w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A frame holding a caption and its input side by side.
QFrame* labelledFrame(const char* name, QWidget* parent, QLabel* label, QWidget* input)
{
    auto* frame = named<QFrame>(name, parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* lay = new QHBoxLayout(frame);
    lay->setContentsMargins(11, 11, 11, 11);
    lay->setSpacing(6);
    label->setParent(frame);
    input->setParent(frame);
    lay->addWidget(label);
    lay->addWidget(input);
    return frame;
}

} // namespace

uiBufferChangeDialogBase::uiBufferChangeDialogBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setObjectName(QString::fromLatin1(name ? name : "uiBufferChangeDialogBase"));
    setModal(modal);
    auto* grid = new QGridLayout(this);
    grid->setObjectName("uiBufferChangeDialogBaseLayout");
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);

    mpValueKindStack = named<QStackedWidget>("mpValueKindStack", this);
    pageHexValue = named<QWidget>("HexValue", mpValueKindStack);
    lblNumValue = named<QLabel>("lblNumValue");
    mpNumValue = new gcNumberInputWidget(nullptr, "mpNumValue");
    frame4 = labelledFrame("frame4", pageHexValue, lblNumValue, mpNumValue);
    (new QVBoxLayout(pageHexValue))->addWidget(frame4);
    pageString = named<QWidget>("page", mpValueKindStack);
    lblStringValue = named<QLabel>("lblStringValue");
    mpTxtValue = named<QLineEdit>("mpTxtValue");
    frame3 = labelledFrame("frame3", pageString, lblStringValue, mpTxtValue);
    (new QVBoxLayout(pageString))->addWidget(frame3);
    mpValueKindStack->addWidget(pageHexValue);
    mpValueKindStack->addWidget(pageString);

    buttonGroup1 = named<QGroupBox>("buttonGroup1", this);
    actionButtons = new QButtonGroup(buttonGroup1);
    auto* actions = new QVBoxLayout(buttonGroup1);
    actions->setContentsMargins(11, 11, 11, 11);
    actions->setSpacing(6);
    mpBtValue = named<QRadioButton>("mpBtValue", buttonGroup1);
    mpBtString = named<QRadioButton>("mpBtString", buttonGroup1);
    mpBtRandom = named<QRadioButton>("mpBtRandom", buttonGroup1);
    mpBtSwapBytes = named<QRadioButton>("mpBtSwapBytes", buttonGroup1);
    for (QRadioButton* b : {mpBtValue, mpBtString, mpBtRandom, mpBtSwapBytes}) {
        actionButtons->addButton(b);
        actions->addWidget(b);
    }
    mpBtValue->setChecked(true);

    textLabel1 = named<QLabel>("textLabel1", this);
    mpBufferList = named<QComboBox>("mpBufferList", this);
    lblStartAddr = named<QLabel>("lblStartAddr", this);
    mpNIStartAddr = new gcNumberInputWidget(this, "mpNIStartAddr");
    lblEndAddr = named<QLabel>("lblEndAddr", this);
    mpNIEndAddr = new gcNumberInputWidget(this, "mpNIEndAddr");
    cbLinkToBufferSettings = named<QCheckBox>("cbLinkToBufferSettings", this);

    btClose = named<QPushButton>("btClose", this);
    btApply = named<QPushButton>("btApply", this);
    btOk = named<QPushButton>("btOk", this);
    btOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btClose);
    buttons->addWidget(btApply);
    buttons->addWidget(btOk);

    grid->addWidget(buttonGroup1, 0, 0, 4, 1);
    grid->addWidget(mpValueKindStack, 0, 1, 1, 2);
    grid->addWidget(textLabel1, 1, 1);
    grid->addWidget(mpBufferList, 1, 2);
    grid->addWidget(lblStartAddr, 2, 1);
    grid->addWidget(mpNIStartAddr, 2, 2);
    grid->addWidget(lblEndAddr, 3, 1);
    grid->addWidget(mpNIEndAddr, 3, 2);
    grid->addWidget(cbLinkToBufferSettings, 4, 1, 1, 2);
    grid->addLayout(buttons, 5, 0, 1, 3);

    languageChange();
    resize(minimumSizeHint().expandedTo(QSize(380, 243)));

    connect(mpBtValue, &QRadioButton::toggled, this, &uiBufferChangeDialogBase::uiBtValueSelected);
    connect(mpBtString, &QRadioButton::toggled, this, &uiBufferChangeDialogBase::uiBtStringSelected);
    connect(mpBtRandom, &QRadioButton::toggled, this, &uiBufferChangeDialogBase::uiBtRandomSelected);
    connect(mpBtSwapBytes, &QRadioButton::toggled, this, &uiBufferChangeDialogBase::uiBtSwapBytesSelected);
    connect(cbLinkToBufferSettings, &QCheckBox::toggled, this, &uiBufferChangeDialogBase::uiCbLTBS);
    connect(mpBufferList, qOverload<int>(&QComboBox::activated), this, &uiBufferChangeDialogBase::uiBufferChanged);
    connect(btApply, &QPushButton::clicked, this, &uiBufferChangeDialogBase::uiBtApply);
    connect(btClose, &QPushButton::clicked, this, &uiBufferChangeDialogBase::uiBtClose);
    connect(btOk, &QPushButton::clicked, this, &uiBufferChangeDialogBase::uiBtOk);
}

void uiBufferChangeDialogBase::uiBtValueSelected(bool) {}
void uiBufferChangeDialogBase::uiBtStringSelected(bool) {}
void uiBufferChangeDialogBase::uiBtRandomSelected(bool) {}
void uiBufferChangeDialogBase::uiBtSwapBytesSelected(bool) {}
void uiBufferChangeDialogBase::uiCbLTBS(bool) {}
void uiBufferChangeDialogBase::uiBufferChanged(int) {}
void uiBufferChangeDialogBase::uiBtApply() {}
void uiBufferChangeDialogBase::uiBtClose() {}
void uiBufferChangeDialogBase::uiBtOk() {}

void uiBufferChangeDialogBase::languageChange()
{
    setWindowTitle(tr("Change Buffer"));
    lblNumValue->setText(tr("Value:"));
    lblStringValue->setText(tr("String:"));
    buttonGroup1->setTitle(tr("Action"));
    mpBtValue->setText(tr("Fill with Value"));
    mpBtString->setText(tr("Fill with String"));
    mpBtRandom->setText(tr("Randomize"));
    mpBtSwapBytes->setText(tr("Swap Bytes"));
    textLabel1->setText(tr("Target Buffer"));
    lblStartAddr->setText(tr("Start Addr."));
    lblEndAddr->setText(tr("End Addr."));
    cbLinkToBufferSettings->setText(tr("Link to Buffer Settings"));
    btClose->setText(tr("Close"));
    btApply->setText(tr("Apply"));
    btOk->setText(tr("Ok"));
}
