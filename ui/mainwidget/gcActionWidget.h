#pragma once
// The "Action!" page: programmer and device-action pictures, the hint, Start
// and Cancel, and a stack in which each programmer shows its surface. The
// main window fills it and reacts to its buttons.

#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class uiActionWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiActionWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    QLabel* mpProgrammerPixmap = nullptr;
    QLabel* mpLblUserHint = nullptr;
    QLabel* mpDevicePixmap = nullptr;
    QFrame* mpHdwAccessActionFrame = nullptr;
    QPushButton* btHdwAccessActionStart = nullptr;
    QPushButton* btHdwAccessActionCancel = nullptr;
    QStackedWidget* mpSurfaceStack = nullptr;
    QWidget* page = nullptr; // the empty first page of the stack

public slots:
    virtual void uiHdwAccessActionCancel();
    virtual void uiHdwAccessActionStart();

protected:
    QGridLayout* uiActionWidgetBaseLayout = nullptr;
    QVBoxLayout* layout15 = nullptr;
    QVBoxLayout* layout14 = nullptr;
    QHBoxLayout* layout9 = nullptr;
    QVBoxLayout* layout8 = nullptr;
    QHBoxLayout* mpHdwAccessActionFrameLayout = nullptr;

protected slots:
    virtual void languageChange();
};

class gcActionWidget : public uiActionWidgetBase {
    Q_OBJECT
public:
    gcActionWidget(QWidget* parent, QString name);

public slots:
    void uiHdwAccessActionCancel() override;
    void uiHdwAccessActionStart() override;
};
