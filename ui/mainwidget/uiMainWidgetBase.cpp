#include "uiMainWidgetBase.h"

#include "formPixmaps.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using formPixmaps::Tool;

uiMainWidgetBase::uiMainWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    setObjectName(name && *name ? QString::fromLatin1(name) : QStringLiteral("uiMainWidgetBase"));
    image0 = formPixmaps::tool(Tool::New);
    image1 = formPixmaps::tool(Tool::Open);
    image2 = formPixmaps::tool(Tool::Save);
    image3 = formPixmaps::tool(Tool::Undo);
    image4 = formPixmaps::tool(Tool::Redo);
    image5 = formPixmaps::tool(Tool::Cut);
    image6 = formPixmaps::tool(Tool::Copy);
    image7 = formPixmaps::tool(Tool::Paste);
    image8 = formPixmaps::tool(Tool::Find);
    statusBar();

    const QPixmap none;
    fileNewAction = makeAction("fileNewAction", image0, true);
    fileOpenAction = makeAction("fileOpenAction", image1, true);
    fileSaveAction = makeAction("fileSaveAction", image2, true);
    fileSaveAsAction = makeAction("fileSaveAsAction", none, true);
    fileExitAction = makeAction("fileExitAction", none, true);
    editUndoAction = makeAction("editUndoAction", image3, true);
    editRedoAction = makeAction("editRedoAction", image4, true);
    editCutAction = makeAction("editCutAction", image5, true);
    editCopyAction = makeAction("editCopyAction", image6, true);
    editPasteAction = makeAction("editPasteAction", image7, true);
    editFindAction = makeAction("editFindAction", image8, true);
    helpContentsAction = makeAction("helpContentsAction", none, true);
    helpIndexAction = makeAction("helpIndexAction", none, true);
    helpAboutAction = makeAction("helpAboutAction", none, true);
    windowCascade = makeAction("windowCascade", none, false);
    windowMinimizeAll = makeAction("windowMinimizeAll", none, false);
    windowTile = makeAction("windowTile", none, false);
    windowClose = makeAction("windowClose", none, false);
    windowCloseAll = makeAction("windowCloseAll", none, false);
    actHdwAcessProgramm = makeAction("actHdwAcessProgramm", none, true);
    fileLoadAction = makeAction("fileLoadAction", none, true);
    optSetup = makeAction("optSetup", none, true);
    bfModify = makeAction("bfModify", none, false);
    bfSwapBytes = makeAction("bfSwapBytes", none, false);
    bfRandomize = makeAction("bfRandomize", none, false);

    toolBar = new QToolBar(this);
    toolBar->setObjectName("toolBar");
    addToolBar(Qt::TopToolBarArea, toolBar);
    toolBar->addAction(fileOpenAction);
    toolBar->addAction(fileNewAction);
    toolBar->addAction(fileExitAction);

    programmerToolBar = new QToolBar(this);
    programmerToolBar->setObjectName("programmerToolBar");
    programmerToolBar->setEnabled(true);
    addToolBar(Qt::TopToolBarArea, programmerToolBar);
    btHdwAccessProgram = makeToggle("btHdwAccessProgram");
    btHdwAccessVerify = makeToggle("btHdwAccessVerify");
    btHdwAccessBlankCheck = makeToggle("btHdwAccessBlankCheck");
    btHdwAccessRead = makeToggle("btHdwAccessRead");
    btHdwAccessErase = makeToggle("btHdwAccessErase");

    menubar = menuBar();
    menubar->setObjectName("menubar");
    fileMenu = menubar->addMenu(QString());
    fileMenu->addAction(fileNewAction);
    fileMenu->addAction(fileLoadAction);
    fileMenu->addAction(fileOpenAction);
    fileMenu->addAction(fileSaveAction);
    fileMenu->addAction(fileSaveAsAction);
    fileMenu->addSeparator();
    fileMenu->addSeparator();
    fileMenu->addAction(fileExitAction);
    editMenu = menubar->addMenu(QString());
    editMenu->addAction(editUndoAction);
    editMenu->addAction(editRedoAction);
    editMenu->addSeparator();
    editMenu->addAction(editCutAction);
    editMenu->addAction(editCopyAction);
    editMenu->addAction(editPasteAction);
    editMenu->addSeparator();
    editMenu->addAction(editFindAction);
    bufferMenu = menubar->addMenu(QString());
    bufferMenu->addAction(bfModify);
    bufferMenu->addSeparator();
    bufferMenu->addAction(bfSwapBytes);
    bufferMenu->addAction(bfRandomize);
    windowMenu = menubar->addMenu(QString());
    windowMenu->addAction(windowCascade);
    windowMenu->addAction(windowTile);
    windowMenu->addAction(windowMinimizeAll);
    windowMenu->addSeparator();
    windowMenu->addAction(windowClose);
    windowMenu->addAction(windowCloseAll);
    optionsMenu = menubar->addMenu(QString());
    optionsMenu->addAction(optSetup);
    helpMenu = menubar->addMenu(QString());
    helpMenu->addAction(helpContentsAction);
    helpMenu->addAction(helpIndexAction);
    helpMenu->addSeparator();
    helpMenu->addAction(helpAboutAction);

    languageChange();
    resize(QSize(600, 479).expandedTo(minimumSizeHint()));

    // Virtual slots are reached through lambdas so that overrides run.
    const std::pair<QAction*, void (uiMainWidgetBase::*)()> routes[] = {
        {fileNewAction, &uiMainWidgetBase::uiFileNew},
        {fileOpenAction, &uiMainWidgetBase::uiFileOpen},
        {fileSaveAction, &uiMainWidgetBase::uiFileSave},
        {fileSaveAsAction, &uiMainWidgetBase::uiFileSaveAs},
        {fileExitAction, &uiMainWidgetBase::uiFileExit},
        {editUndoAction, &uiMainWidgetBase::uiEditUndo},
        {editRedoAction, &uiMainWidgetBase::uiEditRedo},
        {editCutAction, &uiMainWidgetBase::uiEditCut},
        {editCopyAction, &uiMainWidgetBase::uiEditCopy},
        {editPasteAction, &uiMainWidgetBase::uiEditPaste},
        {editFindAction, &uiMainWidgetBase::uiEditFind},
        {helpContentsAction, &uiMainWidgetBase::uiHelpContents},
        {helpIndexAction, &uiMainWidgetBase::uiHelpIndex},
        {helpAboutAction, &uiMainWidgetBase::uiHelpAbout},
        {windowCascade, &uiMainWidgetBase::uiWindowCascade},
        {windowMinimizeAll, &uiMainWidgetBase::uiWindowMinimizeAll},
        {windowTile, &uiMainWidgetBase::uiWindowTile},
        {windowClose, &uiMainWidgetBase::uiWindowClose},
        {windowCloseAll, &uiMainWidgetBase::uiWindowCloseAll},
        {fileLoadAction, &uiMainWidgetBase::uiFileLoad},
        {optSetup, &uiMainWidgetBase::uiSetupApplication},
        {bfModify, &uiMainWidgetBase::uiBfModify},
        {bfSwapBytes, &uiMainWidgetBase::uiBfSwapBytes},
        {bfRandomize, &uiMainWidgetBase::uiBfRandomize},
    };
    for (const auto& [action, slot] : routes)
        connect(action, &QAction::triggered, this, [this, slot = slot] { (this->*slot)(); });
    const std::pair<QToolButton*, void (uiMainWidgetBase::*)(bool)> toggles[] = {
        {btHdwAccessProgram, &uiMainWidgetBase::uiHdwAccessProgram},
        {btHdwAccessVerify, &uiMainWidgetBase::uiHdwAccessVerify},
        {btHdwAccessBlankCheck, &uiMainWidgetBase::uiHdwAccessBlankCheck},
        {btHdwAccessRead, &uiMainWidgetBase::uiHdwAccessRead},
        {btHdwAccessErase, &uiMainWidgetBase::uiHdwAccessErase},
    };
    for (const auto& [button, slot] : toggles)
        connect(button, &QToolButton::toggled, this, [this, slot = slot](bool on) { (this->*slot)(on); });
}

