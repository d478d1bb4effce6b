#pragma once
// Buffer list panel of the data file dialog: the caller's buffers in the
// order added, the first one selected.

#include <QTreeWidgetItem>
#include <QWidget>

class QGroupBox;
class QGridLayout;
class QTreeWidget;
class gcDFInfo;
class gcFileDialog;

class uiFileDialogBfLWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit uiFileDialogBfLWidgetBase(QWidget* parent = nullptr, const char* name = nullptr);

    QGridLayout* layout0;
    QGroupBox* groupBox2;
    QTreeWidget* mpBufferList;

public slots:
    virtual void uiBufferChanged(QTreeWidgetItem* item);

protected slots:
    virtual void languageChange();
};

// One buffer of the list; keeps the insertion order when sorted.
class gcFileDialogBfEntry : public QTreeWidgetItem {
public:
    gcFileDialogBfEntry(QTreeWidget* list, const QString& name, void* param, gcDFInfo* saveInfo, unsigned long index);

    bool operator<(const QTreeWidgetItem& other) const override;
    virtual void* getAditionalParam() { return param; }
    virtual gcDFInfo* getSaveInfo() { return saveInfo; }
    unsigned long getIndex() const { return index; }

private:
    void* param;
    gcDFInfo* saveInfo;
    unsigned long index;
};

class gcFileDialogBfLWidget : public uiFileDialogBfLWidgetBase {
    Q_OBJECT
public:
    explicit gcFileDialogBfLWidget(QWidget* parent);

    virtual void addEntry(const QString& name, void* param, gcDFInfo* saveInfo);
    virtual gcFileDialogBfEntry* getSelectedBufferEntry();

public slots:
    void uiBufferChanged(QTreeWidgetItem* item) override;

signals:
    void sigBufferChanged();

private:
    gcFileDialog* dialog = nullptr;
    unsigned long nextIndex = 0;
};
