#pragma once
// The settings dialog: topics on the left, one registered settings page at a
// time on the right; Ok, Apply and Cancel go to every page. The pages belong
// to the hub; the dialog lends them its stack while it exists.

#include <QDialog>

class QFrame;
class QGridLayout;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class uiAppConfigDialogBase : public QDialog {
    Q_OBJECT
public:
    uiAppConfigDialogBase(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                          Qt::WindowFlags flags = {});

    QTreeWidget* mpIconView = nullptr;
    QStackedWidget* mpWidgetStack = nullptr;
    QWidget* page = nullptr;
    QFrame* frame3 = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btApply = nullptr;
    QPushButton* btOk = nullptr;

public slots:
    virtual void uiBtOk();
    virtual void uiBtApply();
    virtual void uiBtCancel();
    virtual void uiTopicChanged(QTreeWidgetItem* item);

protected:
    QGridLayout* uiAppConfigDialogBaseLayout = nullptr;
    QGridLayout* frame3Layout = nullptr;

protected slots:
    virtual void languageChange();
};

class gcAppConfigDialog : public uiAppConfigDialogBase {
    Q_OBJECT
public:
    gcAppConfigDialog(QWidget* parent, QString name);
    ~gcAppConfigDialog() override;

    void uiBtOk() override;
    void uiBtApply() override;
    void uiBtCancel() override;
    void uiTopicChanged(QTreeWidgetItem* item) override;

    virtual void useAllCurrentSettings();
    virtual void buildPages();
    virtual void detachPages();

signals:
    void sigApply();
    void sigRestore();
};
