#include "dataViewTestSupport.h"
#include "gcBufferDesc.h"
#include "gcDataPresenter.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcDataViewEditorWidget.h"
#include "gcDataViewLayout.h"
#include "gcGlobalConfig.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct EditorTest : ::testing::Test {
    HubScope hub;
    std::vector<unsigned char> data;
    gcBufferDesc desc;
    std::unique_ptr<gcDataViewEditorTabWidget> page;
    gcDataViewEditorWidget* ed = nullptr;

    void open(std::size_t size, int layoutIndex, int w = 700, int h = 300)
    {
        hub.config().dataView.fixedCellsPerLine = true;
        data.assign(size, 0);
        desc.setRealBuffer("Buffer", data.data(), size, size, gcBufferDesc::org8Bit);
        page = std::make_unique<gcDataViewEditorTabWidget>(nullptr);
        page->setBuffer(&desc);
        page->uiBufferOrganizeChanged(layoutIndex);
        page->resize(w, h);
        page->show();
        page->activateWindow();
        ed = page->mpDataView;
        ed->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        ASSERT_TRUE(ed->hasFocus());
    }
    unsigned cursor() { return ed->getHighlight()->getCursorAddress(); }
    unsigned sub() { return ed->getHighlight()->getCursorSubAddress(); }
    void type(const char* keys) { QTest::keyClicks(ed, keys); }
};

TEST_F(EditorTest, ByteViewTakesTwoDigitsPerByte)
{
    open(64, 0);
    data[0] = 0x12;
    type("F");
    EXPECT_EQ(data[0], 0xF2);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(sub(), 1u);
    type("3");
    EXPECT_EQ(data[0], 0xF3);
    EXPECT_EQ(cursor(), 1u);
    EXPECT_EQ(sub(), 0u);
    EXPECT_TRUE(ed->isTrackingLocked());
    // A character the cell cannot take changes nothing.
    type("g");
    EXPECT_EQ(data[1], 0x00);
    EXPECT_EQ(cursor(), 1u);
    EXPECT_EQ(sub(), 0u);
}

TEST_F(EditorTest, SixteenBitViewsStoreInTheirByteOrder)
{
    for (auto [index, lo, hi] : {std::tuple{1, 0x34, 0x12}, std::tuple{2, 0x12, 0x34}}) {
        open(64, index);
        type("1234");
        EXPECT_EQ(data[0], lo) << index;
        EXPECT_EQ(data[1], hi) << index;
        EXPECT_EQ(cursor(), 2u);
        EXPECT_EQ(sub(), 0u);
    }
}

TEST_F(EditorTest, JedecViewSetsOneFusePerKey)
{
    open(64, 3);
    type("1");
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(sub(), 1u);
    type("2");
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(sub(), 1u);
    type("101");
    EXPECT_EQ((std::vector<unsigned char>{data[0], data[1], data[2], data[3], data[4]}),
              (std::vector<unsigned char>{1, 1, 0, 1, 0}));
    EXPECT_EQ(cursor(), 4u);
    EXPECT_EQ(sub(), 0u);
}

TEST_F(EditorTest, AsciiColumnWritesEveryCharacter)
{
    open(64, 0);
    ed->setCursorPos(5, 0, "asciiView");
    type("Hi");
    EXPECT_EQ(data[5], 'H');
    EXPECT_EQ(data[6], 'i');
    EXPECT_EQ(cursor(), 7u);
    QTest::keyClick(ed, Qt::Key_Return);
    EXPECT_EQ(data[7], 0x0D);
    // Home and End carry no character.
    QTest::keyClick(ed, Qt::Key_Home);
    QTest::keyClick(ed, Qt::Key_End);
    EXPECT_EQ(cursor(), 8u);
    EXPECT_EQ(data[8], 0);
}

