#include "dataViewTestSupport.h"
#include "gcDataPresenter.h"
#include "gcDataViewLayout.h"
#include "gcGlobalConfig.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct PresenterTest : ::testing::Test {
    HubScope hub;
    gcDataPresenterHighlight highlight;

    QColor color(int k) { return hub.config().dataView.colorSets[0].colors[k]; }

    // The cell painted with background onto a colour-0 pixmap.
    QImage render(gcDataPresenter& cell)
    {
        QPixmap pm(200, 40);
        pm.fill(color(0));
        QPainter p(&pm);
        cell.paint(p, true);
        p.end();
        return pm.toImage();
    }

    // What the cell should look like: its background and the text.
    QImage expected(gcDataPresenter& cell, const QString& text, int bg, int pen)
    {
        QPixmap pm(200, 40);
        pm.fill(color(0));
        QPainter p(&pm);
        p.setFont(hub.config().dataView.font);
        p.fillRect(cell.getRect(), color(bg));
        p.setPen(color(pen));
        p.drawText(static_cast<int>(cell.getXPos()) + 2,
                   static_cast<int>(cell.getYPos()) + 1 + gcDataPresenter::fontHeight(), text);
        p.end();
        return pm.toImage();
    }
};

TEST_F(PresenterTest, DataCellsDrawTheirWordsInHex)
{
    // Cursor elsewhere so that only the text is drawn.
    highlight.setEditorContext("no context");
    std::vector<unsigned char> b{0x0A, 0x34, 0x12, 0x00, 0x01, 0x00, 0x07, 0x01};
    struct Case {
        std::unique_ptr<gcDataPresenter> cell;
        int addr;
        const char* text;
        unsigned long value;
    } cases[] = {
        {std::make_unique<gcDataPresenterHex8>(4, 4, &highlight), 0, "0a", 0x0A},
        {std::make_unique<gcDataPresenterHex16>(4, 4, &highlight), 1, "1234", 0x1234},
        {std::make_unique<gcDataPresenterHex16BE>(4, 4, &highlight), 1, "3412", 0x3412},
        {std::make_unique<gcDataPresenterContentJedec1>(4, 4, &highlight), 4, "1011", 0x1011},
    };
    for (auto& c : cases) {
        c.cell->setBufferAndAddr(b.data(), static_cast<unsigned>(b.size()), c.addr, static_cast<int>(b.size()) - 1);
        EXPECT_EQ(c.cell->getData(), c.value) << c.text;
        EXPECT_EQ(render(*c.cell), expected(*c.cell, c.text, 1, 5)) << c.text;
    }
}

TEST_F(PresenterTest, AddressCellsDrawTheirNumbers)
{
    std::vector<unsigned char> b(0x20000);
    struct Case {
        std::unique_ptr<gcDataPresenterAddrViewContent> cell;
        int number;
        const char* text;
    } cases[] = {
        {std::make_unique<gcDataPresenterAdr32>(4, 4, &highlight), 0x1234, "00001234"},
        {std::make_unique<gcDataPresenterAdr8>(4, 4, &highlight), 0x1F3, "f3"},
        {std::make_unique<gcDataPresenterAdr16>(4, 4, &highlight), 0x12345, "12345"},
    };
    for (auto& c : cases) {
        c.cell->setBufferAndAddr(b.data(), static_cast<unsigned>(b.size()), c.number, static_cast<int>(b.size()) - 1, 1,
                                 1);
        EXPECT_EQ(render(*c.cell), expected(*c.cell, c.text, 3, 5)) << c.text;
    }
    // A number standing for a byte past the range is not drawn at all.
    gcDataPresenterAdr32 beyond(4, 4, &highlight);
    beyond.setBufferAndAddr(b.data(), 0x100, 0x80, 0xFF, 2, 1); // byte 0x100
    QPixmap empty(200, 40);
    empty.fill(color(0));
    EXPECT_EQ(render(beyond), empty.toImage());
}

