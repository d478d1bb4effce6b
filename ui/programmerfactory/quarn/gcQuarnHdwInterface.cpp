#include "gcQuarnHdwInterface.h"

#include "gcQuarnConfigWidget.h"
#include "gcQuarnPSWidget.h"

gcQuarnHdwInterface::gcQuarnHdwInterface() = default;

gcQuarnHdwInterface::~gcQuarnHdwInterface() = default;

void gcQuarnHdwInterface::setConnectionDefaults() {}

QWidget* gcQuarnHdwInterface::getProgrammerSurface(QWidget* parent)
{
    auto* surface = new gcQuarnPSWidget(parent, this);
    mpSurface = surface;
    return surface;
}

gcQuarnConfigWidget* gcQuarnHdwInterface::configPage() const { return mpConfigPage.data(); }
gcQuarnPSWidget* gcQuarnHdwInterface::surface() const { return mpSurface.data(); }

bool gcQuarnHdwInterface::isReading() { return mReading; }
bool gcQuarnHdwInterface::isWriting() { return mWriting; }
bool gcQuarnHdwInterface::isErasing() { return mErasing; }

void gcQuarnHdwInterface::applyCurrentSettings()
{
    if (mpConfigPage)
        mpConfigPage->transferSettingsToHdwAccess();
}

void gcQuarnHdwInterface::useCurrentSettings()
{
    if (mpConfigPage)
        mpConfigPage->transferSettingsFromHdwAccess();
}

bool gcQuarnHdwInterface::isAutoModeChecked() { return mpConfigPage ? mpConfigPage->isAutoModeChecked() : false; }

gcQuarnConfig* gcQuarnHdwInterface::getConfig() { return &mConfig; }

void gcQuarnHdwInterface::setConfig(gcQuarnConfig* config)
{
    if (config)
        mConfig = *config;
}
