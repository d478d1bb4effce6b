#include "gcMessagesLogConfigEntry.h"

#include "formPixmaps.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTabWidget>

#include <iostream>

uiMessagesWidgetConfigBase::uiMessagesWidgetConfigBase(QWidget* parent, const char* name, bool flag)
    : gcConfigDialogBase(parent, name, flag)
{
    if (!name)
        setObjectName("uiMessagesWidgetConfigBase");
    setWindowIcon(QIcon(formPixmaps::topicIcon(180, 40, "Messages", 10)));
    uiMessagesWidgetConfigBaseLayout = new QGridLayout(this);
    uiMessagesWidgetConfigBaseLayout->setObjectName("uiMessagesWidgetConfigBaseLayout");
    uiMessagesWidgetConfigBaseLayout->setContentsMargins(11, 11, 11, 11);
    uiMessagesWidgetConfigBaseLayout->setSpacing(6);

    tabWidget6 = new QTabWidget(this);
    tabWidget6->setObjectName("tabWidget6");
    tab = new QWidget(tabWidget6);
    tab->setObjectName("tab");
    tabLayout = new QGridLayout(tab);
    tabLayout->setObjectName("tabLayout");
    tabLayout->setContentsMargins(11, 11, 11, 11);
    tabLayout->setSpacing(6);
    cbShowLineNumbers = new QCheckBox(tab);
    cbShowLineNumbers->setObjectName("cbShowLineNumbers");
    tabLayout->addWidget(cbShowLineNumbers, 0, 0);
    cbWarnBeforeAutoclear = new QCheckBox(tab);
    cbWarnBeforeAutoclear->setObjectName("cbWarnBeforeAutoclear");
    tabLayout->addWidget(cbWarnBeforeAutoclear, 1, 0);
    layout8 = new QHBoxLayout();
    layout8->setObjectName("layout8");
    layout8->setContentsMargins(0, 0, 0, 0);
    layout8->setSpacing(6);
    textLabel1 = new QLabel(tab);
    textLabel1->setObjectName("textLabel1");
    layout8->addWidget(textLabel1);
    sbMaxMessages = new QSpinBox(tab);
    sbMaxMessages->setObjectName("sbMaxMessages");
    sbMaxMessages->setSingleStep(1);
    sbMaxMessages->setRange(kMinMessages, kMaxMessages);
    layout8->addWidget(sbMaxMessages);
    tabLayout->addLayout(layout8, 2, 0);
    tabLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    tabWidget6->addTab(tab, QString());
    tab_2 = new QWidget(tabWidget6);
    tab_2->setObjectName("tab_2");
    tabWidget6->addTab(tab_2, QString());
    uiMessagesWidgetConfigBaseLayout->addWidget(tabWidget6, 0, 0);

    languageChange();
    resize(QSize(432, 400).expandedTo(minimumSizeHint()));
}

void uiMessagesWidgetConfigBase::languageChange()
{
    setWindowTitle(tr("uiMessagesWidgetConfigBase"));
    cbShowLineNumbers->setText(tr("Show Line Numbers"));
    cbWarnBeforeAutoclear->setText(tr("Warn Before Autoclear"));
    textLabel1->setText(tr("Number of messages allowed"));
    tabWidget6->setTabText(tabWidget6->indexOf(tab), tr("Look && Feel"));
    tabWidget6->setTabText(tabWidget6->indexOf(tab_2), tr("Colors"));
}

gcMessagesLogConfigEntry::gcMessagesLogConfigEntry() : uiMessagesWidgetConfigBase(nullptr, nullptr, false) {}

gcMessagesLogConfigEntry::~gcMessagesLogConfigEntry() { std::cout << "~gcMessagesLogConfigEntry()" << std::endl; }

void gcMessagesLogConfigEntry::useCurrentSettings() { emit sigGetSettings(this); }

void gcMessagesLogConfigEntry::doApplySettings()
{
    std::cout << "gcMessagesLogConfigEntry::apply" << std::endl;
    emit sigApply(this);
}

void gcMessagesLogConfigEntry::doRestoreSettings() {}