TEST_F(PresenterTest, AsciiLineShowsGlyphsOrDots)
{
    highlight.setEditorContext("no context");
    // Control characters draw as a dot whatever the font has for them: a TAB
    // drawn raw would shift the rest of the line.
    std::vector<unsigned char> b{'A', 'b', 0x00, '7', 0x09, 0x7F, 0x1F, 'z'};
    gcDataPresenterAscii line(4, 4, &highlight);
    line.setStringLength(8);
    line.setBufferAndAddr(b.data(), 8, 0, 7);
    QImage img(200, 40, QImage::Format_ARGB32);
    {
        QPixmap pm(200, 40);
        pm.fill(color(0));
        QPainter p(&pm);
        line.paint(p, true);
        p.end();
        img = pm.toImage();
    }
    EXPECT_EQ(img, expected(line, "Ab.7...z", 1, 7));

    // Without a buffer nothing is drawn.
    gcDataPresenterAscii unbound(4, 4, &highlight);
    QPixmap pm(200, 40);
    pm.fill(color(0));
    QPainter p(&pm);
    unbound.paint(p, true);
    p.end();
    QPixmap empty(200, 40);
    empty.fill(color(0));
    EXPECT_EQ(pm.toImage(), empty.toImage());
}

TEST_F(PresenterTest, HexEditingReplacesTheDigitAtTheCursor)
{
    struct Case {
        const char* name;
        std::unique_ptr<gcDataPresenter> cell;
        unsigned sub;
        char key;
        bool taken;
        std::vector<unsigned char> after;
    };
    std::vector<Case> cases;
    cases.push_back({"F at 0", std::make_unique<gcDataPresenterHex8>(0, 0, &highlight), 0, 'F', true, {0xF2, 0x34}});
    cases.push_back({"f at 0", std::make_unique<gcDataPresenterHex8>(0, 0, &highlight), 0, 'f', true, {0xF2, 0x34}});
    cases.push_back({"3 at 1", std::make_unique<gcDataPresenterHex8>(0, 0, &highlight), 1, '3', true, {0x13, 0x34}});
    cases.push_back(
        {"g refused", std::make_unique<gcDataPresenterHex8>(0, 0, &highlight), 0, 'g', false, {0x12, 0x34}});
    cases.push_back(
        {"sub beyond", std::make_unique<gcDataPresenterHex8>(0, 0, &highlight), 5, 'a', true, {0x12, 0x34}});
    // Sub-address 0 of a little-endian word is the high nibble of the second byte.
    cases.push_back({"le high", std::make_unique<gcDataPresenterHex16>(0, 0, &highlight), 0, 'a', true, {0x12, 0xA4}});
    cases.push_back({"le low", std::make_unique<gcDataPresenterHex16>(0, 0, &highlight), 3, 'b', true, {0x1B, 0x34}});
    cases.push_back(
        {"be high", std::make_unique<gcDataPresenterHex16BE>(0, 0, &highlight), 0, 'a', true, {0xA2, 0x34}});
    cases.push_back({"be low", std::make_unique<gcDataPresenterHex16BE>(0, 0, &highlight), 3, 'b', true, {0x12, 0x3B}});
    for (auto& c : cases) {
        std::vector<unsigned char> b{0x12, 0x34};
        highlight.setCursorPosition(0, c.sub);
        c.cell->setBufferAndAddr(b.data(), 2, 0, 1);
        EXPECT_EQ(c.cell->handleEdit(c.key), c.taken) << c.name;
        EXPECT_EQ(b, c.after) << c.name;
    }
}

TEST_F(PresenterTest, JedecAndAsciiEditing)
{
    std::vector<unsigned char> b(64, 0);
    gcDataPresenterContentJedec1 fuse(0, 0, &highlight);
    fuse.setBufferAndAddr(b.data(), 48, 40, 47);
    highlight.setCursorPosition(40, 2);
    EXPECT_TRUE(fuse.handleEdit('1'));
    EXPECT_EQ(b[42], 1);
    EXPECT_FALSE(fuse.handleEdit('x'));
    EXPECT_TRUE(fuse.handleEdit('0'));
    EXPECT_EQ(b[42], 0);
    // A sub-address past the range writes nothing outside it.
    fuse.setBufferAndAddr(b.data(), 44, 40, 43);
    highlight.setCursorPosition(40, 9);
    EXPECT_TRUE(fuse.handleEdit('1'));
    EXPECT_EQ(b[49], 0);

    gcDataPresenterAscii line(0, 0, &highlight);
    line.setStringLength(16);
    line.setBufferAndAddr(b.data(), 48, 0, 47);
    for (char c : {'Q', '\r', '\x01'}) {
        highlight.setCursorPosition(5, 0);
        EXPECT_TRUE(line.handleEdit(c));
        EXPECT_EQ(b[5], static_cast<unsigned char>(c));
    }

    // Without a highlight nothing is taken.
    gcDataPresenterHex8 loose(0, 0, nullptr);
    loose.setBufferAndAddr(b.data(), 48, 0, 47);
    EXPECT_FALSE(loose.handleEdit('1'));
}

