#include "gcDataViewOptionWidget.h"

#include "gcBufferDesc.h"
#include "gcDataViewEditorTabWidget.h"
#include "gcInputValidator.h"
#include "gcNumberInputWidget.h"
#include "gcValidatedInput.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

namespace {

int toInt(unsigned long v) { return static_cast<int>(std::min<unsigned long>(v, 0x7FFFFFFF)); }

// The shown value of an input as a byte address.
unsigned byteValue(gcNumberInputWidget* input)
{
    return static_cast<unsigned>(std::max(0, input->getValue())) *
           static_cast<unsigned>(std::max(1, input->getDivisor()));
}

} // namespace

gcDataViewOptionWidget::gcDataViewOptionWidget(QWidget* parent, gcBufferDesc* buffer, gcDataViewEditorTabWidget* editor)
    : uiDataViewOptionWidgetBase(parent), defaultBufferDesc(buffer), assignedEditor(editor)
{
    setTabOrder(inpFlBufferStartAddress, inpFlBufferEndAddress);
    setTabOrder(inpFlBufferEndAddress, inpFlAddressOffset);
    setTabOrder(inpFlAddressOffset, cbFlBindScrollBar);
    setTabOrder(cbFlBindScrollBar, cbFlLtDO);
    setTabOrder(cbFlLtDO, cbFlABEAaFL);
    setTabOrder(cbFlABEAaFL, inpFsBufferStartAddress);
    setTabOrder(inpFsBufferStartAddress, inpFsBufferEndAddress);
    setTabOrder(inpFsBufferEndAddress, inpFsAddressOffset);
    setTabOrder(inpFsAddressOffset, cbFsLtDO);
    setTabOrder(cbFsLtDO, cbSBIBD);

    inpFlBufferStartAddress->addRule(new gcValidationRule(gcValidationRule::ruleLessOrEqual, inpFlBufferEndAddress));
    inpFlBufferEndAddress->addRule(new gcValidationRule(gcValidationRule::ruleGreaterOrEqual, inpFlBufferStartAddress));
    inpFsBufferStartAddress->addRule(new gcValidationRule(gcValidationRule::ruleLessOrEqual, inpFsBufferEndAddress));
    inpFsBufferEndAddress->addRule(new gcValidationRule(gcValidationRule::ruleGreaterOrEqual, inpFsBufferStartAddress));

    inpFlBufferStartAddress->setTextLabel(lblFlBufferStartAddr);
    inpFlBufferEndAddress->setTextLabel(lblFlBufferEndAddress);
    inpFlAddressOffset->setTextLabel(lblFlAddressOffset);
    inpFsBufferStartAddress->setTextLabel(lblFsBufferStartAddress);
    inpFsBufferEndAddress->setTextLabel(lblFsBufferEndAddress);
    inpFsAddressOffset->setTextLabel(lblFsAddressOffset);

    inputValidator = new gcInputValidator(this);
    connect(inputValidator, &gcInputValidator::sigValid, this, &gcDataViewOptionWidget::applyOptions);
    for (gcNumberInputWidget* input : {inpFlBufferStartAddress, inpFlBufferEndAddress, inpFlAddressOffset,
                                       inpFsBufferStartAddress, inpFsBufferEndAddress, inpFsAddressOffset})
        inputValidator->addWatch(input);

    for (gcNumberInputWidget* offset : {inpFlAddressOffset, inpFsAddressOffset}) {
        offset->setMinValue(0);
        offset->setMaxValue(0x40000000);
    }
    uiLinkToDefaults();
}

gcDataViewOptionWidget::~gcDataViewOptionWidget() = default;

unsigned gcDataViewOptionWidget::editorUnit()
{
    return assignedEditor ? std::max(1u, assignedEditor->getBufferOrganisation()) : 1u;
}

unsigned long gcDataViewOptionWidget::blockByteSize()
{
    if (!defaultBufferDesc)
        return 0;
    gcBufferDesc* physical = defaultBufferDesc;
    if (physical->isVirtual() && physical->getPhysicalDependsOn())
        physical = physical->getPhysicalDependsOn();
    return physical->getByteSize();
}

unsigned gcDataViewOptionWidget::byteEnd(gcNumberInputWidget* input)
{
    const unsigned long div = static_cast<unsigned long>(std::max(1, input->getDivisor()));
    const unsigned long value = static_cast<unsigned long>(std::max(0, input->getValue()));
    unsigned long end = value * div + div - 1;
    // The last unit may be cut by the block's end.
    const unsigned long block = blockByteSize();
    if (block > 0)
        end = std::min(end, block - 1);
    return static_cast<unsigned>(end);
}

