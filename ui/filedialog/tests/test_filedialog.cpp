#include "gcFileDialog.h"
#include "gcFileDialogBfLWidget.h"
#include "gcFileDialogExtension.h"
#include "gcdatafile.h"
#include "qtTestApp.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

const QString kData = QStringLiteral(QRN_FILEDIALOG_DATA);
const QString kIntel = QStringLiteral("Intel hex-file (*.hex *.HEX *.ihx)");
const QString kMotorola = QStringLiteral(
    "Motorola s-record file (*.mhx *.MHX *.ms1 *.ms2 *.ms3 *.s1 *.s2 *.s3 *.s19 *.s28 *.s37 *.srec *.mot)");
const QString kBinary = QStringLiteral("Binaray file (*.bin *.BIN *.*)");

QString data(const char* name) { return kData + "/" + name; }

struct FileDialog : ::testing::Test {
    void SetUp() override { qtTestApp(); }

    // Picks a file and, when given, a type entry, as the user would.
    static void choose(gcFileDialog& dlg, const QString& file, const QString& filter = QString())
    {
        if (!filter.isEmpty())
            dlg.getFileDialog()->selectNameFilter(filter);
        dlg.getFileDialog()->selectFile(file);
    }

    // Runs the dialog as the program does and, once it is up, opens the file's folder
    // in the chooser, types the name into its name field and presses Enter; what the
    // chooser looked like then.
    struct Seen {
        bool chooserVisible = false;
        bool chooserIsWindow = true;
        bool nameFieldVisible = false;
    };
    static Seen typeAndAccept(gcFileDialog& dlg, const QString& name)
    {
        Seen seen;
        QTimer::singleShot(0, &dlg, [&] {
            QFileDialog* chooser = dlg.getFileDialog();
            auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
            seen.chooserVisible = chooser->isVisible();
            seen.chooserIsWindow = chooser->isWindow();
            seen.nameFieldVisible = edit && edit->isVisible();
            if (!edit || !seen.nameFieldVisible) {
                dlg.reject();
                return;
            }
            edit->setFocus();
            // Into the folder as by clicking through it, then the name typed.
            chooser->setDirectory(QFileInfo(name).absolutePath());
            QTest::keyClicks(edit, QFileInfo(name).fileName());
            QTest::keyClick(edit, Qt::Key_Return);
            if (dlg.isVisible())
                dlg.reject();
        });
        dlg.exec();
        return seen;
    }
};

TEST_F(FileDialog, TypeListFollowsTheFormatRegistry)
{
    gcFileDialog open(gcFileSupport::foRead, QString());
    EXPECT_EQ(open.getFileDialog()->nameFilters(), QStringList({"Autodetect (*)", kIntel, kMotorola, kBinary}));
    EXPECT_EQ(open.getSelectedFilter(), QString("Autodetect (*)"));
    EXPECT_EQ(open.getFileDialog()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(open.isModal());
    EXPECT_TRUE(open.getFileDialog()->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_NE(dynamic_cast<gcFileOpenDialogExtension*>(open.getExtension()), nullptr);

    gcFileDialog save(gcFileSupport::foWrite, kMotorola);
    EXPECT_EQ(save.getFileDialog()->nameFilters(), QStringList({kIntel, kMotorola, kBinary}));
    EXPECT_EQ(save.getSelectedFilter(), kMotorola) << "the preselected entry";
    EXPECT_EQ(save.getFileDialog()->fileMode(), QFileDialog::AnyFile);
    EXPECT_NE(dynamic_cast<gcFileSaveDialogExtension*>(save.getExtension()), nullptr);

    gcFileDialog other(7, QString());
    EXPECT_EQ(other.getExtension(), nullptr);
    EXPECT_EQ(other.getExtensionButton(), nullptr);
    EXPECT_EQ(other.createFileObject(), nullptr);
}

TEST_F(FileDialog, AutodetectProbesTheContentAndLoadsIt)
{
    gcFileDialog dlg(gcFileSupport::foRead, QString());
    choose(dlg, data("intel.bin"));
    EXPECT_EQ(dlg.selectedFile(), data("intel.bin"));
    std::unique_ptr<gcDataFile> file(dlg.createFileObject());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getShortDesc(), "Intel hex-file") << "probed by content, not by name";

    std::array<unsigned char, 0x210> buffer{};
    EXPECT_TRUE(
        file->doReadFile(gcFileDialog::encodeFileName(dlg.selectedFile()), buffer.data(), 0, buffer.size() - 1, 0));
    EXPECT_EQ(buffer[0x100], 0xDE);
    EXPECT_EQ(buffer[0x103], 0xEF);
    EXPECT_EQ(buffer[0x201], 0x22);

    // A chosen type entry wins over the content.
    choose(dlg, data("intel.bin"), kBinary);
    file.reset(dlg.createFileObject());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getShortDesc(), "Binaray file");
}

