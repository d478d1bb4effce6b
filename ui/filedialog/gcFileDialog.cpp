#include "gcFileDialog.h"

#include "gcFileDialogBfLWidget.h"
#include "gcFileDialogExtension.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

gcFileDialog::gcFileDialog(gcFileSupport::tFOperation operation, QString preselectedFilter) : QDialog(nullptr)
{
    setModal(true);
    auto* row = new QHBoxLayout(this);

    // The chooser is a plain widget inside this dialog: a native dialog has no room for panels.
    // QDialog turns Qt::Widget into Qt::Dialog in its constructor: set the flags
    // again, or the chooser is a hidden window of its own.
    fileDialog = new QFileDialog(this);
    fileDialog->setWindowFlags(Qt::Widget);
    fileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    fileDialog->setSizeGripEnabled(false);
    if (!lastFolder().isEmpty())
        fileDialog->setDirectory(lastFolder());
    // The chooser hides itself when it finishes; it stays shown inside this dialog.
    connect(fileDialog, &QDialog::finished, fileDialog, &QWidget::show);
    connect(fileDialog, &QDialog::accepted, this, [this] {
        lastFolder() = QFileInfo(selectedFile()).absolutePath();
        accept();
    });
    connect(fileDialog, &QDialog::rejected, this, &QDialog::reject);
    row->addWidget(fileDialog, 1);

    auto* side = new QVBoxLayout;
    row->addLayout(side);

    bufferList = new gcFileDialogBfLWidget(this);
    bufferList->hide();
    side->addWidget(bufferList);

    fileSupport = std::make_unique<gcFileSupport>();
    QStringList filters;
    if (operation == gcFileSupport::foRead)
        filters << QStringLiteral("Autodetect (*)");
    const int count = fileSupport->getNumFileTypes(operation);
    for (int i = 0; i < count; ++i) {
        const auto type = QString::fromStdString(fileSupport->getFileType(operation, i));
        const auto patterns = QString::fromStdString(fileSupport->getFileFilter(operation, i));
        if (!type.isEmpty())
            filters << type + " (" + patterns + ")";
    }
    fileDialog->setNameFilters(filters);
    if (!preselectedFilter.isEmpty())
        fileDialog->selectNameFilter(preselectedFilter);
    else if (!filters.isEmpty())
        fileDialog->selectNameFilter(filters.first());

    QIcon icon;
    if (operation == gcFileSupport::foRead) {
        extension = new gcFileOpenDialogExtension(this);
        icon = style()->standardIcon(QStyle::SP_FileDialogInfoView);
        fileDialog->setFileMode(QFileDialog::ExistingFile);
        fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    } else if (operation == gcFileSupport::foWrite) {
        extension = new gcFileSaveDialogExtension(this);
        icon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
        fileDialog->setFileMode(QFileDialog::AnyFile);
        fileDialog->setAcceptMode(QFileDialog::AcceptSave);
    }
    if (extension) {
        extension->hide();
        side->addWidget(extension);
        connect(fileDialog, &QFileDialog::currentChanged, extension, &gcFileDialogExtension::uiUpdateExtension);
        connect(fileDialog, &QFileDialog::filterSelected, extension, &gcFileDialogExtension::uiUpdateExtension);
        connect(bufferList, &gcFileDialogBfLWidget::sigBufferChanged, extension,
                &gcFileDialogExtension::uiBufferChanged);
        extensionButton = new QToolButton(this);
        extensionButton->setObjectName("extensionButton");
        extensionButton->setCheckable(true);
        extensionButton->setIcon(icon);
        extensionButton->setToolTip(tr("File Information"));
        connect(extensionButton, &QToolButton::toggled, this, &gcFileDialog::uiExtedentButtonToggled);
        side->insertWidget(0, extensionButton, 0, Qt::AlignRight);
    }
    side->addStretch();
}

gcFileDialog::~gcFileDialog() = default;

QString& gcFileDialog::lastFolder()
{
    static QString folder;
    return folder;
}

std::string gcFileDialog::encodeFileName(const QString& name) { return QFile::encodeName(name).toStdString(); }

void gcFileDialog::addBuffer(QString name, void* param, gcDFInfo* saveInfo)
{
    bufferList->addEntry(name, param, saveInfo);
}

void* gcFileDialog::getAditionalParam()
{
    gcFileDialogBfEntry* entry = bufferList->getSelectedBufferEntry();
    return entry ? entry->getAditionalParam() : nullptr;
}

gcDFInfo* gcFileDialog::getSaveInfo()
{
    gcFileDialogBfEntry* entry = bufferList->getSelectedBufferEntry();
    return entry ? entry->getSaveInfo() : nullptr;
}

gcDataFile* gcFileDialog::createFileObject() { return extension ? extension->createFileObject() : nullptr; }

QString gcFileDialog::getSelectedFilter() { return fileDialog->selectedNameFilter(); }

gcFileSupport* gcFileDialog::getFileSupport() { return fileSupport.get(); }

QString gcFileDialog::selectedFile() { return fileDialog->selectedFiles().value(0); }

void gcFileDialog::uiExtedentButtonToggled(bool on)
{
    if (!extension)
        return;
    if (!on) {
        extension->hide();
        return;
    }
    if (!widened) {
        widened = true;
        resize(width() + extension->minimumSizeHint().width(), height());
    }
    extension->show();
    extension->uiUpdateExtension(selectedFile());
}