uiMainWidgetBase::~uiMainWidgetBase() = default;

QAction* uiMainWidgetBase::makeAction(const char* name, const QPixmap& picture, bool enabled)
{
    auto* action = new QAction(this);
    action->setObjectName(name);
    if (!picture.isNull())
        action->setIcon(QIcon(picture));
    action->setEnabled(enabled);
    return action;
}

QToolButton* uiMainWidgetBase::makeToggle(const char* name)
{
    auto* button = new QToolButton(programmerToolBar);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setEnabled(false);
    programmerToolBar->addWidget(button);
    return button;
}

void uiMainWidgetBase::uiWindowCloseAll() {}
void uiMainWidgetBase::uiWindowCascade() {}
void uiMainWidgetBase::uiWindowClose() {}
void uiMainWidgetBase::uiWindowMinimizeAll() {}
void uiMainWidgetBase::uiWindowTile() {}
void uiMainWidgetBase::uiFileExit() {}
void uiMainWidgetBase::uiFileNew() {}
void uiMainWidgetBase::uiEditCopy() {}
void uiMainWidgetBase::uiEditCut() {}
void uiMainWidgetBase::uiEditFind() {}
void uiMainWidgetBase::uiEditPaste() {}
void uiMainWidgetBase::uiEditRedo() {}
void uiMainWidgetBase::uiEditUndo() {}
void uiMainWidgetBase::uiFileOpen() {}
void uiMainWidgetBase::uiFileSave() {}
void uiMainWidgetBase::uiFileSaveAs() {}
void uiMainWidgetBase::uiHelpAbout() {}
void uiMainWidgetBase::uiHelpContents() {}
void uiMainWidgetBase::uiHelpIndex() {}
void uiMainWidgetBase::uiHdwAccessProgram(bool) {}
void uiMainWidgetBase::uiHdwAcessVerify(bool) {}
void uiMainWidgetBase::uiHdwAccessBlankCheck(bool) {}
void uiMainWidgetBase::uiHdwAccessErase(bool) {}
void uiMainWidgetBase::uiHdwAccessVerify(bool) {}
void uiMainWidgetBase::uiHdwAccessRead(bool) {}
void uiMainWidgetBase::uiFileLoad() {}
void uiMainWidgetBase::uiBfModify() {}
void uiMainWidgetBase::uiBfSwapBytes() {}
void uiMainWidgetBase::uiBfRandomize() {}
void uiMainWidgetBase::uiSetupApplication() {}

