#include "gcWorkspaceInfoWidget.h"

#include "gcDataViewWidget.h"
#include "gcMainProgDataExchange.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace {

// A view inside a workspace is minimized and restored through its subwindow.
QWidget* frameOf(gcDataViewWidget* view)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    return sub ? static_cast<QWidget*>(sub) : view;
}

// Focus, and in a workspace the activation of the view's subwindow.
void giveFocus(gcDataViewWidget* view)
{
    view->setFocus();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
}

} // namespace

uiWorkspaceInfoWidgetBase::uiWorkspaceInfoWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiWorkspaceInfoWidgetBase"));
    uiWorkspaceInfoWidgetBaseLayout = new QGridLayout(this);
    uiWorkspaceInfoWidgetBaseLayout->setObjectName("uiWorkspaceInfoWidgetBaseLayout");
    uiWorkspaceInfoWidgetBaseLayout->setContentsMargins(11, 11, 11, 11);
    uiWorkspaceInfoWidgetBaseLayout->setSpacing(6);
    lstWorkspace = new QTreeWidget(this);
    lstWorkspace->setObjectName("lstWorkspace");
    lstWorkspace->setColumnCount(1);
    uiWorkspaceInfoWidgetBaseLayout->addWidget(lstWorkspace, 0, 0);
    languageChange();
    resize(QSize(305, 447).expandedTo(minimumSizeHint()));
    connect(lstWorkspace, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { uiDataViewSelect(item); });
}

void uiWorkspaceInfoWidgetBase::uiDataViewSelect(QTreeWidgetItem*) {}

void uiWorkspaceInfoWidgetBase::languageChange()
{
    setWindowTitle(tr("Workspace"));
    lstWorkspace->setHeaderLabels({tr("Column 1")});
}

gcWorkspaceInfoListItem::gcWorkspaceInfoListItem(QTreeWidgetItem* parent, QString text) : QTreeWidgetItem(parent)
{
    setText(0, text);
}

void gcWorkspaceInfoListItem::setView(gcDataViewWidget* v) { view = v; }
gcDataViewWidget* gcWorkspaceInfoListItem::getView() { return view; }

gcWorkspaceInfoWidget::gcWorkspaceInfoWidget(QWidget* parent, QString name)
    : uiWorkspaceInfoWidgetBase(parent, name.toLatin1().constData())
{
    lstWorkspace->header()->hide();
    buildWorkspaceTree();
    updateEmptyItem();
}

unsigned gcWorkspaceInfoWidget::countDataViews() { return gpGlobal ? gpGlobal->getNumDataViews() : 0; }

void gcWorkspaceInfoWidget::buildWorkspaceTree()
{
    if (!lstWorkspace)
        return;
    lstWorkspace->clear();
    lstWorkspace->setRootIsDecorated(true);
    lstWorkspace->setSortingEnabled(false);
    auto* workspace = new QTreeWidgetItem(lstWorkspace, {"Workspace"});
    workspace->setExpanded(true);
    auto* application = new QTreeWidgetItem(lstWorkspace, {"Application"});
    application->setExpanded(true);
}

QTreeWidgetItem* gcWorkspaceInfoWidget::findTopItem(QString text)
{
    if (!lstWorkspace)
        return nullptr;
    for (int i = 0; i < lstWorkspace->topLevelItemCount(); ++i)
        if (lstWorkspace->topLevelItem(i)->text(0) == text)
            return lstWorkspace->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* gcWorkspaceInfoWidget::getWorkspaceItem() { return findTopItem("Workspace"); }

gcWorkspaceInfoListItem* gcWorkspaceInfoWidget::findEmptyItem()
{
    QTreeWidgetItem* top = getWorkspaceItem();
    if (!top)
        return nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (auto* item = dynamic_cast<gcWorkspaceInfoListItem*>(top->child(i)); item && !item->getView())
            return item;
    return nullptr;
}

gcWorkspaceInfoListItem* gcWorkspaceInfoWidget::findViewItem(gcDataViewWidget* view)
{
    QTreeWidgetItem* top = getWorkspaceItem();
    if (!top || !view)
        return nullptr;
    for (int i = 0; i < top->childCount(); ++i)
        if (auto* item = dynamic_cast<gcWorkspaceInfoListItem*>(top->child(i)); item && item->getView() == view)
            return item;
    return nullptr;
}

void gcWorkspaceInfoWidget::updateEmptyItem()
{
    QTreeWidgetItem* top = getWorkspaceItem();
    if (!top)
        return;
    gcWorkspaceInfoListItem* empty = findEmptyItem();
    if (countDataViews() != 0 && empty)
        delete empty;
    else if (countDataViews() == 0 && !empty)
        new gcWorkspaceInfoListItem(top, "<empty>");
}

void gcWorkspaceInfoWidget::addDataView(gcDataViewWidget* view)
{
    QTreeWidgetItem* top = getWorkspaceItem();
    if (!top || !view)
        return;
    auto* item = new gcWorkspaceInfoListItem(top, view->windowTitle());
    item->setView(view);
    lstWorkspace->setCurrentItem(item);
    updateEmptyItem();
}

void gcWorkspaceInfoWidget::removeDataView(gcDataViewWidget* view)
{
    delete findViewItem(view);
    updateEmptyItem();
}

void gcWorkspaceInfoWidget::selectDataView(gcDataViewWidget* view)
{
    if (gcWorkspaceInfoListItem* item = findViewItem(view))
        lstWorkspace->setCurrentItem(item);
}

void gcWorkspaceInfoWidget::retitleDataView(gcDataViewWidget* view)
{
    if (gcWorkspaceInfoListItem* item = findViewItem(view))
        item->setText(0, view->windowTitle());
}

void gcWorkspaceInfoWidget::uiDataViewSelect(QTreeWidgetItem* listItem)
{
    auto* item = dynamic_cast<gcWorkspaceInfoListItem*>(listItem);
    gcDataViewWidget* view = item ? item->getView() : nullptr;
    if (!view)
        return;
    QWidget* frame = frameOf(view);
    if (frame->isMinimized()) {
        frame->showNormal();
        giveFocus(view);
        return;
    }
    gcDataViewWidget* selected = gpGlobal ? gpGlobal->getSelectedDataView() : nullptr;
    if (!selected)
        return;
    if (selected == view)
        frame->showMinimized();
    else
        giveFocus(view);
}
