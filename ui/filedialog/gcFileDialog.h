#pragma once
// Modal dialog for loading or saving buffers through the data file formats:
// a file chooser with a buffer list and an extension panel on its right.
// On acceptance the caller asks for the chosen buffer and a configured data
// file object, which it owns.

#include "gcfilesupport.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

class QFileDialog;
class QToolButton;
class gcDFInfo;
class gcDataFile;
class gcFileDialogBfLWidget;
class gcFileDialogExtension;

class gcFileDialog : public QDialog {
    Q_OBJECT
public:
    // Operation 0 loads (one existing file), 1 saves (any file name).
    gcFileDialog(gcFileSupport::tFOperation operation, QString preselectedFilter);
    ~gcFileDialog() override;

    virtual void addBuffer(QString name, void* param, gcDFInfo* saveInfo);
    // The selected buffer entry's pointer, null when none is selected.
    virtual void* getAditionalParam();
    // A new data file object for the chosen file and format, owned by the
    // caller; null without a panel or when no format fits.
    virtual gcDataFile* createFileObject();
    virtual QString getSelectedFilter();

    gcDFInfo* getSaveInfo();
    gcFileSupport* getFileSupport();
    QString selectedFile();

    gcFileDialogExtension* getExtension() { return extension; }
    gcFileDialogBfLWidget* getBufferList() { return bufferList; }
    QFileDialog* getFileDialog() { return fileDialog; }
    QToolButton* getExtensionButton() { return extensionButton; }

    // A file name as the data file formats take it.
    static std::string encodeFileName(const QString& name);
    // The folder of the last accepted choice in this run; the next dialog starts there.
    static QString& lastFolder();

public slots:
    virtual void uiExtedentButtonToggled(bool on);

private:
    QFileDialog* fileDialog = nullptr;
    QToolButton* extensionButton = nullptr;
    gcFileDialogExtension* extension = nullptr;
    gcFileDialogBfLWidget* bufferList = nullptr;
    std::unique_ptr<gcFileSupport> fileSupport;
    bool widened = false;
};
