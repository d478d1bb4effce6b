#include "gcDataViewWidget.h"

#include "gcAddLog.h"
#include "gcBufferChangeDialog.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcDataViewOptionWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcDeviceOptionWidgetBase.h"
#include "gcFileDialog.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "gcMainProgDataExchange.h"
#include "gcTabLabel.h"
#include "gcdatafile.h"

#if defined(QRN_HAVE_PGMFACTORY) && __has_include("gcProgrammerFactory.h")
#include "gcProgrammerFactory.h"
#define QRN_DATAVIEW_FACTORY 1
#elif defined(QRN_HAVE_PGMFACTORY) && __has_include("gcPFList.h")
#include "gcPFList.h"
#define QRN_DATAVIEW_FACTORY 1
#endif

#include <QCloseEvent>
#include <QFileInfo>
#include <QCursor>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QWidgetAction>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <list>
#include <memory>
#include <new>
#include <vector>

namespace {

template <class T>
T* pageAs(QTabWidget* tabs, int i)
{
    return tabs ? qobject_cast<T*>(tabs->widget(i)) : nullptr;
}

void removePage(QTabWidget* tabs, int i)
{
    QWidget* page = tabs->widget(i);
    tabs->removeTab(i);
    delete page;
}

// The page's layout for a buffer organisation; other values keep the byte layout.
void showOrganisation(gcDataViewEditorTabWidget* page, gcBufferDesc::organize org)
{
    switch (org) {
    case gcBufferDesc::org8Bit:
    case gcBufferDesc::org8BitAlt:
        page->setLayout8Bit();
        break;
    case gcBufferDesc::org16Bit:
        page->setLayout16BitLE();
        break;
    case gcBufferDesc::org24Bit:
        page->setLayout24Bit();
        break;
    case gcBufferDesc::org32Bit:
        page->setLayout32Bit();
        break;
    case gcBufferDesc::orgJedec:
        page->setLayoutJedec1();
        break;
    default:
        break;
    }
}

enum { modeModify = 0, modeRandomize = 1, modeSwapBytes = 2 };

} // namespace

gcDataViewWidget::gcDataViewWidget(QWidget* parent, gcProgrammerFactory* factory, QString name, unsigned widgetFlags)
    : uiDataViewWidgetBase(parent, nullptr)
{
    setObjectName(name);
    if (widgetFlags & kDestructiveClose)
        setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setInitialBuffer();
    gcAddLog("Setting Programmer...", 0);
    setProgrammer(factory);
}

gcDataViewWidget::~gcDataViewWidget()
{
    disconnect(activationConnection);
    // Pages go before the buffers they show.
    removeDocument();
    std::cout << "~DataViewWidget" << std::endl;
}

gcHdwAccessInfo* gcDataViewWidget::programmerInfo()
{
#ifdef QRN_DATAVIEW_FACTORY
    return mpProgrammer ? mpProgrammer->getInfo() : nullptr;
#else
    return nullptr;
#endif
}

gcHdwAccess* gcDataViewWidget::programmerAccess()
{
#ifdef QRN_DATAVIEW_FACTORY
    return mpProgrammer ? mpProgrammer->getProgrammer() : nullptr;
#else
    return nullptr;
#endif
}

void gcDataViewWidget::setAcceptDeviceChange(bool a) { acceptDeviceChange = a; }
void gcDataViewWidget::setCloseAllowed(bool c) { closeAllowed = c; }

void gcDataViewWidget::setReadOnly(bool r)
{
    if (!mpMainTab)
        return;
    for (int i = 0; auto* page = pageAs<gcDataViewEditorTabWidget>(mpMainTab, i); ++i)
        page->setReadOnly(r);
    // A job holds the buffers: its option pages take no edits meanwhile, and
    // afterwards show what the job (a read) left there.
    for (int i = 0; mpMainTab && i < mpMainTab->count(); ++i)
        if (auto* page = pageAs<gcDeviceOptionWidgetBase>(mpMainTab, i))
            page->setEnabled(!r);
    readOnly = r;
    if (!r)
        refreshDeviceOptionPages();
}

