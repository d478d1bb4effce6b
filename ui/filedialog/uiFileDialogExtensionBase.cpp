#include "gcFileDialogExtension.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

template <typename W>
W* make(const char* name, QWidget* parent)
{
    W* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

uiFileDialogExtensionBase::uiFileDialogExtensionBase(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name ? name : "uiFileDialogExtensionBase"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName("uiFileDialogExtensionBaseLayout");
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);

    cbIgnoreCheckSum = make<QCheckBox>("cbIgnoreCheckSum", this);
    cbWatchFile = make<QCheckBox>("cbWatchFile", this);
    cbDoNotAsk = make<QCheckBox>("cbDoNotAsk", this);
    groupBox1 = make<QGroupBox>("groupBox1", this);
    auto* rows = new QVBoxLayout(groupBox1);
    rows->setContentsMargins(11, 11, 11, 11);
    rows->setSpacing(6);

    struct Row {
        const char* layout;
        const char* label;
        const char* value;
        QLabel** labelOut;
        QWidget** valueOut;
        bool edit;
    };
    QWidget* idField = nullptr;
    QWidget* type = nullptr;
    QWidget* size = nullptr;
    QWidget* first = nullptr;
    QWidget* last = nullptr;
    QWidget* segments = nullptr;
    QWidget* offset = nullptr;
    const Row table[] = {
        {"layout2", "lblFileType", "txtFileType", &lblFileType, &type, false},
        {"layout1", "lblFileSize", "txtFileSize", &lblFileSize, &size, false},
        {"layout3", "lblFileFirstAddr", "txtFileFirstAddr", &lblFileFirstAddr, &first, false},
        {"layout4", "lblLastAddr", "txtFileLastAddr", &lblLastAddr, &last, false},
        {"layout5", "lblID", "txtID", &lblID, &idField, true},
        {"layout6", "lblSegments", "txtFileSegments", &lblSegments, &segments, false},
        {"layout19", "lblFileOffset", "txtFileOffset", &lblFileOffset, &offset, false},
    };
    for (const Row& r : table) {
        auto* row = new QHBoxLayout;
        row->setObjectName(QString::fromLatin1(r.layout));
        *r.labelOut = make<QLabel>(r.label, groupBox1);
        if (r.edit)
            *r.valueOut = make<QLineEdit>(r.value, groupBox1);
        else
            *r.valueOut = make<QLabel>(r.value, groupBox1);
        row->addWidget(*r.labelOut);
        row->addWidget(*r.valueOut, 1);
        rows->addLayout(row);
    }
    txtFileType = static_cast<QLabel*>(type);
    txtFileSize = static_cast<QLabel*>(size);
    txtFileFirstAddr = static_cast<QLabel*>(first);
    txtFileLastAddr = static_cast<QLabel*>(last);
    txtID = static_cast<QLineEdit*>(idField);
    txtFileSegments = static_cast<QLabel*>(segments);
    txtFileOffset = static_cast<QLabel*>(offset);

    grid->addWidget(cbIgnoreCheckSum, 0, 0);
    grid->addWidget(cbWatchFile, 1, 0);
    grid->addWidget(cbDoNotAsk, 2, 0);
    grid->addWidget(groupBox1, 3, 0);
    grid->setRowStretch(4, 1);
    languageChange();
    connect(cbWatchFile, &QCheckBox::toggled, this, &uiFileDialogExtensionBase::uiWatchFileToggled);
}

void uiFileDialogExtensionBase::uiWatchFileToggled(bool) {}

void uiFileDialogExtensionBase::languageChange()
{
    setWindowTitle(tr("gcExt"));
    cbIgnoreCheckSum->setText(tr("Ignore Checksum"));
    cbWatchFile->setText(tr("Watch This File"));
    cbDoNotAsk->setText(tr("Don't Ask Before Reload!"));
    groupBox1->setTitle(tr("File Information"));
    lblFileType->setText(tr("Typ:"));
    lblFileSize->setText(tr("Size:"));
    lblFileFirstAddr->setText(tr("First Addr:"));
    lblLastAddr->setText(tr("Last Addr:"));
    lblID->setText(tr("ID:"));
    lblSegments->setText(tr("Segments:"));
    lblFileOffset->setText(tr("File Offset:"));
}
