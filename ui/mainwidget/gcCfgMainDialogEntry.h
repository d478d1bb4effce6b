#pragma once
// The main settings page: the loaded programmers, the one made current on
// Apply (connecting it when needed), and each programmer's own settings page.

#include "gcConfigDialogBase.h"

#include <QTreeWidgetItem>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class gcPFList;
class gcProgrammerFactory;

class uiCfgMainDialogEntry : public gcConfigDialogBase {
    Q_OBJECT
public:
    uiCfgMainDialogEntry(QWidget* parent = nullptr, const char* name = nullptr, bool flag = false);

    QTabWidget* mpMainTab = nullptr;
    QWidget* tab = nullptr;
    QTreeWidget* lstHdw = nullptr;
    QLabel* mpHdwPixmap = nullptr;
    QLabel* mpHdwText = nullptr;
    QPushButton* btHdwConfig = nullptr;
    QWidget* tab_2 = nullptr;
    QTabWidget* mpPluginConfigTab = nullptr;
    QWidget* tab_3 = nullptr;
    QWidget* tab_4 = nullptr;
    QCheckBox* checkBox3 = nullptr;
    QCheckBox* checkBox4 = nullptr;

public slots:
    virtual void uiConfigureSelectedProgrammer();
    virtual void uiProgrammerSelected(QTreeWidgetItem* item);

protected:
    QGridLayout* uiCfgMainDialogEntryLayout = nullptr;
    QGridLayout* tabLayout = nullptr;
    QGridLayout* tabLayout_2 = nullptr;
    QGridLayout* tabLayout_3 = nullptr;
    QHBoxLayout* layout3 = nullptr;

protected slots:
    virtual void languageChange();
};

// One programmer factory in the list of programmers.
class gcPluginListItem : public QTreeWidgetItem {
public:
    gcPluginListItem(QTreeWidget* list, gcProgrammerFactory* factory);
    gcProgrammerFactory* getFactory();

private:
    gcProgrammerFactory* factory;
};

class gcCfgMainDialogEntry : public uiCfgMainDialogEntry {
    Q_OBJECT
public:
    gcCfgMainDialogEntry();
    ~gcCfgMainDialogEntry() override;

public slots:
    void useCurrentSettings() override;
    void doApplySettings() override;
    void doRestoreSettings() override;
    void uiConfigureSelectedProgrammer() override;
    void uiProgrammerSelected(QTreeWidgetItem* item) override;

public:
    virtual void fillProgrammerList();
    virtual void rebuildConfigTabs();
    virtual void addProgrammerConfigTab(gcProgrammerFactory* factory, bool selected);
    virtual void removeConfigTabs();
    virtual gcPluginListItem* getSelectedItem();
    virtual gcProgrammerFactory* getSelectedFactory();
    virtual bool selectFactoryItem(gcProgrammerFactory* factory);
    virtual void selectCurrentProgrammer();

private:
    void addNoneEntry();
    // Logs and shows what the programmers find wrong with their settings.
    void reportSettingsProblems(gcPFList* list);
};
