#pragma once
// Test doubles of the programmer plug-in side: a programmer whose jobs end
// after a set number of polls, its description, a device, and a factory
// list made of such programmers.

#include "gcDeviceAccess.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "gcPFList.h"
#include "gcProgrammerFactory.h"
#include "qtTestApp.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;
class gcMessagesWidget;

class TestInfo : public gcHdwAccessInfo {
public:
    explicit TestInfo(gcHdwAccess* owner, QString name) : programmer(owner), shortName(name) {}
    QString getShortName() override { return shortName; }
    QString getDescription() override { return "Description of " + shortName; }
    QPixmap* getPixmap() override { return &picture; }
    QPixmap* getCurrentProgrammerPixmap() override { return &picture; }
    QPixmap* getCurrentDeviceActionPixmap() override { return actionPicture.isNull() ? nullptr : &actionPicture; }
    QString getCurrentDeviceActionText() override;

    QPixmap picture{QPixmap(10, 10)};
    QPixmap actionPicture;

private:
    gcHdwAccess* programmer;
    QString shortName;
};

class TestDevice : public gcDeviceAccess {
public:
    TestDevice() : gcDeviceAccess(nullptr, nullptr, 0) { ++alive; }
    ~TestDevice() override { --alive; }
    QString getName() override { return "TESTDEV"; }
    bool isValid() override { return true; }
    static inline int alive = 0;
};

// Jobs: init makes one pending; start runs it; the job ends at the
// `pollsToFinish`-th poll of getActionProgress.
class TestProgrammer : public gcHdwAccess {
public:
    explicit TestProgrammer(QString name) : info(this, name) {}
    // The settings page is the programmer's: a dialog that closed left it without a parent.
    ~TestProgrammer() override
    {
        if (configPage && !configPage->parent())
            delete configPage;
    }

    gcHdwAccessInfo* getInfo() override { return &info; }
    QWidget* getProgrammerSurface(QWidget* parent) override;
    QWidget* getConfigDialog(QWidget* parent) override;
    QString checkSettings() override { return settingsProblem; }
    gcDeviceAccess* createDevice(gcDefDeviceInfo*, int) override;
    void setupConnection() override;
    bool isConnected() override { return connected; }
    bool canReadDevice(gcDeviceAccess* d) override { return d && canRead; }
    bool canWriteDevice(gcDeviceAccess* d) override { return d && canWrite; }
    bool canEraseDevice(gcDeviceAccess* d) override { return d && canErase; }
    bool doInitReadDevice(gcDeviceAccess* d) override { return init(d, Kind::Read); }
    bool doInitWriteDevice(gcDeviceAccess* d) override { return init(d, Kind::Write); }
    bool doInitEraseDevice(gcDeviceAccess* d) override { return init(d, Kind::Erase); }
    void doClearAction() override;
    bool doStartAction() override;
    void doCancelAction() override;
    int getActionProgress() override;
    bool isReading() override { return kind == Kind::Read; }
    bool isWriting() override { return kind == Kind::Write; }
    bool isErasing() override { return kind == Kind::Erase; }
    bool isActionPending() override { return !running && kind != Kind::None; }
    bool isActionInProgress() override;
    bool isFinished() override { return !running; }
    // Logs pendingResult once, when there is one.
    void reportJobResult() override;

    enum class Kind { None, Read, Write, Erase };
    Kind kind = Kind::None;
    bool running = false;
    bool connected = false;
    bool connectWorks = true;
    bool canRead = true, canWrite = true, canErase = true;
    bool initWorks = true;
    bool startWorks = true;
    bool createWorks = true;
    int pollsToFinish = 3;
    // The poll that ends the job already answers "not in progress".
    bool endsQuietly = false;
    int polls = 0;
    int connectCalls = 0;
    int createCalls = 0;
    QString pendingResult;
    QString settingsProblem;
    int cancelCalls = 0;
    int cancelsWhileRunning = 0;
    int jobsFinished = 0;
    // Called at every poll of a running job, with the poll's number.
    std::function<void(int)> onPoll;
    // The smallest size of the surfaces it makes.
    QSize surfaceMinimum;
    TestInfo info;

private:
    bool init(gcDeviceAccess* d, Kind k);
    QPointer<QWidget> configPage;
};

// A factory list of test programmers; the test keeps the programmers.
class TestPFList : public gcPFList {
public:
    explicit TestPFList(std::vector<TestProgrammer*> programmers);
    ~TestPFList() override;
    void loadFactories() override { ++loads; }
    unsigned count() override { return static_cast<unsigned>(factories.size()); }
    gcProgrammerFactory* at(unsigned i) override { return i < factories.size() ? factories[i].get() : nullptr; }
    void setCurrentProgrammer(gcProgrammerFactory* f) override { current = f; }
    gcProgrammerFactory* getCurrentProgrammer() override { return current; }

    int loads = 0;

private:
    std::vector<std::unique_ptr<gcProgrammerFactory>> factories;
    gcProgrammerFactory* current = nullptr;
};

// The texts of the log window's lines, oldest first.
QStringList logTexts(gcMessagesWidget* log);
// The lines of the log window as "<level> <text>".
QStringList logLines(gcMessagesWidget* log);
// Index of the first line at or after `from` that equals text; -1 when none.
int logIndexOf(gcMessagesWidget* log, const QString& text, int from = 0);
