#include "gcDeviceAccess.h"
#include "gcDeviceBufferDesc.h"
#include "gcDeviceOptionWidgetBase.h"
#include "gcHdwAccess.h"
#include "gcHdwAccessInfo.h"
#include "qtTestApp.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <sstream>

namespace {

// --- device buffer description ---

TEST(DeviceBufferDesc, IdFollowsRealAndVirtualBuffers)
{
    std::array<char, 64> block{};
    gcDeviceBufferDesc real;
    EXPECT_EQ(real.getId(), -1);

    real.setRealBuffer("Code", block.data(), 64, 48, 7, gcBufferDesc::org16Bit);
    EXPECT_EQ(real.getId(), 7);
    EXPECT_EQ(real.getName(), QString("Code"));
    EXPECT_EQ(real.getDeviceSize(), 48u);
    EXPECT_EQ(real.getOrganize(), gcBufferDesc::org16Bit);

    gcDeviceBufferDesc window;
    window.setRealBuffer("x", block.data(), 64, 64, 3, gcBufferDesc::org8Bit);
    window.setVirtualBuffer("Window", &real, 16, 0, 16, gcBufferDesc::org8Bit);
    EXPECT_EQ(window.getId(), -1);
    EXPECT_TRUE(window.isVirtual());
    EXPECT_EQ(window.getPhysicalDependsOn(), &real);

    real.clear();
    EXPECT_EQ(real.getId(), -1);
    EXPECT_EQ(real.getData(), nullptr);
}

TEST(DeviceBufferDesc, CopiesCarryTheIdAndNullSourceChangesNothing)
{
    std::array<char, 32> block{};
    gcDeviceBufferDesc real;
    real.setRealBuffer("Data", block.data(), 32, 32, 5, gcBufferDesc::org8Bit);

    gcDeviceBufferDesc merged(&real);
    EXPECT_EQ(merged.getId(), 5);
    EXPECT_EQ(merged.getName(), QString("Data"));
    EXPECT_EQ(merged.getData(), block.data());

    gcDeviceBufferDesc fromNull(nullptr);
    EXPECT_EQ(fromNull.getId(), -1);

    merged.copyFrom(static_cast<gcDeviceBufferDesc*>(nullptr));
    EXPECT_EQ(merged.getId(), 5);
    EXPECT_EQ(merged.getName(), QString("Data"));
}

// --- interface defaults ---

TEST(PluginInterfaces, DefaultsAreHarmless)
{
    gcHdwAccess hdw;
    EXPECT_EQ(hdw.getInfo(), nullptr);
    EXPECT_TRUE(hdw.getDeviceDefID().isEmpty());
    EXPECT_EQ(hdw.createDevice(nullptr, 0), nullptr);
    EXPECT_FALSE(hdw.isConnected());
    EXPECT_FALSE(hdw.doInitWriteDevice(nullptr));
    EXPECT_FALSE(hdw.doStartAction());
    EXPECT_FALSE(hdw.isActionPending());
    EXPECT_FALSE(hdw.isFinished());
    EXPECT_EQ(hdw.getActionProgress(), 0);

    gcHdwAccessInfo info;
    EXPECT_TRUE(info.getShortName().isEmpty());
    EXPECT_EQ(info.getPixmap(), nullptr);
    EXPECT_TRUE(info.getCurrentDeviceActionText().isNull());

    gcDeviceAccess dev(&hdw, nullptr, 0);
    EXPECT_FALSE(dev.isValid());
    EXPECT_EQ(dev.getNumBuffers(), 0u);
    EXPECT_EQ(dev.getBuffer(0), nullptr);
    EXPECT_EQ(dev.createDeviceConfigDialog(nullptr), nullptr);
}

// --- option page base ---

class CountingPage : public gcDeviceOptionWidgetBase {
public:
    CountingPage() : gcDeviceOptionWidgetBase(nullptr, "page") {}
    int made = 0;
    void makeSettings() override { ++made; }
    void change(bool v) { uiOptionChanged(v); }
    void change(int v) { uiOptionChanged(v); }
    void change(const QString& v) { uiOptionChanged(v); }
};

// Captures standard error for one scope.
class CerrCapture {
public:
    CerrCapture() : old(std::cerr.rdbuf(buf.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old); }
    std::string text() const { return buf.str(); }

private:
    std::ostringstream buf;
    std::streambuf* old;
};

TEST(DeviceOptionPage, OptionChangesWriteBackUnlessPrevented)
{
    qtTestApp();
    CountingPage page;
    {
        CerrCapture err;
        page.change(true);
        page.change(3);
        page.change(QString("x"));
        EXPECT_EQ(page.made, 3);
        EXPECT_EQ(err.text(), "uiOptionChanged()\nuiOptionChanged()\nuiOptionChanged()\n");
    }
    page.preventMakeSettings(true);
    {
        CerrCapture err;
        page.change(true);
        EXPECT_EQ(err.text(), "uiOptionChanged()\n");
    }
    EXPECT_EQ(page.made, 3);

    // takeSettings leaves the flag cleared again.
    page.takeSettings();
    EXPECT_FALSE(page.isMakeSettingsPrevented());
    EXPECT_FALSE(page.setDevice(nullptr));
}

TEST(DeviceOptionPage, MarkDangerousTintsAndRestores)
{
    qtTestApp();
    gcDeviceOptionWidgetBase page(nullptr, "page");
    QCheckBox* box = new QCheckBox(&page);
    const QColor before = page.palette().color(page.backgroundRole());

    page.markDangerous(nullptr, true);
    const QColor tinted = page.palette().color(page.backgroundRole());
    EXPECT_EQ(tinted, QColor(255, before.green(), before.blue()));

    page.markDangerous(box, true);
    EXPECT_TRUE(box->testAttribute(Qt::WA_SetPalette));
    page.markDangerous(box, false);
    EXPECT_FALSE(box->testAttribute(Qt::WA_SetPalette));

    // Never tinted: left as it was.
    QCheckBox* other = new QCheckBox(&page);
    const QPalette otherBefore = other->palette();
    page.markDangerous(other, false);
    EXPECT_EQ(other->palette(), otherBefore);

    page.markDangerous(nullptr, false);
    EXPECT_EQ(page.palette().color(page.backgroundRole()), before);
}

TEST(DeviceOptionMark, RectanglesAndTips)
{
    qtTestApp();
    gcDeviceOptionWidgetBase page(nullptr, "page");
    QWidget* w = new QWidget(&page);
    w->setGeometry(20, 30, 50, 20);

    auto* device = new gcDeviceOptionMark(w, gcDeviceOptionMark::deviceDependent, 0, -6);
    EXPECT_EQ(device->getRect(), QRect(-1, 32, 16, 16));

    // dy 0 centres the mark on the widget's height.
    auto* action = new gcDeviceOptionMark(w, gcDeviceOptionMark::actionControl, 3, 0);
    EXPECT_EQ(action->getRect(), QRect(2, 32, 16, 16));
    EXPECT_EQ(action->getToolTipMessage(), QString("Theese options are action controlls."));
    EXPECT_EQ(device->getToolTipMessage(),
              QString("Theese options are device dependent. You can read out and program them."));

    for (auto d : {gcDeviceOptionMark::unmarkedLeft, gcDeviceOptionMark::unmarkedRight}) {
        gcDeviceOptionMark none(w, d, 0, 0);
        EXPECT_EQ(none.getRect(), QRect(0, 0, -1, -1));
        EXPECT_EQ(none.getToolTipMessage(), QString("No help available."));
        QPixmap pm(8, 8);
        pm.fill(Qt::white);
        QPainter p(&pm);
        none.paintMark(&p);
        p.end();
        EXPECT_EQ(pm.toImage().pixelColor(0, 0), QColor(Qt::white));
    }

    page.addOptionMark(nullptr);
    page.addOptionMark(device);
    page.addOptionMark(action);
    EXPECT_EQ(page.getOptionMarks()->size(), 2);

    gcOptionMarkToolTip tip(&page);
    QString text;
    QRect rect;
    ASSERT_TRUE(tip.tipAt(QPoint(14, 47), text, rect)); // bottom-right corner of the device mark
    EXPECT_EQ(rect, QRect(-1, 32, 16, 16));
    EXPECT_FALSE(tip.tipAt(QPoint(60, 5), text, rect));
    gcOptionMarkToolTip noPage(nullptr);
    EXPECT_FALSE(noPage.maybeTip(QPoint(0, 40)));
}

TEST(DeviceOptionMark, PicturesAreOutlinedDiamonds)
{
    qtTestApp();
    const QImage dev = gcDeviceOptionMark::devicePicture().toImage();
    const QImage act = gcDeviceOptionMark::actionPicture().toImage();
    ASSERT_EQ(dev.size(), QSize(16, 16));
    // Row 8: w = 7, outline at 1, 8 and 15.
    for (int c : {1, 8, 15})
        EXPECT_EQ(dev.pixelColor(c, 8), QColor(0, 0, 0)) << c;
    EXPECT_EQ(dev.pixelColor(4, 8), QColor(0x00, 0xFF, 0x15));
    EXPECT_EQ(dev.pixelColor(12, 8), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(act.pixelColor(4, 8), QColor(0xFF, 0xEE, 0x00));
    EXPECT_EQ(act.pixelColor(12, 8), QColor(0xFF, 0xEE, 0x00));
    EXPECT_EQ(dev.pixelColor(8, 0).alpha(), 0);
    EXPECT_EQ(dev.pixelColor(0, 8).alpha(), 0);
    // Row 1: only the tip.
    EXPECT_EQ(dev.pixelColor(8, 1), QColor(0, 0, 0));
    EXPECT_EQ(dev.pixelColor(7, 1).alpha(), 0);

    // Painted at the mark's rectangle on the page surface.
    QWidget holder;
    QWidget* w = new QWidget(&holder);
    w->setGeometry(40, 10, 10, 20);
    gcDeviceOptionMark mark(w, gcDeviceOptionMark::deviceDependent, 0, 0);
    QPixmap pm(64, 40);
    pm.fill(Qt::white);
    QPainter p(&pm);
    mark.paintMark(&p);
    p.end();
    const QRect r = mark.getRect();
    EXPECT_EQ(r, QRect(19, 12, 16, 16));
    EXPECT_EQ(pm.toImage().pixelColor(r.left() + 8, r.top() + 8), QColor(0, 0, 0));
    EXPECT_EQ(pm.toImage().pixelColor(r.left() + 12, r.top() + 8), QColor(0xFF, 0, 0));
}

} // namespace
