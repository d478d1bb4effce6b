#pragma once
// Form of an editor page: the painted view, its scroll bar and the
// "Organize" choice below.

#include <QWidget>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollBar;
class gcDataViewEditorWidget;

class uiDataViewEditorTabWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiDataViewEditorTabWidgetBase(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~uiDataViewEditorTabWidgetBase() override;

    gcDataViewEditorWidget* mpDataView;
    QScrollBar* mpScrollBar;
    QLabel* textLabel1;
    QComboBox* sbBufferOrganize;

public slots:
    virtual void uiScrollerValueChanged(int);
    virtual void uiBufferOrganizeChanged(int);

protected slots:
    virtual void languageChange();

protected:
    QGridLayout* uiDataViewEditorTabWidgetBaseLayout;
    QHBoxLayout* layout2;
};
