#include "gcFileDialogExtension.h"

#include "gcFileDialog.h"
#include "gcdatafile.h"
#include "gcfilesupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <iostream>
#include <memory>

namespace {

const QString kNone = QStringLiteral("---");

// Shows the wait cursor for its scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

gcFileDialogExtension::gcFileDialogExtension(QWidget* parent)
    : uiFileDialogExtensionBase(parent), dialog(qobject_cast<gcFileDialog*>(parent))
{
}

QString gcFileDialogExtension::hexText(quint64 value) { return QStringLiteral("0x") + QString::number(value, 16); }

gcDataFile* gcFileDialogExtension::createFileObject() { return nullptr; }

void gcFileDialogExtension::uiUpdateExtension(const QString&) {}

void gcFileDialogExtension::uiBufferChanged()
{
    if (dialog)
        uiUpdateExtension(dialog->selectedFile());
}

void gcFileDialogExtension::showNoInformation()
{
    txtFileFirstAddr->setText(kNone);
    txtFileLastAddr->setText(kNone);
    txtFileSegments->setText(kNone);
    txtID->setText(kNone);
    txtID->setEnabled(false);
}

// ---- open panel ----

gcFileOpenDialogExtension::gcFileOpenDialogExtension(QWidget* parent) : gcFileDialogExtension(parent)
{
    uiWatchFileToggled(cbWatchFile->isChecked());
}

gcDataFile* gcFileOpenDialogExtension::createFileObject()
{
    if (!dialog)
        return nullptr;
    gcDataFile* file = createFileObjectFromSelectedFile();
    if (!file)
        return nullptr;
    file->setCheck4CheckSum(!cbIgnoreCheckSum->isChecked());
    if (cbWatchFile->isChecked())
        file->setFileWatch(gcFileDialog::encodeFileName(dialog->selectedFile()),
                           cbDoNotAsk->isChecked() ? gcDataFile::fwWatch : gcDataFile::fwWatchAsk);
    return file;
}

gcDataFile* gcFileOpenDialogExtension::createFileObjectFromSelectedFile()
{
    return dialog ? createFileObjectFromFileName(dialog->selectedFile()) : nullptr;
}

gcDataFile* gcFileOpenDialogExtension::createFileObjectFromFileName(const QString& file)
{
    if (!dialog || !dialog->getFileSupport())
        return nullptr;
    gcFileSupport* registry = dialog->getFileSupport();
    if (gcDataFile* named = registry->createFileSupport(dialog->getSelectedFilter().toStdString()))
        return named;
    return registry->doAutoProbeFileType(gcFileDialog::encodeFileName(file));
}

void gcFileOpenDialogExtension::uiWatchFileToggled(bool on) { cbDoNotAsk->setEnabled(on); }

void gcFileOpenDialogExtension::uiUpdateExtension(const QString& file)
{
    if (!dialog || isHidden())
        return;
    if (file.isEmpty()) {
        cbIgnoreCheckSum->setEnabled(false);
        cbWatchFile->setEnabled(false);
        cbDoNotAsk->setEnabled(false);
        return;
    }
    lblFileOffset->hide();
    txtFileOffset->hide();
    cbWatchFile->setEnabled(true);
    cbDoNotAsk->setEnabled(cbWatchFile->isChecked());
    cbIgnoreCheckSum->setEnabled(true);

    const std::string name = gcFileDialog::encodeFileName(file);
    std::unique_ptr<gcDataFile> object;
    const QFileInfo info(file);
    if (info.isFile()) {
        txtFileSize->setText(QString::number(info.size()) + " Bytes");
        object.reset(createFileObjectFromFileName(file));
        if (object && !object->doProbeFileType(name)) {
            txtFileType->setText("No " + QString::fromStdString(object->getShortDesc()) + "!");
            object.reset();
        }
    } else {
        txtFileSize->setText(kNone);
        txtFileType->setText(kNone);
    }

    bool shown = false;
    if (object) {
        std::unique_ptr<gcDFInfo> content;
        {
            WaitCursor wait;
            content.reset(object->doReadFileInfo(name));
        }
        if (content) {
            shown = true;
            txtFileFirstAddr->setText(content->hasFirstAddr() ? hexText(content->getFirstAddr()) : kNone);
            txtFileLastAddr->setText(content->hasLastAddr() ? hexText(content->getLastAddr()) : kNone);
            txtFileSegments->setText(content->hasSegments() ? QString::number(content->getNumSegments()) : kNone);
            if (content->hasId()) {
                txtID->setText(QString::fromStdString(content->getId()));
                txtID->setEnabled(true);
            } else {
                txtID->setText(kNone);
                txtID->setEnabled(false);
            }
        }
        txtFileType->setText(QString::fromStdString(object->getShortDesc()));
    }
    if (!shown)
        showNoInformation();
}

// ---- save panel ----

gcFileSaveDialogExtension::gcFileSaveDialogExtension(QWidget* parent) : gcFileDialogExtension(parent) {}

gcDataFile* gcFileSaveDialogExtension::createFileObjectFromFilter(const QString& filter)
{
    if (!dialog || !dialog->getFileSupport())
        return nullptr;
    return dialog->getFileSupport()->createFileSupport(filter.toStdString());
}

gcDataFile* gcFileSaveDialogExtension::createFileObject()
{
    if (!dialog)
        return nullptr;
    // The signature field is only in use for a format that stores one.
    if (gcDFInfo* info = dialog->getSaveInfo(); info && txtID->isEnabled())
        info->setId(txtID->text().toStdString());
    gcDataFile* file = createFileObjectFromFilter(dialog->getSelectedFilter());
    if (file && file->hasSignature()) {
        std::cerr << "Setting Signature to " << txtID->text().toStdString() << std::endl;
        file->setSignature(txtID->text().toStdString());
    }
    return file;
}

void gcFileSaveDialogExtension::uiUpdateExtension(const QString&)
{
    cbIgnoreCheckSum->setEnabled(false);
    cbWatchFile->setEnabled(false);
    cbDoNotAsk->setEnabled(false);
    lblFileSize->setEnabled(false);
    lblSegments->setEnabled(false);
    txtFileSize->setText(kNone);
    txtFileSegments->setText(QStringLiteral("1"));
    txtFileSegments->setEnabled(false);
    txtID->setEnabled(false);
    if (!dialog)
        return;
    std::unique_ptr<gcDataFile> object(createFileObjectFromFilter(dialog->getSelectedFilter()));
    if (!object)
        return;
    const bool signature = object->hasSignature();
    txtFileType->setText(QString::fromStdString(object->getShortDesc()));
    if (signature) {
        txtID->setEnabled(true);
        txtID->setReadOnly(false);
    }
    gcDFInfo* info = dialog->getSaveInfo();
    if (!info) {
        txtFileFirstAddr->setText(kNone);
        txtFileLastAddr->setText(kNone);
        txtFileOffset->setText(kNone);
        return;
    }
    txtFileFirstAddr->setText(info->hasFirstAddr() ? hexText(info->getFirstAddr()) : kNone);
    txtFileLastAddr->setText(info->hasLastAddr() ? hexText(info->getLastAddr()) : kNone);
    txtFileOffset->setText(info->hasFileOffset() ? hexText(info->getFileOffset()) : kNone);
    if (signature)
        txtID->setText(QString::fromStdString(info->getId()));
    else
        txtID->setText(kNone);
}
