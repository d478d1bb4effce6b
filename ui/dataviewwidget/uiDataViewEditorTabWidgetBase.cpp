#include "uiDataViewEditorTabWidgetBase.h"

#include "gcDataViewEditorWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpacerItem>

uiDataViewEditorTabWidgetBase::uiDataViewEditorTabWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiDataViewEditorTabWidgetBase"));
    uiDataViewEditorTabWidgetBaseLayout = new QGridLayout(this);
    uiDataViewEditorTabWidgetBaseLayout->setObjectName("uiDataViewEditorTabWidgetBaseLayout");
    uiDataViewEditorTabWidgetBaseLayout->setContentsMargins(0, 0, 0, 0);
    uiDataViewEditorTabWidgetBaseLayout->setSpacing(0);

    mpDataView = new gcDataViewEditorWidget(this, QStringLiteral("mpDataView"));
    mpDataView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    mpDataView->setMinimumSize(320, 180);
    uiDataViewEditorTabWidgetBaseLayout->addWidget(mpDataView, 0, 0, 1, 2);

    mpScrollBar = new QScrollBar(Qt::Vertical, this);
    mpScrollBar->setObjectName("mpScrollBar");
    uiDataViewEditorTabWidgetBaseLayout->addWidget(mpScrollBar, 0, 2);

    layout2 = new QHBoxLayout();
    layout2->setObjectName("layout2");
    layout2->setContentsMargins(0, 0, 0, 0);
    layout2->setSpacing(6);
    textLabel1 = new QLabel(this);
    textLabel1->setObjectName("textLabel1");
    layout2->addWidget(textLabel1);
    sbBufferOrganize = new QComboBox(this);
    sbBufferOrganize->setObjectName("sbBufferOrganize");
    sbBufferOrganize->setEditable(false);
    sbBufferOrganize->addItems({QString(), QString(), QString(), QString()});
    layout2->addWidget(sbBufferOrganize);
    uiDataViewEditorTabWidgetBaseLayout->addLayout(layout2, 1, 0);
    uiDataViewEditorTabWidgetBaseLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum),
                                                 1, 1);

    languageChange();
    resize(QSize(338, 213).expandedTo(minimumSizeHint()));

    connect(mpScrollBar, &QScrollBar::valueChanged, this, &uiDataViewEditorTabWidgetBase::uiScrollerValueChanged);
    connect(sbBufferOrganize, &QComboBox::activated, this, &uiDataViewEditorTabWidgetBase::uiBufferOrganizeChanged);
}

uiDataViewEditorTabWidgetBase::~uiDataViewEditorTabWidgetBase() = default;

void uiDataViewEditorTabWidgetBase::uiScrollerValueChanged(int) {}
void uiDataViewEditorTabWidgetBase::uiBufferOrganizeChanged(int) {}

void uiDataViewEditorTabWidgetBase::languageChange()
{
    setWindowTitle(tr("Editor"));
    textLabel1->setText(tr("Organize"));
    sbBufferOrganize->setItemText(0, tr("8 Bit"));
    sbBufferOrganize->setItemText(1, tr("16 Bit (little endian)"));
    sbBufferOrganize->setItemText(2, tr("16 Bit (big endian)"));
    sbBufferOrganize->setItemText(3, tr("Jedec Fuse Map"));
}