void gcDataViewWidget::refreshDeviceOptionPages()
{
    for (int i = 0; mpMainTab && i < mpMainTab->count(); ++i)
        if (auto* page = pageAs<gcDeviceOptionWidgetBase>(mpMainTab, i))
            page->takeSettings();
}

void gcDataViewWidget::setSelectable(bool s)
{
    if (!mpMainTab)
        return;
    for (int i = 0; auto* page = pageAs<gcDataViewEditorTabWidget>(mpMainTab, i); ++i)
        page->setSelectable(s);
    selectable = s;
}

void gcDataViewWidget::removeAllBuffers()
{
    if (!mpMainTab)
        return;
    while (pageAs<gcDataViewEditorTabWidget>(mpMainTab, 0))
        removePage(mpMainTab, 0);
}

gcDataViewEditorTabWidget* gcDataViewWidget::addBuffer(gcBufferDesc* b)
{
    if (!mpMainTab || !b)
        return nullptr;
    auto* page = new gcDataViewEditorTabWidget(mpMainTab);
    page->setBuffer(b);
    page->setSelectable(selectable);
    page->setReadOnly(readOnly);
    showOrganisation(page, b->getOrganize());
    mpMainTab->insertTab(0, page, gcTabLabel(b->getName()));
    return page;
}

gcDataViewEditorTabWidget* gcDataViewWidget::addBuffer(QString name, void* buffer, unsigned physicalSize,
                                                       unsigned usedStart, unsigned visibleStart, unsigned usedSize,
                                                       gcBufferDesc::organize org)
{
    if (!mpMainTab)
        return nullptr;
    auto* page = new gcDataViewEditorTabWidget(mpMainTab);
    page->setBuffer(buffer, physicalSize, usedStart, visibleStart, usedSize);
    page->setSelectable(selectable);
    page->setReadOnly(readOnly);
    showOrganisation(page, org);
    mpMainTab->insertTab(0, page, gcTabLabel(name));
    return page;
}

void gcDataViewWidget::removeAllBufferOptionTabs()
{
    if (!mpOptionsTab)
        return;
    while (mpOptionsTab->widget(0)) {
        if (mpOptionsTab->widget(0) == tab_2)
            tab_2 = nullptr;
        removePage(mpOptionsTab, 0);
    }
}

void gcDataViewWidget::addBufferOptionTab(gcBufferDesc* b, gcDataViewEditorTabWidget* e)
{
    if (!b || !mpOptionsTab)
        return;
    auto* page = new gcDataViewOptionWidget(mpOptionsTab, b, e);
    mpOptionsTab->insertTab(0, page, gcTabLabel(b->getName()));
    if (e)
        connect(e, &gcDataViewEditorTabWidget::sigBufferOrganizeChanged, page,
                &gcDataViewOptionWidget::uiBufferOrgChanged);
}

void gcDataViewWidget::removeAllDeviceOptionTabs()
{
    if (!mpMainTab)
        return;
    for (int i = 0; mpMainTab->widget(i);) {
        if (qobject_cast<gcDeviceOptionWidgetBase*>(mpMainTab->widget(i))) {
            removePage(mpMainTab, i);
            i = 0;
        } else {
            ++i;
        }
    }
}

void gcDataViewWidget::addDeviceOptionTab(gcDeviceAccess* d)
{
    if (!mpMainTab || !d)
        return;
    if (QWidget* w = d->createDeviceConfigDialog(mpMainTab))
        mpMainTab->addTab(w, gcTabLabel(w->windowTitle()));
}

void gcDataViewWidget::removeAllDocumentTabs()
{
    removeAllDeviceOptionTabs();
    removeAllBufferOptionTabs();
    removeAllBuffers();
}

