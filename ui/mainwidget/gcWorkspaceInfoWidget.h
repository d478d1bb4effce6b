#pragma once
// The "Workspace" page: the open data views under the entry "Workspace";
// a double click brings a view forward or minimizes the selected one.

#include <QTreeWidgetItem>
#include <QWidget>

class QGridLayout;
class QTreeWidget;
class gcDataViewWidget;

class uiWorkspaceInfoWidgetBase : public QWidget {
    Q_OBJECT
public:
    uiWorkspaceInfoWidgetBase(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = {});

    QTreeWidget* lstWorkspace = nullptr;

public slots:
    virtual void uiDataViewSelect(QTreeWidgetItem* item);

protected:
    QGridLayout* uiWorkspaceInfoWidgetBaseLayout = nullptr;

protected slots:
    virtual void languageChange();
};

// A child of "Workspace" standing for one data view, or "<empty>" without one.
class gcWorkspaceInfoListItem : public QTreeWidgetItem {
public:
    gcWorkspaceInfoListItem(QTreeWidgetItem* parent, QString text);
    virtual void setView(gcDataViewWidget* view);
    virtual gcDataViewWidget* getView();

private:
    gcDataViewWidget* view = nullptr;
};

class gcWorkspaceInfoWidget : public uiWorkspaceInfoWidgetBase {
    Q_OBJECT
public:
    gcWorkspaceInfoWidget(QWidget* parent, QString name);

    void uiDataViewSelect(QTreeWidgetItem* item) override;
    virtual unsigned countDataViews();
    virtual void buildWorkspaceTree();
    virtual gcWorkspaceInfoListItem* findEmptyItem();
    virtual void updateEmptyItem();
    virtual QTreeWidgetItem* findTopItem(QString text);
    virtual QTreeWidgetItem* getWorkspaceItem();
    virtual void addDataView(gcDataViewWidget* view);
    virtual void removeDataView(gcDataViewWidget* view);
    virtual void selectDataView(gcDataViewWidget* view);
    virtual void retitleDataView(gcDataViewWidget* view);

    // The child of "Workspace" that stands for the view, or null.
    gcWorkspaceInfoListItem* findViewItem(gcDataViewWidget* view);
};
