#include "uiQuarnPSWidgetBase.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

QLineEdit* addressField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaximumWidth(80);
    field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    field->setEnabled(false);
    field->setReadOnly(true);
    return field;
}

} // namespace

uiQuarnPSWidgetBase::uiQuarnPSWidgetBase(QWidget* parent, const char* name, unsigned flags)
    : QWidget(parent, Qt::WindowFlags(static_cast<int>(flags)))
{
    setObjectName(name ? name : "uiQuarnPSWidgetBase");
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    frame3 = new QFrame(this);
    frame3->setObjectName("frame3");
    frame3->setFrameShape(QFrame::StyledPanel);
    frame3->setFrameShadow(QFrame::Sunken);
    frame3->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    outer->addWidget(frame3, 0, 0);

    auto* grid = new QGridLayout(frame3);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);

    auto addLine = [&](QLabel*& label, const char* labelName, QLineEdit*& field, const char* fieldName,
                       int spacerWidth) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        label = new QLabel(frame3);
        label->setObjectName(labelName);
        line->addWidget(label);
        line->addItem(new QSpacerItem(spacerWidth, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        field = addressField(frame3, fieldName);
        line->addWidget(field);
        column->addLayout(line);
    };
    addLine(lblStartAddr, "lblStartAddr", txtStartAddr, "txtStartAddr", 20);
    addLine(lblCurrentAddr, "lblCurrentAddr", txtCurrentAddr, "txtCurrentAddr", 16);
    addLine(lblEndAddr, "lblEndAddr", txtEndAddr, "txtEndAddr", 16);
    row->addLayout(column);

    buttonGroup1 = new QGroupBox(frame3);
    buttonGroup1->setObjectName("buttonGroup1");
    buttonGroup1->setFlat(true);
    auto* icGrid = new QGridLayout(buttonGroup1);
    icGrid->setContentsMargins(0, 0, 0, 0);
    icGrid->setSpacing(0);
    icGrid->setAlignment(Qt::AlignTop);
    QRadioButton** buttons[] = {&btIC1, &btIC2, &btIC3, &btIC4};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(buttonGroup1);
        b->setObjectName(QString("btIC%1").arg(i + 1));
        b->setEnabled(false);
        icGrid->addWidget(b, i, 0);
        *buttons[i] = b;
    }
    row->addWidget(buttonGroup1);
    grid->addLayout(row, 0, 0);

    mpProgress = new QProgressBar(frame3);
    mpProgress->setObjectName("mpProgress");
    mpProgress->setAlignment(Qt::AlignCenter);
    mpProgress->reset();
    grid->addWidget(mpProgress, 1, 0);

    languageChange();
    resize(QSize(285, 161).expandedTo(minimumSizeHint()));
}

uiQuarnPSWidgetBase::~uiQuarnPSWidgetBase() = default;

void uiQuarnPSWidgetBase::languageChange()
{
    setWindowTitle(tr("Quarn"));
    lblStartAddr->setText(tr("Start. Addr."));
    lblCurrentAddr->setText(tr("Current Addr."));
    lblEndAddr->setText(tr("End Addr."));
    buttonGroup1->setTitle(QString());
    btIC1->setText(tr("IC 1"));
    btIC2->setText(tr("IC 2"));
    btIC3->setText(tr("IC 3"));
    btIC4->setText(tr("IC 4"));
}
