#pragma once
// Form of the data view window: the main tabs (editor pages, "Buffer
// Options" holding one options page per buffer, the device option page).

#include <QWidget>

class QGridLayout;
class QTabWidget;

class uiDataViewWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiDataViewWidgetBase(QWidget* parent, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~uiDataViewWidgetBase() override;

    QTabWidget* mpMainTab;
    QWidget* tab;
    QTabWidget* mpOptionsTab;
    QWidget* tab_2;

public slots:
    virtual void uiBufferOrganizeChanged(int);
    virtual void uiViewScrollerChanged(int);
    virtual void uiHandleTabChange(QWidget*);

signals:
    void willClose(uiDataViewWidgetBase* self);

protected slots:
    virtual void languageChange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    QGridLayout* uiDataViewWidgetBaseLayout;
    QGridLayout* tabLayout;
};
