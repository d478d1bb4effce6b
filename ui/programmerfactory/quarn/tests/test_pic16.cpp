// The PIC16 option page over a device's first buffer: both word layouts, the
// ID bytes, the write-back protocol and the pages that must not be made.
#include "QuarnFixture.h"

#include "gcDevOptPIC16xxxWidget.h"
#include "gcDevPIC16xxxKindSpec.h"
#include "gcNumberInputWidget.h"
#include "gcQrnDevOptionDialogCreator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QtTest/QTest>

namespace {

class Pic16Test : public QuarnTest {
protected:
    void SetUp() override
    {
        QuarnTest::SetUp();
        Connected(1);
    }
    void TearDown() override
    {
        dev.reset();
        QuarnTest::TearDown();
    }

    // A page for a device of the test file whose word is set beforehand.
    std::unique_ptr<gcDevOptPIC16xxxWidget> Page(const std::string& device, int word)
    {
        dev = Create(device);
        EXPECT_NE(dev, nullptr);
        if (!dev)
            return nullptr;
        auto* b = static_cast<uint8_t*>(dev->getBufferData());
        b[0x400E] = static_cast<uint8_t>(word);
        b[0x400F] = static_cast<uint8_t>(word >> 8);
        QWidget* w = dev->createDeviceConfigDialog(nullptr);
        return std::unique_ptr<gcDevOptPIC16xxxWidget>(dynamic_cast<gcDevOptPIC16xxxWidget*>(w));
    }

    int Word()
    {
        const auto* b = static_cast<const uint8_t*>(dev->getBufferData());
        return b[0x400E] | (b[0x400F] << 8);
    }

    static bool Tinted(QWidget* w)
    {
        return w->testAttribute(Qt::WA_SetPalette) && w->palette().color(w->backgroundRole()).red() == 255;
    }

    std::unique_ptr<gcQuarnDeviceAccess> dev;
};

} // namespace

TEST_F(Pic16Test, OnlyDialogId14MakesAPage)
{
    EXPECT_EQ(gcQrnDevOptionDialogCreator::createFromId(nullptr, nullptr), nullptr);
    auto other = Create("Other page");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getDialogID(), 13);
    EXPECT_EQ(other->createDeviceConfigDialog(nullptr), nullptr);

    // Mode 5 has no layout: the widgets change nothing.
    auto page = Page("PIC odd mode", 0x1234);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), QString("Device Options"));
    EXPECT_EQ(page->kindSpec(), nullptr);
    page->cbWDT->setChecked(true);
    page->makeSettings();
    EXPECT_EQ(Word(), 0x1234);
    EXPECT_EQ(page->getOptionMarks()->size(), 2);
}

TEST_F(Pic16Test, F8xPageShowsTheWordAndRebuildsItOnEveryChange)
{
    auto page = Page("PIC16F84", 0x3FFF);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->kindSpec(), nullptr);
    EXPECT_FALSE(page->kindSpec()->hasDataProtection());
    EXPECT_FALSE(page->cbCodeProtect->isChecked());
    EXPECT_FALSE(page->cbPowerUpTimer->isChecked());
    EXPECT_TRUE(page->cbWDT->isChecked());
    EXPECT_EQ(page->cbOszillator->currentText(), QString("RC"));
    EXPECT_TRUE(page->cbDataProtect->isHidden());
    EXPECT_FALSE(Tinted(page->frmDeviceFeatures));

    page->cbCodeProtect->setChecked(true);
    EXPECT_EQ(Word(), 0x000F);
    EXPECT_TRUE(Tinted(page->frmDeviceFeatures));
    page->cbCodeProtect->setChecked(false);
    EXPECT_EQ(Word(), 0x3FFF);
    EXPECT_FALSE(Tinted(page->frmDeviceFeatures));

    // Bits the page does not show end up 0.
    auto* b = static_cast<uint8_t*>(dev->getBufferData());
    b[0x400F] = 0xFF;
    page->cbPowerUpTimer->setChecked(true);
    EXPECT_EQ(Word(), 0x3FF7);

    page->cbActionConfig->setChecked(false);
    EXPECT_FALSE(page->frmDeviceFeatures->isEnabled());
    page->cbWDT->setChecked(false);
    EXPECT_EQ(Word(), 0x3FF3);
}

