#include "gcTestQuarnWidget.h"

#include "gcQuarnHdwAccess.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

gcTestQuarnWidget::gcTestQuarnWidget(gcQuarnHdwAccess* programmer)
    : uiTestQuarnWidgetBase(nullptr, nullptr, false, 0), mpProgrammer(programmer)
{
    mpStepTimer = new QTimer(this);
    connect(mpStepTimer, &QTimer::timeout, this, &gcTestQuarnWidget::doOneTestStep);
    mStepCount = 0;
    mTestValue = 0;
    mStepLimit = 65535;
    mRefreshCount = 0;
    doStartTest();
}

gcTestQuarnWidget::~gcTestQuarnWidget() = default;

void gcTestQuarnWidget::doStartTest()
{
    if (!mpStepTimer)
        return;
    btOk->setEnabled(false);
    btCancelTest->setEnabled(true);
    mpTestProgress->setEnabled(true);
    mpTestProgress->setValue(0);
    mpTestProgress->setMaximum(static_cast<int>(mStepLimit));
    mStepCount = 0;
    mTestValue = 0;
    mpStatusText->setText("Testing...");
    mpStepTimer->setSingleShot(false);
    mpStepTimer->start(0);
}

void gcTestQuarnWidget::doStopTest()
{
    if (mpStepTimer)
        mpStepTimer->stop();
    btOk->setEnabled(true);
    btCancelTest->setEnabled(false);
    mpTestProgress->setValue(0);
    mpTestProgress->setEnabled(false);
}

void gcTestQuarnWidget::doOneTestStep()
{
    ++mStepCount;
    ++mTestValue;
    ++mRefreshCount;
    if (mRefreshCount > 10) {
        doUpdateUI();
        mRefreshCount = 0;
    }
    if (mStepCount >= mStepLimit) {
        doUpdateUI();
        doStopTest();
        mpStatusText->setText("Test passed.");
    }
    if (mpProgrammer) {
        const int result = mpProgrammer->doTestCycle(static_cast<unsigned short>(mTestValue & 0xFFFF));
        if (result != static_cast<int>(mTestValue)) {
            mpStatusText->setText(QString::asprintf("Test failed (%d != %d)", static_cast<int>(mTestValue), result));
            doUpdateUI();
            doStopTest();
        }
    }
}

void gcTestQuarnWidget::doUpdateUI()
{
    mpCountText->setText(QString::number(mStepCount));
    mpDataText->setText(QString::number(mTestValue, 16));
    mpTestProgress->setValue(static_cast<int>(mStepCount));
}

void gcTestQuarnWidget::uiBtOk() { accept(); }

void gcTestQuarnWidget::uiBtCancelTest()
{
    doStopTest();
    mpStatusText->setText("Test has been canceled.");
}
