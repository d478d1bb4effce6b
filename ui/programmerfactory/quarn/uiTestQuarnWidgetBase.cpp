#include "uiTestQuarnWidgetBase.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

uiTestQuarnWidgetBase::uiTestQuarnWidgetBase(QWidget* parent, const char* name, bool modal, unsigned flags)
    : QDialog(parent, Qt::WindowFlags(static_cast<int>(flags)))
{
    setObjectName(name ? name : "uiTestQuarnWidgetBase");
    setModal(modal);

    mpTestQuarnFrame = new QFrame(this);
    mpTestQuarnFrame->setObjectName("mpTestQuarnFrame");
    mpTestQuarnFrame->setGeometry(21, 21, 298, 221);
    mpTestQuarnFrame->setFrameShape(QFrame::StyledPanel);
    mpTestQuarnFrame->setFrameShadow(QFrame::Raised);

    auto* grid = new QGridLayout(mpTestQuarnFrame);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);

    auto field = [this](const char* objectName) {
        auto* e = new QLineEdit(mpTestQuarnFrame);
        e->setObjectName(objectName);
        e->setReadOnly(true);
        return e;
    };
    auto* row0 = new QHBoxLayout;
    row0->setSpacing(6);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(6);
    auto* countLine = new QHBoxLayout;
    countLine->setSpacing(6);
    textLabel1 = new QLabel(mpTestQuarnFrame);
    textLabel1->setObjectName("textLabel1");
    mpCountText = field("mpCountText");
    countLine->addWidget(textLabel1);
    countLine->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    countLine->addWidget(mpCountText);
    auto* dataLine = new QHBoxLayout;
    dataLine->setSpacing(6);
    textLabel2 = new QLabel(mpTestQuarnFrame);
    textLabel2->setObjectName("textLabel2");
    mpDataText = field("mpDataText");
    dataLine->addWidget(textLabel2);
    dataLine->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    dataLine->addWidget(mpDataText);
    lines->addLayout(countLine);
    lines->addLayout(dataLine);
    row0->addLayout(lines);
    row0->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(row0, 0, 0);

    mpStatusText = field("mpStatusText");
    grid->addWidget(mpStatusText, 1, 0);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);
    mpTestProgress = new QProgressBar(mpTestQuarnFrame);
    mpTestProgress->setObjectName("mpTestProgress");
    mpTestProgress->setAlignment(Qt::AlignCenter);
    grid->addWidget(mpTestProgress, 3, 0);

    auto* row4 = new QHBoxLayout;
    row4->setSpacing(6);
    row4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btOk = new QPushButton(mpTestQuarnFrame);
    btOk->setObjectName("btOk");
    btOk->setEnabled(false);
    btCancelTest = new QPushButton(mpTestQuarnFrame);
    btCancelTest->setObjectName("btCancelTest");
    row4->addWidget(btOk);
    row4->addWidget(btCancelTest);
    grid->addLayout(row4, 4, 0);

    connect(btOk, &QPushButton::clicked, this, [this] { uiBtOk(); });
    connect(btCancelTest, &QPushButton::clicked, this, [this] { uiBtCancelTest(); });

    languageChange();
    resize(QSize(337, 286).expandedTo(minimumSizeHint()));
}

uiTestQuarnWidgetBase::~uiTestQuarnWidgetBase() = default;

void uiTestQuarnWidgetBase::languageChange()
{
    setWindowTitle(tr("Test Quarn"));
    textLabel1->setText(tr("Count"));
    textLabel2->setText(tr("Data"));
    btOk->setText(tr("Ok"));
    btCancelTest->setText(tr("Cancel"));
}
