#include "uiQuarnConfigBase.h"

#include "QuarnFormLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QSpinBox* spin(QWidget* parent, const char* name, int min)
{
    auto* s = namedChild<QSpinBox>(parent, name);
    s->setRange(min, 99);
    s->setSingleStep(1);
    s->setValue(min);
    return s;
}

} // namespace

uiQuarnConfigBase::uiQuarnConfigBase(QWidget* parent, const char* name, unsigned flags)
    : QWidget(parent, Qt::WindowFlags(static_cast<int>(flags)))
{
    setObjectName(name ? name : "uiQuarnConfigBase");
    auto* pageGrid = new QGridLayout(this);
    pageGrid->setContentsMargins(0, 0, 0, 0);
    pageGrid->setSpacing(6);
    tabWidget2 = namedChild<QTabWidget>(this, "tabWidget2");
    tabWidget2->setTabPosition(QTabWidget::South);
    pageGrid->addWidget(tabWidget2, 0, 0);

    // Tab "Settings".
    tab = namedChild<QWidget>(tabWidget2, "tab");
    auto* tabGrid = new QGridLayout(tab);
    tabGrid->setContentsMargins(11, 11, 11, 11);
    tabGrid->setSpacing(6);
    groupBox1 = namedChild<QGroupBox>(tab, "groupBox1");
    QGridLayout* g1 = groupColumnGrid(groupBox1, 11, 6);
    mplblDevice = namedChild<QLabel>(groupBox1, "mplblDevice");
    mpTxtDevice = namedChild<QLineEdit>(groupBox1, "mpTxtDevice");
    mplblLPTPort = namedChild<QLabel>(groupBox1, "mplblLPTPort");
    mpcbLPTPort = namedChild<QComboBox>(groupBox1, "mpcbLPTPort");
    mpcbLPTPort->setEditable(false);
    textLabel6 = namedChild<QLabel>(groupBox1, "textLabel6");
    mpTxtHdwPath = namedChild<QLineEdit>(groupBox1, "mpTxtHdwPath");
    g1->addWidget(mplblDevice, 0, 0);
    g1->addWidget(mpTxtDevice, 0, 1);
    g1->addWidget(mplblLPTPort, 1, 0);
    g1->addWidget(mpcbLPTPort, 1, 1);
    g1->addWidget(textLabel6, 2, 0);
    g1->addWidget(mpTxtHdwPath, 2, 1);
    tabGrid->addWidget(groupBox1, 0, 0, 1, 2);
    tabGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    tabGrid->addItem(new QSpacerItem(20, 50, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 1);
    pushButton2 = namedChild<QPushButton>(tab, "pushButton2");
    tabGrid->addWidget(pushButton2, 2, 1);
    tabWidget2->addTab(tab, QString());

    // Tab "Fine Tune".
    tab_2 = namedChild<QWidget>(tabWidget2, "tab_2");
    auto* tab2Grid = new QGridLayout(tab_2);
    tab2Grid->setContentsMargins(11, 11, 11, 11);
    tab2Grid->setSpacing(6);
    auto* tab2Column = new QVBoxLayout;
    tab2Column->setSpacing(6);
    groupBox2 = namedChild<QGroupBox>(tab_2, "groupBox2");
    QGridLayout* g2 = groupColumnGrid(groupBox2, 11, 6);
    auto addRow = [&](int r, QLabel*& label, const char* labelName, QSpinBox*& box, const char* boxName, int min) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        label = namedChild<QLabel>(groupBox2, labelName);
        box = spin(groupBox2, boxName, min);
        line->addWidget(label);
        line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        line->addWidget(box);
        g2->addLayout(line, r, 0);
    };
    addRow(0, mplblBusyTime, "mplblBusyTime", mpSbDelayBeforeStrobe, "mpSbDelayBeforeStrobe", 0);
    addRow(1, textLabel4, "textLabel4", mpSbDelayBeforeRead, "mpSbDelayBeforeRead", 0);
    addRow(2, textLabel5, "textLabel5", mpSbDelaySaveMargin, "mpSbDelaySaveMargin", 1);
    tab2Column->addWidget(groupBox2);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(126, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mpcbAutoDelay = namedChild<QCheckBox>(tab_2, "mpcbAutoDelay");
    mpcbAutoDelay->setChecked(true);
    btTestQuarn = namedChild<QPushButton>(tab_2, "btTestQuarn");
    btBtConnect2 = namedChild<QPushButton>(tab_2, "btBtConnect2");
    buttons->addWidget(mpcbAutoDelay);
    buttons->addWidget(btTestQuarn);
    buttons->addWidget(btBtConnect2);
    tab2Column->addLayout(buttons);
    tab2Grid->addLayout(tab2Column, 0, 0);
    tabWidget2->addTab(tab_2, QString());

    connect(pushButton2, &QPushButton::clicked, this, [this] { uiBtConnect(); });
    connect(btBtConnect2, &QPushButton::clicked, this, [this] { uiBtConnect(); });
    connect(btTestQuarn, &QPushButton::clicked, this, [this] { uiBtTestQuarn(); });

    languageChange();
    resize(QSize(358, 264).expandedTo(minimumSizeHint()));
}

uiQuarnConfigBase::~uiQuarnConfigBase() = default;

void uiQuarnConfigBase::languageChange()
{
    setWindowTitle(tr("Quarn Configuration"));
    groupBox1->setTitle(tr("Connection"));
    mplblDevice->setText(tr("Device"));
    mpTxtDevice->clear();
    mplblLPTPort->setText(tr("LPT-Port"));
    mpcbLPTPort->clear();
    mpcbLPTPort->addItem(tr("0x378"));
    mpcbLPTPort->addItem(tr("0x2f8"));
    mpcbLPTPort->setCurrentIndex(0);
    textLabel6->setText(tr("Hdw.-Path"));
    pushButton2->setText(tr("Connect"));
    tabWidget2->setTabText(tabWidget2->indexOf(tab), tr("Settings"));
    groupBox2->setTitle(tr("Connection Parameters"));
    mplblBusyTime->setText(tr("Delay Before Strobe"));
    textLabel4->setText(tr("Delay Before Read"));
    textLabel5->setText(tr("Delay Save Margin"));
    mpcbAutoDelay->setText(tr("Auto Delay"));
    btTestQuarn->setText(tr("Test Quarn..."));
    btBtConnect2->setText(tr("Connect"));
    tabWidget2->setTabText(tabWidget2->indexOf(tab_2), tr("Fine Tune"));
}
