#include "dataViewTestSupport.h"
#include "gcBufferChangeDialog.h"
#include "gcDataPresenter.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcDataViewEditorWidget.h"
#include "gcDataViewOptionWidget.h"
#include "gcDataViewWidget.h"
#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcDeviceOptionWidgetBase.h"
#include "gcFileDialog.h"
#include "gcFileDialogBfLWidget.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "gcNumberInputWidget.h"
#include "gcdatafile.h"
#include "layoutFaults.h"
#include "gcfilesupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class FakeInfo : public gcHdwAccessInfo {
public:
    QString getShortName() override { return "Quarn X"; }
};

class FakeProgrammer : public gcHdwAccess {
public:
    bool pending = false;
    bool isActionPending() override { return pending; }
};

class FakeOptionPage : public gcDeviceOptionWidgetBase {
    Q_OBJECT
public:
    explicit FakeOptionPage(QWidget* parent) : gcDeviceOptionWidgetBase(parent, "options") { setWindowTitle("Fuses"); }
    int takes = 0;
    void takeSettings() override { ++takes; }
};

// A device with named buffers; tells when it is deleted.
class FakeDevice : public gcDeviceAccess {
public:
    FakeDevice(QString n, std::vector<bool> visible, bool* deletedFlag = nullptr)
        : gcDeviceAccess(nullptr, nullptr, 0), name(std::move(n)), deleted(deletedFlag)
    {
        for (std::size_t i = 0; i < visible.size(); ++i) {
            blocks.emplace_back(0x100, static_cast<unsigned char>(i));
            auto b = std::make_unique<gcDeviceBufferDesc>();
            b->setRealBuffer(QString("B%1").arg(i), blocks.back().data(), 0x100, 0x100, static_cast<unsigned>(i),
                             gcBufferDesc::org8Bit);
            b->setVisible(visible[i]);
            buffers.push_back(std::move(b));
        }
    }
    ~FakeDevice() override
    {
        if (deleted)
            *deleted = true;
    }
    QString getName() override { return name; }
    unsigned getNumBuffers() override { return static_cast<unsigned>(buffers.size()); }
    gcDeviceBufferDesc* getBuffer(unsigned i) override { return i < buffers.size() ? buffers[i].get() : nullptr; }
    QWidget* createDeviceConfigDialog(QWidget* parent) override
    {
        page = new FakeOptionPage(parent);
        return page;
    }
    FakeOptionPage* page = nullptr;

private:
    QString name;
    bool* deleted;
    std::vector<std::vector<unsigned char>> blocks;
    std::vector<std::unique_ptr<gcDeviceBufferDesc>> buffers;
};

// A window whose programmer factory answers through the fakes.
class TestView : public gcDataViewWidget {
public:
    TestView() : gcDataViewWidget(nullptr, nullptr, "DataView", 0) {}
    FakeInfo* info = nullptr;
    FakeProgrammer* access = nullptr;

protected:
    gcHdwAccessInfo* programmerInfo() override { return getProgrammer() ? info : nullptr; }
    gcHdwAccess* programmerAccess() override { return getProgrammer() ? access : nullptr; }
};

// Runs fn on the next modal dialog, then closes it; gives up with owner.
void onNextModal(std::function<void(QWidget*)> fn, QObject* owner = qApp)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [timer, fn]() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        fn(w);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    timer->start(5);
}