TEST_F(PresenterTest, AddressChecksKeepWholeWordsInRangeAndBuffer)
{
    std::vector<unsigned char> b(16, 0xAB);
    gcDataPresenterHex16 word(0, 0, &highlight);
    // Second byte past the shown range: not shown, edits refused.
    word.setBufferAndAddr(b.data(), 16, 6, 6);
    EXPECT_FALSE(word.checkAdr());
    EXPECT_EQ(word.getData(), 0u);
    highlight.setCursorPosition(6, 0);
    EXPECT_FALSE(word.handleEdit('1'));
    EXPECT_EQ(b[6], 0xAB);
    // Past the buffer though inside the range.
    word.setBufferAndAddr(b.data(), 16, 15, 100);
    EXPECT_FALSE(word.checkAdr());
    word.setBufferAndAddr(b.data(), 16, 14, 100);
    EXPECT_TRUE(word.checkAdr());
    EXPECT_FALSE(word.checkAdr(-2));

    // Nothing bound: every check fails.
    gcDataPresenterHex8 unbound(0, 0, &highlight);
    EXPECT_FALSE(unbound.checkAdr(0));

    gcDataPresenterAscii line(0, 0, &highlight);
    line.setStringLength(8);
    line.setBufferAndAddr(b.data(), 16, 8, 10);
    EXPECT_TRUE(line.checkAdr(10));
    EXPECT_FALSE(line.checkAdr(11));
    EXPECT_TRUE(line.isInAddr(15));
    EXPECT_FALSE(line.isInAddr(16));
    EXPECT_EQ(line.getColumnAdr(7), 15);
    EXPECT_EQ(line.getColumnAdr(8), -1);
}

TEST_F(PresenterTest, GeometryAndCursorOffsets)
{
    const int mw = gcDataPresenter::maxCharWidth();
    gcDataPresenterHex8 cell(100, 20, &highlight);
    EXPECT_EQ(cell.sizeHint(), QSize(mw * 2 + 4, gcDataPresenter::fontHeight() + gcDataPresenter::fontAscent() / 2));
    EXPECT_EQ(cell.mapAbsCoordToCharIndex(101, 0), -1);
    EXPECT_EQ(cell.mapAbsCoordToCharIndex(102, 0), 0);
    EXPECT_EQ(cell.mapAbsCoordToCharIndex(102 + mw, 0), 1);
    EXPECT_EQ(cell.mapAbsCoordToCharIndex(102 + 2 * mw, 0), -1);

    // A sub-address of 3 in a byte cell is drawn and stored as 1.
    highlight.setCursorPosition(0, 3);
    EXPECT_EQ(cell.getCursorOffset(), mw);
    EXPECT_EQ(highlight.getCursorSubAddress(), 1u);

    gcDataPresenterContentJedec1 fuse(0, 0, &highlight);
    highlight.setCursorPosition(0, 3);
    EXPECT_EQ(fuse.getCursorOffset(), 3 * mw);

    gcDataPresenterAscii line(0, 0, &highlight);
    std::vector<unsigned char> b(32);
    line.setBufferAndAddr(b.data(), 32, 16, 31);
    highlight.setCursorPosition(19, 0);
    EXPECT_EQ(line.getCursorOffset(), 3 * mw);
}

