#include "gcActionWidget.h"

#include "formPixmaps.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

uiActionWidgetBase::uiActionWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiActionWidgetBase"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    uiActionWidgetBaseLayout = new QGridLayout(this);
    uiActionWidgetBaseLayout->setObjectName("uiActionWidgetBaseLayout");
    uiActionWidgetBaseLayout->setContentsMargins(11, 11, 11, 11);
    uiActionWidgetBaseLayout->setSpacing(6);
    layout15 = new QVBoxLayout();
    layout15->setObjectName("layout15");
    layout15->setSpacing(6);
    layout14 = new QVBoxLayout();
    layout14->setObjectName("layout14");
    layout14->setSpacing(6);
    layout9 = new QHBoxLayout();
    layout9->setObjectName("layout9");
    layout8 = new QVBoxLayout();
    layout8->setObjectName("layout8");

    mpProgrammerPixmap = new QLabel(this);
    mpProgrammerPixmap->setObjectName("mpProgrammerPixmap");
    mpProgrammerPixmap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mpProgrammerPixmap->setScaledContents(true);
    mpProgrammerPixmap->setPixmap(formPixmaps::defaultProgrammer());
    layout8->addWidget(mpProgrammerPixmap);
    mpLblUserHint = new QLabel(this);
    mpLblUserHint->setObjectName("mpLblUserHint");
    mpLblUserHint->setWordWrap(true);
    mpLblUserHint->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    layout8->addWidget(mpLblUserHint);
    layout9->addLayout(layout8);
    mpDevicePixmap = new QLabel(this);
    mpDevicePixmap->setObjectName("mpDevicePixmap");
    mpDevicePixmap->setFixedSize(100, 230);
    mpDevicePixmap->setFrameShape(QFrame::NoFrame);
    mpDevicePixmap->setScaledContents(true);
    mpDevicePixmap->setPixmap(formPixmaps::defaultDeviceAction());
    layout9->addWidget(mpDevicePixmap);
    layout14->addLayout(layout9);

    mpHdwAccessActionFrame = new QFrame(this);
    mpHdwAccessActionFrame->setObjectName("mpHdwAccessActionFrame");
    mpHdwAccessActionFrame->setFrameShape(QFrame::StyledPanel);
    mpHdwAccessActionFrame->setFrameShadow(QFrame::Raised);
    mpHdwAccessActionFrameLayout = new QHBoxLayout(mpHdwAccessActionFrame);
    mpHdwAccessActionFrameLayout->setObjectName("mpHdwAccessActionFrameLayout");
    mpHdwAccessActionFrameLayout->setContentsMargins(0, 0, 0, 0);
    mpHdwAccessActionFrameLayout->setSpacing(6);
    mpHdwAccessActionFrameLayout->addItem(new QSpacerItem(97, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btHdwAccessActionStart = new QPushButton(mpHdwAccessActionFrame);
    btHdwAccessActionStart->setObjectName("btHdwAccessActionStart");
    btHdwAccessActionStart->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    btHdwAccessActionStart->setEnabled(false);
    mpHdwAccessActionFrameLayout->addWidget(btHdwAccessActionStart);
    btHdwAccessActionCancel = new QPushButton(mpHdwAccessActionFrame);
    btHdwAccessActionCancel->setObjectName("btHdwAccessActionCancel");
    btHdwAccessActionCancel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    btHdwAccessActionCancel->setEnabled(false);
    mpHdwAccessActionFrameLayout->addWidget(btHdwAccessActionCancel);
    layout14->addWidget(mpHdwAccessActionFrame);
    layout15->addLayout(layout14);

    mpSurfaceStack = new QStackedWidget(this);
    mpSurfaceStack->setObjectName("mpSurfaceStack");
    mpSurfaceStack->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    page = new QWidget(mpSurfaceStack);
    page->setObjectName("page");
    mpSurfaceStack->addWidget(page);
    layout15->addWidget(mpSurfaceStack);
    uiActionWidgetBaseLayout->addLayout(layout15, 0, 0);

    languageChange();
    resize(QSize(311, 645).expandedTo(minimumSizeHint()));
    setTabOrder(btHdwAccessActionStart, btHdwAccessActionCancel);
    connect(btHdwAccessActionCancel, &QPushButton::clicked, this, [this] { uiHdwAccessActionCancel(); });
    connect(btHdwAccessActionStart, &QPushButton::clicked, this, [this] { uiHdwAccessActionStart(); });
}

void uiActionWidgetBase::uiHdwAccessActionCancel() {}
void uiActionWidgetBase::uiHdwAccessActionStart() {}

void uiActionWidgetBase::languageChange()
{
    setWindowTitle(tr("Action!"));
    btHdwAccessActionStart->setText(tr("Start"));
    btHdwAccessActionCancel->setText(tr("Cancel"));
}

gcActionWidget::gcActionWidget(QWidget* parent, QString name) : uiActionWidgetBase(parent, name.toLatin1().constData())
{
}

void gcActionWidget::uiHdwAccessActionCancel() {}
void gcActionWidget::uiHdwAccessActionStart() {}