QStringList tabLabels(QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

struct WindowTest : ::testing::Test {
    HubScope hub;
    FakeInfo info;
    FakeProgrammer programmer;
    int factoryStorage = 0;
    // Only ever handed to TestView, which asks the fakes instead.
    gcProgrammerFactory* factory = reinterpret_cast<gcProgrammerFactory*>(&factoryStorage);

    std::unique_ptr<TestView> makeView(bool withProgrammer = true)
    {
        auto v = std::make_unique<TestView>();
        v->info = &info;
        v->access = &programmer;
        if (withProgrammer)
            v->setProgrammer(factory);
        return v;
    }
};

TEST_F(WindowTest, NewWindowShowsTheInitialBuffer)
{
    auto v = makeView(false);
    EXPECT_EQ(v->windowTitle(), QString("DataView (No Programmer) "));
    EXPECT_EQ(tabLabels(v->mpMainTab), (QStringList{"Buffer", "Buffer Options"}));
    EXPECT_EQ(v->mpMainTab->currentIndex(), 0);
    EXPECT_EQ(tabLabels(v->mpOptionsTab), QStringList{"Buffer"});
    EXPECT_EQ(v->tab_2, nullptr);
    gcBufferDesc* b = v->getInitialBuffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getByteSize(), 0x400000u);
    EXPECT_EQ(b->getOrganize(), gcBufferDesc::org8Bit);
    EXPECT_TRUE(b->isMerged());
    const auto* bytes = static_cast<const unsigned char*>(b->getData());
    EXPECT_EQ(std::count(bytes, bytes + 0x400000, 0xFF), 0x400000);
    ASSERT_NE(v->getActiveEditorWidget(), nullptr);
    EXPECT_EQ(v->getActiveEditorWidget()->getBufferOrganisation(), 1u);
    EXPECT_EQ(logLinesWith("Setting Programmer..."), QStringList{"0 Setting Programmer..."});

    hub.config().dataView.initialBufferSize = 0;
    clearLog();
    auto empty = makeView(false);
    EXPECT_EQ(tabLabels(empty->mpMainTab), QStringList{"Buffer Options"});
    EXPECT_EQ(empty->mpOptionsTab->count(), 0);
    EXPECT_EQ(logLines(), QStringList{"0 Setting Programmer..."});
}

TEST_F(WindowTest, CaptionNamesProgrammerAndDevice)
{
    auto v = makeView();
    QSignalSpy retitle(v.get(), &gcDataViewWidget::sigRetitle);
    v->updateInfo();
    EXPECT_EQ(v->windowTitle(), QString("DataView (Quarn X  / No Device)"));
    EXPECT_EQ(retitle.count(), 1);
    v->selectDevice(new FakeDevice("GAL16V8", {true}));
    EXPECT_EQ(v->windowTitle(), QString("DataView (Quarn X  / GAL16V8)"));
    v->info = nullptr;
    v->updateInfo();
    EXPECT_EQ(v->windowTitle(), QString("DataView (No Programmer)  / GAL16V8)"));
    v->selectDevice(nullptr);
    EXPECT_EQ(v->windowTitle(), QString("DataView (No Programmer)  / GAL16V8)"));
}

// A '&' in a buffer name shows as itself, not as a shortcut mark.
TEST_F(WindowTest, AmpersandsInBufferNamesShowAsTheyAre)
{
    auto v = makeView();
    auto* dev = new FakeDevice("D", {true});
    gcDeviceBufferDesc* b = dev->getBuffer(0);
    b->setRealBuffer("Code & Data", b->getData(), 0x100, 0x100, 0, gcBufferDesc::org8Bit);
    v->selectDevice(dev);
    EXPECT_EQ(tabLabels(v->mpMainTab), (QStringList{"Code && Data", "Buffer Options", "Fuses"}));
    EXPECT_EQ(tabLabels(v->mpOptionsTab), QStringList{"Code && Data"});
}

TEST_F(WindowTest, DevicePagesFollowTheBufferOrder)
{
    auto v = makeView();
    bool deleted = false;
    auto* dev = new FakeDevice("D", {true, false, true}, &deleted);
    v->selectDevice(dev);
    EXPECT_EQ(v->getInitialBuffer(), nullptr);
    EXPECT_EQ(v->getDevice(), dev);
    EXPECT_EQ(tabLabels(v->mpMainTab), (QStringList{"B0", "B2", "Buffer Options", "Fuses"}));
    EXPECT_EQ(tabLabels(v->mpOptionsTab), (QStringList{"B0", "B1", "B2"}));
    auto* hidden = qobject_cast<gcDataViewOptionWidget*>(v->mpOptionsTab->widget(1));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->getAssignedEditor(), nullptr);
    EXPECT_EQ(v->mpMainTab->currentIndex(), 0);

    // Only the device page refreshes its controls when brought to the front.
    v->mpMainTab->setCurrentIndex(2);
    v->mpMainTab->setCurrentIndex(1);
    EXPECT_EQ(dev->page->takes, 0);
    v->mpMainTab->setCurrentIndex(3);
    EXPECT_EQ(dev->page->takes, 1);

    // A second device replaces the first, which is deleted.
    v->selectDevice(new FakeDevice("E", {true}));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(tabLabels(v->mpMainTab), (QStringList{"B0", "Buffer Options", "Fuses"}));

    v->setProgrammer(nullptr);
    EXPECT_EQ(v->getDevice(), nullptr);
    EXPECT_EQ(tabLabels(v->mpMainTab), (QStringList{"B0", "Buffer Options", "Fuses"}));
}

