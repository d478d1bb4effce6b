#include "gcAppConfigDialog.h"

#include "gcAddLog.h"
#include "gcConfigDialogBase.h"
#include "gcMainProgDataExchange.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

// The hub's settings pages, in list order.
template <typename F>
void forEachPage(F&& f)
{
    if (!gpGlobal)
        return;
    for (gcConfigDialogListEntry* entry : *gpGlobal->getConfigDialogList())
        if (gcConfigDialogBase* page = entry ? entry->getWidget() : nullptr)
            f(page);
}

} // namespace

uiAppConfigDialogBase::uiAppConfigDialogBase(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiAppConfigDialogBase"));
    setModal(modal);
    uiAppConfigDialogBaseLayout = new QGridLayout(this);
    uiAppConfigDialogBaseLayout->setObjectName("uiAppConfigDialogBaseLayout");
    uiAppConfigDialogBaseLayout->setContentsMargins(11, 11, 11, 11);
    uiAppConfigDialogBaseLayout->setSpacing(6);

    mpIconView = new QTreeWidget(this);
    mpIconView->setObjectName("mpIconView");
    mpIconView->setColumnCount(2);
    mpIconView->setColumnHidden(1, true);
    mpIconView->setRootIsDecorated(false);
    mpIconView->setMinimumSize(180, 0);
    mpIconView->setMaximumSize(180, 32767);
    mpIconView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    mpIconView->setIconSize(QSize(180, 40));
    mpIconView->header()->setStretchLastSection(true);
    uiAppConfigDialogBaseLayout->addWidget(mpIconView, 0, 0);

    mpWidgetStack = new QStackedWidget(this);
    mpWidgetStack->setObjectName("mpWidgetStack");
    page = new QWidget(mpWidgetStack);
    page->setObjectName("page");
    mpWidgetStack->addWidget(page);
    uiAppConfigDialogBaseLayout->addWidget(mpWidgetStack, 0, 1);

    frame3 = new QFrame(this);
    frame3->setObjectName("frame3");
    frame3->setFrameShape(QFrame::StyledPanel);
    frame3->setFrameShadow(QFrame::Raised);
    frame3Layout = new QGridLayout(frame3);
    frame3Layout->setObjectName("frame3Layout");
    frame3Layout->setContentsMargins(11, 11, 11, 11);
    frame3Layout->setSpacing(6);
    frame3Layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    btCancel = new QPushButton(frame3);
    btCancel->setObjectName("btCancel");
    frame3Layout->addWidget(btCancel, 0, 1);
    btApply = new QPushButton(frame3);
    btApply->setObjectName("btApply");
    frame3Layout->addWidget(btApply, 0, 2);
    btOk = new QPushButton(frame3);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    frame3Layout->addWidget(btOk, 0, 3);
    uiAppConfigDialogBaseLayout->addWidget(frame3, 1, 0, 1, 2);

    languageChange();
    resize(QSize(635, 609).expandedTo(minimumSizeHint()));
    connect(mpIconView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { uiTopicChanged(item); });
}

void uiAppConfigDialogBase::uiBtOk() {}
void uiAppConfigDialogBase::uiBtApply() {}
void uiAppConfigDialogBase::uiBtCancel() {}
void uiAppConfigDialogBase::uiTopicChanged(QTreeWidgetItem*) {}

void uiAppConfigDialogBase::languageChange()
{
    setWindowTitle(tr("Settings..."));
    mpIconView->setHeaderLabels({tr("Title"), QString()});
    btCancel->setText(tr("Cancel"));
    btApply->setText(tr("Apply"));
    btOk->setText(tr("Ok"));
}

gcAppConfigDialog::gcAppConfigDialog(QWidget* parent, QString name)
    : uiAppConfigDialogBase(parent, name.toLatin1().constData(), false)
{
    mpIconView->header()->hide();
    buildPages();
    useAllCurrentSettings();
}

gcAppConfigDialog::~gcAppConfigDialog() { detachPages(); }

void gcAppConfigDialog::useAllCurrentSettings()
{
    forEachPage([](gcConfigDialogBase* configPage) { configPage->useCurrentSettings(); });
}

void gcAppConfigDialog::detachPages()
{
    forEachPage([](gcConfigDialogBase* configPage) {
        configPage->hide();
        configPage->setParent(nullptr);
        configPage->move(0, 0);
    });
}

void gcAppConfigDialog::buildPages()
{
    detachPages();
    forEachPage([this](gcConfigDialogBase* configPage) {
        auto* item = new QTreeWidgetItem(mpIconView);
        const QString caption = configPage->windowTitle();
        // The icon carries the caption when there is one.
        if (!configPage->windowIcon().isNull())
            item->setIcon(0, configPage->windowIcon());
        item->setText(0, caption);
        item->setText(1, caption);
        mpWidgetStack->addWidget(configPage);
        mpWidgetStack->setCurrentWidget(configPage);
        connect(btApply, &QPushButton::clicked, configPage, &gcConfigDialogBase::doApplySettings);
        connect(btCancel, &QPushButton::clicked, configPage, &gcConfigDialogBase::doRestoreSettings);
        connect(btOk, &QPushButton::clicked, configPage, &gcConfigDialogBase::doApplySettings);
    });
    connect(btApply, &QPushButton::clicked, this, [this] { uiBtApply(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { uiBtCancel(); });
    connect(btOk, &QPushButton::clicked, this, [this] { uiBtOk(); });
    if (QTreeWidgetItem* first = mpIconView->topLevelItem(0)) {
        mpIconView->setCurrentItem(first);
        uiTopicChanged(first);
    }
}

void gcAppConfigDialog::uiTopicChanged(QTreeWidgetItem* item)
{
    if (!item)
        return;
    bool found = false;
    forEachPage([&](gcConfigDialogBase* configPage) {
        if (!found && configPage->windowTitle() == item->text(1)) {
            mpWidgetStack->setCurrentWidget(configPage);
            found = true;
        }
    });
}

void gcAppConfigDialog::uiBtApply() { gcAddLog("gcAppConfigDialog::uiBtApply() (fundament)", 0); }

void gcAppConfigDialog::uiBtCancel()
{
    gcAddLog("gcAppConfigDialog::uiBtCancel() (fundament)", 0);
    reject();
}

void gcAppConfigDialog::uiBtOk()
{
    uiBtApply();
    accept();
}
