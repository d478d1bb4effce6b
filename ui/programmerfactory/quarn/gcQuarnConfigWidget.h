#pragma once
// The programmer's configuration page: shows the connection settings,
// writes them back on every connect and when it goes, connects and tests.

#include "uiQuarnConfigBase.h"

class gcQuarnConfig;
class gcQuarnHdwAccess;

class gcQuarnConfigWidget : public uiQuarnConfigBase {
public:
    gcQuarnConfigWidget(QWidget* parent, gcQuarnHdwAccess* programmer);
    ~gcQuarnConfigWidget() override;

    void uiBtConnect() override;
    void uiBtTestQuarn() override;

    virtual bool isAutoModeChecked();
    virtual void takeSettings(gcQuarnConfig* config);
    virtual void makeSettings(gcQuarnConfig* config);
    virtual void transferSettingsToHdwAccess();
    virtual void transferSettingsFromHdwAccess();
    // What keeps the shown settings from working, naming the folder; empty when nothing does.
    QString checkSettings() const;

    // Called by a programmer that goes before its page.
    void forgetProgrammer() { mpProgrammer = nullptr; }

private:
    gcQuarnHdwAccess* mpProgrammer;
};