// A device the window refuses is freed instead of being lost.
TEST_F(WindowTest, RefusedDevicesAreFreedAndChangeNothing)
{
    auto v = makeView();
    bool kept = false;
    v->selectDevice(new FakeDevice("Old", {true}, &kept));
    const QString caption = v->windowTitle();
    v->setAcceptDeviceChange(false);
    clearLog();
    bool refused = false;
    v->selectDevice(new FakeDevice("New", {true, true}, &refused));
    EXPECT_TRUE(refused);
    EXPECT_FALSE(kept);
    EXPECT_EQ(logLines(), QStringList{"2 Device change is fobidden. (Programmeraction in progress or pending)"});
    EXPECT_EQ(v->windowTitle(), caption);
    EXPECT_EQ(tabLabels(v->mpMainTab), (QStringList{"B0", "Buffer Options", "Fuses"}));

    auto noProgrammer = makeView(false);
    bool ignored = false;
    noProgrammer->selectDevice(new FakeDevice("X", {true}, &ignored));
    EXPECT_TRUE(ignored);
    EXPECT_NE(noProgrammer->getInitialBuffer(), nullptr);
}

TEST_F(WindowTest, SwitchesReachExistingAndLaterPages)
{
    auto v = makeView();
    v->setReadOnly(true);
    EXPECT_TRUE(v->getActiveEditorWidget()->mpDataView->isReadOnly());
    v->selectDevice(new FakeDevice("D", {true, true}));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(qobject_cast<gcDataViewEditorTabWidget*>(v->mpMainTab->widget(i))->mpDataView->isReadOnly());
    v->setSelectable(false);
    EXPECT_EQ(v->getActiveEditorWidget()->mpDataView->getColorSet(), 1);
    v->setSelectable(true);
    EXPECT_EQ(v->getActiveEditorWidget()->mpDataView->getColorSet(), 0);
}