TEST_F(PresenterTest, PrototypesCloneTheirOwnClassAtDefaults)
{
    gcDataPresenterHex16BE proto(0, 0, nullptr);
    proto.setStringLength(9);
    std::unique_ptr<gcDataPresenter> clone(proto.createObject(5, 6, &highlight));
    ASSERT_NE(dynamic_cast<gcDataPresenterHex16BE*>(clone.get()), nullptr);
    EXPECT_EQ(clone->getNumChars(), 4);
    EXPECT_EQ(clone->getXPos(), 5u);
    EXPECT_EQ(clone->getYPos(), 6u);
    EXPECT_EQ(clone->getContext(), QString("dataView"));

    gcDataPresenter base(0, 0, nullptr);
    gcDataPresenterDataViewContent data(0, 0, nullptr);
    gcDataPresenterAsciiViewContent ascii(0, 0, nullptr);
    gcDataPresenterAddrViewContent adr(0, 0, nullptr);
    for (gcDataPresenter* p : std::initializer_list<gcDataPresenter*>{&base, &data, &ascii, &adr})
        EXPECT_EQ(p->createObject(0, 0, &highlight), nullptr);
}

TEST(Highlight, BlockCursorPulsesBetween215And255)
{
    gcDataPresenterHighlight h;
    h.updateCursor();
    EXPECT_EQ(h.getBlockCursorColor(), QColor(215, 215, 215));
    // Tick 2 turns at the floor, then 1 per tick up to the ceiling.
    h.updateCursor();
    EXPECT_EQ(h.getBlockCursorColor(), QColor(215, 215, 215));
    for (int i = 0; i < 40; ++i)
        h.updateCursor();
    EXPECT_EQ(h.getBlockCursorColor(), QColor(255, 255, 255));
    h.updateCursor();
    EXPECT_EQ(h.getBlockCursorColor(), QColor(254, 254, 254));

    h.selectColorSet(7);
    EXPECT_EQ(h.getColorSet(), 2);
    h.selectColorSet(-1);
    EXPECT_EQ(h.getColorSet(), 0);

    h.setMousePointsToAsciiView();
    h.setMousePointingAdr(4);
    EXPECT_FALSE(h.mousePointsToAsciiView());
    EXPECT_EQ(h.getEditorContext(), QString("no context"));
}

TEST(Layouts, TableOfLayouts)
{
    qtTestApp();
    struct Case {
        std::unique_ptr<gcDataViewLayout> layout;
        const char* name;
        int entries, organize, wordLength, numAddresses, multiply;
        bool header, ascii;
    } cases[] = {
        {std::make_unique<gcDataViewLayoutHex8>(), "hex8", 16, 0, 1, 1, 1, true, true},
        {std::make_unique<gcDataViewLayoutHex16>(), "hex16 (little endian)", 8, 1, 2, 2, 1, true, true},
        {std::make_unique<gcDataViewLayoutHex16BE>(), "hex16 (big endian)", 8, 1, 2, 2, 1, true, true},
        {std::make_unique<gcDataViewLayoutJedec1>(), "jedec (16vX)", 8, 4, 4, 4, 4, false, false},
    };
    for (auto& c : cases) {
        gcDataViewLayout& l = *c.layout;
        EXPECT_EQ(l.getLayoutName(), QString(c.name));
        EXPECT_EQ(l.numLineEntrys(), c.entries) << c.name;
        EXPECT_EQ(l.getBufferOrganize(), c.organize) << c.name;
        ASSERT_NE(l.getPresenterBase(), nullptr);
        EXPECT_EQ(l.getPresenterBase()->getWordLength(), c.wordLength) << c.name;
        EXPECT_EQ(l.getPresenterBase()->getNumAddresses(), c.numAddresses) << c.name;
        EXPECT_EQ(l.getPresenterBase()->getAddressMultiply(), c.multiply) << c.name;
        EXPECT_EQ(l.getAdrOffsetPresenter() != nullptr, c.header) << c.name;
        EXPECT_EQ(l.getAsciiViewPresenter() != nullptr, c.ascii) << c.name;
        EXPECT_NE(dynamic_cast<gcDataPresenterAdr32*>(l.getAdrAbsPresenter()), nullptr);
        EXPECT_EQ(dynamic_cast<gcDataPresenterAdr32*>(l.getAddrCurrentPresenter()) != nullptr, c.ascii) << c.name;
    }
}

} // namespace
