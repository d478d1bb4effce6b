#include "mainTestSupport.h"

#include "gcAddLog.h"
#include "gcMessagesWidget.h"

#include <QLabel>
#include <QTreeWidget>

QString TestInfo::getCurrentDeviceActionText()
{
    if (programmer->isActionPending())
        return "Please insert the device and press the start button.";
    if (!programmer->isFinished())
        return "Working...";
    return shortName;
}

QWidget* TestProgrammer::getProgrammerSurface(QWidget* parent)
{
    auto* surface = new QLabel("surface of " + info.getShortName(), parent);
    surface->setObjectName("surface of " + info.getShortName());
    surface->setMinimumSize(surfaceMinimum);
    return surface;
}

QWidget* TestProgrammer::getConfigDialog(QWidget* parent)
{
    if (!configPage) {
        configPage = new QLabel("settings of " + info.getShortName(), parent);
        configPage->setObjectName("settings of " + info.getShortName());
    }
    return configPage;
}

gcDeviceAccess* TestProgrammer::createDevice(gcDefDeviceInfo*, int)
{
    ++createCalls;
    return createWorks ? new TestDevice() : nullptr;
}

void TestProgrammer::reportJobResult()
{
    if (!pendingResult.isEmpty())
        gcAddLog(pendingResult, 0);
    pendingResult.clear();
}

void TestProgrammer::setupConnection()
{
    ++connectCalls;
    connected = connectWorks;
}

bool TestProgrammer::init(gcDeviceAccess* d, Kind k)
{
    if (!d || !initWorks)
        return false;
    kind = k;
    return true;
}

void TestProgrammer::doClearAction() { kind = Kind::None; }

bool TestProgrammer::doStartAction()
{
    if (!startWorks || running || kind == Kind::None)
        return false;
    running = true;
    polls = 0;
    return true;
}

void TestProgrammer::doCancelAction()
{
    ++cancelCalls;
    if (running)
        ++cancelsWhileRunning;
    running = false;
    doClearAction();
}

int TestProgrammer::getActionProgress()
{
    if (!running)
        return 0;
    ++polls;
    if (onPoll)
        onPoll(polls);
    if (polls >= pollsToFinish) {
        running = false;
        ++jobsFinished;
        doClearAction();
        return 0;
    }
    return polls * 16;
}

bool TestProgrammer::isActionInProgress()
{
    if (!running)
        return false;
    getActionProgress();
    return running || !endsQuietly;
}

TestPFList::TestPFList(std::vector<TestProgrammer*> programmers)
{
    for (TestProgrammer* p : programmers)
        factories.push_back(std::make_unique<gcProgrammerFactory>(p, nullptr));
}

TestPFList::~TestPFList()
{
    current = nullptr;
    factories.clear();
}

QStringList logTexts(gcMessagesWidget* log)
{
    QStringList out;
    for (int i = 0; i < log->txtMessages->topLevelItemCount(); ++i)
        out << log->txtMessages->topLevelItem(i)->text(1);
    return out;
}

QStringList logLines(gcMessagesWidget* log)
{
    QStringList out;
    for (int i = 0; i < log->txtMessages->topLevelItemCount(); ++i) {
        auto* item = static_cast<gcLogTextListItem*>(log->txtMessages->topLevelItem(i));
        out << QString::number(item->getLevel()) + " " + item->text(1);
    }
    return out;
}

int logIndexOf(gcMessagesWidget* log, const QString& text, int from)
{
    const QStringList texts = logTexts(log);
    for (int i = from; i < texts.size(); ++i)
        if (texts[i] == text)
            return i;
    return -1;
}
