#include "gcMainWidget.h"

#include "formPixmaps.h"
#include "gcActionWidget.h"
#include "gcAppConfigDialog.h"
#include "gcCfgMainDialogEntry.h"
#include "gcMessagesWidget.h"
#include "gcWorkspaceInfoWidget.h"

#include "gcAddLog.h"
#include "gcApplicationPrevention.h"
#include "gcDataViewWidget.h"
#include "gcDefDeviceTreeWidget.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "gcMainProgDataExchange.h"
#include "gcPFList.h"
#include "gcProgrammerFactory.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {

// Scrolls its page up and down only: as wide as the page needs, as short as the dock allows.
class VerticalScrollPage : public QScrollArea {
public:
    explicit VerticalScrollPage(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize minimumSizeHint() const override
    {
        return {pageWidth() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                QScrollArea::minimumSizeHint().height()};
    }

private:
    // The narrowest the page lets itself be laid out (a page that does not shrink keeps its hint).
    int pageWidth() const
    {
        const QWidget* page = widget();
        if (!page)
            return 0;
        int width = page->minimumSizeHint().width();
        if (!(page->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag))
            width = std::max(width, page->sizeHint().width());
        return std::max(width, page->minimumWidth());
    }

protected:
    // The page's minimum width changes with its texts and the programmer's surface; its layout
    // tells the viewport.
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::viewportEvent(e);
    }
};

gcPFList* hubFactoryList() { return gpGlobal ? gpGlobal->getProgrammerFactoryList() : nullptr; }

gcProgrammerFactory* factoryOf(gcDataViewWidget* view) { return view ? view->getProgrammer() : nullptr; }

gcHdwAccess* programmerOf(gcProgrammerFactory* factory) { return factory ? factory->getProgrammer() : nullptr; }

gcHdwAccessInfo* infoOf(gcProgrammerFactory* factory)
{
    gcHdwAccess* programmer = programmerOf(factory);
    return programmer ? programmer->getInfo() : nullptr;
}

// A view in the workspace lives in a subwindow, which is what closes and minimizes.
QWidget* frameOf(gcDataViewWidget* view)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : view;
}

// Shows the picture, or an empty label, without erasing the background between.
void showPicture(QLabel* label, QPixmap* picture)
{
    label->setUpdatesEnabled(false);
    label->clear();
    if (picture)
        label->setPixmap(*picture);
    label->setAttribute(Qt::WA_NoSystemBackground, true);
    label->setUpdatesEnabled(true);
    label->repaint();
    label->setAttribute(Qt::WA_NoSystemBackground, false);
}

} // namespace

gcMainWidget::gcMainWidget(QWidget* parent, QString name)
    : uiMainWidgetBase(parent, name.toLatin1().constData(), Qt::Window)
{
    build(nullptr);
}

gcMainWidget::gcMainWidget(QWidget* parent, QString name, gcPFList* factoryList)
    : uiMainWidgetBase(parent, name.toLatin1().constData(), Qt::Window)
{
    build(factoryList);
}

void gcMainWidget::build(gcPFList* factoryList)
{
    if (gpGlobal)
        gpGlobal->addGlobalConfigTab(new gcCfgMainDialogEntry());
    createWindowParts();
    connectWindowParts();
    if (factoryList) {
        mpPFList = factoryList;
        mpPFList->loadFactories();
        if (gpGlobal)
            gpGlobal->setPFList(mpPFList);
    } else {
        createProgrammerFactoryList();
    }
    addProgrammerSurfaces();
    notifyCurrentProgrammerPluginChanged();
    if (gpGlobal)
        gpGlobal->setMainWidget(this);
}

