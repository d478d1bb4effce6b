#pragma once
// One editor page of the data view window: binds a buffer description to
// the painted editor, maps the "Organize" choice to a layout and keeps the
// scroll bar in step with the view.

#include "uiDataViewEditorTabWidgetBase.h"

class gcBufferDesc;
class gcDataViewLayout;

class gcDataViewEditorTabWidget : public uiDataViewEditorTabWidgetBase {
    Q_OBJECT
public:
    explicit gcDataViewEditorTabWidget(QWidget* parent);
    ~gcDataViewEditorTabWidget() override;

    void uiScrollerValueChanged(int v) override;
    void uiBufferOrganizeChanged(int i) override;

    virtual void setBuffer(gcBufferDesc* buffer);
    virtual gcBufferDesc* getBufferDesc();
    // A copy of the description with the organisation of the current layout,
    // owned by the caller; null without a layout or a description.
    virtual gcBufferDesc* createCurrentBufferDesc();
    virtual unsigned getPhysicalBufferByteSize();
    virtual void scrollToAddr(unsigned v);
    virtual unsigned getVisibleStartAddr();
    virtual unsigned getVisibleEndAddr();
    virtual unsigned getVisibleByteStartAddr();
    virtual unsigned getVisibleByteEndAddr();
    virtual unsigned getBufferStart();
    virtual void setBufferStart(unsigned start);
    virtual void setBufferSize(unsigned size);
    virtual unsigned getBufferSize();
    virtual void setReadOnly(bool readOnly);
    virtual void setSelectable(bool selectable);
    virtual gcDataViewLayout* getLayout();
    // Bytes per data cell of the current layout; 1 without one.
    virtual unsigned getBufferOrganisation();
    virtual void setLayout8Bit();
    virtual void setLayout16BitLE();
    virtual void setLayout16BitBE();
    virtual void setLayout24Bit();
    virtual void setLayout32Bit();
    virtual void setLayoutJedec1();
    virtual void repaintContent();
    virtual void showContentInfoScreen(bool show);
    virtual bool isContentInfoScreenVisible();
    virtual void setBuffer(void* data, unsigned physicalSize, unsigned usedStart, unsigned visibleStart,
                           unsigned usedSize);
    virtual void setViewLayout(gcDataViewLayout* layout);
    virtual void doAdjustScroller();

signals:
    void sigBufferOrganizeChanged();

private:
    gcBufferDesc* bufferDesc = nullptr;
};
