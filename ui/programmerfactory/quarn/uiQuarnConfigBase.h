#pragma once
// Form of the programmer configuration page: device path, port, hardware
// directory, port timing, Auto Delay, Connect and Test.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class uiQuarnConfigBase : public QWidget {
    Q_OBJECT
public:
    uiQuarnConfigBase(QWidget* parent = nullptr, const char* name = nullptr, unsigned flags = 0);
    ~uiQuarnConfigBase() override;

    QTabWidget* tabWidget2;
    QWidget* tab;
    QGroupBox* groupBox1;
    QLabel* mplblDevice;
    QLineEdit* mpTxtDevice;
    QLabel* mplblLPTPort;
    QComboBox* mpcbLPTPort;
    QLabel* textLabel6;
    QLineEdit* mpTxtHdwPath;
    QPushButton* pushButton2;
    QWidget* tab_2;
    QGroupBox* groupBox2;
    QLabel* mplblBusyTime;
    QSpinBox* mpSbDelayBeforeStrobe;
    QLabel* textLabel4;
    QSpinBox* mpSbDelayBeforeRead;
    QLabel* textLabel5;
    QSpinBox* mpSbDelaySaveMargin;
    QCheckBox* mpcbAutoDelay;
    QPushButton* btTestQuarn;
    QPushButton* btBtConnect2;

public slots:
    virtual void uiBtConnect() {}
    virtual void uiBtTestQuarn() {}
    virtual void uiBtAutoMode() {}

protected slots:
    virtual void languageChange();
};