TEST_F(FileDialog, BufferListShowsFromTheSecondBufferInInsertionOrder)
{
    int a = 0, b = 0;
    gcDFInfo infoB;
    gcFileDialog one(gcFileSupport::foRead, QString());
    EXPECT_EQ(one.getAditionalParam(), nullptr);
    one.addBuffer("Code", &a, nullptr);
    EXPECT_TRUE(one.getBufferList()->isHidden());
    EXPECT_EQ(one.getAditionalParam(), &a);
    EXPECT_EQ(one.getSaveInfo(), nullptr);

    gcFileDialog two(gcFileSupport::foWrite, QString());
    two.addBuffer("Zeta", &a, nullptr);
    two.addBuffer("Alpha", &b, &infoB);
    EXPECT_FALSE(two.getBufferList()->isHidden());
    QTreeWidget* list = two.getBufferList()->mpBufferList;
    list->sortItems(0, Qt::AscendingOrder);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QString("Zeta")) << "insertion order, not by name";
    EXPECT_EQ(list->topLevelItem(1)->text(0), QString("Alpha"));
    EXPECT_EQ(two.getAditionalParam(), &a) << "the first entry is selected";
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(two.getAditionalParam(), &b);
    EXPECT_EQ(two.getSaveInfo(), &infoB);
}

TEST_F(FileDialog, OpenOptionsConfigureTheFileObject)
{
    struct Case {
        bool ignoreChecksum, watch, doNotAsk;
        bool checksum, watched, ask;
    };
    const Case cases[] = {
        {false, false, false, true, false, false},
        {true, false, false, false, false, false},
        {false, true, false, true, true, true},
        {false, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        gcFileDialog dlg(gcFileSupport::foRead, QString());
        choose(dlg, data("prog.hex"));
        gcFileDialogExtension* ext = dlg.getExtension();
        ext->cbIgnoreCheckSum->setChecked(c.ignoreChecksum);
        ext->cbWatchFile->setChecked(c.watch);
        EXPECT_EQ(ext->cbDoNotAsk->isEnabled(), c.watch) << "follows Watch This File";
        ext->cbDoNotAsk->setChecked(c.doNotAsk);
        std::unique_ptr<gcDataFile> file(dlg.createFileObject());
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getCheck4CheckSum(), c.checksum);
        EXPECT_EQ(file->isFileWatch(), c.watched);
        EXPECT_EQ(file->isFileWatchAskBeforeReload(), c.ask);
        if (c.watched) {
            EXPECT_EQ(file->getFileWatchName(), gcFileDialog::encodeFileName(data("prog.hex")));
        }
    }
}

TEST_F(FileDialog, ToolButtonWidensOnceAndHidesWithoutShrinking)
{
    gcFileDialog dlg(gcFileSupport::foRead, QString());
    dlg.resize(600, 400);
    const int start = dlg.width();
    QToolButton* button = dlg.getExtensionButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(dlg.getExtension()->isHidden());

    button->click();
    EXPECT_FALSE(dlg.getExtension()->isHidden());
    const int widened = dlg.width();
    EXPECT_GE(widened, start + dlg.getExtension()->minimumSizeHint().width());

    button->click();
    EXPECT_TRUE(dlg.getExtension()->isHidden());
    EXPECT_EQ(dlg.width(), widened);
    button->click();
    EXPECT_FALSE(dlg.getExtension()->isHidden());
    EXPECT_EQ(dlg.width(), widened) << "widened once only";
}

TEST_F(FileDialog, OpenPanelShowsWhatTheFileHolds)
{
    struct Case {
        const char* file;
        QString filter;
        const char* type;
        const char* size;
        const char* first;
        const char* last;
        const char* segments;
    };
    const Case cases[] = {
        {"prog.hex", "Autodetect (*)", "Intel hex-file", "48 Bytes", "0x100", "0x201", "2"},
        // High addresses show as they are, not as negative numbers.
        {"high.hex", "Autodetect (*)", "Intel hex-file", "44 Bytes", "0x80000000", "0x80000001", "1"},
        {"data.bin", "Autodetect (*)", "Binaray file", "16 Bytes", "0x0", "0xf", "---"},
        {"data.bin", kIntel, "No Intel hex-file!", "16 Bytes", "---", "---", "---"},
    };
    for (const Case& c : cases) {
        gcFileDialog dlg(gcFileSupport::foRead, QString());
        choose(dlg, data(c.file), c.filter);
        dlg.getExtensionButton()->click();
        gcFileDialogExtension* ext = dlg.getExtension();
        EXPECT_EQ(ext->txtFileType->text(), QString(c.type)) << c.file;
        EXPECT_EQ(ext->txtFileSize->text(), QString(c.size)) << c.file;
        EXPECT_EQ(ext->txtFileFirstAddr->text(), QString(c.first)) << c.file;
        EXPECT_EQ(ext->txtFileLastAddr->text(), QString(c.last)) << c.file;
        EXPECT_EQ(ext->txtFileSegments->text(), QString(c.segments)) << c.file;
        EXPECT_EQ(ext->txtID->text(), QString("---")) << c.file;
        EXPECT_FALSE(ext->txtID->isEnabled()) << c.file;
        EXPECT_TRUE(ext->txtFileOffset->isHidden()) << "no file offset when loading";
        EXPECT_TRUE(ext->cbWatchFile->isEnabled());
    }

    gcFileDialog dlg(gcFileSupport::foRead, QString());
    dlg.getExtensionButton()->click();
    gcFileDialogExtension* ext = dlg.getExtension();
    ext->uiUpdateExtension(kData);
    EXPECT_EQ(ext->txtFileSize->text(), QString("---")) << "a folder is no regular file";
    EXPECT_EQ(ext->txtFileFirstAddr->text(), QString("---"));
    ext->uiUpdateExtension(QString());
    EXPECT_FALSE(ext->cbWatchFile->isEnabled());
    EXPECT_FALSE(ext->cbIgnoreCheckSum->isEnabled());
}