void gcDataViewWidget::setInitialBuffer()
{
    removeDocument();
    const gcGlobalConfig* cfg = gpGlobal ? gpGlobal->getAppConfig() : nullptr;
    const unsigned size = cfg ? cfg->dataView.initialBufferSize : 0x400000u;
    if (size == 0)
        return;
    void* block = std::malloc(size);
    if (!block) {
        gcAddLog("unable to create a buffer (out of memory)", 2);
        return;
    }
    std::memset(block, 0xFF, size);
    mpInitialBuffer = new gcBufferDesc;
    mpInitialBuffer->setRealBuffer("Buffer", block, size, size, gcBufferDesc::org8Bit);
    mpInitialBuffer->setMerged(true);
    mpInitialBuffer->setVisible(true);
    gcDataViewEditorTabWidget* page = addBuffer(mpInitialBuffer);
    addBufferOptionTab(mpInitialBuffer, page);
    mpMainTab->setCurrentIndex(0);
    adjustSize();
    updateInfo();
}

void gcDataViewWidget::removeDocument()
{
    removeAllDocumentTabs();
    if (mpInitialBuffer) {
        if (void* block = mpInitialBuffer->getData())
            std::free(block);
        delete mpInitialBuffer;
        mpInitialBuffer = nullptr;
    }
    if (mpDevice) {
        delete mpDevice;
        mpDevice = nullptr;
    }
}

void gcDataViewWidget::updateInfo()
{
    QString first = "(No Programmer)";
    QString second = " / No Device)";
    if (!mpProgrammer) {
        second = "";
    } else {
        if (gcHdwAccessInfo* info = programmerInfo())
            first = "(" + info->getShortName();
        if (mpDevice)
            second = " / " + mpDevice->getName() + ")";
    }
    setCaption("DataView " + first + " " + second);
}

void gcDataViewWidget::setProgrammer(gcProgrammerFactory* f)
{
    mpProgrammer = f;
    updateInfo();
}

gcProgrammerFactory* gcDataViewWidget::getProgrammer() { return mpProgrammer; }

void gcDataViewWidget::selectDevice(gcDeviceAccess* d)
{
    if (!d)
        return;
    // A refused device is freed here: nobody else holds it any more.
    if (!mpProgrammer) {
        delete d;
        return;
    }
    if (!allowsDeviceChange()) {
        delete d;
        return;
    }
    removeDocument();
    mpDevice = d;
    const int n = static_cast<int>(d->getNumBuffers());
    for (int i = n - 1; i >= 0; --i) {
        gcDeviceBufferDesc* b = d->getBuffer(static_cast<unsigned>(i));
        if (!b)
            break;
        gcDataViewEditorTabWidget* page = nullptr;
        if (b->isVisible())
            page = addBuffer(b);
        addBufferOptionTab(b, page);
    }
    addDeviceOptionTab(d);
    mpMainTab->setCurrentIndex(0);
    adjustSize();
    updateInfo();
}

bool gcDataViewWidget::allowsDeviceChange()
{
    if (!acceptDeviceChange)
        gcAddLog("Device change is fobidden. (Programmeraction in progress or pending)", 2);
    return acceptDeviceChange;
}

gcDeviceAccess* gcDataViewWidget::getDevice() { return mpProgrammer ? mpDevice : nullptr; }

void gcDataViewWidget::makeSureAddressVisible(unsigned v)
{
    if (auto* page = pageAs<gcDataViewEditorTabWidget>(mpMainTab, 0))
        page->scrollToAddr(v);
}

gcDataViewEditorTabWidget* gcDataViewWidget::getActiveEditorWidget()
{
    return mpMainTab ? qobject_cast<gcDataViewEditorTabWidget*>(mpMainTab->currentWidget()) : nullptr;
}

gcDataViewOptionWidget* gcDataViewWidget::getActiveBufferOptionWidget()
{
    if (!mpOptionsTab || !mpMainTab)
        return nullptr;
    for (int i = 0; mpOptionsTab->widget(i); ++i) {
        auto* o = qobject_cast<gcDataViewOptionWidget*>(mpOptionsTab->widget(i));
        if (o && o->getAssignedEditor() && static_cast<QWidget*>(o->getAssignedEditor()) == mpMainTab->currentWidget())
            return o;
    }
    return nullptr;
}

void gcDataViewWidget::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    emit sigRetitle(this);
}

