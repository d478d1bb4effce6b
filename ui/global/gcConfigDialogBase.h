#pragma once
// Base of the settings pages, and the hub's list entry that owns one page.

#include <QObject>
#include <QPointer>
#include <QWidget>

class gcConfigDialogBase : public QWidget {
    Q_OBJECT
public:
    // The flag is handed to QWidget as window flags (pages pass false).
    gcConfigDialogBase(QWidget* parent, const char* name, bool flag);

public slots:
    // Fill the controls from the current settings.
    virtual void useCurrentSettings();
    // Take the controls into the settings.
    virtual void doApplySettings();
    // Return the settings to what they were when the page was filled.
    virtual void doRestoreSettings();
    // Put the defaults into the page.
    virtual void doSetDefaults();
};

class gcConfigDialogListEntry : public QObject {
    Q_OBJECT
public:
    explicit gcConfigDialogListEntry(gcConfigDialogBase* page);
    ~gcConfigDialogListEntry() override;

    gcConfigDialogBase* getWidget();

private:
    // Guarded: a page deleted by its Qt parent is not deleted twice.
    QPointer<gcConfigDialogBase> page;
};
