#pragma once
// Extension panels of the data file dialog: the open panel shows what the
// highlighted file holds and offers checksum and watch options; the save
// panel shows the chosen format and the buffer's save information and lets
// the user edit the signature.

#include <QString>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class gcDataFile;
class gcFileDialog;

class uiFileDialogExtensionBase : public QWidget {
    Q_OBJECT
public:
    explicit uiFileDialogExtensionBase(QWidget* parent = nullptr, const char* name = nullptr);

    QCheckBox* cbIgnoreCheckSum;
    QCheckBox* cbWatchFile;
    QCheckBox* cbDoNotAsk;
    QGroupBox* groupBox1;
    QLabel* lblFileType;
    QLabel* txtFileType;
    QLabel* lblFileSize;
    QLabel* txtFileSize;
    QLabel* lblFileFirstAddr;
    QLabel* txtFileFirstAddr;
    QLabel* lblLastAddr;
    QLabel* txtFileLastAddr;
    QLabel* lblID;
    QLineEdit* txtID;
    QLabel* lblSegments;
    QLabel* txtFileSegments;
    QLabel* lblFileOffset;
    QLabel* txtFileOffset;

public slots:
    virtual void uiWatchFileToggled(bool on);

protected slots:
    virtual void languageChange();
};

class gcFileDialogExtension : public uiFileDialogExtensionBase {
    Q_OBJECT
public:
    explicit gcFileDialogExtension(QWidget* parent);

    // A new, configured data file object for the dialog's choice, or null.
    virtual gcDataFile* createFileObject();

    // "0x" and the address in lower-case hexadecimal.
    static QString hexText(quint64 value);

public slots:
    virtual void uiUpdateExtension(const QString& sFileName);
    virtual void uiBufferChanged();

protected:
    void showNoInformation();

    gcFileDialog* dialog = nullptr;
};

class gcFileOpenDialogExtension : public gcFileDialogExtension {
    Q_OBJECT
public:
    explicit gcFileOpenDialogExtension(QWidget* parent);

    gcDataFile* createFileObject() override;
    // The format named by the selected type entry, else the first that
    // recognises the file's content.
    virtual gcDataFile* createFileObjectFromFileName(const QString& file);
    virtual gcDataFile* createFileObjectFromSelectedFile();

public slots:
    void uiUpdateExtension(const QString& sFileName) override;
    void uiWatchFileToggled(bool on) override;
};

class gcFileSaveDialogExtension : public gcFileDialogExtension {
    Q_OBJECT
public:
    explicit gcFileSaveDialogExtension(QWidget* parent);

    gcDataFile* createFileObject() override;
    virtual gcDataFile* createFileObjectFromFilter(const QString& filter);

public slots:
    void uiUpdateExtension(const QString& sFileName) override;
};