gcMainWidget::~gcMainWidget()
{
    // Activations while the parts go down reach no half-destroyed window.
    if (mpWorkspace)
        mpWorkspace->disconnect(this);
    deleteAllDataViews();
    removeProgrammerSurfaces();
    if (gpGlobal) {
        gpGlobal->removeAllConfigTabs();
        if (gpGlobal->getProgrammerFactoryList() == mpPFList)
            gpGlobal->setPFList(nullptr);
        if (gpGlobal->getMainWidget() == this)
            gpGlobal->setMainWidget(nullptr);
    }
    delete mpPFList;
    mpPFList = nullptr;
}

void gcMainWidget::polish() {}

// ---- start-up ----

void gcMainWidget::initApplication()
{
    gcPFList* list = hubFactoryList();
    gcProgrammerFactory* first = list ? list->at(0) : nullptr;
    if (gcHdwAccess* programmer = programmerOf(first)) {
        list->setCurrentProgrammer(first);
        programmer->setupConnection();
        notifyCurrentProgrammerPluginChanged();
        if (programmer->isConnected())
            showActionPage();
    }
    if (mpDeviceTree) {
        // With the path of the definition file the tree reads, it says which files are in use.
        gcAddLog(QStringLiteral("working directory: ") + QDir::currentPath(), 0);
        mpDeviceTree->doRead();
    }
    setWindowTitle(kCaption);
    gcAddLog(kCaption, 130);
    gcAddLog("The software is not for serious encouragement.", 0);
}

// ---- window parts ----

void gcMainWidget::createWindowParts()
{
    createWorkspace();
    createDocks();
}

void gcMainWidget::createWorkspace()
{
    mpWorkspace = new QMdiArea(this);
    mpWorkspace->setObjectName("gcWorkspace");
    mpWorkspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mpWorkspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mpWorkspace->setBackground(QBrush(formPixmaps::workspaceBackground()));
    setCentralWidget(mpWorkspace);
}

void gcMainWidget::createDocks()
{
    mpDockWindow = new QDockWidget(this);
    mpDockWindow->setObjectName("mpDockWindow");
    mpDockWindow->setWindowTitle(kCaption);
    mpDockWindow->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                              QDockWidget::DockWidgetFloatable);
    mpDockTab = new QTabWidget(mpDockWindow);
    mpDockTab->setObjectName("mpDockTab");
    createDockPages();
    mpDockWindow->setWidget(mpDockTab);
    mpDockWindow->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::LeftDockWidgetArea, mpDockWindow);

    mpMessagesDock = new QDockWidget(this);
    mpMessagesDock->setObjectName("mpMessagesDock");
    mpMessages = new gcMessagesWidget(mpMessagesDock, QString());
    mpMessagesDock->setWindowTitle("Messages...");
    mpMessagesDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                QDockWidget::DockWidgetFloatable);
    mpMessagesDock->setWidget(mpMessages);
    addDockWidget(Qt::BottomDockWidgetArea, mpMessagesDock);
    resizeDocks({mpMessagesDock}, {120}, Qt::Vertical);
}

void gcMainWidget::createDockPages()
{
    mpDockTab->setTabPosition(QTabWidget::South);
    mpDeviceTree = new gcDefDeviceTreeWidget(mpDockTab, QString());
    if (!mpDeviceTree)
        return;
    mpDockTab->addTab(mpDeviceTree, "Devices");
    mpWorkspaceInfo = new gcWorkspaceInfoWidget(mpDockTab, QString());
    if (!mpWorkspaceInfo)
        return;
    mpDockTab->addTab(mpWorkspaceInfo, "Workspace");
    mpActionWidget = new gcActionWidget(mpDockTab, QString());
    if (!mpActionWidget)
        return;
    // The tallest page scrolls in a short dock, so that the window fits a small screen.
    auto* page = new VerticalScrollPage(mpDockTab);
    page->setObjectName("mpActionPage");
    page->setWidget(mpActionWidget);
    mpDockTab->addTab(page, "Action!");
    mpActionPage = page;
}