bool gcDataViewWidget::refuseBufferChange()
{
    gcHdwAccess* programmer = programmerAccess();
    if (!readOnly && !(programmer && programmer->isActionPending()))
        return false;
    gcAddLog("Buffer change refused. (Programmeraction in progress or pending)", 1);
    return true;
}

namespace {

// Sends the file object's errors and warnings to the message log, naming the
// file; ignoredNoted, when given, turns true once a warning says data was ignored.
void logFileMessages(gcDataFile* f, const QString& fileName, bool* ignoredNoted = nullptr)
{
    const QString shown = QFileInfo(fileName).fileName();
    f->setMessageSink([shown, ignoredNoted](bool error, const std::string& text) {
        QString line = QString::fromLocal8Bit(text.c_str());
        if (!error && ignoredNoted && line.contains(QStringLiteral("ignored")))
            *ignoredNoted = true;
        if (!line.contains(shown))
            line = shown + ": " + line;
        gcAddLog(line, error ? 2 : 1);
    });
}

// Bytes in the blocks the file object's last read noted.
uint64_t patchedBytes(gcDataFile* f)
{
    uint64_t sum = 0;
    for (int i = 0; i < f->getNumPatchBlocks(); ++i)
        if (gcDFPatchEntry* block = f->getPatchBlock(i))
            sum += block->getSizeInBuffer();
    return sum;
}

// Data bytes the whole file holds, read quietly without storing anything.
uint64_t fileDataBytes(gcDataFile* f, const std::string& name)
{
    const bool muted = f->isMuted();
    f->suppressMessages(true);
    std::unique_ptr<gcDFInfo> info(f->doReadFileInfo(name));
    f->suppressMessages(muted);
    return info ? patchedBytes(f) : 0;
}

} // namespace

bool gcDataViewWidget::globalLoadFromFile(QString n, gcDataFile* f, gcDataViewOptionWidget* o)
{
    if (!f || !o)
        return false;
    gcBufferDesc* b = o->getDefaultBufferDesc();
    gcDataViewEditorTabWidget* e = o->getAssignedEditor();
    if (!b || !b->getData())
        return false;
    if (refuseBufferChange())
        return false;
    if (!o->fileLoadOptionsValid()) {
        gcAddLog("File load refused: the load range in the buffer options is not valid.", 2);
        return false;
    }
    const unsigned start = o->getFlBufferByteStartAddr();
    const unsigned end = o->getFlBufferByteEndAddr();
    const unsigned offset = o->getFlByteAddrOffset();
    gcAddLog(QString::asprintf("doReadFile (0x%x - 0x%x / ofs: 0x%x)", start, end, offset), 0);
    const std::string name = gcFileDialog::encodeFileName(n);
    const unsigned long size = b->getByteSize();
    if (end < start || end >= size) {
        gcAddLog(
            QString::asprintf("%s: the load window 0x%x - 0x%x lies outside the buffer (0x%lx bytes); nothing loaded",
                              qPrintable(QFileInfo(n).fileName()), start, end, size),
            2);
        return false;
    }
    // A failed read leaves the buffer as it was before the load.
    char* bufferBytes = static_cast<char*>(b->getData());
    std::vector<char> before;
    try {
        before.assign(bufferBytes + start, bufferBytes + end + 1);
    } catch (const std::bad_alloc&) {
        gcAddLog(QFileInfo(n).fileName() + ": not enough memory to load safely; nothing loaded", 2);
        return false;
    }
    bool ignoredNoted = false;
    logFileMessages(f, n, &ignoredNoted);
    const bool ok = f->doReadFile(name, b->getData(), start, end, offset);
    logFileMessages(f, n);
    if (!ok) {
        std::copy(before.begin(), before.end(), bufferBytes + start);
        gcAddLog("Loading " + n + " failed; the buffer is unchanged.", 2);
    } else {
        const uint64_t stored = patchedBytes(f);
        // The format may have counted them itself.
        const uint64_t inFile = ignoredNoted ? stored : fileDataBytes(f, name);
        if (inFile > stored)
            gcAddLog(QString::asprintf("%s: %llu of %llu bytes lie outside the buffer window and were ignored",
                                       qPrintable(QFileInfo(n).fileName()),
                                       static_cast<unsigned long long>(inFile - stored),
                                       static_cast<unsigned long long>(inFile)),
                     1);
    }
    if (!e)
        e = getActiveEditorWidget();
    if (e)
        e->repaintContent();
    refreshDeviceOptionPages();
    return ok;
}

