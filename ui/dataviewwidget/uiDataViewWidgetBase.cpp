#include "uiDataViewWidgetBase.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QTabWidget>

uiDataViewWidgetBase::uiDataViewWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiDataViewWidgetBase"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);

    uiDataViewWidgetBaseLayout = new QGridLayout(this);
    uiDataViewWidgetBaseLayout->setObjectName("uiDataViewWidgetBaseLayout");
    uiDataViewWidgetBaseLayout->setContentsMargins(0, 0, 0, 0);
    uiDataViewWidgetBaseLayout->setSpacing(6);

    mpMainTab = new QTabWidget(this);
    mpMainTab->setObjectName("mpMainTab");
    mpMainTab->setTabPosition(QTabWidget::South);

    tab = new QWidget(mpMainTab);
    tab->setObjectName("tab");
    tabLayout = new QGridLayout(tab);
    tabLayout->setObjectName("tabLayout");
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(6);
    mpOptionsTab = new QTabWidget(tab);
    mpOptionsTab->setObjectName("mpOptionsTab");
    mpOptionsTab->setTabPosition(QTabWidget::North);
    tab_2 = new QWidget(mpOptionsTab);
    tab_2->setObjectName("tab_2");
    mpOptionsTab->addTab(tab_2, QString());
    tabLayout->addWidget(mpOptionsTab, 0, 0);
    mpMainTab->addTab(tab, QString());
    uiDataViewWidgetBaseLayout->addWidget(mpMainTab, 0, 0);

    languageChange();
    resize(QSize(435, 304).expandedTo(minimumSizeHint()));

    connect(mpMainTab, &QTabWidget::currentChanged, this,
            [this](int index) { uiHandleTabChange(mpMainTab->widget(index)); });
}

uiDataViewWidgetBase::~uiDataViewWidgetBase() = default;

void uiDataViewWidgetBase::uiBufferOrganizeChanged(int) {}
void uiDataViewWidgetBase::uiViewScrollerChanged(int) {}
void uiDataViewWidgetBase::uiHandleTabChange(QWidget*) {}

void uiDataViewWidgetBase::languageChange()
{
    setWindowTitle(tr("Data View"));
    mpMainTab->setTabText(mpMainTab->indexOf(tab), tr("Buffer Options"));
    if (tab_2)
        mpOptionsTab->setTabText(mpOptionsTab->indexOf(tab_2), tr("DummyEintrag (wird gcDataViewWidget gelöscht)"));
}

void uiDataViewWidgetBase::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void uiDataViewWidgetBase::closeEvent(QCloseEvent* event)
{
    emit willClose(this);
    event->accept();
}
