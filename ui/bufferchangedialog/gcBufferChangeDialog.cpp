#include "gcBufferChangeDialog.h"

#include "gcInputValidator.h"
#include "gcNumberInputWidget.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Byte span of addresses start..end, cut at the block's end: [first, last).
struct ByteSpan {
    uint64_t first = 0;
    uint64_t last = 0;
    bool empty() const { return first >= last; }
};

ByteSpan byteSpan(unsigned start, unsigned end, unsigned n, unsigned long blockSize)
{
    if (start > end)
        return {};
    const uint64_t first = uint64_t{start} * n;
    const uint64_t last = std::min<uint64_t>((uint64_t{end} + 1) * n, blockSize);
    return {first, std::max(first, last)};
}

int toField(unsigned long v) { return static_cast<int>(std::min<unsigned long>(v, INT_MAX)); }

} // namespace

unsigned gcBufferChangeDialog::getNumBytesPerAddress(gcBufferDesc::organize organize)
{
    return gcBufferDesc::bytesPerAddress(organize);
}

unsigned long gcBufferChangeDialog::blockSizeOf(gcBufferDesc* buffer)
{
    if (!buffer)
        return 0;
    if (buffer->isVirtual())
        return buffer->getPhysicalDependsOn() ? buffer->getPhysicalDependsOn()->getByteSize() : 0;
    return buffer->getByteSize();
}

void gcBufferChangeDialog::doApplyFillValue(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                            int value, unsigned long blockSize)
{
    auto* bytes = static_cast<unsigned char*>(data);
    const unsigned n = getNumBytesPerAddress(organize);
    const ByteSpan span = byteSpan(start, end, n, blockSize);
    if (!bytes || span.empty())
        return;
    const auto word = static_cast<uint32_t>(value);
    for (uint64_t p = span.first; p < span.last; ++p)
        bytes[p] = static_cast<unsigned char>(word >> (8 * ((p - span.first) % n)));
}

void gcBufferChangeDialog::doApplyFillString(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                             const char* text, unsigned long blockSize)
{
    auto* bytes = static_cast<unsigned char*>(data);
    const ByteSpan span = byteSpan(start, end, getNumBytesPerAddress(organize), blockSize);
    const std::size_t len = text ? std::strlen(text) : 0;
    if (!bytes || span.empty() || len == 0)
        return;
    for (uint64_t p = span.first; p < span.last; ++p)
        bytes[p] = static_cast<unsigned char>(text[(p - span.first) % len]);
}

void gcBufferChangeDialog::doApplyRandomize(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                            unsigned long blockSize)
{
    auto* bytes = static_cast<unsigned char*>(data);
    const ByteSpan span = byteSpan(start, end, getNumBytesPerAddress(organize), blockSize);
    if (!bytes)
        return;
    for (uint64_t p = span.first; p < span.last; ++p)
        bytes[p] = static_cast<unsigned char>(std::rand() & 0xFF);
}

void gcBufferChangeDialog::doApplySwapBytes(void* data, gcBufferDesc::organize organize, unsigned start, unsigned end,
                                            unsigned long blockSize)
{
    auto* bytes = static_cast<unsigned char*>(data);
    const unsigned n = getNumBytesPerAddress(organize);
    if (!bytes || start > end)
        return;
    const uint64_t stop = n > 1 ? uint64_t{end} * n + 1 : uint64_t{end};
    for (uint64_t p = uint64_t{start} * n; p < stop && p + 1 < blockSize; p += 2)
        std::swap(bytes[p], bytes[p + 1]);
}

gcBufferChangeDialog::gcBufferChangeDialog(QWidget* parent) : uiBufferChangeDialogBase(parent, nullptr, false)
{
    validator = new gcInputValidator(this);
    connect(validator, &gcInputValidator::sigValid, this, &gcBufferChangeDialog::notifyInputValid);
    connect(validator, &gcInputValidator::sigInvalid, this, &gcBufferChangeDialog::notifyInputInvalid);
    validator->addWatch(mpNIStartAddr);
    validator->addWatch(mpNIEndAddr);
    validator->addWatch(mpNumValue);
    mpNIStartAddr->addRule(new gcValidationRule(gcValidationRule::ruleLessOrEqual, mpNIEndAddr));
    mpNIEndAddr->addRule(new gcValidationRule(gcValidationRule::ruleGreaterOrEqual, mpNIStartAddr));
    mpNIStartAddr->setTextLabel(lblStartAddr);
    mpNIEndAddr->setTextLabel(lblEndAddr);
    mpNumValue->setTextLabel(lblNumValue);
    cbLinkToBufferSettings->setChecked(true);
    setTargetVisible(false);
    baseCaption = windowTitle();
}

gcBufferChangeDialog::~gcBufferChangeDialog() = default;

void gcBufferChangeDialog::setTargetVisible(bool visible)
{
    mpBufferList->setVisible(visible);
    textLabel1->setVisible(visible);
}

void gcBufferChangeDialog::setDefaults(gcBufferDesc* buffer)
{
    int divisor = 1, lo = 0, hi = 0;
    if (buffer) {
        divisor = static_cast<int>(getNumBytesPerAddress(buffer->getOrganize()));
        lo = toField(buffer->getUsedByteStartAddr());
        hi = toField(buffer->getUsedByteEndAddr());
    }
    for (gcNumberInputWidget* f : {mpNIStartAddr, mpNIEndAddr}) {
        f->setDivisor(divisor);
        f->setMinValue(lo);
        f->setMaxValue(hi);
    }
    mpNIStartAddr->setValue(lo, true);
    mpNIEndAddr->setValue(hi, true);
    // Passing through a crossed range while the fields are set is no user error.
    mpNIStartAddr->handleHighlightTimer();
    mpNIEndAddr->handleHighlightTimer();
    validator->checkValid();
}

