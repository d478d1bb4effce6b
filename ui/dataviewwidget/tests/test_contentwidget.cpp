#include "dataViewTestSupport.h"
#include "gcDataPresenter.h"
#include "gcDataViewContentWidget.h"
#include "gcDataViewLayout.h"
#include "gcGlobalConfig.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct ContentWidgetTest : ::testing::Test {
    HubScope hub;
    std::vector<unsigned char> data = countingBytes(0x2000);

    std::unique_ptr<gcDataViewContentWidget> makeView(gcDataViewLayout* layout, int w, int h)
    {
        auto v = std::make_unique<gcDataViewContentWidget>(nullptr, "view");
        v->setupLayout(layout);
        v->show();
        v->resize(w, h);
        return v;
    }
    QColor color(int k) { return hub.config().dataView.colorSets[0].colors[k]; }
};

// The test font, and whatever the machine gives for the usual monospace names:
// the line reflows the same way with each.
TEST_F(ContentWidgetTest, CellsPerLineReflowAndKeepRoomForAscii)
{
    std::vector<QFont> fonts{hub.config().dataView.font};
    for (const char* family : {"monospace", "fixed", "Noto Sans Mono"}) {
        QFont f(QString::fromLatin1(family), 10);
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
        fonts.push_back(f);
    }
    for (const QFont& font : fonts) {
        SCOPED_TRACE(QFontInfo(font).family().toStdString());
        hub.config().dataView.font = font;
        auto v = makeView(new gcDataViewLayoutHex8, 300, 200);
        const int narrowCells = v->getCellsPerLine();
        v->resize(900, 200);
        const int wideCells = v->getCellsPerLine();
        EXPECT_GT(wideCells, narrowCells);
        EXPECT_GT(narrowCells, 0);
        // A cell is as wide as its two digits, not as the font's widest symbol.
        EXPECT_LE(v->getCellWidth(), 2 * QFontMetrics(font).horizontalAdvance(QLatin1Char('W')) + 8);
        // The widest n whose data and ASCII widths fit.
        const int s = v->getCellWidth() + v->getCellSpacing();
        auto fits = [&](int n) { return (900 - v->getMinAsciiViewWidth(n) - v->getDataLeft() - 10) / s >= n; };
        EXPECT_TRUE(fits(wideCells));
        EXPECT_FALSE(fits(wideCells + 1));
        v->getMinAsciiViewWidth(wideCells); // restore the prototype's length

        // Too narrow for one cell and its character.
        v->resize(v->getDataLeft() + 12, 200);
        EXPECT_EQ(v->getCellsPerLine(), 0);
        EXPECT_EQ(v->getBytesPerLine(), 0);
        EXPECT_EQ(v->mapDataViewCoordToAddr(v->getDataLeft() + 2, v->getDataTop() + 2), -1);
    }
}

TEST_F(ContentWidgetTest, FixedLineWidthPinsTheWidth)
{
    hub.config().dataView.fixedCellsPerLine = true;
    for (auto [layout, cells] : {std::pair<gcDataViewLayout*, int>{new gcDataViewLayoutHex8, 16},
                                 {new gcDataViewLayoutHex16, 8},
                                 {new gcDataViewLayoutJedec1, 8}}) {
        auto v = makeView(layout, 300, 200);
        EXPECT_EQ(v->getCellsPerLine(), cells);
        EXPECT_EQ(v->minimumWidth(), v->getContentWidth());
        EXPECT_EQ(v->maximumWidth(), v->getContentWidth());
        EXPECT_GE(v->getPixmap()->width(), v->getContentWidth());
    }
}

TEST_F(ContentWidgetTest, HeightOfDataTopGivesOneLineAndATallerPixmap)
{
    auto v = makeView(new gcDataViewLayoutHex8, 600, 200);
    v->resize(600, v->getDataTop());
    EXPECT_EQ(v->getNumLines(), 1);
    EXPECT_EQ(v->getPixmap()->height(), v->getDataTop() + v->getLineHeight());
}

TEST_F(ContentWidgetTest, LayoutChangeKeepsTheFirstShownByte)
{
    hub.config().dataView.fixedCellsPerLine = true;
    auto v = makeView(new gcDataViewLayoutHex8, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0, 0, 0x2000, false);
    v->setStartAdr(0x101);
    v->setupLayout(new gcDataViewLayoutHex16);
    EXPECT_EQ(v->getStartAdr(), 0x80);
    v->setupLayout(new gcDataViewLayoutHex8);
    EXPECT_EQ(v->getStartAdr(), 0x100);
    v->setupLayout(new gcDataViewLayoutJedec1);
    EXPECT_EQ(v->getStartAdr(), 0x40);
    EXPECT_EQ(v->getBytesPerLine(), 32);
}

TEST_F(ContentWidgetTest, StartAddressCountsWordsFromTheUsedStart)
{
    auto v = makeView(new gcDataViewLayoutHex16, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0x1000, 0x1000, 0x800, false);
    EXPECT_EQ(v->getStartAdr(), 0x800);
    v->setStartAdr(3);
    EXPECT_EQ(v->getStartAdr(), 0x803);
    v->setStartAdr(-5);
    EXPECT_EQ(v->getStartAdr(), 0x800);
}

TEST_F(ContentWidgetTest, JedecLinesCountFusesWithoutHeadersOrAscii)
{
    hub.config().dataView.fixedCellsPerLine = true;
    auto v = makeView(new gcDataViewLayoutJedec1, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0, 0, 0x2000, false);
    v->renderAll();
    EXPECT_EQ(v->getCellsPerLine(), 8);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(v->lineAddressCell(l)->getData(), 0x20u * l);
    EXPECT_EQ(v->headerCell(0), nullptr);
    EXPECT_EQ(v->asciiCell(0), nullptr);
    EXPECT_EQ(v->dataCell(1, 0)->getAddr(), 32);
}

