#pragma once
// Form of the message log window: three tool buttons and the line list.

#include <QWidget>

class QFrame;
class QGridLayout;
class QToolButton;
class QTreeWidget;

class uiMessagesWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiMessagesWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});
    ~uiMessagesWidgetBase() override;

    QFrame* frame4 = nullptr;
    QToolButton* btMsgClear = nullptr;
    QToolButton* btMsgSave = nullptr;
    QToolButton* btMsgSettings = nullptr;
    QTreeWidget* txtMessages = nullptr;

public slots:
    virtual void uiClearMessages();
    virtual void uiSaveMessages();
    virtual void uiConfigureMessages();

protected:
    QGridLayout* uiMessagesWidgetBaseLayout = nullptr;
    QGridLayout* frame4Layout = nullptr;

protected slots:
    virtual void languageChange();
};
