#include "uiDataViewOptionWidgetBase.h"

#include "gcNumberInputWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

gcNumberInputWidget* numberInput(QWidget* parent, const char* name)
{
    auto* input = new gcNumberInputWidget(parent, name);
    input->setObjectName(name);
    input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    input->setMinimumSize(0, 27);
    return input;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(name);
    return c;
}

// A group box whose column layout holds one inner grid.
QGridLayout* groupGrid(QGroupBox* box, const char* name)
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    column->setAlignment(Qt::AlignTop);
    auto* grid = new QGridLayout();
    grid->setObjectName(name);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    column->addLayout(grid);
    return grid;
}

} // namespace

uiDataViewOptionWidgetBase::uiDataViewOptionWidgetBase(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("uiDataViewOptionWidgetBase"));
    uiDataViewOptionWidgetBaseLayout = new QGridLayout(this);
    uiDataViewOptionWidgetBaseLayout->setObjectName("uiDataViewOptionWidgetBaseLayout");
    uiDataViewOptionWidgetBaseLayout->setContentsMargins(11, 11, 11, 11);
    uiDataViewOptionWidgetBaseLayout->setSpacing(6);

    groupBox3 = new QGroupBox(this);
    groupBox3->setObjectName("groupBox3");
    layout5 = groupGrid(groupBox3, "layout5");
    lblFlBufferStartAddr = label(groupBox3, "lblFlBufferStartAddr");
    inpFlBufferStartAddress = numberInput(groupBox3, "inpFlBufferStartAddress");
    lblFlBufferEndAddress = label(groupBox3, "lblFlBufferEndAddress");
    inpFlBufferEndAddress = numberInput(groupBox3, "inpFlBufferEndAddress");
    lblFlAddressOffset = label(groupBox3, "lblFlAddressOffset");
    inpFlAddressOffset = numberInput(groupBox3, "inpFlAddressOffset");
    cbFlBindScrollBar = checkBox(groupBox3, "cbFlBindScrollBar");
    cbFlLtDO = checkBox(groupBox3, "cbFlLtDO");
    cbSBIBD = checkBox(groupBox3, "cbSBIBD");
    cbFlABEAaFL = checkBox(groupBox3, "cbFlABEAaFL");
    cbFlABEAaFL->setEnabled(false);
    layout5->addWidget(lblFlBufferStartAddr, 0, 0);
    layout5->addWidget(inpFlBufferStartAddress, 0, 1);
    layout5->addWidget(lblFlBufferEndAddress, 1, 0);
    layout5->addWidget(inpFlBufferEndAddress, 1, 1);
    layout5->addWidget(lblFlAddressOffset, 2, 0);
    layout5->addWidget(inpFlAddressOffset, 2, 1);
    layout5->addWidget(cbFlBindScrollBar, 3, 0, 1, 2);
    layout5->addWidget(cbFlLtDO, 4, 0, 1, 2);
    layout5->addWidget(cbSBIBD, 5, 0, 1, 2);
    layout5->addWidget(cbFlABEAaFL, 6, 0, 1, 2);
    uiDataViewOptionWidgetBaseLayout->addWidget(groupBox3, 0, 0);

    groupBox4 = new QGroupBox(this);
    groupBox4->setObjectName("groupBox4");
    layout26 = groupGrid(groupBox4, "layout26");
    lblFsBufferStartAddress = label(groupBox4, "lblFsBufferStartAddress");
    inpFsBufferStartAddress = numberInput(groupBox4, "inpFsBufferStartAddress");
    lblFsBufferEndAddress = label(groupBox4, "lblFsBufferEndAddress");
    inpFsBufferEndAddress = numberInput(groupBox4, "inpFsBufferEndAddress");
    lblFsAddressOffset = label(groupBox4, "lblFsAddressOffset");
    inpFsAddressOffset = numberInput(groupBox4, "inpFsAddressOffset");
    cbFsLtDO = checkBox(groupBox4, "cbFsLtDO");
    layout26->addWidget(lblFsBufferStartAddress, 0, 0);
    layout26->addWidget(inpFsBufferStartAddress, 0, 1);
    layout26->addWidget(lblFsBufferEndAddress, 1, 0);
    layout26->addWidget(inpFsBufferEndAddress, 1, 1);
    layout26->addWidget(lblFsAddressOffset, 2, 0);
    layout26->addWidget(inpFsAddressOffset, 2, 1);
    layout26->addWidget(cbFsLtDO, 3, 0, 1, 2);
    uiDataViewOptionWidgetBaseLayout->addWidget(groupBox4, 1, 0);

    uiDataViewOptionWidgetBaseLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2,
                                              0);
    uiDataViewOptionWidgetBaseLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0,
                                              1);

    languageChange();
    resize(QSize(370, 442).expandedTo(minimumSizeHint()));

    connect(cbFlLtDO, &QCheckBox::toggled, this, &uiDataViewOptionWidgetBase::uiFileLoadLTDOChanged);
    connect(cbFlABEAaFL, &QCheckBox::toggled, this, &uiDataViewOptionWidgetBase::uiFileLoadABEAaFLChanged);
    connect(cbFlBindScrollBar, &QCheckBox::toggled, this, &uiDataViewOptionWidgetBase::uiFileLoadBindScrollbar);
    connect(cbFsLtDO, &QCheckBox::toggled, this, &uiDataViewOptionWidgetBase::uiFileSaveLTDOChanged);
}

uiDataViewOptionWidgetBase::~uiDataViewOptionWidgetBase() = default;

void uiDataViewOptionWidgetBase::uiFileLoadLTDOChanged(bool) {}
void uiDataViewOptionWidgetBase::uiFileLoadABEAaFLChanged(bool) {}
void uiDataViewOptionWidgetBase::uiFileLoadBindScrollbar(bool) {}
void uiDataViewOptionWidgetBase::uiFileSaveLTDOChanged(bool) {}

void uiDataViewOptionWidgetBase::languageChange()
{
    setWindowTitle(tr("Buffer Options"));
    groupBox3->setTitle(tr("File Load Configuration"));
    lblFlBufferStartAddr->setText(tr("Buffer Start Address"));
    lblFlBufferEndAddress->setText(tr("Buffer End Address"));
    lblFlAddressOffset->setText(tr("Address Offset"));
    cbFlBindScrollBar->setText(tr("Restrict Scrollbar"));
    cbFlLtDO->setText(tr("Link to Device Options"));
    cbSBIBD->setText(tr("Show this buffer in file- and bufferdialogs"));
    cbFlABEAaFL->setText(tr("Adjust Buffer End Addr at File Load"));
    groupBox4->setTitle(tr("File Save Configuration"));
    lblFsBufferStartAddress->setText(tr("Buffer Start Address"));
    lblFsBufferEndAddress->setText(tr("Buffer End Address"));
    lblFsAddressOffset->setText(tr("Address Offset"));
    cbFsLtDO->setText(tr("Link to Device Options"));
}
