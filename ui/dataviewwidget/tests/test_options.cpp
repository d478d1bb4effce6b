#include "dataViewTestSupport.h"
#include "gcBufferDesc.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcDataViewEditorWidget.h"
#include "gcDataViewOptionWidget.h"
#include "gcNumberInputWidget.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct OptionsTest : ::testing::Test {
    HubScope hub;
    std::vector<unsigned char> data;
    gcBufferDesc real;
    gcBufferDesc window;
    std::unique_ptr<gcDataViewEditorTabWidget> editor;
    std::unique_ptr<gcDataViewOptionWidget> page;

    void open(gcBufferDesc* buffer)
    {
        editor = std::make_unique<gcDataViewEditorTabWidget>(nullptr);
        editor->setBuffer(buffer);
        page = std::make_unique<gcDataViewOptionWidget>(nullptr, buffer, editor.get());
        QObject::connect(editor.get(), &gcDataViewEditorTabWidget::sigBufferOrganizeChanged, page.get(),
                         &gcDataViewOptionWidget::uiBufferOrgChanged);
    }
    void openReal(std::size_t size)
    {
        data.assign(size, 0xFF);
        real.setRealBuffer("Code", data.data(), size, size, gcBufferDesc::org8Bit);
        open(&real);
    }
    void setText(gcNumberInputWidget* input, const char* hex) { input->setText(hex); }
};

TEST_F(OptionsTest, NewPageIsLinkedToTheUsedRange)
{
    openReal(0x4000);
    for (auto* input : {page->inpFlBufferStartAddress, page->inpFlBufferEndAddress, page->inpFlAddressOffset,
                        page->inpFsBufferStartAddress, page->inpFsBufferEndAddress, page->inpFsAddressOffset})
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    EXPECT_TRUE(page->cbFlLtDO->isChecked());
    EXPECT_TRUE(page->cbFsLtDO->isChecked());
    EXPECT_EQ(page->getFlBufferByteStartAddr(), 0u);
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0x3FFFu);
    EXPECT_EQ(page->getFlByteAddrOffset(), 0u);
    EXPECT_EQ(page->getFsBufferByteStartAddr(), 0u);
    EXPECT_EQ(page->getFsBufferByteEndAddr(), 0x3FFFu);
    EXPECT_EQ(page->getFsByteAddrOffset(), 0u);
    EXPECT_FALSE(page->cbFlBindScrollBar->isChecked());
    EXPECT_TRUE(page->cbFlABEAaFL->isChecked());
    EXPECT_FALSE(page->cbFlABEAaFL->isEnabled());
    EXPECT_FALSE(page->cbSBIBD->isChecked());
    EXPECT_TRUE(page->cbSBIBD->isEnabled());
    EXPECT_FALSE(page->needExtraDialogEntry());
    EXPECT_EQ(editor->getBufferStart(), 0u);
    EXPECT_EQ(editor->getBufferSize(), 0x4000u);
    EXPECT_EQ(editor->getVisibleStartAddr(), 0u);
}

TEST_F(OptionsTest, VirtualBuffersRestrictTheScrollBarAndMergedOnesAreListed)
{
    data.assign(0x10000, 0);
    real.setRealBuffer("Flash", data.data(), 0x10000, 0x10000, gcBufferDesc::org8Bit);
    window.setVirtualBuffer("Boot", &real, 0x4000, 0x4000, 0x1000, gcBufferDesc::org8Bit);
    open(&window);
    EXPECT_TRUE(page->cbFlBindScrollBar->isChecked());
    EXPECT_EQ(page->getFlBufferByteStartAddr(), 0x4000u);
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0x4FFFu);
    EXPECT_EQ(editor->getBufferStart(), 0x4000u);
    EXPECT_EQ(editor->getBufferSize(), 0x1000u);
    EXPECT_EQ(editor->mpDataView->getStartAdr(), 0x4000);

    real.setMerged(true);
    open(&real);
    EXPECT_TRUE(page->cbSBIBD->isChecked());
    EXPECT_FALSE(page->cbSBIBD->isEnabled());
    EXPECT_TRUE(page->needExtraDialogEntry());
}