TEST_F(Pic16Test, R8xPageHasDataProtectionInBit7)
{
    auto page = Page("PIC16CR84", 0x3FFF);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->cbDataProtect->isHidden());
    EXPECT_FALSE(page->cbDataProtect->isChecked());
    page->cbDataProtect->setChecked(true);
    EXPECT_EQ(Word() & 0x80, 0);
    EXPECT_TRUE(Tinted(page->frmDeviceFeatures));
    page->cbDataProtect->setChecked(false);
    EXPECT_EQ(Word() & 0x80, 0x80);
    page->cbCodeProtect->setChecked(true);
    EXPECT_EQ(Word() & 0x3F70, 0);
    EXPECT_EQ(Word() & 0x80, 0x80);
}

TEST_F(Pic16Test, IdInputsStoreTheLowByte)
{
    auto page = Page("PIC16F84", 0x3FFF);
    ASSERT_NE(page, nullptr);
    page->txtID2->selectAll();
    QTest::keyClicks(page->txtID2, "1234");
    const auto* b = static_cast<const uint8_t*>(dev->getBufferData());
    EXPECT_EQ(b[0x4004], 0x34);
    EXPECT_EQ(b[0x4005], 0x00);
    page->takeSettings();
    EXPECT_EQ(page->txtID2->getValue(), 0x34);
    EXPECT_EQ(page->kindSpec()->cfgGetIDs(2), 0x34u);
}

TEST_F(Pic16Test, PagesOfDevicesWithoutBuffersOrGoneDevicesWriteNothing)
{
    // A device that never got its buffers: the word reads 0.
    auto info = Device("PIC16F84");
    gcQuarnDeviceAccess bare(programmer.get(), info.get(), 0);
    ASSERT_TRUE(bare.isValid());
    std::unique_ptr<QWidget> w(bare.createDeviceConfigDialog(nullptr));
    auto* page = dynamic_cast<gcDevOptPIC16xxxWidget*>(w.get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->cbCodeProtect->isChecked());
    EXPECT_TRUE(page->cbPowerUpTimer->isChecked());
    EXPECT_FALSE(page->cbWDT->isChecked());
    EXPECT_EQ(page->cbOszillator->currentIndex(), 0);
    EXPECT_EQ(page->txtID0->getValue(), 0);
    page->cbWDT->setChecked(true);
    EXPECT_FALSE(page->kindSpec()->cfgIsWDTEnabled());

    // The page outlives its device: nothing is read or written any more.
    auto live = Page("PIC16F84", 0x3FFF);
    ASSERT_NE(live, nullptr);
    dev.reset();
    live->cbCodeProtect->setChecked(true);
    live->takeSettings();
    EXPECT_EQ(live->kindSpec()->getConfigWord(), 0);
}

TEST(Pic16Bits, BitHelpersWorkOnTheSignExtendedWord)
{
    gcDevSpecPIC16F8x kind(nullptr);
    EXPECT_TRUE(kind.testBit(static_cast<short>(0x8000), 15));
    EXPECT_TRUE(kind.testBit(static_cast<short>(0x8000), 20));
    EXPECT_FALSE(kind.testBit(0x0001, 1));
    EXPECT_EQ(kind.setBit(0, 3, true), 8);
    EXPECT_EQ(kind.setBit(0xF, 0, false), 0xE);
    EXPECT_EQ(kind.getConfigWord(), 0);
    kind.setIDs(0, 5);
    EXPECT_EQ(kind.cfgGetIDs(0), 0u);
}
