#include "gcQuarnConfigWidget.h"

#include "gcQuarnConfig.h"
#include "gcQuarnHdwAccess.h"
#include "gcTestQuarnWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>

gcQuarnConfigWidget::gcQuarnConfigWidget(QWidget* parent, gcQuarnHdwAccess* programmer)
    : uiQuarnConfigBase(parent, nullptr, 0), mpProgrammer(programmer)
{
    // The link opens its driver node whatever this says.
    mpTxtDevice->setReadOnly(true);
    transferSettingsFromHdwAccess();
}

gcQuarnConfigWidget::~gcQuarnConfigWidget()
{
    transferSettingsToHdwAccess();
    if (mpProgrammer)
        mpProgrammer->forgetConfigPage();
}

void gcQuarnConfigWidget::uiBtConnect()
{
    if (mpProgrammer)
        mpProgrammer->setupConnection();
}

void gcQuarnConfigWidget::uiBtTestQuarn()
{
    if (!mpProgrammer)
        return;
    if (!mpProgrammer->isConnected()) {
        mpProgrammer->setupConnection();
        if (!mpProgrammer->isConnected())
            return;
    }
    auto dialog = std::make_unique<gcTestQuarnWidget>(mpProgrammer);
    dialog->exec();
}

bool gcQuarnConfigWidget::isAutoModeChecked() { return mpcbAutoDelay->isChecked(); }

void gcQuarnConfigWidget::takeSettings(gcQuarnConfig* config)
{
    if (!config)
        return;
    config->device = mpTxtDevice->text();
    config->hardwareDirectory = mpTxtHdwPath->text();
    // The file names follow the text directly: a folder named without its '/' gets one.
    if (!config->hardwareDirectory.endsWith('/') && QFileInfo(hardwareDirectoryInEffect(config->hardwareDirectory)).isDir())
        config->hardwareDirectory += '/';
    config->portIndex = mpcbLPTPort->currentIndex();
    config->delayBeforeStrobe = mpSbDelayBeforeStrobe->value();
    config->delayBeforeRead = mpSbDelayBeforeRead->value();
    config->delaySaveMargin = mpSbDelaySaveMargin->value();
}

void gcQuarnConfigWidget::makeSettings(gcQuarnConfig* config)
{
    if (!config)
        return;
    mpTxtDevice->setText(config->device);
    mpTxtHdwPath->setText(hardwareDirectoryInEffect(config->hardwareDirectory));
    mpcbLPTPort->setCurrentIndex(config->portIndex == 1 ? 1 : 0);
    mpSbDelayBeforeStrobe->setValue(config->delayBeforeStrobe);
    mpSbDelayBeforeRead->setValue(config->delayBeforeRead);
    mpSbDelaySaveMargin->setValue(config->delaySaveMargin);
}

QString gcQuarnConfigWidget::checkSettings() const { return hardwareDirectoryProblem(mpTxtHdwPath->text()); }

void gcQuarnConfigWidget::transferSettingsFromHdwAccess()
{
    if (mpProgrammer)
        makeSettings(mpProgrammer->getConfig());
}

void gcQuarnConfigWidget::transferSettingsToHdwAccess()
{
    if (!mpProgrammer)
        return;
    gcQuarnConfig config;
    takeSettings(&config);
    mpProgrammer->setConfig(&config);
}
