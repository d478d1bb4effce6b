#pragma once
// Form of the programmer surface: start, current and end address of the
// running job, four socket indicators and a progress bar.

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;

class uiQuarnPSWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiQuarnPSWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
    ~uiQuarnPSWidgetBase() override;

    QFrame* frame3;
    QLabel* lblStartAddr;
    QLineEdit* txtStartAddr;
    QLabel* lblCurrentAddr;
    QLineEdit* txtCurrentAddr;
    QLabel* lblEndAddr;
    QLineEdit* txtEndAddr;
    QGroupBox* buttonGroup1;
    QRadioButton* btIC1;
    QRadioButton* btIC2;
    QRadioButton* btIC3;
    QRadioButton* btIC4;
    QProgressBar* mpProgress;

protected slots:
    virtual void languageChange();
};