void gcMainWidget::connectWindowParts()
{
    if (mpDeviceTree)
        connect(mpDeviceTree, &gcDefDeviceTreeWidget::sigDeviceSelect, this,
                [this](gcDefDeviceInfo* device, int package) { handleDeviceSelection(device, package); });
    if (mpWorkspace)
        connect(mpWorkspace, &QMdiArea::subWindowActivated, this,
                [this](QMdiSubWindow* sub) { notifyDataViewSelect(static_cast<QWidget*>(sub)); });
    if (mpActionWidget) {
        connect(mpActionWidget->btHdwAccessActionStart, &QPushButton::clicked, this, [this] { uiBtHdwAccessStart(); });
        connect(mpActionWidget->btHdwAccessActionCancel, &QPushButton::clicked, this,
                [this] { uiBtHdwAccessCancel(); });
    }
}

void gcMainWidget::createProgrammerFactoryList()
{
    mpPFList = new gcPFList();
    mpPFList->loadFactories();
    if (gpGlobal)
        gpGlobal->setPFList(mpPFList);
}

void gcMainWidget::showActionPage()
{
    if (mpDockTab && mpActionWidget)
        mpDockTab->setCurrentWidget(getActionPage());
}

// ---- data views ----

void gcMainWidget::uiFileNew()
{
    gcPFList* list = hubFactoryList();
    if (!list || !mpWorkspace)
        return;
    gcProgrammerFactory* factory = list->getCurrentProgrammer();
    if (factory)
        gcAddLog("Has Programmer", 0);
    creatingDataView = true;
    auto* view = new gcDataViewWidget(nullptr, factory, "DataView", gcDataViewWidget::kDestructiveClose);
    QMdiSubWindow* sub = mpWorkspace->addSubWindow(view);
    connect(view, &gcDataViewWidget::sigWillClose, this, [this](gcDataViewWidget* v) { notifyDataViewClose(v); });
    connect(view, &gcDataViewWidget::sigWillSelect, this, [this](gcDataViewWidget* v) { notifyDataViewSelect(v); });
    connect(view, &gcDataViewWidget::sigRetitle, this, [this](gcDataViewWidget* v) { notifyDataViewRetitle(v); });
    sub->show();
    sub->adjustSize();
    notifyDataViewNew(view);
    if (factory && factory->getActiveDataView())
        setProgrammerViewsSelectable(factory->getActiveDataView(), false);
    creatingDataView = false;
    notifyDataViewSelect(view);
}

void gcMainWidget::deleteAllDataViews()
{
    if (!gpGlobal)
        return;
    for (gcDataViewWidget* view : gpGlobal->getDataViewList()) {
        gpGlobal->notifyDataViewClose(view);
        delete view;
    }
}

void gcMainWidget::notifyDataViewNew(gcDataViewWidget* view)
{
    if (gpGlobal)
        gpGlobal->notifyDataViewNew(view);
    updateViewActions();
    if (mpWorkspaceInfo)
        mpWorkspaceInfo->addDataView(view);
}

void gcMainWidget::notifyDataViewSelect(gcDataViewWidget* view)
{
    if (creatingDataView || !view)
        return;
    if (gpGlobal)
        gpGlobal->notifyDataViewSelect(view);
    updateViewActions();
    if (mpWorkspaceInfo)
        mpWorkspaceInfo->selectDataView(view);
    showProgrammer(view->getProgrammer());
    updateActionButtons(view);
}

void gcMainWidget::notifyDataViewSelect(QWidget* widget)
{
    if (creatingDataView)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(widget);
    if (auto* view = qobject_cast<gcDataViewWidget*>(sub ? sub->widget() : widget))
        notifyDataViewSelect(view);
}

void gcMainWidget::notifyDataViewClose(gcDataViewWidget* view)
{
    if (gpGlobal)
        gpGlobal->notifyDataViewClose(view);
    updateViewActions();
    if (mpWorkspaceInfo)
        mpWorkspaceInfo->removeDataView(view);
    notifyCurrentProgrammerPluginChanged();
    updateActionButtons(nullptr);
}