TEST_F(EditorTest, MovesClampToTheUsedRange)
{
    open(64, 1); // 16-bit words, 16 bytes per line
    // Right on the last digit of the last word stays on that word, digit 0.
    ed->setCursorPos(62, 3, "currentContext");
    QTest::keyClick(ed, Qt::Key_Right);
    EXPECT_EQ(cursor(), 62u);
    EXPECT_EQ(sub(), 0u);
    // Left on the first digit of the first word: that word's last digit.
    ed->setCursorPos(0, 0, "currentContext");
    QTest::keyClick(ed, Qt::Key_Left);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(sub(), 3u);
    // Backspace moves left and deletes nothing.
    data[0] = 0xAA;
    QTest::keyClick(ed, Qt::Key_Backspace);
    EXPECT_EQ(sub(), 2u);
    EXPECT_EQ(data[0], 0xAA);

    struct Case {
        unsigned from, fromSub;
        Qt::Key key;
        unsigned to, toSub;
        // clang-format off
    } cases[] = {
        {40, 1, Qt::Key_Down, 56, 1},   // another word of the last row keeps the digit
        {46, 1, Qt::Key_Down, 62, 3},   // lands on the last word exactly: clamped
        {52, 1, Qt::Key_Down, 62, 3},   // beyond: clamped to the last word
        {20, 2, Qt::Key_Up, 4, 2},
        {6, 2, Qt::Key_Up, 0, 0},       // past the first row
        {8, 1, Qt::Key_Right, 8, 2},
        {8, 3, Qt::Key_Right, 10, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        ed->setCursorPos(c.from, c.fromSub, "dataView");
        QTest::keyClick(ed, c.key);
        EXPECT_EQ(cursor(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(sub(), c.toSub) << c.from << " key " << c.key;
    }
}

TEST_F(EditorTest, PageKeysMoveByVisibleRowsLessOne)
{
    open(0x10000, 0);
    const unsigned step = static_cast<unsigned>((ed->getNumLines() - 1) * ed->getBytesPerLine());
    ASSERT_GT(step, 0u);
    ed->setCursorPos(0x20, 1, "dataView");
    QTest::keyClick(ed, Qt::Key_PageDown);
    EXPECT_EQ(cursor(), 0x20 + step);
    EXPECT_EQ(sub(), 1u);
    QTest::keyClick(ed, Qt::Key_PageUp);
    QTest::keyClick(ed, Qt::Key_PageUp);
    EXPECT_EQ(cursor(), 0u);
    EXPECT_EQ(sub(), 0u);
}

TEST_F(EditorTest, ReadOnlyMovesButRefusesTypingAndClicks)
{
    open(64, 0);
    page->setReadOnly(true);
    EXPECT_TRUE(ed->preventEdit());
    ed->handleCursorBlink();
    EXPECT_FALSE(ed->getHighlight()->isCursorVisible());
    type("ff");
    EXPECT_EQ(data[0], 0);
    QTest::keyClick(ed, Qt::Key_Down);
    EXPECT_EQ(cursor(), 16u);
    const QRect r = ed->dataCell(0, 3)->getRect();
    QTest::mouseClick(ed, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(cursor(), 16u);

    page->setReadOnly(false);
    ed->handleCursorBlink();
    EXPECT_TRUE(ed->getHighlight()->isCursorVisible());
}

TEST_F(EditorTest, LeftClicksPlaceTheCursorAndToggleTracking)
{
    open(64, 0);
    const QRect r = ed->dataCell(1, 3)->getRect();
    QTest::mouseMove(ed, r.center());
    QTest::mouseClick(ed, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(cursor(), 0x13u);
    EXPECT_EQ(ed->getCursorContext(), QString("dataView"));
    EXPECT_TRUE(ed->isTrackingLocked());
    // While locked the highlight stays; the next click releases it there.
    const QRect other = ed->dataCell(2, 0)->getRect();
    QTest::mouseClick(ed, Qt::LeftButton, {}, other.center());
    EXPECT_FALSE(ed->isTrackingLocked());
    EXPECT_EQ(cursor(), 0x13u);

    // A click in the ASCII column puts the cursor there.
    gcDataPresenter* line = ed->asciiCell(0);
    const int mw = gcDataPresenter::maxCharWidth();
    QTest::mouseClick(
        ed, Qt::LeftButton, {},
        QPoint(static_cast<int>(line->getXPos()) + 2 + 4 * mw + 1, static_cast<int>(line->getYPos()) + 2));
    EXPECT_EQ(cursor(), 4u);
    EXPECT_EQ(ed->getCursorContext(), QString("asciiView"));
}

TEST_F(EditorTest, OrganizeChoiceSignalsAndUnsupportedLayoutsWarn)
{
    open(64, 0);
    QSignalSpy spy(page.get(), &gcDataViewEditorTabWidget::sigBufferOrganizeChanged);
    page->sbBufferOrganize->setCurrentIndex(3);
    emit page->sbBufferOrganize->activated(3);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(page->getBufferOrganisation(), 4u);
    EXPECT_EQ(page->getLayout()->getLayoutName(), QString("jedec (16vX)"));

    clearLog();
    page->setLayout24Bit();
    EXPECT_EQ(logLinesWith("Layout not supported yet (24-Bit)"), QStringList{"1 Layout not supported yet (24-Bit)"});
    EXPECT_EQ(page->sbBufferOrganize->currentIndex(), 1);
    EXPECT_EQ(spy.count(), 2);
    page->setLayout32Bit();
    EXPECT_EQ(logLinesWith("32-Bit").size(), 1);
    EXPECT_EQ(page->getBufferOrganisation(), 2u);
}

TEST_F(EditorTest, ScrollBarCountsWords)
{
    open(0x400000, 1);
    EXPECT_EQ(page->mpScrollBar->minimum(), 0);
    EXPECT_EQ(page->mpScrollBar->maximum(), 0x200000 - 1);
    page->mpScrollBar->setValue(0x100);
    EXPECT_EQ(ed->getStartAdr(), 0x100);
    page->scrollToAddr(0x20);
    EXPECT_EQ(page->getVisibleStartAddr(), 0x20u);
}

TEST_F(EditorTest, CursorBelowTheRowsScrollsRowByRow)
{
    open(0x10000, 0);
    page->setBufferStart(0x4000);
    page->setBufferSize(0x1000);
    page->scrollToAddr(0);
    EXPECT_EQ(ed->getStartAdr(), 0x4000);
    const int rows = ed->getNumLines();
    // One row below the shown rows: the view moves by exactly one row.
    ed->setCursorPos(static_cast<unsigned>(0x4000 + rows * 16), 0, "dataView");
    EXPECT_EQ(page->mpScrollBar->value(), 16);
    EXPECT_EQ(ed->getStartAdr(), 0x4010);
    // Back above: scrolls up to that row.
    ed->setCursorPos(0x4000, 0, "dataView");
    EXPECT_EQ(ed->getStartAdr(), 0x4000);
}

// A view too narrow for one cell has 0 bytes per line; bringing the cursor
// into view must end instead of stepping by nothing forever.
TEST_F(EditorTest, NarrowViewScrollingTerminates)
{
    hub.config().dataView.fixedCellsPerLine = false;
    data.assign(0x1000, 0);
    desc.setRealBuffer("Buffer", data.data(), 0x1000, 0x1000, gcBufferDesc::org8Bit);
    gcDataViewEditorWidget narrow(nullptr, "narrow");
    narrow.setupLayout(new gcDataViewLayoutHex8);
    narrow.setBuffer(data.data(), 0x1000, 0, 0, 0x1000, false);
    narrow.show();
    narrow.resize(narrow.getDataLeft() + 12, 200);
    ASSERT_EQ(narrow.getBytesPerLine(), 0);
    narrow.setCursorPos(0x800, 0, "dataView");
    EXPECT_EQ(narrow.getHighlight()->getCursorAddress(), 0x800u);
    // A loop that never ends fails the test here instead of hanging the run.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
            std::fprintf(stderr, "NarrowViewScrollingTerminates: scrolling did not end\n");
            std::_Exit(1);
        }
    });
    narrow.setStartAdr(0x900);
    narrow.makeSureAddressVisible(0x10);
    const int start = narrow.getStartAdr();
    narrow.onKeyDown();
    narrow.onKeyPgDn();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    // Nothing can be shown: the view stays inside the buffer and the keys,
    // which step by 0 bytes per line, leave the cursor where it was.
    EXPECT_GE(start, 0);
    EXPECT_LT(start, 0x1000);
    EXPECT_EQ(narrow.getHighlight()->getCursorAddress(), 0x800u);
    EXPECT_EQ(narrow.getStartAdr(), start);
}

TEST_F(EditorTest, CurrentBufferDescCarriesTheViewsOrganisation)
{
    open(0x100, 1);
    clearLog();
    std::unique_ptr<gcBufferDesc> copy(page->createCurrentBufferDesc());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOrganize(), gcBufferDesc::org16Bit);
    EXPECT_EQ(copy->getData(), data.data());
    EXPECT_EQ(desc.getOrganize(), gcBufferDesc::org8Bit);
    ASSERT_EQ(logLines().size(), 2);
    EXPECT_EQ(logLines()[0], "0 createCurrentBufferDesc (Start:0x0) (End:0x7f) (Lyt:idx1)");
    EXPECT_EQ(logLines()[1], "0   orig values:          (Start:0x0) (End:0xff) (Lyt:idx1)");

    gcDataViewEditorTabWidget bare(nullptr);
    EXPECT_EQ(bare.createCurrentBufferDesc(), nullptr);
}

TEST_F(EditorTest, BlinkRedrawsOnlyTheCursorCellAndPausesUnderTheInfoScreen)
{
    open(0x1000, 0, 700, 400);
    ed->renderAll();
    const QRect cell = ed->dataCell(0, 0)->getRect();
    const QColor before = ed->getPixmap()->toImage().pixelColor(cell.left() + 3, cell.top() + 1);
    ed->handleCursorBlink();
    const QColor pulse = ed->getHighlight()->getBlockCursorColor();
    EXPECT_EQ(ed->getPixmap()->toImage().pixelColor(cell.left() + 3, cell.top() + 1), pulse);
    EXPECT_NE(before, pulse);

    page->showContentInfoScreen(true);
    ed->handleCursorBlink();
    EXPECT_EQ(ed->getHighlight()->getBlockCursorColor(), pulse);
}

} // namespace
