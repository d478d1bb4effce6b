#include "uiDeviceTreeWidgetBase.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QTreeWidget>

uiDeviceTreeWidgetBase::uiDeviceTreeWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    setObjectName(QString::fromLatin1(name ? name : "uiDeviceTreeWidgetBase"));
    layout0 = new QGridLayout(this);
    layout0->setObjectName("uiDeviceTreeWidgetBaseLayout");
    layout0->setContentsMargins(11, 11, 11, 11);
    layout0->setSpacing(6);
    lstDevices = new QTreeWidget(this);
    lstDevices->setObjectName("lstDevices");
    lstDevices->setColumnCount(1);
    layout0->addWidget(lstDevices, 0, 0);
    cbShowManuFirst = new QCheckBox(this);
    cbShowManuFirst->setObjectName("cbShowManuFirst");
    layout0->addWidget(cbShowManuFirst, 1, 0);
    languageChange();
    resize(minimumSizeHint().expandedTo(QSize(258, 441)));
    connect(lstDevices, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { doListClick(item); });
    connect(cbShowManuFirst, &QCheckBox::clicked, this, [this] { doCheckBox(); });
}

void uiDeviceTreeWidgetBase::doListClick(QTreeWidgetItem*) {}

void uiDeviceTreeWidgetBase::doCheckBox() {}

void uiDeviceTreeWidgetBase::languageChange()
{
    setWindowTitle(tr("Devices..."));
    lstDevices->setHeaderLabels({tr("Devices...")});
    cbShowManuFirst->setText(tr("Show Manufactures First"));
}
