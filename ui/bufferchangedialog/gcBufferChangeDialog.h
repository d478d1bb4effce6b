#pragma once
// Changes a buffer's content in place over an address range: fill with a
// value, fill with a repeated string, randomize, or swap the bytes of each
// pair. Emits sigBufferChanged after every applied change.

#include "uiBufferChangeDialogBase.h"

#include "gcBufferDesc.h"

#include <QString>
#include <QTreeWidgetItem>

#include <list>

class gcInputValidator;

class gcBufferChangeDialog : public uiBufferChangeDialogBase {
    Q_OBJECT
public:
    explicit gcBufferChangeDialog(QWidget* parent);
    ~gcBufferChangeDialog() override;

    // Range fields follow the buffer's used range in its address unit.
    virtual void setDefaults(gcBufferDesc* buffer);
    // Appends a target; the caller keeps ownership.
    virtual void addBuffer(gcBufferDesc* buffer);
    // Runs the checked action. No byte at or past blockSize is touched.
    virtual void dispatchApply(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end, int value,
                               const char* text, unsigned long blockSize);
    virtual gcBufferDesc* getBufferDescFromList(int i);

    void setModeSwapBytes();
    void setModeRandomize();

    // The actions, over addresses start..end inclusive, n bytes per address;
    // bytes at or past blockSize are left alone.
    static void doApplyFillValue(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end, int value,
                                 unsigned long blockSize);
    static void doApplyFillString(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                  const char* text, unsigned long blockSize);
    static void doApplyRandomize(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                 unsigned long blockSize);
    static void doApplySwapBytes(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                 unsigned long blockSize);
    static unsigned getNumBytesPerAddress(gcBufferDesc::organize organize);

    // Size of the block a buffer's offsets address (the real block of a window).
    static unsigned long blockSizeOf(gcBufferDesc* buffer);

public slots:
    virtual void notifyInputValid();
    virtual void notifyInputInvalid();
    void uiBtValueSelected(bool on) override;
    void uiBtStringSelected(bool on) override;
    void uiBtRandomSelected(bool on) override;
    void uiBtSwapBytesSelected(bool on) override;
    void uiCbLTBS(bool on) override;
    void uiBufferChanged(int index) override;
    void uiBtApply() override;
    void uiBtClose() override;
    void uiBtOk() override;

signals:
    void sigBufferChanged(gcBufferDesc* buffer);

private:
    enum class ApplyResult { Applied, NoTarget, Refused };
    ApplyResult applyChange();
    void setTargetVisible(bool visible);

    std::list<gcBufferDesc*> buffers;
    QString baseCaption;
    gcInputValidator* validator = nullptr;
};

// A buffer shown in a list, keeping its description.
class gcBufferListItem : public QTreeWidgetItem {
public:
    gcBufferListItem(QTreeWidget* list, gcBufferDesc* buffer);
    gcBufferDesc* getBufferDesc() const { return buffer; }

private:
    gcBufferDesc* buffer;
};