void gcMainWidget::notifyDataViewRetitle(gcDataViewWidget* view)
{
    if (gpGlobal)
        gpGlobal->notifyDataViewRetitle(view);
    if (mpWorkspaceInfo)
        mpWorkspaceInfo->retitleDataView(view);
}

void gcMainWidget::updateWindowActions()
{
    const unsigned n = gpGlobal ? gpGlobal->getNumDataViews() : 0;
    const bool selected = gpGlobal && gpGlobal->getSelectedDataView();
    windowCascade->setEnabled(n >= 2);
    windowTile->setEnabled(n >= 2);
    windowCloseAll->setEnabled(n >= 2);
    windowClose->setEnabled(selected && n != 0);
    windowMinimizeAll->setEnabled(selected && n != 0);
}

void gcMainWidget::updateBufferActions()
{
    const unsigned n = gpGlobal ? gpGlobal->getNumDataViews() : 0;
    bfModify->setEnabled(n != 0);
    bfSwapBytes->setEnabled(n != 0);
    bfRandomize->setEnabled(n != 0);
}

void gcMainWidget::updateViewActions()
{
    updateWindowActions();
    updateBufferActions();
}

void gcMainWidget::uiFileOpen() { uiFileLoad(); }

void gcMainWidget::uiFileLoad()
{
    if (gcDataViewWidget* view = getSelectedOrNewView())
        view->globalFileLoad();
}

void gcMainWidget::uiFileSave()
{
    if (gcDataViewWidget* view = getSelectedView())
        view->globalFileSave();
}

void gcMainWidget::uiFileSaveAs() {}

void gcMainWidget::uiFileExit() { close(); }

void gcMainWidget::uiBfModify()
{
    if (gcDataViewWidget* view = getSelectedView())
        view->globalBfModify();
}

void gcMainWidget::uiBfSwapBytes()
{
    if (gcDataViewWidget* view = getSelectedView())
        view->globalBfSwapBytes();
}

void gcMainWidget::uiBfRandomize()
{
    if (gcDataViewWidget* view = getSelectedView())
        view->globalBfRandomize();
}

void gcMainWidget::uiWindowCloseAll()
{
    if (!gpGlobal)
        return;
    for (gcDataViewWidget* view : gpGlobal->getDataViewList())
        frameOf(view)->close();
}

void gcMainWidget::uiWindowClose()
{
    if (gcDataViewWidget* view = getSelectedView())
        frameOf(view)->close();
}

void gcMainWidget::uiWindowMinimizeAll()
{
    if (!gpGlobal)
        return;
    for (gcDataViewWidget* view : gpGlobal->getDataViewList())
        frameOf(view)->showMinimized();
}

void gcMainWidget::uiWindowCascade()
{
    if (mpWorkspace)
        mpWorkspace->cascadeSubWindows();
}

void gcMainWidget::uiWindowTile()
{
    if (mpWorkspace)
        mpWorkspace->tileSubWindows();
}

void gcMainWidget::uiSetupApplication()
{
    gcAppConfigDialog dialog(nullptr, QString());
    dialog.exec();
}

void gcMainWidget::handleDeviceSelection(gcDefDeviceInfo* device, int iPackage)
{
    if (!device)
        return;
    gcDataViewWidget* view = getSelectedView();
    if (!view) {
        uiFileNew();
        view = getSelectedView();
    }
    if (!view)
        return;
    gcProgrammerFactory* factory = view->getProgrammer();
    if (!factory) {
        gcAddLog("Please choose a programmer first!", 2);
        return;
    }
    gcHdwAccess* programmer = factory->getProgrammer();
    if (!programmer)
        return;
    // Creating a device already sets up the programmer and its socket: not under a pending job.
    if (!view->allowsDeviceChange())
        return;
    gcDeviceAccess* created = programmer->createDevice(device, iPackage);
    if (!created) {
        gcAddLog("The current programmer doest not support this device! Please choose another device "
                 "or select another programmer.",
                 2);
        return;
    }
    // The view owns the device from here on, also when it refuses it.
    view->selectDevice(created);
    updateActionButtons(view);
}

