#pragma once
// A data view window: binds a set of buffers to one programmer. Shows its
// own initial buffer until a device is selected, then one editor page and
// one options page per device buffer and the device's option page. Loads,
// saves and changes buffers through the shared dialogs.

#include "uiDataViewWidgetBase.h"

#include "gcBufferDesc.h"

#include <QMetaObject>
#include <QString>

class QMenu;
class gcBufferChangeDialog;
class gcDataFile;
class gcDataViewEditorTabWidget;
class gcDataViewOptionWidget;
class gcDeviceAccess;
class gcHdwAccess;
class gcHdwAccessInfo;
class gcProgrammerFactory;

class gcDataViewWidget : public uiDataViewWidgetBase {
    Q_OBJECT
public:
    // widgetFlags 0x10000 makes an accepted close delete the window.
    gcDataViewWidget(QWidget* parent, gcProgrammerFactory* factory, QString name, unsigned widgetFlags);
    ~gcDataViewWidget() override;

    static constexpr unsigned kDestructiveClose = 0x10000;

    virtual void setAcceptDeviceChange(bool accept);
    virtual void setReadOnly(bool readOnly);
    virtual void setSelectable(bool selectable);
    virtual void setCloseAllowed(bool allowed);
    virtual void removeAllBuffers();
    virtual gcDataViewEditorTabWidget* addBuffer(gcBufferDesc* buffer);
    virtual void removeAllBufferOptionTabs();
    virtual void addBufferOptionTab(gcBufferDesc* buffer, gcDataViewEditorTabWidget* editor);
    virtual void removeAllDeviceOptionTabs();
    virtual void addDeviceOptionTab(gcDeviceAccess* device);
    virtual void removeAllDocumentTabs();
    virtual void setInitialBuffer();
    virtual void removeDocument();
    virtual void updateInfo();
    virtual void setProgrammer(gcProgrammerFactory* factory);
    virtual gcProgrammerFactory* getProgrammer();
    // Takes ownership of the device, also of one it refuses (which it deletes).
    virtual void selectDevice(gcDeviceAccess* device);
    virtual gcDeviceAccess* getDevice();
    virtual void makeSureAddressVisible(unsigned v);
    virtual gcDataViewOptionWidget* getActiveBufferOptionWidget();
    virtual gcDataViewEditorTabWidget* getActiveEditorWidget();
    virtual bool globalLoadFromFile(QString fileName, gcDataFile* file, gcDataViewOptionWidget* options);
    virtual bool globalSaveToFile(QString fileName, gcDataFile* file, gcDataViewOptionWidget* options);
    virtual void globalFileLoad();
    virtual void globalFileSave();
    virtual void globalBfModify();
    virtual void globalBfRandomize();
    virtual void globalBfSwapBytes();
    // Lists the buffers offered in dialogs; owned by the caller.
    virtual gcBufferChangeDialog* createGlobalBufferChangeDialog();
    virtual gcDataViewEditorTabWidget* addBuffer(QString name, void* data, unsigned physicalSize, unsigned usedStart,
                                                 unsigned visibleStart, unsigned usedSize, gcBufferDesc::organize org);

    virtual void setCaption(const QString& caption);
    // The context menu of the current editor page, or null; owned by the caller.
    QMenu* createContextMenu();
    // True (after a warning) while a programmer job may read the buffers:
    // the window is read-only or its programmer has a job pending.
    bool refuseBufferChange();
    bool isReadOnly() const { return readOnly; }
    bool isSelectable() const { return selectable; }
    bool isCloseAllowed() const { return closeAllowed; }
    bool acceptsDeviceChange() const { return acceptDeviceChange; }
    // acceptsDeviceChange(), saying so in the log when the change is refused.
    bool allowsDeviceChange();
    gcBufferDesc* getInitialBuffer() { return mpInitialBuffer; }

public slots:
    virtual void uiCtxFillBuffer();
    virtual void uiCtxLoadBuffer();
    virtual void uiCtxSaveBuffer();
    virtual void uiCtxSetBufferOptions();
    virtual void uiCtxSetBufferDefaults();
    virtual void uiCtxShowInfo();
    virtual void handleBufferChanged(gcBufferDesc* buffer);
    void uiHandleTabChange(QWidget* page) override;

signals:
    void sigWillClose(gcDataViewWidget* self);
    void sigWillSelect(gcDataViewWidget* self);
    void sigRetitle(gcDataViewWidget* self);

protected:
    // The programmer's description and the programmer of the factory.
    virtual gcHdwAccessInfo* programmerInfo();
    virtual gcHdwAccess* programmerAccess();

    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void runGlobalBufferChange(int mode);
    void followWorkspaceActivation();
    // A workspace frame grows to the smallest size that holds the pages.
    void holdPagesInWorkspaceFrame();
    // Device option pages show the buffers' current values again.
    void refreshDeviceOptionPages();

    gcProgrammerFactory* mpProgrammer = nullptr;
    gcDeviceAccess* mpDevice = nullptr;
    gcBufferDesc* mpInitialBuffer = nullptr;
    bool readOnly = false;
    bool acceptDeviceChange = true;
    bool selectable = true;
    bool closeAllowed = true;
    QMetaObject::Connection activationConnection;
};
