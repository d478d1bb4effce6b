#include "gcCfgMainDialogEntry.h"

#include "formPixmaps.h"
#include "gcMainWidget.h"

#include "gcAddLog.h"
#include "gcTabLabel.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "gcMainProgDataExchange.h"
#include "gcPFList.h"
#include "gcProgrammerFactory.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTreeWidget>

uiCfgMainDialogEntry::uiCfgMainDialogEntry(QWidget* parent, const char* name, bool flag)
    : gcConfigDialogBase(parent, name, flag)
{
    if (!name)
        setObjectName("uiCfgMainDialogEntry");
    setWindowIcon(QIcon(formPixmaps::topicIcon(180, 40, "Main Settings", 6)));
    uiCfgMainDialogEntryLayout = new QGridLayout(this);
    uiCfgMainDialogEntryLayout->setObjectName("uiCfgMainDialogEntryLayout");
    uiCfgMainDialogEntryLayout->setContentsMargins(0, 0, 0, 0);
    uiCfgMainDialogEntryLayout->setSpacing(6);
    mpMainTab = new QTabWidget(this);
    mpMainTab->setObjectName("mpMainTab");

    tab = new QWidget(mpMainTab);
    tab->setObjectName("tab");
    tabLayout = new QGridLayout(tab);
    tabLayout->setObjectName("tabLayout");
    tabLayout->setContentsMargins(11, 11, 11, 11);
    tabLayout->setSpacing(6);
    lstHdw = new QTreeWidget(tab);
    lstHdw->setObjectName("lstHdw");
    lstHdw->setColumnCount(1);
    lstHdw->setRootIsDecorated(false);
    tabLayout->addWidget(lstHdw, 0, 0);
    mpHdwPixmap = new QLabel(tab);
    mpHdwPixmap->setObjectName("mpHdwPixmap");
    mpHdwPixmap->setFixedSize(150, 150);
    mpHdwPixmap->setScaledContents(true);
    QPixmap empty(150, 150);
    empty.fill(Qt::transparent);
    mpHdwPixmap->setPixmap(empty);
    tabLayout->addWidget(mpHdwPixmap, 0, 1);
    mpHdwText = new QLabel(tab);
    mpHdwText->setObjectName("mpHdwText");
    mpHdwText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    mpHdwText->setWordWrap(true);
    mpHdwText->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    tabLayout->addWidget(mpHdwText, 1, 0, 1, 2);
    layout3 = new QHBoxLayout();
    layout3->setObjectName("layout3");
    layout3->addItem(new QSpacerItem(16, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btHdwConfig = new QPushButton(tab);
    btHdwConfig->setObjectName("btHdwConfig");
    layout3->addWidget(btHdwConfig);
    tabLayout->addLayout(layout3, 2, 0, 1, 2);
    mpMainTab->addTab(tab, QString());

    tab_2 = new QWidget(mpMainTab);
    tab_2->setObjectName("tab_2");
    tabLayout_2 = new QGridLayout(tab_2);
    tabLayout_2->setObjectName("tabLayout_2");
    tabLayout_2->setContentsMargins(0, 0, 0, 0);
    tabLayout_2->setSpacing(6);
    mpPluginConfigTab = new QTabWidget(tab_2);
    mpPluginConfigTab->setObjectName("mpPluginConfigTab");
    tab_3 = new QWidget(mpPluginConfigTab);
    tab_3->setObjectName("tab_3");
    mpPluginConfigTab->addTab(tab_3, QString());
    tabLayout_2->addWidget(mpPluginConfigTab, 0, 0);
    mpMainTab->addTab(tab_2, QString());

    tab_4 = new QWidget(mpMainTab);
    tab_4->setObjectName("tab_4");
    tabLayout_3 = new QGridLayout(tab_4);
    tabLayout_3->setObjectName("tabLayout_3");
    tabLayout_3->setContentsMargins(11, 11, 11, 11);
    tabLayout_3->setSpacing(6);
    checkBox3 = new QCheckBox(tab_4);
    checkBox3->setObjectName("checkBox3");
    tabLayout_3->addWidget(checkBox3, 0, 0);
    checkBox4 = new QCheckBox(tab_4);
    checkBox4->setObjectName("checkBox4");
    tabLayout_3->addWidget(checkBox4, 1, 0);
    tabLayout_3->addItem(new QSpacerItem(20, 288, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    mpMainTab->addTab(tab_4, QString());
    uiCfgMainDialogEntryLayout->addWidget(mpMainTab, 0, 0);

    languageChange();
    resize(QSize(453, 395).expandedTo(minimumSizeHint()));
    connect(lstHdw, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { uiProgrammerSelected(item); });
    connect(btHdwConfig, &QPushButton::clicked, this, [this] { uiConfigureSelectedProgrammer(); });
}

void uiCfgMainDialogEntry::uiConfigureSelectedProgrammer() {}
void uiCfgMainDialogEntry::uiProgrammerSelected(QTreeWidgetItem*) {}

void uiCfgMainDialogEntry::languageChange()
{
    setWindowTitle(tr("Main Settings"));
    lstHdw->setHeaderLabels({tr("Programmers")});
    mpHdwText->setText(tr("Please choose a programmer from the list above..."));
    btHdwConfig->setText(tr("Programmer Settings..."));
    mpMainTab->setTabText(mpMainTab->indexOf(tab), tr("Programmer"));
    mpPluginConfigTab->setTabText(mpPluginConfigTab->indexOf(tab_3), tr("Default"));
    mpMainTab->setTabText(mpMainTab->indexOf(tab_2), tr("Settings"));
    checkBox3->setText(tr("Auto Save Config"));
    checkBox4->setText(tr("Auto Restore Workspace"));
    mpMainTab->setTabText(mpMainTab->indexOf(tab_4), tr("Appearance"));
}

gcPluginListItem::gcPluginListItem(QTreeWidget* list, gcProgrammerFactory* f) : QTreeWidgetItem(list), factory(f)
{
    if (gcHdwAccessInfo* info = factory ? factory->getInfo() : nullptr)
        setText(0, info->getShortName());
}

gcProgrammerFactory* gcPluginListItem::getFactory() { return factory; }

gcCfgMainDialogEntry::gcCfgMainDialogEntry() : uiCfgMainDialogEntry(nullptr, nullptr, false)
{
    lstHdw->header()->hide();
    lstHdw->clear();
    addNoneEntry();
    btHdwConfig->setEnabled(false);
}

gcCfgMainDialogEntry::~gcCfgMainDialogEntry() { removeConfigTabs(); }

void gcCfgMainDialogEntry::addNoneEntry()
{
    auto* none = new QTreeWidgetItem(lstHdw);
    none->setText(0, "(none)");
}

void gcCfgMainDialogEntry::useCurrentSettings()
{
    fillProgrammerList();
    rebuildConfigTabs();
    selectCurrentProgrammer();
}

void gcCfgMainDialogEntry::doRestoreSettings() { gcAddLog("gcCfgMainDialogEntry::doRestoreSettings()", 0); }

void gcCfgMainDialogEntry::uiConfigureSelectedProgrammer() { mpMainTab->setCurrentIndex(1); }

void gcCfgMainDialogEntry::fillProgrammerList()
{
    const QSignalBlocker quiet(lstHdw);
    lstHdw->clear();
    addNoneEntry();
    gcPFList* list = gpGlobal ? gpGlobal->getProgrammerFactoryList() : nullptr;
    if (!list)
        return;
    for (unsigned i = 0; i < list->count(); ++i)
        if (gcProgrammerFactory* f = list->at(i))
            new gcPluginListItem(lstHdw, f);
}

void gcCfgMainDialogEntry::rebuildConfigTabs()
{
    removeConfigTabs();
    gcPluginListItem* selected = getSelectedItem();
    if (gcProgrammerFactory* f = getSelectedFactory())
        addProgrammerConfigTab(f, true);
    for (int i = 0; i < lstHdw->topLevelItemCount(); ++i) {
        auto* item = dynamic_cast<gcPluginListItem*>(lstHdw->topLevelItem(i));
        if (item && item != selected)
            addProgrammerConfigTab(item->getFactory(), false);
    }
}

void gcCfgMainDialogEntry::addProgrammerConfigTab(gcProgrammerFactory* factory, bool selected)
{
    gcPFList* list = gpGlobal ? gpGlobal->getProgrammerFactoryList() : nullptr;
    if (!factory || !list)
        return;
    QWidget* page = list->getConfigWidget(factory, mpPluginConfigTab);
    gcHdwAccessInfo* info = factory->getInfo();
    if (!page || !info)
        return;
    mpPluginConfigTab->addTab(page, gcTabLabel(info->getShortName() + (selected ? " (Selected)" : "")));
}

void gcCfgMainDialogEntry::removeConfigTabs()
{
    while (QWidget* page = mpPluginConfigTab->widget(0)) {
        mpPluginConfigTab->removeTab(0);
        // The placeholder is the page's own; the others belong to the factory library.
        if (page == tab_3) {
            delete tab_3;
            tab_3 = nullptr;
            continue;
        }
        page->hide();
        page->setParent(nullptr);
        page->move(0, 0);
    }
}

gcPluginListItem* gcCfgMainDialogEntry::getSelectedItem()
{
    return dynamic_cast<gcPluginListItem*>(lstHdw->currentItem());
}

gcProgrammerFactory* gcCfgMainDialogEntry::getSelectedFactory()
{
    gcPluginListItem* item = getSelectedItem();
    return item ? item->getFactory() : nullptr;
}

bool gcCfgMainDialogEntry::selectFactoryItem(gcProgrammerFactory* factory)
{
    for (int i = 0; i < lstHdw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstHdw->topLevelItem(i);
        auto* plugin = dynamic_cast<gcPluginListItem*>(item);
        if ((plugin ? plugin->getFactory() : nullptr) == factory) {
            lstHdw->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void gcCfgMainDialogEntry::selectCurrentProgrammer()
{
    if (gcPFList* list = gpGlobal ? gpGlobal->getProgrammerFactoryList() : nullptr)
        selectFactoryItem(list->getCurrentProgrammer());
}

void gcCfgMainDialogEntry::uiProgrammerSelected(QTreeWidgetItem* item)
{
    if (!item)
        return;
    mpHdwPixmap->clear();
    mpHdwText->clear();
    btHdwConfig->setEnabled(false);
    rebuildConfigTabs();
    mpPluginConfigTab->setCurrentIndex(0);
    gcProgrammerFactory* factory = getSelectedFactory();
    gcHdwAccessInfo* info = factory ? factory->getInfo() : nullptr;
    if (!info)
        return;
    if (QPixmap* picture = info->getPixmap())
        mpHdwPixmap->setPixmap(*picture);
    mpHdwText->setText(info->getDescription());
    btHdwConfig->setEnabled(true);
}

void gcCfgMainDialogEntry::doApplySettings()
{
    gcAddLog("gcCfgMainDialogEntry::doApplySettings()", 0);
    gcPFList* list = gpGlobal ? gpGlobal->getProgrammerFactoryList() : nullptr;
    if (!list)
        return;
    reportSettingsProblems(list);
    gcProgrammerFactory* factory = getSelectedFactory();
    list->setCurrentProgrammer(factory);
    if (gcMainWidget* main = gpGlobal->getMainWidget())
        main->notifyCurrentProgrammerPluginChanged();
    gcHdwAccess* programmer = factory ? factory->getProgrammer() : nullptr;
    if (programmer && !programmer->isConnected())
        programmer->setupConnection();
}

void gcCfgMainDialogEntry::reportSettingsProblems(gcPFList* list)
{
    QStringList problems;
    for (unsigned i = 0; i < list->count(); ++i) {
        gcProgrammerFactory* f = list->at(i);
        gcHdwAccess* programmer = f ? f->getProgrammer() : nullptr;
        if (const QString problem = programmer ? programmer->checkSettings() : QString(); !problem.isEmpty()) {
            gcAddLog(problem, 2);
            problems << problem;
        }
    }
    if (!problems.isEmpty())
        QMessageBox::warning(window(), tr("Programmer Settings"), problems.join('\n'));
}
