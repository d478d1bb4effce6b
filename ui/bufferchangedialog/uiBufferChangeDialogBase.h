#pragma once
// Form of the buffer change dialog: action choice, value or string, target
// buffer and address range.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class gcNumberInputWidget;

class uiBufferChangeDialogBase : public QDialog {
    Q_OBJECT
public:
    uiBufferChangeDialogBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags fl = Qt::WindowFlags());

    QStackedWidget* mpValueKindStack;
    QWidget* pageHexValue;
    QFrame* frame4;
    QLabel* lblNumValue;
    gcNumberInputWidget* mpNumValue;
    QWidget* pageString;
    QFrame* frame3;
    QLabel* lblStringValue;
    QLineEdit* mpTxtValue;
    QGroupBox* buttonGroup1;
    QButtonGroup* actionButtons;
    QRadioButton* mpBtValue;
    QRadioButton* mpBtString;
    QRadioButton* mpBtRandom;
    QRadioButton* mpBtSwapBytes;
    QLabel* textLabel1;
    QComboBox* mpBufferList;
    QLabel* lblStartAddr;
    gcNumberInputWidget* mpNIStartAddr;
    QLabel* lblEndAddr;
    gcNumberInputWidget* mpNIEndAddr;
    QCheckBox* cbLinkToBufferSettings;
    QPushButton* btClose;
    QPushButton* btApply;
    QPushButton* btOk;

public slots:
    virtual void uiBtValueSelected(bool on);
    virtual void uiBtStringSelected(bool on);
    virtual void uiBtRandomSelected(bool on);
    virtual void uiBtSwapBytesSelected(bool on);
    virtual void uiCbLTBS(bool on);
    virtual void uiBufferChanged(int index);
    virtual void uiBtApply();
    virtual void uiBtClose();
    virtual void uiBtOk();

protected slots:
    virtual void languageChange();
};