void uiMainWidgetBase::languageChange()
{
    setWindowTitle(tr("Quarn"));
    struct Text {
        QAction* action;
        const char* text;
        const char* menuText;
        const char* accel;
    };
    // clang-format off
    const Text texts[] = {
        {fileNewAction, "New", "&New", "Ctrl+N"},
        {fileOpenAction, "Open", "&Open...", "Ctrl+O"},
        {fileSaveAction, "Save", "&Save", "Ctrl+S"},
        {fileSaveAsAction, "Save As", "Save &As...", nullptr},
        {fileExitAction, "Exit", "E&xit", nullptr},
        {editUndoAction, "Undo", "&Undo", "Ctrl+Z"},
        {editRedoAction, "Redo", "&Redo", "Ctrl+Y"},
        {editCutAction, "Cut", "&Cut", "Ctrl+X"},
        {editCopyAction, "Copy", "C&opy", "Ctrl+C"},
        {editPasteAction, "Paste", "&Paste", "Ctrl+V"},
        {editFindAction, "Find", "&Find...", "Ctrl+F"},
        {helpContentsAction, "Contents", "&Contents...", nullptr},
        {helpIndexAction, "Index", "&Index...", nullptr},
        {helpAboutAction, "About", "&About", nullptr},
        {windowCascade, "Cascade", nullptr, nullptr},
        {windowMinimizeAll, "Minimize All", nullptr, nullptr},
        {windowTile, "Tile", nullptr, nullptr},
        {windowClose, "Close", nullptr, nullptr},
        {windowCloseAll, "Close All", nullptr, nullptr},
        {actHdwAcessProgramm, "Program", nullptr, nullptr},
        {fileLoadAction, "Load...", nullptr, nullptr},
        {optSetup, "Setup...", nullptr, "Ctrl+P"},
        {bfModify, "Modify...", nullptr, nullptr},
        {bfSwapBytes, "Swap Bytes...", nullptr, nullptr},
        {bfRandomize, "Randomize...", nullptr, nullptr},
    };
    // clang-format on
    for (const Text& t : texts) {
        // Qt shows one text; menus use the one with the mnemonic.
        t.action->setText(tr(t.menuText ? t.menuText : t.text));
        t.action->setIconText(tr(t.text));
        t.action->setShortcut(t.accel ? QKeySequence(tr(t.accel)) : QKeySequence());
    }
    toolBar->setWindowTitle(tr("Toolbar"));
    programmerToolBar->setWindowTitle(tr("Programmer Action"));
    btHdwAccessProgram->setText(tr("Program"));
    btHdwAccessVerify->setText(tr("Verify"));
    btHdwAccessBlankCheck->setText(tr("Blankcheck"));
    btHdwAccessRead->setText(tr("Read"));
    btHdwAccessErase->setText(tr("Erase"));
    fileMenu->setTitle(tr("&File"));
    editMenu->setTitle(tr("&Edit"));
    bufferMenu->setTitle(tr("Buffer"));
    windowMenu->setTitle(tr("Window"));
    optionsMenu->setTitle(tr("Options"));
    helpMenu->setTitle(tr("&Help"));
}
