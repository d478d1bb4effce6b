#pragma once
// Middle class of the programmer object: connection settings, the newest
// configuration page and programmer surface (watched, so a destroyed widget
// is never called), and the kind of the prepared or running job.

#include "gcHdwAccess.h"
#include "gcQuarnConfig.h"

#include <QPointer>

class gcQuarnConfigWidget;
class gcQuarnPSWidget;

class gcQuarnHdwInterface : public gcHdwAccess {
public:
    gcQuarnHdwInterface();
    ~gcQuarnHdwInterface() override;

    void setConnectionDefaults() override;
    // A new surface at every call; the newest is the one jobs write into.
    QWidget* getProgrammerSurface(QWidget* parent) override;
    bool isReading() override;
    bool isWriting() override;
    bool isErasing() override;

    // Page -> settings, when a page exists.
    virtual void applyCurrentSettings();
    // Settings -> page, when a page exists.
    virtual void useCurrentSettings();
    // The page's "Auto Delay"; false without a page.
    virtual bool isAutoModeChecked();
    virtual gcQuarnConfig* getConfig();
    virtual void setConfig(gcQuarnConfig* config);

    // The newest page and surface while they live, else null.
    gcQuarnConfigWidget* configPage() const;
    gcQuarnPSWidget* surface() const;

protected:
    gcQuarnConfig mConfig;
    QPointer<gcQuarnConfigWidget> mpConfigPage;
    QPointer<gcQuarnPSWidget> mpSurface;
    bool mReading = false;
    bool mWriting = false;
    bool mErasing = false;
};