void gcDataViewOptionWidget::uiFileLoadLTDOChanged(bool on)
{
    avoidApply(true);
    if (!on) {
        inpFlBufferStartAddress->setEnabled(true);
        inpFlBufferEndAddress->setEnabled(true);
        inpFlAddressOffset->setEnabled(true);
        cbFlBindScrollBar->setEnabled(true);
        unlinkGroup(inpFlBufferStartAddress, inpFlBufferEndAddress, inpFlAddressOffset);
    } else {
        uiFileLoadOptionsSetDefaults();
        cbFlBindScrollBar->setEnabled(false);
        inpFlBufferStartAddress->setEnabled(false);
        inpFlBufferEndAddress->setEnabled(false);
        inpFlAddressOffset->setEnabled(false);
    }
    avoidApply(false);
    inputValidator->handleExtChange();
}

void gcDataViewOptionWidget::uiFileSaveLTDOChanged(bool on)
{
    avoidApply(true);
    if (!on) {
        inpFsBufferStartAddress->setEnabled(true);
        inpFsBufferEndAddress->setEnabled(true);
        inpFsAddressOffset->setEnabled(true);
        unlinkGroup(inpFsBufferStartAddress, inpFsBufferEndAddress, inpFsAddressOffset);
    } else {
        uiFileSaveOptionsSetDefaults();
        inpFsBufferStartAddress->setEnabled(false);
        inpFsBufferEndAddress->setEnabled(false);
        inpFsAddressOffset->setEnabled(false);
    }
    avoidApply(false);
    inputValidator->handleExtChange();
}

void gcDataViewOptionWidget::unlinkGroup(gcNumberInputWidget* start, gcNumberInputWidget* end, gcNumberInputWidget*)
{
    const unsigned long block = blockByteSize();
    const int max = block > 0 ? toInt(block - 1) : 0;
    for (gcNumberInputWidget* input : {start, end}) {
        input->setMinValue(0);
        input->setMaxValue(max);
    }
}

void gcDataViewOptionWidget::uiFileLoadABEAaFLChanged(bool) {}

void gcDataViewOptionWidget::uiFileLoadBindScrollbar(bool) { inputValidator->handleExtChange(); }

void gcDataViewOptionWidget::setGroupDefaults(gcNumberInputWidget* start, gcNumberInputWidget* end,
                                              gcNumberInputWidget* offset, QCheckBox* link)
{
    const int unit = static_cast<int>(editorUnit());
    start->setDivisor(unit);
    end->setDivisor(unit);
    offset->setDivisor(unit);
    if (defaultBufferDesc) {
        const int usedEnd = toInt(defaultBufferDesc->getUsedByteEndAddr());
        const int usedStart = toInt(defaultBufferDesc->getUsedByteStartAddr());
        for (gcNumberInputWidget* input : {start, end}) {
            input->setMinValue(0);
            input->setMaxValue(usedEnd);
        }
        end->setValue(usedEnd, true);
        start->setValue(usedStart, true);
        offset->setValue(usedStart, true);
    }
    takeOptions();
    if (link == cbFlLtDO) {
        cbFlBindScrollBar->setChecked(defaultBufferDesc && defaultBufferDesc->isVirtual());
        cbFlABEAaFL->setChecked(true);
    }
    if (!link->isChecked())
        link->setChecked(true);
}

void gcDataViewOptionWidget::uiBufferOptionsSetDefaults()
{
    uiFileLoadOptionsSetDefaults();
    uiFileSaveOptionsSetDefaults();
}

void gcDataViewOptionWidget::uiFileLoadOptionsSetDefaults()
{
    setGroupDefaults(inpFlBufferStartAddress, inpFlBufferEndAddress, inpFlAddressOffset, cbFlLtDO);
}

void gcDataViewOptionWidget::uiFileSaveOptionsSetDefaults()
{
    setGroupDefaults(inpFsBufferStartAddress, inpFsBufferEndAddress, inpFsAddressOffset, cbFsLtDO);
}

void gcDataViewOptionWidget::uiLinkToDefaults()
{
    if (!cbFlLtDO->isChecked())
        cbFlLtDO->setChecked(true);
    if (!cbFsLtDO->isChecked())
        cbFsLtDO->setChecked(true);
    const bool merged = defaultBufferDesc && defaultBufferDesc->isMerged();
    cbSBIBD->setChecked(merged);
    cbSBIBD->setEnabled(!merged);
}