// ---- closing ----

QString gcMainWidget::jobInProgressReason()
{
    if (jobLoopRunning)
        return "programmer job running";
    gcPFList* list = hubFactoryList();
    for (unsigned i = 0; list && i < list->count(); ++i) {
        gcHdwAccess* programmer = programmerOf(list->at(i));
        // isFinished() only reads the state; polling here could end a job
        // behind the job loop's back.
        if (programmer && (programmer->isActionPending() || !programmer->isFinished()))
            return "programmer job pending or running";
    }
    return QString();
}

void gcMainWidget::closeEvent(QCloseEvent* event)
{
    gcApplicationPrevention* prevention = gpGlobal ? gpGlobal->getApplicationExitPrevention() : nullptr;
    QString reason;
    if (prevention)
        reason = prevention->getReason() ? QString::fromLocal8Bit(prevention->getReason()) : QString();
    else
        reason = jobInProgressReason();
    if (prevention || !reason.isEmpty()) {
        QString text = "Kann die Anwendung nicht beenden!";
        if (!reason.isEmpty())
            text += " (" + reason + ") ";
        gcAddLog(text, 1);
        event->ignore();
        return;
    }
    event->accept();
}

// ---- selection queries ----

gcDataViewWidget* gcMainWidget::getSelectedView() { return gpGlobal ? gpGlobal->getSelectedDataView() : nullptr; }

gcDataViewWidget* gcMainWidget::getSelectedOrNewView()
{
    if (!getSelectedView())
        uiFileNew();
    return getSelectedView();
}

gcProgrammerFactory* gcMainWidget::getSelectedProgrammerFactory() { return factoryOf(getSelectedView()); }

gcHdwAccess* gcMainWidget::getSelectedProgrammer() { return programmerOf(getSelectedProgrammerFactory()); }

gcHdwAccessInfo* gcMainWidget::getSelectedProgrammerInfo()
{
    gcHdwAccess* programmer = getSelectedProgrammer();
    return programmer ? programmer->getInfo() : nullptr;
}

gcDeviceAccess* gcMainWidget::getSelectedDevice()
{
    gcDataViewWidget* view = getSelectedView();
    return view ? view->getDevice() : nullptr;
}

// ---- programmer jobs ----

void gcMainWidget::prepareDataViewJob(gcDataViewWidget* view)
{
    gcProgrammerFactory* factory = factoryOf(view);
    if (!factory || !factory->getProgrammer())
        return;
    gcAddLog("Prepare DataViews...", 0);
    factory->setActiveDataView(view);
    view->setReadOnly(true);
    view->setAcceptDeviceChange(false);
    view->setCloseAllowed(false);
    setProgrammerViewsSelectable(view, false);
    gcAddLog("Prepare DataViews]", 0);
}

void gcMainWidget::finishDataViewJob(gcDataViewWidget* view)
{
    gcProgrammerFactory* factory = factoryOf(view);
    gcHdwAccess* programmer = programmerOf(factory);
    if (!programmer || factory->getActiveDataView() != view)
        return;
    programmer->doClearAction();
    factory->setActiveDataView(nullptr);
    view->setReadOnly(false);
    view->setAcceptDeviceChange(true);
    view->setCloseAllowed(true);
    setProgrammerViewsSelectable(view, true);
}

void gcMainWidget::setProgrammerViewsSelectable(gcDataViewWidget* view, bool enable)
{
    if (!view || !gpGlobal)
        return;
    gcProgrammerFactory* factory = view->getProgrammer();
    for (unsigned i = 0; i < gpGlobal->getNumDataViews(); ++i) {
        gcDataViewWidget* other = gpGlobal->getDataView(i);
        if (other && other != view && other->getProgrammer() == factory)
            other->setSelectable(enable);
    }
}

