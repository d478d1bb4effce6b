#pragma once
// Connection test: sends 1 to 65535 through the programmer's test cycle, one
// value per pass of the event loop, and stops at the first value that does
// not come back.

#include "uiTestQuarnWidgetBase.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>

class gcQuarnHdwAccess;

class gcTestQuarnWidget : public uiTestQuarnWidgetBase {
    Q_OBJECT
public:
    explicit gcTestQuarnWidget(gcQuarnHdwAccess* programmer);
    ~gcTestQuarnWidget() override;

    void uiBtOk() override;
    void uiBtCancelTest() override;
    virtual void doStartTest();
    virtual void doStopTest();

    uint32_t stepCount() const { return mStepCount; }
    bool isRunning() const { return mpStepTimer && mpStepTimer->isActive(); }

public slots:
    virtual void doOneTestStep();
    virtual void doUpdateUI();

private:
    uint32_t mStepCount = 0;
    uint32_t mTestValue = 0;
    uint32_t mStepLimit = 65535;
    uint32_t mRefreshCount = 0;
    QPointer<QTimer> mpStepTimer;
    gcQuarnHdwAccess* mpProgrammer;
};
