#pragma once
// Settings page of the message log: line numbers, the bound and the warning
// before the automatic clear. The message window fills and reads it through
// the page's two signals.

#include "gcConfigDialogBase.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class QTabWidget;

class uiMessagesWidgetConfigBase : public gcConfigDialogBase {
    Q_OBJECT
public:
    uiMessagesWidgetConfigBase(QWidget* parent = nullptr, const char* name = nullptr, bool flag = false);

    QTabWidget* tabWidget6 = nullptr;
    QWidget* tab = nullptr;
    QCheckBox* cbShowLineNumbers = nullptr;
    QCheckBox* cbWarnBeforeAutoclear = nullptr;
    QLabel* textLabel1 = nullptr;
    QSpinBox* sbMaxMessages = nullptr;
    QWidget* tab_2 = nullptr;

    // Range of sbMaxMessages: the window needs a bound of at least 1.
    static constexpr int kMinMessages = 1;
    static constexpr int kMaxMessages = 1000000;

protected:
    QGridLayout* uiMessagesWidgetConfigBaseLayout = nullptr;
    QGridLayout* tabLayout = nullptr;
    QHBoxLayout* layout8 = nullptr;

protected slots:
    virtual void languageChange();
};

class gcMessagesLogConfigEntry : public uiMessagesWidgetConfigBase {
    Q_OBJECT
public:
    gcMessagesLogConfigEntry();
    ~gcMessagesLogConfigEntry() override;

public slots:
    void useCurrentSettings() override;
    void doApplySettings() override;
    void doRestoreSettings() override;

signals:
    void sigGetSettings(gcMessagesLogConfigEntry* page);
    void sigApply(gcMessagesLogConfigEntry* page);
};