void gcMainWidget::clearDataViewJob(gcDataViewWidget* view)
{
    if (gcHdwAccess* programmer = programmerOf(factoryOf(view)))
        programmer->doClearAction();
    showJobState(view);
}

void gcMainWidget::showJobState(gcDataViewWidget* view)
{
    updateActionInfo(factoryOf(view));
    showActionPage();
    updateActionButtons(view);
}

void gcMainWidget::updateJobState(gcDataViewWidget* view)
{
    updateActionInfo(factoryOf(view));
    updateActionButtons(view);
}

void gcMainWidget::showFinishedJob(gcDataViewWidget* view)
{
    if (!factoryOf(view))
        return;
    // The tool bar and the action page follow the selected view: a job that
    // ends behind another programmer's view leaves that view's state alone.
    gcDataViewWidget* selected = getSelectedView();
    gcDataViewWidget* shown = selected && selected != view ? selected : view;
    updateActionInfo(factoryOf(shown));
    showActionPage();
    updateActionButtons(shown);
}

void gcMainWidget::prepareJob(bool on, PrepareJob prepare, const char* failure)
{
    // The user changed a button: that is the state shown now.
    mpButtonsView = getSelectedView();
    // clang-format off
    shownKinds = {btHdwAccessProgram->isChecked(), btHdwAccessRead->isChecked(),
                  btHdwAccessErase->isChecked()};
    // clang-format on
    gcDataViewWidget* view = getSelectedView();
    gcHdwAccess* programmer = getSelectedProgrammer();
    gcDeviceAccess* device = getSelectedDevice();
    if (!view || !programmer || !device)
        return;
    if (on) {
        if (!(programmer->*prepare)(device)) {
            gcAddLog(failure, 2);
            clearDataViewJob(view);
            return;
        }
        prepareDataViewJob(view);
    } else {
        uiBtHdwAccessCancel();
    }
    showJobState(view);
}

void gcMainWidget::uiHdwAccessRead(bool on) { prepareJob(on, &gcHdwAccess::doInitReadDevice, "Read failed!"); }

void gcMainWidget::uiHdwAccessProgram(bool on) { prepareJob(on, &gcHdwAccess::doInitWriteDevice, "Write failed!"); }

void gcMainWidget::uiHdwAccessErase(bool on) { prepareJob(on, &gcHdwAccess::doInitEraseDevice, "Erase failed!"); }

void gcMainWidget::uiHdwAccessVerify(bool) {}

void gcMainWidget::uiHdwAccessBlankCheck(bool) {}

void gcMainWidget::uiBtHdwAccessStart()
{
    gcAddLog("Start me!", 0);
    gcDataViewWidget* view = getSelectedView();
    gcHdwAccess* programmer = programmerOf(factoryOf(view));
    if (!programmer)
        return;
    if (programmer->doStartAction()) {
        updateJobState(view);
        runJobLoop();
    } else {
        gcAddLog("Start failed!", 0);
        clearDataViewJob(view);
    }
}

void gcMainWidget::uiBtHdwAccessCancel() { cancelJobOf(getSelectedView()); }

void gcMainWidget::cancelJobOf(gcDataViewWidget* view)
{
    gcHdwAccess* programmer = programmerOf(factoryOf(view));
    if (!programmer)
        return;
    if (programmer->isActionPending()) {
        gcAddLog("Cancel Pending", 0);
        finishDataViewJob(view);
    } else {
        gcAddLog("Cancel Running", 0);
        programmer->doCancelAction();
        finishDataViewJob(view);
    }
    gcDataViewWidget* selected = getSelectedView();
    updateActionInfo(factoryOf(selected));
    showActionPage();
    updateActionButtons(selected);
}

