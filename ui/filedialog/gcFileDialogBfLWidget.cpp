#include "gcFileDialogBfLWidget.h"

#include "gcFileDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

uiFileDialogBfLWidgetBase::uiFileDialogBfLWidgetBase(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name ? name : "uiFileDialogBfLWidgetBase"));
    layout0 = new QGridLayout(this);
    layout0->setObjectName("uiFileDialogBfLWidgetBaseLayout");
    layout0->setContentsMargins(0, 0, 0, 0);
    layout0->setSpacing(0);
    groupBox2 = new QGroupBox(this);
    groupBox2->setObjectName("groupBox2");
    auto* inner = new QVBoxLayout(groupBox2);
    inner->setContentsMargins(11, 11, 11, 11);
    inner->setSpacing(6);
    mpBufferList = new QTreeWidget(groupBox2);
    mpBufferList->setObjectName("mpBufferList");
    mpBufferList->setColumnCount(1);
    mpBufferList->setRootIsDecorated(false);
    inner->addWidget(mpBufferList);
    layout0->addWidget(groupBox2, 0, 0);
    languageChange();
    connect(mpBufferList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { uiBufferChanged(current); });
}

void uiFileDialogBfLWidgetBase::uiBufferChanged(QTreeWidgetItem*) {}

void uiFileDialogBfLWidgetBase::languageChange()
{
    setWindowTitle(tr("gcExtII"));
    groupBox2->setTitle(tr("Buffer"));
    mpBufferList->setHeaderLabels({tr("Column 1")});
}

gcFileDialogBfEntry::gcFileDialogBfEntry(QTreeWidget* list, const QString& name, void* p, gcDFInfo* info,
                                         unsigned long i)
    : QTreeWidgetItem(list), param(p), saveInfo(info), index(i)
{
    setText(0, name);
}

bool gcFileDialogBfEntry::operator<(const QTreeWidgetItem& other) const
{
    const auto* o = dynamic_cast<const gcFileDialogBfEntry*>(&other);
    return o ? index < o->index : QTreeWidgetItem::operator<(other);
}

gcFileDialogBfLWidget::gcFileDialogBfLWidget(QWidget* parent)
    : uiFileDialogBfLWidgetBase(parent), dialog(qobject_cast<gcFileDialog*>(parent))
{
    mpBufferList->header()->hide();
}

void gcFileDialogBfLWidget::addEntry(const QString& name, void* param, gcDFInfo* saveInfo)
{
    new gcFileDialogBfEntry(mpBufferList, name, param, saveInfo, nextIndex++);
    if (nextIndex >= 2)
        show();
    mpBufferList->setCurrentItem(mpBufferList->topLevelItem(0));
}

gcFileDialogBfEntry* gcFileDialogBfLWidget::getSelectedBufferEntry()
{
    return dynamic_cast<gcFileDialogBfEntry*>(mpBufferList->currentItem());
}

void gcFileDialogBfLWidget::uiBufferChanged(QTreeWidgetItem*) { emit sigBufferChanged(); }