TEST_F(OptionsTest, UnlinkingFreesTheInputsWithinTheBlock)
{
    data.assign(0x10000, 0);
    real.setRealBuffer("Flash", data.data(), 0x10000, 0x2000, gcBufferDesc::org8Bit);
    open(&real);
    EXPECT_EQ(page->inpFlBufferEndAddress->getMaxValue(true), 0x1FFF);
    page->cbFlLtDO->setChecked(false);
    EXPECT_TRUE(page->inpFlBufferStartAddress->isEnabled());
    EXPECT_TRUE(page->cbFlBindScrollBar->isEnabled());
    EXPECT_EQ(page->inpFlBufferEndAddress->getMaxValue(true), 0xFFFF);
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0x1FFFu);

    // A pair with its end below its start is not applied.
    setText(page->inpFlBufferEndAddress, "8000");
    EXPECT_EQ(editor->getBufferSize(), 0x8001u);
    setText(page->inpFlBufferStartAddress, "100");
    setText(page->inpFlBufferEndAddress, "ff");
    EXPECT_EQ(editor->getBufferSize(), 0x8001u);
    setText(page->inpFlBufferEndAddress, "1ff");
    EXPECT_EQ(editor->getBufferSize(), 0x200u);
    EXPECT_EQ(editor->getVisibleStartAddr(), 0x100u);

    // Relinking brings the defaults back.
    page->uiLinkToDefaults();
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0x1FFFu);
    EXPECT_EQ(editor->getBufferSize(), 0x2000u);
}

TEST_F(OptionsTest, UnitChangeKeepsTheLastByteOfTheEnd)
{
    openReal(0x1000);
    page->cbFlLtDO->setChecked(false);
    setText(page->inpFlBufferStartAddress, "11");
    setText(page->inpFlBufferEndAddress, "ff");
    editor->setLayout16BitLE();
    EXPECT_EQ(page->inpFlBufferEndAddress->getValue(), 0x7F);
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0xFFu);
    EXPECT_EQ(page->inpFlBufferStartAddress->getValue(), 8);
    EXPECT_EQ(page->getFlBufferByteStartAddr(), 0x10u);
    // The linked save group follows the new unit.
    EXPECT_EQ(page->inpFsBufferEndAddress->getValue(), 0x7FF);
    EXPECT_EQ(page->getFsBufferByteEndAddr(), 0xFFFu);
}

TEST_F(OptionsTest, OffsetsAcceptUpTo1GiB)
{
    openReal(0x100);
    page->cbFsLtDO->setChecked(false);
    setText(page->inpFsAddressOffset, "40000000");
    EXPECT_TRUE(page->inpFsAddressOffset->checkInput());
    EXPECT_EQ(page->getFsByteAddrOffset(), 0x40000000u);
    setText(page->inpFsAddressOffset, "40000001");
    EXPECT_FALSE(page->inpFsAddressOffset->checkInput());
}

TEST_F(OptionsTest, RelinkingALinkedPageOnlyResetsTheListing)
{
    openReal(0x100);
    page->cbSBIBD->setChecked(true);
    const unsigned end = page->getFlBufferByteEndAddr();
    page->uiLinkToDefaults();
    EXPECT_EQ(page->getFlBufferByteEndAddr(), end);
    EXPECT_FALSE(page->cbSBIBD->isChecked());
}

// An end rounded up to a whole unit must not reach past the block.
TEST_F(OptionsTest, RangeEndsStayInsideTheBlock)
{
    openReal(0x4001);
    editor->setLayout16BitLE();
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0x4000u);
    EXPECT_EQ(page->getFsBufferByteEndAddr(), 0x4000u);
    EXPECT_LE(editor->getBufferStart() + editor->getBufferSize(), 0x4001u);

    editor->setLayoutJedec1();
    page->cbFlLtDO->setChecked(false);
    setText(page->inpFlBufferEndAddress, "1000"); // unit 0x1000 covers bytes 0x4000..0x4003
    EXPECT_EQ(page->getFlBufferByteEndAddr(), 0x4000u);
    EXPECT_LE(editor->getBufferStart() + editor->getBufferSize(), 0x4001u);
}

} // namespace