TEST_F(ContentWidgetTest, RelativeLineAddressesAndAbsoluteHeaders)
{
    hub.config().dataView.fixedCellsPerLine = true;
    auto v = makeView(new gcDataViewLayoutHex8, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0x400, 0x0, 0x100, false);
    v->renderAll();
    EXPECT_TRUE(v->isRelativeAddresses());
    EXPECT_EQ(v->lineAddressCell(0)->getData(), 0u);
    EXPECT_EQ(v->lineAddressCell(1)->getData(), 0x10u);
    EXPECT_EQ(v->headerCell(0)->getData(), 0x400u);
    EXPECT_EQ(v->dataCell(0, 0)->getAddr(), 0x400);
    EXPECT_EQ(v->dataCell(0, 0)->getData(), 0x00u);
}

TEST_F(ContentWidgetTest, LastLineShowsOnlyTheRemainingWords)
{
    hub.config().dataView.fixedCellsPerLine = true;
    auto v = makeView(new gcDataViewLayoutHex8, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0, 0, 37, false);
    v->renderAll();
    EXPECT_EQ(v->asciiCell(2)->getNumChars(), 5);
    EXPECT_TRUE(v->dataCell(2, 4)->checkAdr());
    EXPECT_FALSE(v->dataCell(2, 5)->checkAdr());
    EXPECT_FALSE(v->lineAddressCell(3)->checkAdr());

    // A 16-bit word running past the used end is not shown.
    v->setupLayout(new gcDataViewLayoutHex16);
    v->setBuffer(data.data(), 0x2000, 0, 0, 37, false);
    v->renderAll();
    EXPECT_TRUE(v->dataCell(2, 1)->checkAdr());  // bytes 34, 35
    EXPECT_FALSE(v->dataCell(2, 2)->checkAdr()); // bytes 36, 37
    EXPECT_EQ(v->asciiCell(2)->getNumChars(), 4);
}

TEST_F(ContentWidgetTest, MouseHighlightMirrorsBetweenAreas)
{
    hub.config().dataView.fixedCellsPerLine = true;
    auto v = makeView(new gcDataViewLayoutHex8, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0, 0, 0x2000, false);
    v->renderAll();
    gcDataPresenterHighlight* h = v->getHighlight();

    gcDataPresenter* cell = v->dataCell(1, 2);
    const QRect r = cell->getRect();
    v->handleMouseMotion(r.center().x(), r.center().y());
    EXPECT_EQ(h->getMousePointingAdr(), 0x12);
    EXPECT_TRUE(h->mousePointsToDataView());

    // The gap between two cells changes nothing.
    v->handleMouseMotion(r.right() + 3, r.center().y());
    EXPECT_EQ(h->getMousePointingAdr(), 0x12);

    // A character of the ASCII column: framed there, the data cell filled.
    gcDataPresenter* line = v->asciiCell(1);
    const int mw = gcDataPresenter::maxCharWidth();
    v->handleMouseMotion(static_cast<int>(line->getXPos()) + 2 + 5 * mw + 1, static_cast<int>(line->getYPos()) + 2);
    EXPECT_EQ(h->getMousePointingAdr(), 0x15);
    EXPECT_TRUE(h->mousePointsToAsciiView());
    const QRect filled = v->dataCell(1, 5)->getRect();
    EXPECT_EQ(v->getPixmap()->toImage().pixelColor(filled.topLeft()), color(9));
    // The previous cell was redrawn without its frame.
    EXPECT_EQ(v->getPixmap()->toImage().pixelColor(r.topLeft()), color(1));
}

TEST_F(ContentWidgetTest, SingleCellRedrawTouchesOnlyThatCell)
{
    hub.config().dataView.fixedCellsPerLine = true;
    auto v = makeView(new gcDataViewLayoutHex8, 600, 200);
    v->setBuffer(data.data(), 0x2000, 0, 0, 0x2000, false);
    v->getHighlight()->setEditorContext("none");
    v->renderAll();
    data[3] = 0xEE;
    data[4] = 0xEE;
    v->redrawDataViewAddress(3);
    const QImage partial = v->getPixmap()->toImage();
    v->renderAll();
    const QImage full = v->getPixmap()->toImage();
    const QRect cell3 = v->dataCell(0, 3)->getRect();
    const QRect cell4 = v->dataCell(0, 4)->getRect();
    EXPECT_EQ(partial.copy(cell3), full.copy(cell3));
    EXPECT_NE(partial.copy(cell4), full.copy(cell4));
}

TEST_F(ContentWidgetTest, WithoutLayoutOrBufferOnlyTheBackground)
{
    auto v = makeView(nullptr, 400, 300);
    v->renderAll();
    EXPECT_EQ(v->mapDataViewCoordToAddr(50, 50), -1);
    EXPECT_EQ(v->getPixmap()->toImage().pixelColor(100, 100), color(0));

    v->setupLayout(new gcDataViewLayoutHex8);
    v->renderAll();
    const QImage img = v->getPixmap()->toImage();
    const QRect cell = v->dataCell(0, 0)->getRect();
    EXPECT_EQ(img.pixelColor(cell.center()), color(0));
    EXPECT_EQ(img.pixelColor(1, 1), color(0)); // no header band without a buffer
}

} // namespace