void gcMainWidget::runJobLoop()
{
    if (jobLoopRunning)
        return;
    jobLoopRunning = true;
    gcAddLog("Execute program jobs...", 0);
    bool done = false;
    while (!done) {
        done = true;
        gcPFList* list = hubFactoryList();
        for (unsigned i = 0; list && i < list->count(); ++i) {
            gcProgrammerFactory* factory = list->at(i);
            gcHdwAccess* programmer = programmerOf(factory);
            if (!programmer || !programmer->isActionInProgress())
                continue;
            (void)factory->getActiveDataView();
            (void)programmer->getActionProgress();
            if (programmer->isFinished()) {
                gcDataViewWidget* view = factory->getActiveDataView();
                finishDataViewJob(view);
                showFinishedJob(view);
            } else {
                done = false;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // A job whose end was polled outside this loop still releases its view.
    gcPFList* list = hubFactoryList();
    for (unsigned i = 0; list && i < list->count(); ++i) {
        gcProgrammerFactory* factory = list->at(i);
        gcHdwAccess* programmer = programmerOf(factory);
        gcDataViewWidget* view = factory ? factory->getActiveDataView() : nullptr;
        if (view && programmer && !programmer->isActionPending() && programmer->isFinished()) {
            finishDataViewJob(view);
            showFinishedJob(view);
        }
    }
    jobLoopRunning = false;
    gcAddLog("All Jobs finished.", 0);
    for (unsigned i = 0; list && i < list->count(); ++i)
        if (gcHdwAccess* programmer = programmerOf(list->at(i)))
            programmer->reportJobResult();
}

// ---- action page ----

QPixmap* gcMainWidget::getDeviceActionPixmap(gcProgrammerFactory* factory)
{
    gcHdwAccessInfo* info = infoOf(factory);
    return info ? info->getCurrentDeviceActionPixmap() : nullptr;
}

QPixmap* gcMainWidget::getProgrammerPixmap(gcProgrammerFactory* factory)
{
    gcHdwAccessInfo* info = infoOf(factory);
    return info ? info->getCurrentProgrammerPixmap() : nullptr;
}

QString gcMainWidget::getDeviceActionText(gcProgrammerFactory* factory)
{
    gcHdwAccessInfo* info = infoOf(factory);
    return info ? info->getCurrentDeviceActionText() : QString();
}

void gcMainWidget::updateActionInfo(gcProgrammerFactory* factory)
{
    if (!mpActionWidget)
        return;
    showPicture(mpActionWidget->mpDevicePixmap, getDeviceActionPixmap(factory));
    showPicture(mpActionWidget->mpProgrammerPixmap, getProgrammerPixmap(factory));
    mpActionWidget->mpLblUserHint->setText(getDeviceActionText(factory));
}

void gcMainWidget::showProgrammerSurface(gcProgrammerFactory* factory)
{
    if (!mpActionWidget)
        return;
    QStackedWidget* stack = mpActionWidget->mpSurfaceStack;
    if (!factory) {
        stack->setCurrentIndex(0);
        mpActionWidget->mpHdwAccessActionFrame->hide();
    }
    gcPFList* list = hubFactoryList();
    if (!list)
        return;
    if (QWidget* surface = list->getSurfaceWidget(factory, stack)) {
        if (stack->indexOf(surface) < 0)
            stack->addWidget(surface);
        stack->setCurrentWidget(surface);
        mpActionWidget->mpHdwAccessActionFrame->show();
    }
}

void gcMainWidget::showProgrammer(gcProgrammerFactory* factory)
{
    updateActionInfo(factory);
    showProgrammerSurface(factory);
}

void gcMainWidget::addProgrammerSurfaces()
{
    removeProgrammerSurfaces();
    gcPFList* list = hubFactoryList();
    if (!list || !mpActionWidget)
        return;
    for (unsigned i = 0; i < list->count(); ++i)
        if (QWidget* surface = list->getSurfaceWidget(list->at(i), mpActionWidget->mpSurfaceStack))
            mpActionWidget->mpSurfaceStack->addWidget(surface);
}

void gcMainWidget::removeProgrammerSurfaces()
{
    gcPFList* list = mpPFList ? mpPFList : hubFactoryList();
    if (!list || !mpActionWidget)
        return;
    for (unsigned i = 0; i < list->count(); ++i) {
        QWidget* surface = list->getSurfaceWidget(list->at(i), nullptr);
        if (!surface)
            continue;
        mpActionWidget->mpSurfaceStack->removeWidget(surface);
        surface->hide();
        surface->setParent(nullptr);
        surface->move(0, 0);
    }
}

void gcMainWidget::updateActionButtons(gcDataViewWidget* view)
{
    gcProgrammerFactory* factory = factoryOf(view);
    gcDeviceAccess* device = view ? view->getDevice() : nullptr;
    gcHdwAccess* programmer = programmerOf(factory);
    QToolButton* kindButtons[3] = {btHdwAccessProgram, btHdwAccessRead, btHdwAccessErase};

    const std::array<bool, 3> kinds =
        programmer ? std::array<bool, 3>{programmer->isWriting(), programmer->isReading(), programmer->isErasing()}
                   : std::array<bool, 3>{};
    // A kind that goes off for the view shown so far means that view's job
    // ended or was withdrawn: release that view, and only that one.
    bool jobGone = false;
    if (view && programmer && mpButtonsView == view)
        for (std::size_t i = 0; i < kinds.size(); ++i)
            jobGone = jobGone || (shownKinds[i] && !kinds[i]);
    mpButtonsView = view;
    shownKinds = kinds;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const QSignalBlocker quiet(kindButtons[i]);
        kindButtons[i]->setChecked(kinds[i]);
    }
    if (jobGone) {
        cancelJobOf(view);
        return;
    }

    bool program = false, read = false, verify = false, blank = false, erase = false;
    bool start = false, cancel = false;
    if (programmer && device) {
        gcDataViewWidget* owner = factory->getActiveDataView();
        if (owner && owner != view) {
            // another view owns the programmer's job
        } else if (programmer->isActionPending()) {
            // isFinished() reads whether a job runs without polling it.
            if (programmer->isFinished()) {
                program = btHdwAccessProgram->isChecked();
                read = btHdwAccessRead->isChecked();
                verify = btHdwAccessVerify->isChecked();
                blank = btHdwAccessBlankCheck->isChecked();
                erase = btHdwAccessErase->isChecked();
                start = true;
            }
            cancel = true;
        } else if (!programmer->isFinished()) {
            cancel = true;
        } else {
            program = programmer->canWriteDevice(device);
            read = verify = blank = programmer->canReadDevice(device);
            erase = programmer->canEraseDevice(device);
        }
    }
    btHdwAccessProgram->setEnabled(program);
    btHdwAccessRead->setEnabled(read);
    btHdwAccessVerify->setEnabled(verify);
    btHdwAccessBlankCheck->setEnabled(blank);
    btHdwAccessErase->setEnabled(erase);
    if (mpActionWidget) {
        mpActionWidget->btHdwAccessActionStart->setEnabled(start);
        mpActionWidget->btHdwAccessActionCancel->setEnabled(cancel);
    }
}

void gcMainWidget::bindUnboundDataViews()
{
    if (!gpGlobal)
        return;
    gcProgrammerFactory* current = gpGlobal->getCurrentProgrammer();
    for (unsigned i = 0; i < gpGlobal->getNumDataViews(); ++i) {
        gcDataViewWidget* view = gpGlobal->getDataView(i);
        if (view && !view->getProgrammer())
            view->setProgrammer(current);
    }
}

void gcMainWidget::notifyCurrentProgrammerPluginChanged()
{
    gcPFList* list = hubFactoryList();
    if (!mpActionWidget || !list)
        return;
    bindUnboundDataViews();
    gcProgrammerFactory* factory = list->getCurrentProgrammer();
    gcDataViewWidget* selected = getSelectedView();
    if (selected)
        factory = selected->getProgrammer();
    showProgrammer(factory);
    updateActionButtons(selected);
}
