#include "gcBufferChangeDialog.h"
#include "gcNumberInputWidget.h"
#include "qtTestApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes counting(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i);
    return b;
}

TEST(BufferChangeOps, ChangeExactlyTheBytesOfTheRange)
{
    using D = gcBufferChangeDialog;
    using O = gcBufferDesc;
    struct Case {
        const char* what;
        void (*op)(Bytes&);
        Bytes expected;
    };
    const Case cases[] = {
        {"value 0x1234 over 16-bit addresses 0..1",
         [](Bytes& b) { D::doApplyFillValue(b.data(), O::org16Bit, 0, 1, 0x1234, b.size()); },
         {0x34, 0x12, 0x34, 0x12, 4, 5, 6, 7, 8, 9}},
        {"value over 24-bit address 1",
         [](Bytes& b) { D::doApplyFillValue(b.data(), O::org24Bit, 1, 1, 0x44332211, b.size()); },
         {0, 1, 2, 0x11, 0x22, 0x33, 6, 7, 8, 9}},
        {"value over 8-bit addresses 3..4 takes the low byte",
         [](Bytes& b) { D::doApplyFillValue(b.data(), O::org8Bit, 3, 4, 0x1AB, b.size()); },
         {0, 1, 2, 0xAB, 0xAB, 5, 6, 7, 8, 9}},
        {"string abc over 8-bit bytes 0..6",
         [](Bytes& b) { D::doApplyFillString(b.data(), O::org8Bit, 0, 6, "abc", b.size()); },
         {'a', 'b', 'c', 'a', 'b', 'c', 'a', 7, 8, 9}},
        {"string runs on across 16-bit addresses 1..2",
         [](Bytes& b) { D::doApplyFillString(b.data(), O::org16Bit, 1, 2, "xyz", b.size()); },
         {0, 1, 'x', 'y', 'z', 'x', 6, 7, 8, 9}},
        {"swap 16-bit addresses 2..3",
         [](Bytes& b) { D::doApplySwapBytes(b.data(), O::org16Bit, 2, 3, b.size()); },
         {0, 1, 2, 3, 5, 4, 7, 6, 8, 9}},
        {"swap 8-bit addresses 0..4 leaves the unpaired byte",
         [](Bytes& b) { D::doApplySwapBytes(b.data(), O::org8Bit, 0, 4, b.size()); },
         {1, 0, 3, 2, 4, 5, 6, 7, 8, 9}},
        {"swap 32-bit address 1 exchanges its first two bytes only",
         [](Bytes& b) { D::doApplySwapBytes(b.data(), O::org32Bit, 1, 1, b.size()); },
         {0, 1, 2, 3, 5, 4, 6, 7, 8, 9}},
        {"start above end changes nothing",
         [](Bytes& b) { D::doApplyFillValue(b.data(), O::org8Bit, 5, 4, 0xEE, b.size()); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // A range whose last address reaches past the block stops at its end.
        {"value over 16-bit addresses 3..4 of a 9-byte block",
         [](Bytes& b) { D::doApplyFillValue(b.data(), O::org16Bit, 3, 4, 0xBBAA, 9); },
         {0, 1, 2, 3, 4, 5, 0xAA, 0xBB, 0xAA, 9}},
        {"string over 32-bit address 2 of a 10-byte block",
         [](Bytes& b) { D::doApplyFillString(b.data(), O::org32Bit, 2, 2, "pq", 10); },
         {0, 1, 2, 3, 4, 5, 6, 7, 'p', 'q'}},
        {"swap over 16-bit address 4 of a 9-byte block",
         [](Bytes& b) { D::doApplySwapBytes(b.data(), O::org16Bit, 4, 4, 9); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        Bytes b = counting(10);
        c.op(b);
        EXPECT_EQ(b, c.expected) << c.what;
    }
}

TEST(BufferChangeOps, RandomizeUsesTheRandSequenceInsideTheRange)
{
    Bytes b = counting(12);
    std::srand(7);
    Bytes expected = counting(12);
    for (int i = 4; i < 8; ++i)
        expected[i] = static_cast<unsigned char>(std::rand() & 0xFF);
    std::srand(7);
    gcBufferChangeDialog::doApplyRandomize(b.data(), gcBufferDesc::org16Bit, 2, 3, b.size());
    EXPECT_EQ(b, expected);
}

TEST(BufferChangeOps, BytesPerAddress)
{
    const std::pair<int, unsigned> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 1}, {9, 1}};
    for (auto [org, n] : cases)
        EXPECT_EQ(gcBufferChangeDialog::getNumBytesPerAddress(static_cast<gcBufferDesc::organize>(org)), n) << org;
}

struct BufferChangeDialog : ::testing::Test {
    void SetUp() override { qtTestApp(); }

    static void realBuffer(gcBufferDesc& d, Bytes& block, const char* name, gcBufferDesc::organize o)
    {
        d.setRealBuffer(name, block.data(), block.size(), block.size(), o);
    }
};

TEST_F(BufferChangeDialog, StartsWithTheUsedRangeOfTheTarget)
{
    Bytes block(0x400000, 0xFF);
    gcBufferDesc buf;
    realBuffer(buf, block, "Code", gcBufferDesc::org16Bit);
    gcBufferChangeDialog dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle(), QString("Change Buffer"));
    EXPECT_EQ(dlg.lblStartAddr->text(), QString("Start Addr. (hex.)"));
    EXPECT_EQ(dlg.lblEndAddr->text(), QString("End Addr. (hex.)"));
    EXPECT_EQ(dlg.lblNumValue->text(), QString("Value: (hex.)"));
    dlg.addBuffer(nullptr);
    dlg.addBuffer(&buf);

    EXPECT_EQ(dlg.mpNIStartAddr->text(), QString("0"));
    EXPECT_EQ(dlg.mpNIEndAddr->text(), QString("1fffff"));
    EXPECT_FALSE(dlg.mpNIStartAddr->isEnabled()) << "linked to the buffer settings";
    EXPECT_TRUE(dlg.cbLinkToBufferSettings->isChecked());
    EXPECT_TRUE(dlg.mpBufferList->isHidden()) << "one target: no choice shown";
    EXPECT_TRUE(dlg.mpBtValue->isChecked());
    EXPECT_TRUE(dlg.btApply->isEnabled());
    EXPECT_EQ(dlg.windowTitle(), QString("Change Buffer (Code)"));
}

TEST_F(BufferChangeDialog, ApplyFillsTheShownRangeAndSignals)
{
    Bytes block(16, 0xFF);
    gcBufferDesc buf;
    realBuffer(buf, block, "Code", gcBufferDesc::org16Bit);
    gcBufferChangeDialog dlg(nullptr);
    dlg.addBuffer(&buf);
    QSignalSpy changed(&dlg, &gcBufferChangeDialog::sigBufferChanged);

    dlg.cbLinkToBufferSettings->setChecked(false);
    dlg.mpNIStartAddr->setText("1");
    dlg.mpNIEndAddr->setText("2");
    dlg.mpNumValue->setText("1234");
    dlg.btApply->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<gcBufferDesc*>(), &buf);
    const Bytes expected{0xFF, 0xFF, 0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(block, expected);

    // An empty string fills with "Vantrel ".
    dlg.mpBtString->setChecked(true);
    EXPECT_EQ(dlg.mpValueKindStack->currentIndex(), 1);
    dlg.mpNIStartAddr->setText("0");
    dlg.mpNIEndAddr->setText("7");
    dlg.btApply->click();
    EXPECT_EQ(std::string(block.begin(), block.end()), "Vantrel Vantrel ");
}

TEST_F(BufferChangeDialog, InvalidFieldsDisableAndRefuseTheChange)
{
    Bytes block(16, 0xFF);
    gcBufferDesc buf;
    realBuffer(buf, block, "Code", gcBufferDesc::org8Bit);
    gcBufferChangeDialog dlg(nullptr);
    dlg.addBuffer(&buf);
    dlg.show();
    dlg.cbLinkToBufferSettings->setChecked(false);
    QSignalSpy changed(&dlg, &gcBufferChangeDialog::sigBufferChanged);

    dlg.mpNIEndAddr->setText("4");
    dlg.mpNIStartAddr->setText("6");
    EXPECT_TRUE(dlg.mpNIStartAddr->hasInputError());
    EXPECT_TRUE(dlg.mpNIEndAddr->isHighlighted());
    EXPECT_FALSE(dlg.btApply->isEnabled());
    EXPECT_FALSE(dlg.btOk->isEnabled());

    // Reached anyway (e.g. by the default button): nothing changes, the dialog stays.
    dlg.uiBtApply();
    dlg.uiBtOk();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(block, Bytes(16, 0xFF));
    EXPECT_TRUE(dlg.isVisible());

    dlg.mpNIStartAddr->setText("2");
    EXPECT_TRUE(dlg.btApply->isEnabled());

    // An invalid value blocks every action, also those that do not use it.
    dlg.mpBtSwapBytes->setChecked(true);
    EXPECT_FALSE(dlg.mpValueKindStack->isEnabled());
    dlg.mpNumValue->setText("fffff");
    EXPECT_FALSE(dlg.btOk->isEnabled());
    dlg.uiBtOk();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(dlg.isVisible());

    dlg.mpNumValue->setText("0");
    dlg.btOk->click();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(dlg.isVisible());
    const Bytes expected{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(block, expected) << "swapping equal bytes";
}

TEST_F(BufferChangeDialog, UnlinkedRangeReachesTheEndOfTheRealBlockOnly)
{
    // 11-byte block with a 16-bit window: the last address holds one byte only.
    Bytes block = counting(16);
    gcBufferDesc real, window;
    real.setRealBuffer("Memory", block.data(), 11, 11, gcBufferDesc::org8Bit);
    window.setVirtualBuffer("Window", &real, 2, 0, 4, gcBufferDesc::org16Bit);
    gcBufferChangeDialog dlg(nullptr);
    dlg.addBuffer(&window);
    EXPECT_EQ(dlg.mpNIStartAddr->text(), QString("1"));
    EXPECT_EQ(dlg.mpNIEndAddr->text(), QString("2"));

    dlg.cbLinkToBufferSettings->setChecked(false);
    EXPECT_TRUE(dlg.mpNIEndAddr->isEnabled());
    EXPECT_EQ(dlg.mpNIEndAddr->getMaxValue(true), 10);
    EXPECT_EQ(dlg.mpNIEndAddr->text(), QString("2")) << "values stay when unlinking";
    dlg.mpNIEndAddr->setText("5");
    EXPECT_FALSE(dlg.mpNIEndAddr->hasInputError());
    dlg.mpNumValue->setText("aabb");
    dlg.btApply->click();
    Bytes expected = counting(16);
    for (int i = 2; i < 11; ++i)
        expected[i] = (i % 2) ? 0xAA : 0xBB;
    EXPECT_EQ(block, expected) << "bytes 11.. lie past the block";

    dlg.cbLinkToBufferSettings->setChecked(true);
    EXPECT_EQ(dlg.mpNIEndAddr->text(), QString("2")) << "linking again restores the used range";
}

TEST_F(BufferChangeDialog, SecondTargetShowsTheChoice)
{
    Bytes a(8), b(32);
    gcBufferDesc first, second;
    realBuffer(first, a, "First", gcBufferDesc::org8Bit);
    realBuffer(second, b, "Second", gcBufferDesc::org32Bit);
    gcBufferChangeDialog dlg(nullptr);
    dlg.addBuffer(&first);
    dlg.addBuffer(&second);
    EXPECT_FALSE(dlg.mpBufferList->isHidden());
    EXPECT_EQ(dlg.mpBufferList->count(), 2);
    EXPECT_EQ(dlg.windowTitle(), QString("Change Buffer (First)"));
    EXPECT_EQ(dlg.getBufferDescFromList(1), &second);
    EXPECT_EQ(dlg.getBufferDescFromList(2), nullptr);
    EXPECT_EQ(dlg.getBufferDescFromList(-1), nullptr);

    second.setUsedByteStartAddr(16); // a range above the first buffer's
    second.setUsedByteSize(16);
    dlg.mpBufferList->setCurrentIndex(1);
    dlg.uiBufferChanged(1);
    EXPECT_EQ(dlg.windowTitle(), QString("Change Buffer (Second)"));
    EXPECT_EQ(dlg.mpNIStartAddr->text(), QString("4"));
    EXPECT_FALSE(dlg.mpNIStartAddr->hasInputError());
    EXPECT_FALSE(dlg.mpNIEndAddr->isHighlighted()) << "no warning frame from switching buffers";
    EXPECT_TRUE(dlg.btApply->isEnabled());
    EXPECT_EQ(dlg.mpNIEndAddr->text(), QString("7"));
    EXPECT_EQ(dlg.mpNIEndAddr->getDivisor(), 4);
}

TEST_F(BufferChangeDialog, FixedModesAllowOnlyTheirAction)
{
    gcBufferChangeDialog dlg(nullptr);
    dlg.setModeRandomize();
    EXPECT_TRUE(dlg.mpBtRandom->isChecked());
    EXPECT_FALSE(dlg.mpBtValue->isEnabled());
    EXPECT_FALSE(dlg.mpBtString->isEnabled());
    EXPECT_FALSE(dlg.mpBtSwapBytes->isEnabled());
    EXPECT_FALSE(dlg.mpValueKindStack->isEnabled());
    dlg.setModeSwapBytes();
    EXPECT_TRUE(dlg.mpBtSwapBytes->isChecked());
    EXPECT_FALSE(dlg.mpBtRandom->isEnabled());

    QSignalSpy changed(&dlg, &gcBufferChangeDialog::sigBufferChanged);
    dlg.uiBtApply(); // no target: nothing
    EXPECT_TRUE(changed.isEmpty());
}

} // namespace
