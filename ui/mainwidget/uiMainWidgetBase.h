#pragma once
// Form of the main window: actions, the two tool bars and the menus.

#include <QMainWindow>
#include <QPixmap>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;

class uiMainWidgetBase : public QMainWindow {
    Q_OBJECT
public:
    uiMainWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~uiMainWidgetBase() override;

    QMenuBar* menubar = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* editMenu = nullptr;
    QMenu* bufferMenu = nullptr;
    QMenu* windowMenu = nullptr;
    QMenu* optionsMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QToolBar* toolBar = nullptr;
    QToolBar* programmerToolBar = nullptr;
    QToolButton* btHdwAccessProgram = nullptr;
    QToolButton* btHdwAccessVerify = nullptr;
    QToolButton* btHdwAccessBlankCheck = nullptr;
    QToolButton* btHdwAccessRead = nullptr;
    QToolButton* btHdwAccessErase = nullptr;

    QAction* fileNewAction = nullptr;
    QAction* fileOpenAction = nullptr;
    QAction* fileSaveAction = nullptr;
    QAction* fileSaveAsAction = nullptr;
    QAction* fileExitAction = nullptr;
    QAction* editUndoAction = nullptr;
    QAction* editRedoAction = nullptr;
    QAction* editCutAction = nullptr;
    QAction* editCopyAction = nullptr;
    QAction* editPasteAction = nullptr;
    QAction* editFindAction = nullptr;
    QAction* helpContentsAction = nullptr;
    QAction* helpIndexAction = nullptr;
    QAction* helpAboutAction = nullptr;
    QAction* windowCascade = nullptr;
    QAction* windowMinimizeAll = nullptr;
    QAction* windowTile = nullptr;
    QAction* windowClose = nullptr;
    QAction* windowCloseAll = nullptr;
    QAction* actHdwAcessProgramm = nullptr;
    QAction* fileLoadAction = nullptr;
    QAction* optSetup = nullptr;
    QAction* bfModify = nullptr;
    QAction* bfSwapBytes = nullptr;
    QAction* bfRandomize = nullptr;

public slots:
    virtual void uiWindowCloseAll();
    virtual void uiWindowCascade();
    virtual void uiWindowClose();
    virtual void uiWindowMinimizeAll();
    virtual void uiWindowTile();
    virtual void uiFileExit();
    virtual void uiFileNew();
    virtual void uiEditCopy();
    virtual void uiEditCut();
    virtual void uiEditFind();
    virtual void uiEditPaste();
    virtual void uiEditRedo();
    virtual void uiEditUndo();
    virtual void uiFileOpen();
    virtual void uiFileSave();
    virtual void uiFileSaveAs();
    virtual void uiHelpAbout();
    virtual void uiHelpContents();
    virtual void uiHelpIndex();
    virtual void uiHdwAccessProgram(bool on);
    virtual void uiHdwAcessVerify(bool on);
    virtual void uiHdwAccessBlankCheck(bool on);
    virtual void uiHdwAccessErase(bool on);
    virtual void uiHdwAccessVerify(bool on);
    virtual void uiHdwAccessRead(bool on);
    virtual void uiFileLoad();
    virtual void uiBfModify();
    virtual void uiBfSwapBytes();
    virtual void uiBfRandomize();
    virtual void uiSetupApplication();

protected slots:
    virtual void languageChange();

private:
    QAction* makeAction(const char* name, const QPixmap& picture, bool enabled);
    QToolButton* makeToggle(const char* name);

    QPixmap image0, image1, image2, image3, image4, image5, image6, image7, image8;
};
