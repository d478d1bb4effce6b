#pragma once
// Buffer options page: the file load range (also the window its editor page
// shows) and the file save range, in the editor's address units, each
// linked to the buffer's used range or set freely. The getters return byte
// addresses, never past the buffer's block.

#include "uiDataViewOptionWidgetBase.h"

class gcBufferDesc;
class gcDataViewEditorTabWidget;
class gcInputValidator;

class gcDataViewOptionWidget : public uiDataViewOptionWidgetBase {
    Q_OBJECT
public:
    gcDataViewOptionWidget(QWidget* parent, gcBufferDesc* buffer, gcDataViewEditorTabWidget* editor);
    ~gcDataViewOptionWidget() override;

    void uiFileLoadLTDOChanged(bool on) override;
    void uiFileLoadABEAaFLChanged(bool on) override;
    void uiFileLoadBindScrollbar(bool on) override;
    void uiFileSaveLTDOChanged(bool on) override;

    virtual void uiBufferOptionsSetDefaults();
    virtual void uiFileLoadOptionsSetDefaults();
    virtual void uiFileSaveOptionsSetDefaults();
    virtual void uiLinkToDefaults();
    virtual bool needExtraDialogEntry();
    virtual void adjustBEAAfterFileLoad(unsigned int byteAddr);
    virtual unsigned getFlBufferByteStartAddr();
    virtual unsigned getFlBufferByteEndAddr();
    virtual unsigned getFlByteAddrOffset();
    virtual unsigned getFsBufferByteStartAddr();
    virtual unsigned getFsBufferByteEndAddr();
    virtual unsigned getFsByteAddrOffset();
    virtual gcBufferDesc* getDefaultBufferDesc();
    virtual gcDataViewEditorTabWidget* getAssignedEditor();
    virtual void avoidApply(bool avoid);

    gcInputValidator* getInputValidator() { return inputValidator; }
    // Whether the three inputs of the load (save) group parse, lie within their limits and
    // keep their rules: only then do the getters above give the range the user sees.
    bool fileLoadOptionsValid();
    bool fileSaveOptionsValid();

public slots:
    virtual void uiBufferOrgChanged();

protected slots:
    virtual void applyOptions();
    virtual void takeOptions();

private:
    unsigned editorUnit();
    // Size of the block the buffer's byte addresses point into.
    unsigned long blockByteSize();
    unsigned byteEnd(gcNumberInputWidget* input);
    void setGroupDefaults(gcNumberInputWidget* start, gcNumberInputWidget* end, gcNumberInputWidget* offset,
                          QCheckBox* link);
    void unlinkGroup(gcNumberInputWidget* start, gcNumberInputWidget* end, gcNumberInputWidget* offset);
    void keepByteEnd(gcNumberInputWidget* start, gcNumberInputWidget* end, gcNumberInputWidget* offset, unsigned unit);

    gcBufferDesc* defaultBufferDesc;
    gcDataViewEditorTabWidget* assignedEditor;
    gcInputValidator* inputValidator = nullptr;
    bool applyAvoided = false;
};
