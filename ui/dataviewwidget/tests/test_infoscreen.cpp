#include "dataViewTestSupport.h"
#include "gcContentInfoScreen.h"
#include "gcDataPresenter.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcDataViewEditorWidget.h"
#include "gcDataViewLayout.h"

#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(InfoScreenTexts, ValueLines)
{
    struct Case {
        unsigned long value;
        QStringList texts;
    } cases[] = {
        {0x41, {"0x41", "65", "1000001", "\"A\""}},
        {0, {"0x0", "0", "0", QString("\"") + QChar(0) + "\""}},
        {0x20AC, {"0x20ac", "8364", "10000010101100", QString("\"") + QChar(0x20AC) + "\""}},
        {0x1011, {"0x1011", "4113", "1000000010001", QString("\"") + QChar(0x1011) + "\""}},
        {0x12345, {"0x12345", "74565", "10010001101000101", QString("\"") + QChar(0x2345) + "\""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gcContentInfoScreen::valueTexts(c.value), c.texts) << c.value;
}

struct InfoScreenTest : ::testing::Test {
    HubScope hub;
    std::vector<unsigned char> data = countingBytes(0x1000);
    std::unique_ptr<gcDataViewEditorWidget> view;

    void open(int w, int h)
    {
        hub.config().dataView.fixedCellsPerLine = false;
        view = std::make_unique<gcDataViewEditorWidget>(nullptr, "view");
        view->setupLayout(new gcDataViewLayoutHex8);
        view->setBuffer(data.data(), 0x1000, 0, 0, 0x1000, false);
        view->show();
        view->resize(w, h);
        view->activateWindow();
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
};

TEST_F(InfoScreenTest, PanelAndButtonsSitCentred)
{
    open(800, 600);
    gcContentInfoScreen* info = view->getInfoScreen();
    const QSize size = info->getRect().size();
    EXPECT_GE(size.width(), 320);
    EXPECT_GE(size.height(), 240);
    EXPECT_EQ(info->getRect(), QRect(QPoint(400 - size.width() / 2, 300 - size.height() / 2), size));
    const QPoint corner = info->getRect().topRight();
    EXPECT_EQ(info->getCloseButton()->getRect(), QRect(corner.x() - 11, corner.y() + 1, 11, 11));
    EXPECT_EQ(info->getMoveButton()->getRect(), QRect(corner.x() - 22, corner.y() + 1, 11, 11));

    view->resize(size.width() - 2, 600);
    EXPECT_TRUE(info->getRect().isEmpty());
    view->resize(800, size.height() - 2);
    EXPECT_TRUE(info->getRect().isEmpty());

    gcContentInfoScreen orphan(nullptr);
    EXPECT_EQ(orphan.getCloseButton(), nullptr);
    EXPECT_TRUE(orphan.getRect().isEmpty());
}

// The panel grows with its fonts so that the widest texts fit: 16 binary digits
// beside the labels, a 32-bit address, four value rows below the title.
TEST(InfoScreenLayout, TheWidestTextsFitThePanel)
{
    qtTestApp();
    const auto l = gcContentInfoScreen::measure();
    const QFontMetrics text(gcContentInfoScreen::textFont());
    EXPECT_LE(l.valueX + text.horizontalAdvance(QString(16, QLatin1Char('1'))), l.size.width() - 1);
    EXPECT_LE(10 + text.horizontalAdvance("Byte Address: 0xffffffff"), l.size.width() - 1);
    EXPECT_GE(l.valueX, 10 + text.horizontalAdvance("Data (bin):"));
    EXPECT_GE(l.rowStep, text.height());
    EXPECT_LE(l.firstValueY + 3 * l.rowStep + text.descent(), l.size.height() - 1);
    EXPECT_GE(l.firstValueY - l.addressY, text.height());
}

TEST_F(InfoScreenTest, HighlightFeedsAddressAndCellValue)
{
    open(640, 480);
    view->showContentInfoScreen(true);
    view->renderAll();
    gcContentInfoScreen* info = view->getInfoScreen();
    view->doHighlightDataViewAddress(0x21);
    EXPECT_EQ(info->getCurrentAddr(), 0x21u);
    EXPECT_EQ(info->getCurrentValue(), 0x21u);

    // In a 16-bit view an ASCII character shows its own address and its word.
    view->setupLayout(new gcDataViewLayoutHex16BE);
    view->renderAll();
    view->doHighlightAsciiViewAddress(0x21);
    EXPECT_EQ(info->getCurrentAddr(), 0x21u);
    EXPECT_EQ(info->getCurrentValue(), 0x2021u);

    // The panel is drawn over the view with a white frame.
    const QImage img = view->getPixmap()->toImage();
    const QPoint corner = info->getRect().topLeft();
    EXPECT_EQ(img.pixelColor(corner), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(corner + QPoint(100, 0)), QColor(255, 255, 255));
}

TEST_F(InfoScreenTest, ButtonsTakeTheirPressesAndHover)
{
    open(640, 480);
    view->showContentInfoScreen(true);
    view->renderAll();

    // Hover paints the button white.
    gcContentInfoScreenButton* move = view->getInfoScreen()->getMoveButton();
    QTest::mouseMove(view.get(), move->getRect().center());
    EXPECT_TRUE(move->isHover());
    view->renderAll();
    EXPECT_EQ(view->getPixmap()->toImage().pixelColor(move->getRect().topLeft() + QPoint(1, 5)), QColor(255, 255, 255));
    QTest::mouseMove(view.get(), QPoint(5, 5));
    EXPECT_FALSE(move->isHover());

    // While the panel shows, a press beside the buttons reaches the editor.
    const QRect cell = view->dataCell(0, 2)->getRect();
    QTest::mouseMove(view.get(), cell.center());
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(view->getHighlight()->getCursorAddress(), 2u);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, cell.center()); // release the lock

    // The move button changes nothing; the close button hides the panel.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, move->getRect().center());
    EXPECT_TRUE(view->isContentInfoScreenVisible());
    EXPECT_FALSE(view->isTrackingLocked());
    const unsigned cursorBefore = view->getHighlight()->getCursorAddress();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, view->getInfoScreen()->getCloseButton()->getRect().center());
    EXPECT_FALSE(view->isContentInfoScreenVisible());
    EXPECT_EQ(view->getHighlight()->getCursorAddress(), cursorBefore);
}

// A hidden panel takes neither hovers nor presses where its buttons would be.
TEST_F(InfoScreenTest, HiddenPanelLetsPressesThrough)
{
    // Wide enough that the panel's corner lies over data cells, not the ASCII column.
    open(1280, 480);
    ASSERT_FALSE(view->isContentInfoScreenVisible());
    const QPoint spot = view->getInfoScreen()->getCloseButton()->getRect().center();
    const int addr = view->mapDataViewCoordToAddr(spot.x(), spot.y());
    ASSERT_GE(addr, 0);
    QTest::mouseMove(view.get(), spot);
    EXPECT_FALSE(view->getInfoScreen()->getCloseButton()->isHover());
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, spot);
    EXPECT_EQ(view->getHighlight()->getCursorAddress(), static_cast<unsigned>(addr));
}

} // namespace