bool gcDataViewWidget::globalSaveToFile(QString n, gcDataFile* f, gcDataViewOptionWidget* o)
{
    if (!f || !o)
        return false;
    gcBufferDesc* b = o->getDefaultBufferDesc();
    if (!b || !b->getData())
        return false;
    if (!o->fileSaveOptionsValid()) {
        gcAddLog("File save refused: the save range in the buffer options is not valid.", 2);
        return false;
    }
    const unsigned start = o->getFsBufferByteStartAddr();
    const unsigned end = o->getFsBufferByteEndAddr();
    const unsigned offset = o->getFsByteAddrOffset();
    gcAddLog(QString::asprintf("doWriteFile (0x%x - 0x%x / ofs: 0x%x)", start, end, offset), 0);
    logFileMessages(f, n);
    const bool ok = f->doWriteFile(gcFileDialog::encodeFileName(n), b->getData(), start, end, offset);
    if (!ok)
        gcAddLog("Saving " + n + " failed.", 2);
    return ok;
}

namespace {

gcDFInfo* saveInfoFor(gcDataViewOptionWidget* o)
{
    auto* info = new gcDFInfo;
    info->setStartAddr(o->getFsBufferByteStartAddr());
    info->setLastAddr(o->getFsBufferByteEndAddr());
    info->setFileOffset(o->getFsByteAddrOffset());
    info->setId("Vantrel");
    return info;
}

} // namespace

void gcDataViewWidget::uiCtxLoadBuffer()
{
    gcDataViewOptionWidget* o = getActiveBufferOptionWidget();
    gcBufferDesc* b = o ? o->getDefaultBufferDesc() : nullptr;
    if (!b)
        return;
    gcFileDialog dlg(gcFileSupport::tFOperation(0), QString());
    dlg.addBuffer(b->getName(), o, nullptr);
    if (dlg.exec() != 1)
        return;
    auto* p = static_cast<gcDataViewOptionWidget*>(dlg.getAditionalParam());
    std::unique_ptr<gcDataFile> f(dlg.createFileObject());
    globalLoadFromFile(dlg.selectedFile(), f.get(), p);
}

void gcDataViewWidget::uiCtxSaveBuffer()
{
    gcDataViewOptionWidget* o = getActiveBufferOptionWidget();
    gcBufferDesc* b = o ? o->getDefaultBufferDesc() : nullptr;
    if (!b)
        return;
    std::unique_ptr<gcDFInfo> info(saveInfoFor(o));
    gcFileDialog dlg(gcFileSupport::tFOperation(1), QString());
    dlg.addBuffer(b->getName(), o, info.get());
    if (dlg.exec() != 1)
        return;
    auto* p = static_cast<gcDataViewOptionWidget*>(dlg.getAditionalParam());
    std::unique_ptr<gcDataFile> f(dlg.createFileObject());
    globalSaveToFile(dlg.selectedFile(), f.get(), p);
}

void gcDataViewWidget::globalFileLoad()
{
    if (!mpMainTab || !mpOptionsTab)
        return;
    gcFileDialog dlg(gcFileSupport::tFOperation(0), QString());
    for (int i = 0; mpOptionsTab->widget(i); ++i) {
        auto* o = qobject_cast<gcDataViewOptionWidget*>(mpOptionsTab->widget(i));
        if (o && o->getDefaultBufferDesc() && o->needExtraDialogEntry())
            dlg.addBuffer(o->getDefaultBufferDesc()->getName(), o, nullptr);
    }
    if (dlg.exec() != 1)
        return;
    auto* p = static_cast<gcDataViewOptionWidget*>(dlg.getAditionalParam());
    const QString n = dlg.selectedFile();
    std::unique_ptr<gcDataFile> f(dlg.createFileObject());
    globalLoadFromFile(n, f.get(), p);
}

