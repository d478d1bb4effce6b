#pragma once
// Form of the connection test dialog.

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class uiTestQuarnWidgetBase : public QDialog {
    Q_OBJECT
public:
    uiTestQuarnWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                          unsigned flags = 0);
    ~uiTestQuarnWidgetBase() override;

    QFrame* mpTestQuarnFrame;
    QLabel* textLabel1;
    QLineEdit* mpCountText;
    QLabel* textLabel2;
    QLineEdit* mpDataText;
    QLineEdit* mpStatusText;
    QProgressBar* mpTestProgress;
    QPushButton* btOk;
    QPushButton* btCancelTest;

public slots:
    virtual void uiBtOk() {}
    virtual void uiBtCancelTest() {}

protected slots:
    virtual void languageChange();
};
