#include "uiMessagesWidgetBase.h"

#include "formPixmaps.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QSpacerItem>
#include <QToolButton>
#include <QTreeWidget>

uiMessagesWidgetBase::uiMessagesWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiMessagesWidgetBase"));
    uiMessagesWidgetBaseLayout = new QGridLayout(this);
    uiMessagesWidgetBaseLayout->setObjectName("uiMessagesWidgetBaseLayout");
    uiMessagesWidgetBaseLayout->setContentsMargins(0, 0, 0, 0);
    uiMessagesWidgetBaseLayout->setSpacing(6);

    frame4 = new QFrame(this);
    frame4->setObjectName("frame4");
    frame4->setFrameShape(QFrame::StyledPanel);
    frame4->setFrameShadow(QFrame::Raised);
    frame4Layout = new QGridLayout(frame4);
    frame4Layout->setObjectName("frame4Layout");
    frame4Layout->setContentsMargins(0, 0, 0, 0);
    frame4Layout->setSpacing(6);

    btMsgClear = new QToolButton(frame4);
    btMsgClear->setObjectName("btMsgClear");
    btMsgClear->setIcon(QIcon(formPixmaps::tool(formPixmaps::Tool::Clear)));
    frame4Layout->addWidget(btMsgClear, 0, 0);
    btMsgSave = new QToolButton(frame4);
    btMsgSave->setObjectName("btMsgSave");
    btMsgSave->setIcon(QIcon(formPixmaps::tool(formPixmaps::Tool::SaveLog)));
    frame4Layout->addWidget(btMsgSave, 1, 0);
    btMsgSettings = new QToolButton(frame4);
    btMsgSettings->setObjectName("btMsgSettings");
    frame4Layout->addWidget(btMsgSettings, 2, 0);
    frame4Layout->addItem(new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);

    txtMessages = new QTreeWidget(frame4);
    txtMessages->setObjectName("txtMessages");
    txtMessages->setColumnCount(2);
    txtMessages->setRootIsDecorated(false);
    frame4Layout->addWidget(txtMessages, 0, 1, 4, 1);
    uiMessagesWidgetBaseLayout->addWidget(frame4, 0, 0);

    languageChange();
    resize(QSize(581, 142).expandedTo(minimumSizeHint()));

    connect(btMsgClear, &QToolButton::clicked, this, [this] { uiClearMessages(); });
    connect(btMsgSave, &QToolButton::clicked, this, [this] { uiSaveMessages(); });
}

uiMessagesWidgetBase::~uiMessagesWidgetBase() = default;

void uiMessagesWidgetBase::uiClearMessages() {}
void uiMessagesWidgetBase::uiSaveMessages() {}
void uiMessagesWidgetBase::uiConfigureMessages() {}

void uiMessagesWidgetBase::languageChange()
{
    setWindowTitle(tr("Messages"));
    btMsgClear->setText(QString());
    btMsgClear->setToolTip(tr("Clear Messagewindow"));
    btMsgSave->setText(QString());
    btMsgSave->setToolTip(tr("Save as File..."));
    btMsgSettings->setText(tr("..."));
    btMsgSettings->setToolTip(tr("Message Settings..."));
    txtMessages->setHeaderLabels({tr("Line"), tr("Text")});
}