void gcDataViewWidget::globalFileSave()
{
    if (!mpMainTab || !mpOptionsTab)
        return;
    std::list<std::unique_ptr<gcDFInfo>> infos;
    gcFileDialog dlg(gcFileSupport::tFOperation(1), QString());
    for (int i = 0; mpOptionsTab->widget(i); ++i) {
        auto* o = qobject_cast<gcDataViewOptionWidget*>(mpOptionsTab->widget(i));
        if (o && o->getDefaultBufferDesc() && o->needExtraDialogEntry()) {
            infos.emplace_back(saveInfoFor(o));
            dlg.addBuffer(o->getDefaultBufferDesc()->getName(), o, infos.back().get());
        }
    }
    if (dlg.exec() != 1)
        return;
    auto* p = static_cast<gcDataViewOptionWidget*>(dlg.getAditionalParam());
    const QString n = dlg.selectedFile();
    std::unique_ptr<gcDataFile> f(dlg.createFileObject());
    globalSaveToFile(n, f.get(), p);
}

gcBufferChangeDialog* gcDataViewWidget::createGlobalBufferChangeDialog()
{
    auto* dlg = new gcBufferChangeDialog(nullptr);
    if (mpOptionsTab) {
        for (int i = 0; mpOptionsTab->widget(i); ++i) {
            auto* o = qobject_cast<gcDataViewOptionWidget*>(mpOptionsTab->widget(i));
            if (o && o->getDefaultBufferDesc() && o->needExtraDialogEntry())
                dlg->addBuffer(o->getDefaultBufferDesc());
        }
    }
    connect(dlg, &gcBufferChangeDialog::sigBufferChanged, this, &gcDataViewWidget::handleBufferChanged);
    return dlg;
}

void gcDataViewWidget::runGlobalBufferChange(int mode)
{
    if (refuseBufferChange())
        return;
    std::unique_ptr<gcBufferChangeDialog> dlg(createGlobalBufferChangeDialog());
    if (!dlg)
        return;
    if (mode == modeRandomize)
        dlg->setModeRandomize();
    else if (mode == modeSwapBytes)
        dlg->setModeSwapBytes();
    dlg->exec();
}

void gcDataViewWidget::globalBfModify() { runGlobalBufferChange(modeModify); }
void gcDataViewWidget::globalBfRandomize() { runGlobalBufferChange(modeRandomize); }
void gcDataViewWidget::globalBfSwapBytes() { runGlobalBufferChange(modeSwapBytes); }

void gcDataViewWidget::uiCtxFillBuffer()
{
    gcDataViewEditorTabWidget* page = getActiveEditorWidget();
    if (!page || refuseBufferChange())
        return;
    std::unique_ptr<gcBufferDesc> d(page->createCurrentBufferDesc());
    if (!d)
        return;
    auto dlg = std::make_unique<gcBufferChangeDialog>(nullptr);
    dlg->addBuffer(d.get());
    connect(dlg.get(), &gcBufferChangeDialog::sigBufferChanged, this, &gcDataViewWidget::handleBufferChanged);
    dlg->exec();
    dlg.reset();
}

void gcDataViewWidget::uiCtxSetBufferOptions()
{
    if (!mpMainTab)
        return;
    if (gcDataViewOptionWidget* o = getActiveBufferOptionWidget()) {
        mpOptionsTab->setCurrentWidget(o);
        mpMainTab->setCurrentWidget(tab);
    }
}

void gcDataViewWidget::uiCtxSetBufferDefaults()
{
    if (!mpMainTab)
        return;
    if (gcDataViewOptionWidget* o = getActiveBufferOptionWidget())
        o->uiLinkToDefaults();
}

void gcDataViewWidget::uiCtxShowInfo()
{
    if (gcDataViewEditorTabWidget* page = getActiveEditorWidget())
        page->showContentInfoScreen(!page->isContentInfoScreenVisible());
}

