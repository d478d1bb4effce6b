#pragma once
// Form of the device browser: the device list and the grouping check box.

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QTreeWidget;
class QTreeWidgetItem;

class uiDeviceTreeWidgetBase : public QWidget {
    Q_OBJECT
public:
    explicit uiDeviceTreeWidgetBase(QWidget* parent = nullptr, const char* name = nullptr,
                                    Qt::WindowFlags fl = Qt::WindowFlags());

    QGridLayout* layout0;
    QTreeWidget* lstDevices;
    QCheckBox* cbShowManuFirst;

public slots:
    virtual void doListClick(QTreeWidgetItem* item);
    virtual void doCheckBox();

protected slots:
    virtual void languageChange();
};