void gcBufferChangeDialog::addBuffer(gcBufferDesc* buffer)
{
    if (!buffer)
        return;
    buffers.push_back(buffer);
    mpBufferList->addItem(buffer->getName());
    mpBufferList->setCurrentIndex(0);
    if (buffers.size() >= 2)
        setTargetVisible(true);
    uiBufferChanged(0);
}

gcBufferDesc* gcBufferChangeDialog::getBufferDescFromList(int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= buffers.size())
        return nullptr;
    return *std::next(buffers.begin(), i);
}

void gcBufferChangeDialog::setModeSwapBytes()
{
    for (QRadioButton* b : {mpBtValue, mpBtString, mpBtRandom})
        b->setEnabled(false);
    mpBtSwapBytes->setEnabled(true);
    mpBtSwapBytes->setChecked(true);
}

void gcBufferChangeDialog::setModeRandomize()
{
    for (QRadioButton* b : {mpBtValue, mpBtString, mpBtSwapBytes})
        b->setEnabled(false);
    mpBtRandom->setEnabled(true);
    mpBtRandom->setChecked(true);
}

void gcBufferChangeDialog::notifyInputValid()
{
    btApply->setEnabled(true);
    btOk->setEnabled(true);
}

void gcBufferChangeDialog::notifyInputInvalid()
{
    btApply->setEnabled(false);
    btOk->setEnabled(false);
}

void gcBufferChangeDialog::dispatchApply(void* bufferData, gcBufferDesc::organize organize, unsigned start,
                                         unsigned end, int value, const char* text, unsigned long blockSize)
{
    if (mpBtValue->isChecked())
        doApplyFillValue(bufferData, organize, start, end, value, blockSize);
    else if (mpBtString->isChecked())
        doApplyFillString(bufferData, organize, start, end, text, blockSize);
    else if (mpBtRandom->isChecked())
        doApplyRandomize(bufferData, organize, start, end, blockSize);
    else if (mpBtSwapBytes->isChecked())
        doApplySwapBytes(bufferData, organize, start, end, blockSize);
}

void gcBufferChangeDialog::uiBtValueSelected(bool on)
{
    if (!on)
        return;
    mpValueKindStack->setCurrentIndex(0);
    mpValueKindStack->setEnabled(true);
}

void gcBufferChangeDialog::uiBtStringSelected(bool on)
{
    if (!on)
        return;
    mpValueKindStack->setCurrentIndex(1);
    mpValueKindStack->setEnabled(true);
}

void gcBufferChangeDialog::uiBtRandomSelected(bool on)
{
    if (on)
        mpValueKindStack->setEnabled(false);
}

void gcBufferChangeDialog::uiBtSwapBytesSelected(bool on)
{
    if (on)
        mpValueKindStack->setEnabled(false);
}

void gcBufferChangeDialog::uiCbLTBS(bool on)
{
    mpNIStartAddr->setEnabled(!on);
    mpNIEndAddr->setEnabled(!on);
    if (on) {
        uiBufferChanged(mpBufferList->currentIndex());
        return;
    }
    gcBufferDesc* target = getBufferDescFromList(mpBufferList->currentIndex());
    if (!target)
        return;
    const unsigned long size = blockSizeOf(target);
    const int hi = size ? toField(size - 1) : 0;
    for (gcNumberInputWidget* f : {mpNIStartAddr, mpNIEndAddr}) {
        f->setMinValue(0);
        f->setMaxValue(hi);
    }
    validator->checkValid();
}

void gcBufferChangeDialog::uiBufferChanged(int index)
{
    gcBufferDesc* target = getBufferDescFromList(index);
    if (!target)
        return;
    setDefaults(target);
    setWindowTitle(baseCaption + " (" + target->getName() + ")");
}

gcBufferChangeDialog::ApplyResult gcBufferChangeDialog::applyChange()
{
    gcBufferDesc* target = getBufferDescFromList(mpBufferList->currentIndex());
    if (!target)
        return ApplyResult::NoTarget;
    // Red fields would hand over fallback values: refuse instead.
    if (!mpNIStartAddr->checkInput() || !mpNIEndAddr->checkInput() || !mpNumValue->checkInput())
        return ApplyResult::Refused;
    const int start = mpNIStartAddr->getValue();
    const int end = mpNIEndAddr->getValue();
    if (start < 0 || end < 0)
        return ApplyResult::Refused;
    QByteArray text = mpTxtValue->text().toLatin1();
    if (text.isEmpty())
        text = QByteArrayLiteral("Vantrel ");
    dispatchApply(target->getData(), target->getOrganize(), static_cast<unsigned>(start), static_cast<unsigned>(end),
                  mpNumValue->getValue(), text.constData(), blockSizeOf(target));
    emit sigBufferChanged(target);
    return ApplyResult::Applied;
}

void gcBufferChangeDialog::uiBtApply() { applyChange(); }

void gcBufferChangeDialog::uiBtClose() { close(); }

void gcBufferChangeDialog::uiBtOk()
{
    // A refused change keeps the dialog open, so it never reads as done.
    if (applyChange() != ApplyResult::Refused)
        uiBtClose();
}

gcBufferListItem::gcBufferListItem(QTreeWidget* list, gcBufferDesc* b) : QTreeWidgetItem(list), buffer(b)
{
    if (b)
        setText(0, b->getName());
}