bool gcDataViewOptionWidget::needExtraDialogEntry() { return cbSBIBD->isChecked(); }

void gcDataViewOptionWidget::adjustBEAAfterFileLoad(unsigned int byteAddr)
{
    if (!cbFlABEAaFL->isChecked())
        return;
    cbFlLtDO->setChecked(false);
    inpFlBufferEndAddress->setValue(toInt(byteAddr), true);
}

void gcDataViewOptionWidget::keepByteEnd(gcNumberInputWidget* start, gcNumberInputWidget* end,
                                         gcNumberInputWidget* offset, unsigned unit)
{
    const unsigned last = byteEnd(end);
    start->setDivisor(static_cast<int>(unit));
    end->setDivisor(static_cast<int>(unit));
    offset->setDivisor(static_cast<int>(unit));
    end->setValue(toInt(last), true);
}

void gcDataViewOptionWidget::uiBufferOrgChanged()
{
    avoidApply(true);
    takeOptions();
    if (cbFlLtDO->isChecked())
        uiFileLoadOptionsSetDefaults();
    if (cbFsLtDO->isChecked())
        uiFileSaveOptionsSetDefaults();
    const unsigned unit = editorUnit();
    keepByteEnd(inpFlBufferStartAddress, inpFlBufferEndAddress, inpFlAddressOffset, unit);
    keepByteEnd(inpFsBufferStartAddress, inpFsBufferEndAddress, inpFsAddressOffset, unit);
    avoidApply(false);
    inputValidator->handleExtChange();
}

void gcDataViewOptionWidget::applyOptions()
{
    if (applyAvoided || !assignedEditor)
        return;
    const long long start = std::max(0, inpFlBufferStartAddress->getValue());
    const long long end = std::max(0, inpFlBufferEndAddress->getValue());
    const long long unit = editorUnit();
    const long long block = static_cast<long long>(blockByteSize());
    // The shown window never reaches past the block.
    auto fit = [block](long long first, long long size) {
        if (block > 0)
            size = std::min(size, std::max(0LL, block - first));
        return static_cast<unsigned>(std::max(0LL, size));
    };
    if (!cbFlBindScrollBar->isChecked()) {
        assignedEditor->setBufferStart(0);
        assignedEditor->setBufferSize(fit(0, (end + 1) * unit));
        assignedEditor->scrollToAddr(static_cast<unsigned>(start));
    } else {
        assignedEditor->setBufferStart(static_cast<unsigned>(start * unit));
        assignedEditor->setBufferSize(fit(start * unit, (end - start + 1) * unit));
        assignedEditor->scrollToAddr(0);
    }
}

void gcDataViewOptionWidget::takeOptions() {}

unsigned gcDataViewOptionWidget::getFlBufferByteStartAddr() { return byteValue(inpFlBufferStartAddress); }

unsigned gcDataViewOptionWidget::getFlBufferByteEndAddr() { return byteEnd(inpFlBufferEndAddress); }

unsigned gcDataViewOptionWidget::getFlByteAddrOffset() { return byteValue(inpFlAddressOffset); }

unsigned gcDataViewOptionWidget::getFsBufferByteStartAddr() { return byteValue(inpFsBufferStartAddress); }

unsigned gcDataViewOptionWidget::getFsBufferByteEndAddr() { return byteEnd(inpFsBufferEndAddress); }

unsigned gcDataViewOptionWidget::getFsByteAddrOffset() { return byteValue(inpFsAddressOffset); }

gcBufferDesc* gcDataViewOptionWidget::getDefaultBufferDesc() { return defaultBufferDesc; }
gcDataViewEditorTabWidget* gcDataViewOptionWidget::getAssignedEditor() { return assignedEditor; }
void gcDataViewOptionWidget::avoidApply(bool avoid) { applyAvoided = avoid; }

bool gcDataViewOptionWidget::fileLoadOptionsValid()
{
    // Each input is checked (and marked), also after one that fails.
    const bool start = inpFlBufferStartAddress->checkInput();
    const bool end = inpFlBufferEndAddress->checkInput();
    const bool offset = inpFlAddressOffset->checkInput();
    return start && end && offset;
}

bool gcDataViewOptionWidget::fileSaveOptionsValid()
{
    const bool start = inpFsBufferStartAddress->checkInput();
    const bool end = inpFsBufferEndAddress->checkInput();
    const bool offset = inpFsAddressOffset->checkInput();
    return start && end && offset;
}
