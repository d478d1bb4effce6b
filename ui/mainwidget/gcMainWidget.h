#pragma once
// The main window: the workspace of data views, the left dock with the device
// tree, the workspace list and the action page, and the message log dock.
// Routes the user's programmer actions to the plug-ins and polls their jobs.

#include "uiMainWidgetBase.h"

#include <QPointer>
#include <QString>

#include <array>

class QCloseEvent;
class QDockWidget;
class QMdiArea;
class QPixmap;
class QTabWidget;
class gcActionWidget;
class gcDataViewWidget;
class gcDefDeviceInfo;
class gcDefDeviceTreeWidget;
class gcDeviceAccess;
class gcHdwAccess;
class gcHdwAccessInfo;
class gcMessagesWidget;
class gcPFList;
class gcProgrammerFactory;
class gcWorkspaceInfoWidget;

class gcMainWidget : public uiMainWidgetBase {
    Q_OBJECT
public:
    gcMainWidget(QWidget* parent, QString name);
    // As above, with a factory list made by the caller (owned by the window
    // from here on) instead of one that loads the plug-ins.
    gcMainWidget(QWidget* parent, QString name, gcPFList* factoryList);
    ~gcMainWidget() override;

    static constexpr const char* kCaption = "Quarn - prerelease (alpha 1)";

    void uiWindowCloseAll() override;
    void uiWindowCascade() override;
    void uiWindowClose() override;
    void uiWindowMinimizeAll() override;
    void uiWindowTile() override;
    void uiFileExit() override;
    void uiFileNew() override;
    void uiFileOpen() override;
    void uiFileSave() override;
    void uiFileSaveAs() override;
    void uiHdwAccessProgram(bool on) override;
    void uiHdwAccessBlankCheck(bool on) override;
    void uiHdwAccessErase(bool on) override;
    void uiHdwAccessVerify(bool on) override;
    void uiHdwAccessRead(bool on) override;
    void uiFileLoad() override;
    void uiBfModify() override;
    void uiBfSwapBytes() override;
    void uiBfRandomize() override;
    void uiSetupApplication() override;

    virtual void initApplication();
    virtual void deleteAllDataViews();
    virtual void updateWindowActions();
    virtual void updateBufferActions();
    virtual void updateViewActions();
    virtual void finishDataViewJob(gcDataViewWidget* view);
    virtual void setProgrammerViewsSelectable(gcDataViewWidget* view, bool enable);
    virtual void prepareDataViewJob(gcDataViewWidget* view);
    virtual void showJobState(gcDataViewWidget* view);
    virtual void updateJobState(gcDataViewWidget* view);
    virtual void clearDataViewJob(gcDataViewWidget* view);
    virtual void showFinishedJob(gcDataViewWidget* view);

public slots:
    void polish();
    virtual void uiBtHdwAccessStart();
    virtual void uiBtHdwAccessCancel();
    virtual void notifyDataViewNew(gcDataViewWidget* view);
    virtual void notifyDataViewSelect(gcDataViewWidget* view);
    virtual void notifyDataViewSelect(QWidget* widget);
    virtual void notifyDataViewClose(gcDataViewWidget* view);
    virtual void notifyDataViewRetitle(gcDataViewWidget* view);
    virtual void notifyCurrentProgrammerPluginChanged();
    virtual void handleDeviceSelection(gcDefDeviceInfo* device, int iPackage);

public:
    virtual void createWindowParts();
    virtual void createDockPages();
    virtual void createWorkspace();
    virtual void createDocks();
    virtual void connectWindowParts();
    virtual void createProgrammerFactoryList();
    virtual void removeProgrammerSurfaces();
    virtual void addProgrammerSurfaces();
    virtual QPixmap* getDeviceActionPixmap(gcProgrammerFactory* factory);
    virtual QPixmap* getProgrammerPixmap(gcProgrammerFactory* factory);
    virtual QString getDeviceActionText(gcProgrammerFactory* factory);
    virtual void updateActionInfo(gcProgrammerFactory* factory);
    virtual void showProgrammerSurface(gcProgrammerFactory* factory);
    virtual void showProgrammer(gcProgrammerFactory* factory);
    virtual void updateActionButtons(gcDataViewWidget* view);
    virtual void showActionPage();
    virtual void bindUnboundDataViews();
    virtual gcProgrammerFactory* getSelectedProgrammerFactory();
    virtual gcHdwAccessInfo* getSelectedProgrammerInfo();
    virtual gcHdwAccess* getSelectedProgrammer();
    virtual gcDeviceAccess* getSelectedDevice();
    virtual gcDataViewWidget* getSelectedOrNewView();
    virtual gcDataViewWidget* getSelectedView();
    virtual void runJobLoop();

    QMdiArea* getWorkspace() const { return mpWorkspace; }
    QTabWidget* getDockTab() const { return mpDockTab; }
    QDockWidget* getMessagesDock() const { return mpMessagesDock; }
    gcDefDeviceTreeWidget* getDeviceTree() const { return mpDeviceTree; }
    gcMessagesWidget* getMessages() const { return mpMessages; }
    gcWorkspaceInfoWidget* getWorkspaceInfo() const { return mpWorkspaceInfo; }
    gcActionWidget* getActionWidget() const { return mpActionWidget; }
    // The dock page that shows the action panel (it scrolls when the dock is short).
    QWidget* getActionPage() const { return mpActionPage; }
    gcPFList* getPFList() const { return mpPFList; }
    bool isJobLoopRunning() const { return jobLoopRunning; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using PrepareJob = bool (gcHdwAccess::*)(gcDeviceAccess*);
    void prepareJob(bool on, PrepareJob prepare, const char* failure);
    // Withdraws the job of the view's programmer only ("Cancel Pending" or
    // "Cancel Running"); then shows the selected view's state.
    void cancelJobOf(gcDataViewWidget* view);
    // Why the program cannot quit now, or an empty text.
    QString jobInProgressReason();
    void build(gcPFList* factoryList);

    QMdiArea* mpWorkspace = nullptr;
    QTabWidget* mpDockTab = nullptr;
    QDockWidget* mpDockWindow = nullptr;
    gcDefDeviceTreeWidget* mpDeviceTree = nullptr;
    QDockWidget* mpMessagesDock = nullptr;
    gcMessagesWidget* mpMessages = nullptr;
    gcWorkspaceInfoWidget* mpWorkspaceInfo = nullptr;
    gcActionWidget* mpActionWidget = nullptr;
    QWidget* mpActionPage = nullptr;
    gcPFList* mpPFList = nullptr;
    bool jobLoopRunning = false;
    bool creatingDataView = false;

    // The view whose job kinds the Program, Read and Erase buttons show, and
    // those kinds (write, read, erase) as last shown.
    QPointer<gcDataViewWidget> mpButtonsView;
    std::array<bool, 3> shownKinds{};
};