TEST_F(WindowTest, CloseIsRefusedWhileBusy)
{
    auto v = makeView();
    QSignalSpy closing(v.get(), &gcDataViewWidget::sigWillClose);
    v->setCloseAllowed(false);
    clearLog();
    QCloseEvent refused;
    QApplication::sendEvent(v.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(logLines(), QStringList{"1 Unable to close this data view. (busy)"});
    EXPECT_EQ(closing.count(), 0);
    v->setCloseAllowed(true);
    QCloseEvent allowed;
    QApplication::sendEvent(v.get(), &allowed);
    EXPECT_TRUE(allowed.isAccepted());
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(WindowTest, ContextMenuOnlyOverEditorPages)
{
    auto v = makeView();
    v->selectDevice(new FakeDevice("D", {true}));
    v->mpMainTab->setCurrentIndex(0);
    std::unique_ptr<QMenu> menu(v->createContextMenu());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 11);
    auto* title = qobject_cast<QLabel*>(qobject_cast<QWidgetAction*>(actions[0])->defaultWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString("<b>B0</b>"));
    EXPECT_EQ(title->alignment(), Qt::AlignCenter);
    struct Entry {
        int index;
        const char* text;
        QKeySequence key;
    } entries[] = {
        {2, "&Modify Buffer", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {4, "&Save Buffer", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {5, "&Load Buffer", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {7, "Buffer Defaults!", QKeySequence()},
        {8, "Buffer Options...", QKeySequence()},
        {10, "Info...", QKeySequence(Qt::CTRL | Qt::Key_I)},
    };
    for (const auto& e : entries) {
        EXPECT_EQ(actions[e.index]->text(), QString(e.text));
        EXPECT_EQ(actions[e.index]->shortcut(), e.key) << e.text;
    }
    for (int sep : {1, 3, 6, 9})
        EXPECT_TRUE(actions[sep]->isSeparator());

    v->mpMainTab->setCurrentIndex(1);
    EXPECT_EQ(v->createContextMenu(), nullptr);
    v->mpMainTab->setCurrentIndex(2);
    EXPECT_EQ(v->createContextMenu(), nullptr);
}

TEST_F(WindowTest, InfoAndOptionShortcuts)
{
    auto v = makeView();
    v->selectDevice(new FakeDevice("D", {true, true}));
    v->mpMainTab->setCurrentIndex(1);
    gcDataViewEditorTabWidget* page = v->getActiveEditorWidget();
    v->uiCtxShowInfo();
    EXPECT_TRUE(page->isContentInfoScreenVisible());
    v->uiCtxShowInfo();
    EXPECT_FALSE(page->isContentInfoScreenVisible());

    gcDataViewOptionWidget* options = v->getActiveBufferOptionWidget();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getAssignedEditor(), page);
    v->uiCtxSetBufferOptions();
    EXPECT_EQ(v->mpMainTab->currentWidget(), v->tab);
    EXPECT_EQ(v->mpOptionsTab->currentWidget(), options);

    v->mpMainTab->setCurrentIndex(1);
    options->cbFlLtDO->setChecked(false);
    v->uiCtxSetBufferDefaults();
    EXPECT_TRUE(options->cbFlLtDO->isChecked());
}

struct FileTest : WindowTest {
    QTemporaryDir dir;
    gcFileSupport formats;
    QString path(const char* name) { return dir.filePath(name); }
    std::unique_ptr<gcDataFile> binary()
    {
        return std::unique_ptr<gcDataFile>(formats.createFileSupport("Binaray file"));
    }
};

TEST_F(FileTest, LoadAndSaveUseTheOptionsRanges)
{
    hub.config().dataView.initialBufferSize = 0x1000;
    auto v = makeView();
    gcDataViewOptionWidget* o = v->getActiveBufferOptionWidget();
    ASSERT_NE(o, nullptr);
    o->cbFlLtDO->setChecked(false);
    o->inpFlBufferStartAddress->setText("100");
    o->inpFlBufferEndAddress->setText("1ff");
    o->inpFlAddressOffset->setText("0");

    QFile in(path("in.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    std::vector<char> content(0x300);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    in.write(content.data(), static_cast<qint64>(content.size()));
    in.close();

    clearLog();
    auto f = binary();
    EXPECT_TRUE(v->globalLoadFromFile(path("in.bin"), f.get(), o));
    // The file holds more than the window: the rest is ignored, and the log says how much.
    EXPECT_EQ(logLines(), QStringList({"0 doReadFile (0x100 - 0x1ff / ofs: 0x0)",
                                       "1 in.bin: 512 of 768 bytes lie outside the buffer window and were ignored"}));
    const auto* bytes = static_cast<const unsigned char*>(v->getInitialBuffer()->getData());
    EXPECT_EQ(bytes[0xFF], 0xFF);
    EXPECT_EQ(bytes[0x100], 0x00);
    EXPECT_EQ(bytes[0x101], 7);
    EXPECT_EQ(bytes[0x1FF], static_cast<unsigned char>(0xFF * 7));
    EXPECT_EQ(bytes[0x200], 0xFF);

    o->cbFsLtDO->setChecked(false);
    o->inpFsBufferStartAddress->setText("100");
    o->inpFsBufferEndAddress->setText("10f");
    clearLog();
    v->globalSaveToFile(path("out.bin"), f.get(), o);
    EXPECT_EQ(logLines(), QStringList{"0 doWriteFile (0x100 - 0x10f / ofs: 0x0)"});
    QFile out(path("out.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray written = out.readAll();
    ASSERT_GE(written.size(), 16);
    EXPECT_EQ(static_cast<unsigned char>(written.right(16)[1]), 7);

    // Null file object or options page: nothing happens.
    clearLog();
    v->globalLoadFromFile(path("in.bin"), nullptr, o);
    v->globalSaveToFile(path("in.bin"), f.get(), nullptr);
    EXPECT_TRUE(logLines().isEmpty());
}

// A load or save is refused while its range in the buffer options is not valid.
TEST_F(FileTest, TransfersWithInvalidRangesAreRefused)
{
    hub.config().dataView.initialBufferSize = 0x1000;
    auto v = makeView();
    gcDataViewOptionWidget* o = v->getActiveBufferOptionWidget();
    ASSERT_NE(o, nullptr);
    o->cbFlLtDO->setChecked(false);
    o->cbFsLtDO->setChecked(false);
    QFile in(path("ones.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(QByteArray(0x100, '\x11'));
    in.close();
    const auto* bytes = static_cast<const unsigned char*>(v->getInitialBuffer()->getData());
    auto f = binary();

    struct Case {
        const char *start, *end, *offset;
        // clang-format off
    } cases[] = {
        {"100", "ff", "0"},       // end below start
        {"1g0", "1ff", "0"},      // does not parse
        {"100", "2000", "0"},     // beyond the buffer
        {"100", "1ff", "80000000"},  // offset beyond its limit
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + std::string(" ") + c.end + " " + c.offset);
        o->inpFlBufferStartAddress->setText(c.start);
        o->inpFlBufferEndAddress->setText(c.end);
        o->inpFlAddressOffset->setText(c.offset);
        clearLog();
        v->globalLoadFromFile(path("ones.bin"), f.get(), o);
        EXPECT_EQ(logLines(), QStringList{"2 File load refused: the load range in the buffer options is not valid."});
        EXPECT_EQ(bytes[0x100], 0xFF) << "the buffer is unchanged";
        EXPECT_EQ(bytes[0], 0xFF);

        o->inpFsBufferStartAddress->setText(c.start);
        o->inpFsBufferEndAddress->setText(c.end);
        o->inpFsAddressOffset->setText(c.offset);
        clearLog();
        v->globalSaveToFile(path("never.bin"), f.get(), o);
        EXPECT_EQ(logLines(), QStringList{"2 File save refused: the save range in the buffer options is not valid."});
        EXPECT_FALSE(QFile::exists(path("never.bin")));
    }
}

// A load that fails leaves the buffer as it was and says why in the log, naming the
// file; the file object's own messages reach the log, not standard error.
TEST_F(FileTest, FailedLoadsKeepTheBufferAndReachTheLog)
{
    hub.config().dataView.initialBufferSize = 0x100;
    auto v = makeView();
    gcDataViewOptionWidget* o = v->getActiveBufferOptionWidget();
    auto write = [&](const char* name, const QByteArray& content) {
        QFile out(path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    };
    // Checksum error on line 3: lines 1 and 2 are good.
    write("sum.hex", ":0400000001020304F2\n:0400040005060708DE\n:04000800090A0B0C00\n:00000001FF\n");
    write("corrupt.hex", ":0400000001020304F2\n:04000400GG060708DE\n:00000001FF\n");
    write("empty.bin", QByteArray());
    struct Case {
        const char* file;
        const char* format;
        const char* reason; // expected in an error line naming the file
    };
    const Case cases[] = {
        {"sum.hex", "Intel hex-file", "check sum error (line 3)"},
        {"corrupt.hex", "Intel hex-file", "corrupt"},
        {"empty.bin", "Binaray file", "invalid buffer size or offset"},
        {"missing.hex", "Intel hex-file", "unable to open file"},
        {"sum.hex", "Motorola s-record file", "no data read"},
    };
    auto* bytes = static_cast<unsigned char*>(v->getInitialBuffer()->getData());
    for (const Case& c : cases) {
        for (int i = 0; i < 0x100; ++i)
            bytes[i] = static_cast<unsigned char>(0x80 + i);
        clearLog();
        std::unique_ptr<gcDataFile> f(formats.createFileSupport(c.format));
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(v->globalLoadFromFile(path(c.file), f.get(), o)) << c.file;
        bool unchanged = true;
        for (int i = 0; i < 0x100; ++i)
            unchanged = unchanged && bytes[i] == static_cast<unsigned char>(0x80 + i);
        EXPECT_TRUE(unchanged) << c.file << " " << c.format;
        const QStringList errors = logLinesWith(c.file).filter(QRegularExpression("^2 "));
        EXPECT_FALSE(errors.filter(c.reason).isEmpty()) << c.file << ": " << logLines().join(" | ").toStdString();
        EXPECT_EQ(logLinesWith("failed; the buffer is unchanged").size(), 1) << c.file;
    }

    // A file larger than the buffer: the bytes beyond it are counted in the log.
    o->cbFlLtDO->setChecked(false);
    o->inpFlBufferStartAddress->setText("0");
    o->inpFlBufferEndAddress->setText("ff");
    clearLog();
    auto f = binary();
    write("big.bin", QByteArray(0x200, '\x11'));
    EXPECT_TRUE(v->globalLoadFromFile(path("big.bin"), f.get(), o));
    EXPECT_EQ(logLinesWith("big.bin"),
              QStringList{"1 big.bin: 256 of 512 bytes lie outside the buffer window and were ignored"});
    EXPECT_EQ(bytes[0xFF], 0x11);
}

// Loading or changing buffers while a job may program from them is refused.
TEST_F(FileTest, BufferChangesAreRefusedWhileAJobHoldsTheBuffers)
{
    hub.config().dataView.initialBufferSize = 0x1000;
    auto v = makeView();
    gcDataViewOptionWidget* o = v->getActiveBufferOptionWidget();
    QFile in(path("zero.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(QByteArray(0x1000, '\0'));
    in.close();
    const auto* bytes = static_cast<const unsigned char*>(v->getInitialBuffer()->getData());

    // Any dialog that opens anyway is noted and closed.
    int dialogs = 0;
    QObject watchScope;
    auto watch = [&]() { onNextModal([&dialogs](QWidget*) { ++dialogs; }, &watchScope); };

    for (int mode = 0; mode < 2; ++mode) {
        v->setReadOnly(mode == 0);
        programmer.pending = mode == 1;
        clearLog();
        auto f = binary();
        v->globalLoadFromFile(path("zero.bin"), f.get(), o);
        EXPECT_EQ(bytes[0], 0xFF) << mode;
        watch();
        v->globalBfModify();
        v->globalBfRandomize();
        v->globalBfSwapBytes();
        v->uiCtxFillBuffer();
        QTest::qWait(30);
        EXPECT_EQ(dialogs, 0) << mode;
        EXPECT_EQ(logLinesWith("Buffer change refused").size(), 5) << mode;
        QApplication::processEvents();
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    }

    // Saving reads only and goes on.
    clearLog();
    auto f = binary();
    v->globalSaveToFile(path("copy.bin"), f.get(), o);
    EXPECT_EQ(logLinesWith("doWriteFile").size(), 1);

    v->setReadOnly(false);
    programmer.pending = false;
    v->globalLoadFromFile(path("zero.bin"), f.get(), o);
    EXPECT_EQ(bytes[0], 0x00);
}

// A device option page shown while a job or a load changes the buffers must
// not keep the old values: a later edit would write them back to the device.
TEST_F(FileTest, DeviceOptionPagesFollowBufferChanges)
{
    auto v = makeView();
    auto* device = new FakeDevice("D", {true});
    v->selectDevice(device);
    ASSERT_NE(device->page, nullptr);
    gcDataViewOptionWidget* o = v->getActiveBufferOptionWidget();
    ASSERT_NE(o, nullptr);
    QFile in(path("small.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(QByteArray(0x10, '\x5A'));
    in.close();
    v->mpMainTab->setCurrentWidget(device->page);

    // The page takes no edits while a job holds the buffers.
    v->setReadOnly(true);
    EXPECT_FALSE(device->page->isEnabled());

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"job ended", [&] { v->setReadOnly(false); }},
        {"file loaded",
         [&] {
             auto f = binary();
             ASSERT_TRUE(v->globalLoadFromFile(path("small.bin"), f.get(), o));
         }},
        {"buffer changed", [&] { v->handleBufferChanged(nullptr); }},
    };
    for (const Case& c : cases) {
        const int before = device->page->takes;
        c.change();
        EXPECT_EQ(device->page->takes, before + 1) << c.what;
        EXPECT_TRUE(device->page->isEnabled()) << c.what;
    }
}

TEST_F(WindowTest, BufferDialogsListTheTickedBuffers)
{
    auto v = makeView();
    std::unique_ptr<gcBufferChangeDialog> dlg(v->createGlobalBufferChangeDialog());
    EXPECT_EQ(dlg->getBufferDescFromList(0), v->getInitialBuffer());
    EXPECT_EQ(dlg->getBufferDescFromList(1), nullptr);

    v->selectDevice(new FakeDevice("D", {true, false}));
    dlg.reset(v->createGlobalBufferChangeDialog());
    EXPECT_EQ(dlg->getBufferDescFromList(0), nullptr);
    auto* second = qobject_cast<gcDataViewOptionWidget*>(v->mpOptionsTab->widget(1));
    second->cbSBIBD->setChecked(true);
    dlg.reset(v->createGlobalBufferChangeDialog());
    EXPECT_EQ(dlg->getBufferDescFromList(0), second->getDefaultBufferDesc());

    // The window-wide load lists the same buffers.
    int listed = -1;
    onNextModal([&listed](QWidget* w) {
        if (auto* fd = qobject_cast<gcFileDialog*>(w))
            listed = fd->getBufferList()->mpBufferList->topLevelItemCount();
    });
    v->globalFileLoad();
    EXPECT_EQ(listed, 1);

    // Saving entries carry the save range and the signature.
    gcDFInfo* fileInfo = nullptr;
    QString infoId;
    unsigned long long last = 0;
    onNextModal([&](QWidget* w) {
        auto* fd = qobject_cast<gcFileDialog*>(w);
        if (!fd || fd->getBufferList()->mpBufferList->topLevelItemCount() != 1)
            return;
        auto* e = static_cast<gcFileDialogBfEntry*>(fd->getBufferList()->mpBufferList->topLevelItem(0));
        fileInfo = e->getSaveInfo();
        if (fileInfo) {
            infoId = QString::fromStdString(fileInfo->getId());
            last = fileInfo->getLastAddr();
        }
    });
    v->globalFileSave();
    EXPECT_NE(fileInfo, nullptr);
    EXPECT_EQ(infoId, QString("Vantrel"));
    EXPECT_EQ(last, 0xFFu);
}

TEST_F(WindowTest, ModifyHandsTheDialogTheViewsOrganisation)
{
    auto v = makeView();
    v->getActiveEditorWidget()->setLayout16BitLE();
    gcBufferDesc::organize seen = gcBufferDesc::org8Bit;
    void* data = nullptr;
    onNextModal([&](QWidget* w) {
        if (auto* d = qobject_cast<gcBufferChangeDialog*>(w)) {
            seen = d->getBufferDescFromList(0)->getOrganize();
            data = d->getBufferDescFromList(0)->getData();
        }
    });
    v->uiCtxFillBuffer();
    EXPECT_EQ(seen, gcBufferDesc::org16Bit);
    EXPECT_EQ(data, v->getInitialBuffer()->getData());
    EXPECT_EQ(v->getInitialBuffer()->getOrganize(), gcBufferDesc::org8Bit);
}

// The Buffer Options page holds together in its workspace frame: when a device brings larger pages
// and with a larger font the frame grows to the page's minimum, and the frame's smallest size holds
// it too.
TEST_F(WindowTest, BufferOptionsHoldTogetherInTheWorkspaceFrame)
{
    QMdiArea area;
    area.resize(1200, 1000);
    TestView* view = makeView().release();
    QMdiSubWindow* sub = area.addSubWindow(view);
    area.show();
    sub->show();
    sub->adjustSize(); // as the main window places a new view
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    view->selectDevice(new FakeDevice("D", {true, true, true}));
    view->mpMainTab->setCurrentWidget(view->tab);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    settle();
    EXPECT_EQ(layoutFaults(view), QStringList()) << "after the device came";

    QFont larger = view->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    view->setFont(larger);
    settle();
    EXPECT_EQ(layoutFaults(view), QStringList()) << "with a larger font";

    // The user cannot make the frame smaller than its minimum size hint.
    sub->resize(sub->minimumSizeHint());
    settle();
    EXPECT_EQ(layoutFaults(view), QStringList()) << "at the frame's smallest size";
}

TEST_F(WindowTest, WorkspaceActivationSelectsTheView)
{
    QMdiArea area;
    auto* first = new TestView;
    auto* second = new TestView;
    QMdiSubWindow* sub1 = area.addSubWindow(first);
    QMdiSubWindow* sub2 = area.addSubWindow(second);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QSignalSpy selectFirst(first, &gcDataViewWidget::sigWillSelect);
    QSignalSpy selectSecond(second, &gcDataViewWidget::sigWillSelect);
    area.setActiveSubWindow(sub1);
    EXPECT_EQ(selectFirst.count(), 1);
    EXPECT_EQ(selectSecond.count(), 0);
    area.setActiveSubWindow(sub2);
    EXPECT_EQ(selectSecond.count(), 1);
    EXPECT_EQ(selectFirst.count(), 1);
    EXPECT_EQ(selectSecond.last().at(0).value<gcDataViewWidget*>(), second);
}

} // namespace

#include "test_window.moc"