TEST_F(FileDialog, SavePanelWritesTheEditedSignature)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("out.s19");
    std::array<unsigned char, 16> buffer{};
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<unsigned char>(0xA0 + i);
    gcDFInfo info;
    info.setStartAddr(0);
    info.setLastAddr(0xF);
    info.setFileOffset(0x1000);
    info.setId("Vantrel");

    gcFileDialog dlg(gcFileSupport::foWrite, kMotorola);
    dlg.addBuffer("Code", buffer.data(), &info);
    choose(dlg, target);
    dlg.getExtensionButton()->click();
    gcFileDialogExtension* ext = dlg.getExtension();
    EXPECT_EQ(ext->txtFileType->text(), QString("Motorola s-record file"));
    EXPECT_EQ(ext->txtFileFirstAddr->text(), QString("0x0"));
    EXPECT_EQ(ext->txtFileLastAddr->text(), QString("0xf"));
    EXPECT_EQ(ext->txtFileOffset->text(), QString("0x1000"));
    EXPECT_EQ(ext->txtFileSegments->text(), QString("1"));
    EXPECT_FALSE(ext->cbWatchFile->isEnabled());
    ASSERT_TRUE(ext->txtID->isEnabled());
    EXPECT_EQ(ext->txtID->text(), QString("Vantrel"));

    ext->txtID->setText("MyChip");
    std::unique_ptr<gcDataFile> file(dlg.createFileObject());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.getId(), "MyChip");
    const std::string name = gcFileDialog::encodeFileName(dlg.selectedFile());
    ASSERT_TRUE(file->doWriteFile(name, buffer.data(), 0, 0xF, 0x1000));

    // Read back through the format registry, as a load would.
    gcFileDialog open(gcFileSupport::foRead, QString());
    choose(open, target);
    std::unique_ptr<gcDataFile> reader(open.createFileObject());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getShortDesc(), "Motorola s-record file");
    std::unique_ptr<gcDFInfo> content(reader->doReadFileInfo(name));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getId(), "MyChip");
    EXPECT_EQ(content->getFirstAddr(), 0x1000u);
    std::array<unsigned char, 16> back{};
    EXPECT_TRUE(reader->doReadFile(name, back.data(), 0, 0xF, 0x1000));
    EXPECT_EQ(back, buffer);

    // A format without a signature leaves the field and the buffer's id alone.
    dlg.getFileDialog()->selectNameFilter(kIntel);
    ext->uiUpdateExtension(QString());
    EXPECT_FALSE(ext->txtID->isEnabled());
    EXPECT_EQ(ext->txtID->text(), QString("---"));
    file.reset(dlg.createFileObject());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getShortDesc(), "Intel hex-file");
    EXPECT_EQ(info.getId(), "MyChip");
}

TEST_F(FileDialog, ConfirmingTheChooserAcceptsTheDialog)
{
    gcFileDialog dlg(gcFileSupport::foRead, QString());
    choose(dlg, data("prog.hex"));
    // The chooser's own Open button ends in its accept slot.
    QMetaObject::invokeMethod(dlg.getFileDialog(), "accept", Qt::DirectConnection);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.selectedFile(), data("prog.hex"));

    gcFileDialog cancelled(gcFileSupport::foRead, QString());
    cancelled.getFileDialog()->reject();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(FileDialog, TheChooserIsAVisibleChildThatTakesATypedName)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath("typed.hex");
    struct Case {
        gcFileSupport::tFOperation operation;
        QString typed;
        QString expected;
    };
    const Case cases[] = {
        {gcFileSupport::foRead, data("prog.hex"), data("prog.hex")},
        {gcFileSupport::foWrite, saved, saved},
    };
    for (const Case& c : cases) {
        gcFileDialog dlg(c.operation, QString());
        const Seen seen = typeAndAccept(dlg, c.typed);
        EXPECT_TRUE(seen.chooserVisible) << "operation " << c.operation;
        EXPECT_FALSE(seen.chooserIsWindow) << "operation " << c.operation;
        EXPECT_TRUE(seen.nameFieldVisible) << "operation " << c.operation;
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << "operation " << c.operation;
        EXPECT_EQ(dlg.selectedFile(), c.expected);
    }

    // The next dialog starts in the folder used last.
    gcFileDialog next(gcFileSupport::foRead, QString());
    EXPECT_EQ(next.getFileDialog()->directory().absolutePath(), QDir(dir.path()).absolutePath());
}

} // namespace