void gcDataViewWidget::handleBufferChanged(gcBufferDesc*)
{
    for (int i = 0; auto* page = pageAs<gcDataViewEditorTabWidget>(mpMainTab, i); ++i)
        page->repaintContent();
    refreshDeviceOptionPages();
}

void gcDataViewWidget::uiHandleTabChange(QWidget* page)
{
    if (auto* options = qobject_cast<gcDeviceOptionWidgetBase*>(page))
        options->takeSettings();
}

QMenu* gcDataViewWidget::createContextMenu()
{
    if (!mpMainTab || !getActiveEditorWidget())
        return nullptr;
    auto* menu = new QMenu(this);
    auto* title =
        new QLabel("<b>" + gcTabName(mpMainTab->tabText(mpMainTab->currentIndex())).toHtmlEscaped() + "</b>", this);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* titleAction = new QWidgetAction(menu);
    titleAction->setDefaultWidget(title);
    menu->addAction(titleAction);
    menu->addSeparator();
    menu->addAction(tr("&Modify Buffer"), QKeySequence(Qt::CTRL | Qt::Key_M), this, &gcDataViewWidget::uiCtxFillBuffer);
    menu->addSeparator();
    menu->addAction(tr("&Save Buffer"), QKeySequence(Qt::CTRL | Qt::Key_S), this, &gcDataViewWidget::uiCtxSaveBuffer);
    menu->addAction(tr("&Load Buffer"), QKeySequence(Qt::CTRL | Qt::Key_O), this, &gcDataViewWidget::uiCtxLoadBuffer);
    menu->addSeparator();
    menu->addAction(tr("Buffer Defaults!"), this, &gcDataViewWidget::uiCtxSetBufferDefaults);
    menu->addAction(tr("Buffer Options..."), this, &gcDataViewWidget::uiCtxSetBufferOptions);
    menu->addSeparator();
    menu->addAction(tr("Info..."), QKeySequence(Qt::CTRL | Qt::Key_I), this, &gcDataViewWidget::uiCtxShowInfo);
    return menu;
}

void gcDataViewWidget::contextMenuEvent(QContextMenuEvent*)
{
    std::unique_ptr<QMenu> menu(createContextMenu());
    if (menu)
        menu->exec(QCursor::pos());
}

void gcDataViewWidget::focusInEvent(QFocusEvent* event)
{
    // In a workspace the subwindow's activation selects instead.
    if (!activationConnection)
        emit sigWillSelect(this);
    QWidget::focusInEvent(event);
}

void gcDataViewWidget::closeEvent(QCloseEvent* event)
{
    if (!event)
        return;
    if (!closeAllowed) {
        gcAddLog("Unable to close this data view. (busy)", 1);
        event->ignore();
        return;
    }
    emit sigWillClose(this);
    event->accept();
}

void gcDataViewWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        followWorkspaceActivation();
    uiDataViewWidgetBase::changeEvent(event);
}

void gcDataViewWidget::showEvent(QShowEvent* event)
{
    // A subwindow joins its workspace only after taking the window in.
    followWorkspaceActivation();
    uiDataViewWidgetBase::showEvent(event);
}

bool gcDataViewWidget::event(QEvent* event)
{
    // Larger pages (a device, a font) raise the minimum; the workspace does not enforce it on the
    // frame, so the frame is grown once the layouts have settled.
    if (event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &gcDataViewWidget::holdPagesInWorkspaceFrame, Qt::QueuedConnection);
    return uiDataViewWidgetBase::event(event);
}

void gcDataViewWidget::holdPagesInWorkspaceFrame()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub->isMinimized() || sub->isMaximized())
        return;
    const QSize least = sub->minimumSizeHint();
    if (sub->width() < least.width() || sub->height() < least.height())
        sub->resize(sub->size().expandedTo(least));
}

// Inside a workspace, selection follows the activation of the subwindow.
void gcDataViewWidget::followWorkspaceActivation()
{
    disconnect(activationConnection);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    activationConnection = connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
        if (active && active == sub)
            emit sigWillSelect(this);
    });
}
