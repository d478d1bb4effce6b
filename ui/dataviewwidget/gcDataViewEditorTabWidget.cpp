#include "gcDataViewEditorTabWidget.h"

#include "gcAddLog.h"
#include "gcBufferDesc.h"
#include "gcDataPresenter.h"
#include "gcDataViewEditorWidget.h"
#include "gcDataViewLayout.h"

#include <QComboBox>
#include <QScrollBar>

#include <iostream>

gcDataViewEditorTabWidget::gcDataViewEditorTabWidget(QWidget* parent) : uiDataViewEditorTabWidgetBase(parent)
{
    bufferDesc = nullptr;
    mpDataView->setScrollBar(mpScrollBar);
    setViewLayout(new gcDataViewLayoutHex8);
}

gcDataViewEditorTabWidget::~gcDataViewEditorTabWidget() = default;

void gcDataViewEditorTabWidget::uiScrollerValueChanged(int v)
{
    if (mpDataView)
        mpDataView->setStartAdr(v);
}

void gcDataViewEditorTabWidget::uiBufferOrganizeChanged(int i)
{
    if (sbBufferOrganize->currentIndex() != i && i >= 0 && i < sbBufferOrganize->count())
        sbBufferOrganize->setCurrentIndex(i);
    switch (i) {
    case 0:
        setViewLayout(new gcDataViewLayoutHex8);
        break;
    case 1:
        setViewLayout(new gcDataViewLayoutHex16);
        break;
    case 2:
        setViewLayout(new gcDataViewLayoutHex16BE);
        break;
    case 3:
        setViewLayout(new gcDataViewLayoutJedec1);
        break;
    default:
        break;
    }
    emit sigBufferOrganizeChanged();
}

void gcDataViewEditorTabWidget::setBuffer(gcBufferDesc* d)
{
    if (!d)
        return;
    bufferDesc = d;
    unsigned long whole = d->getByteSize();
    if (d->isVirtual() && d->getPhysicalDependsOn())
        whole = d->getPhysicalDependsOn()->getByteSize();
    setBuffer(d->getData(), static_cast<unsigned>(whole), static_cast<unsigned>(d->getUsedByteStartAddr()),
              static_cast<unsigned>(d->getVisibleByteStartAddr()), static_cast<unsigned>(d->getUsedByteSize()));
}

gcBufferDesc* gcDataViewEditorTabWidget::getBufferDesc() { return bufferDesc; }

gcBufferDesc* gcDataViewEditorTabWidget::createCurrentBufferDesc()
{
    gcDataViewLayout* lyt = getLayout();
    if (!lyt || !bufferDesc)
        return nullptr;
    auto* copy = new gcBufferDesc(*bufferDesc);
    copy->setOrganize(static_cast<gcBufferDesc::organize>(lyt->getBufferOrganize()));
    gcAddLog(QString::asprintf("createCurrentBufferDesc (Start:0x%x) (End:0x%x) (Lyt:idx%d)", getVisibleByteStartAddr(),
                               getVisibleByteEndAddr(), lyt->getBufferOrganize()),
             0);
    gcAddLog(QString::asprintf("  orig values:          (Start:0x%x) (End:0x%x) (Lyt:idx%d)",
                               static_cast<unsigned>(copy->getUsedByteStartAddr()),
                               static_cast<unsigned>(copy->getUsedByteEndAddr()), lyt->getBufferOrganize()),
             0);
    return copy;
}

unsigned gcDataViewEditorTabWidget::getPhysicalBufferByteSize()
{
    return mpDataView ? mpDataView->getPhysicalBufferByteSize() : 0;
}

void gcDataViewEditorTabWidget::scrollToAddr(unsigned v)
{
    mpScrollBar->setValue(static_cast<int>(v));
    if (mpDataView)
        mpDataView->setStartAdr(static_cast<int>(v));
}

unsigned gcDataViewEditorTabWidget::getVisibleStartAddr()
{
    return mpDataView ? static_cast<unsigned>(mpDataView->getCurrentScrollValue()) : 0;
}

unsigned gcDataViewEditorTabWidget::getVisibleEndAddr()
{
    return getBufferSize() / getBufferOrganisation() - getVisibleStartAddr();
}

unsigned gcDataViewEditorTabWidget::getVisibleByteStartAddr() { return getBufferStart(); }

unsigned gcDataViewEditorTabWidget::getVisibleByteEndAddr()
{
    std::cout << "BfSize: " << getBufferSize() << std::endl;
    return getVisibleByteStartAddr() - 1 + getBufferSize() / getBufferOrganisation();
}

unsigned gcDataViewEditorTabWidget::getBufferStart() { return mpDataView ? mpDataView->getBufferStart() : 0; }

void gcDataViewEditorTabWidget::setBufferStart(unsigned s)
{
    if (!mpDataView)
        return;
    mpDataView->setBufferStart(s);
    doAdjustScroller();
    mpDataView->repaintFull();
}

void gcDataViewEditorTabWidget::setBufferSize(unsigned s)
{
    if (!mpDataView)
        return;
    mpDataView->setBufferSize(s);
    doAdjustScroller();
    mpDataView->repaintFull();
}

unsigned gcDataViewEditorTabWidget::getBufferSize() { return mpDataView ? mpDataView->getBufferSize() : 0; }

void gcDataViewEditorTabWidget::setReadOnly(bool r)
{
    if (mpDataView)
        mpDataView->setReadOnly(r);
}

void gcDataViewEditorTabWidget::setSelectable(bool s)
{
    if (mpDataView)
        mpDataView->selectColorSet(s ? 0 : 1, true);
}

gcDataViewLayout* gcDataViewEditorTabWidget::getLayout() { return mpDataView ? mpDataView->getLayout() : nullptr; }

unsigned gcDataViewEditorTabWidget::getBufferOrganisation()
{
    gcDataViewLayout* lyt = getLayout();
    gcDataPresenter* proto = lyt ? lyt->getPresenterBase() : nullptr;
    const int wl = proto ? proto->getWordLength() : 0;
    return wl > 0 ? static_cast<unsigned>(wl) : 1u;
}

void gcDataViewEditorTabWidget::setLayout8Bit() { uiBufferOrganizeChanged(0); }
void gcDataViewEditorTabWidget::setLayout16BitLE() { uiBufferOrganizeChanged(1); }
void gcDataViewEditorTabWidget::setLayout16BitBE() { uiBufferOrganizeChanged(2); }

void gcDataViewEditorTabWidget::setLayout24Bit()
{
    gcAddLog("Layout not supported yet (24-Bit)", 1);
    uiBufferOrganizeChanged(1);
}

void gcDataViewEditorTabWidget::setLayout32Bit()
{
    gcAddLog("Layout not supported yet (32-Bit)", 1);
    uiBufferOrganizeChanged(1);
}

void gcDataViewEditorTabWidget::setLayoutJedec1() { uiBufferOrganizeChanged(3); }

void gcDataViewEditorTabWidget::repaintContent()
{
    if (mpDataView)
        mpDataView->repaintFull();
}

void gcDataViewEditorTabWidget::showContentInfoScreen(bool show)
{
    if (mpDataView)
        mpDataView->showContentInfoScreen(show);
}

bool gcDataViewEditorTabWidget::isContentInfoScreenVisible()
{
    return mpDataView && mpDataView->isContentInfoScreenVisible();
}

void gcDataViewEditorTabWidget::setBuffer(void* buffer, unsigned physicalSize, unsigned usedStart,
                                          unsigned visibleStart, unsigned usedSize)
{
    if (!mpDataView)
        return;
    mpDataView->setBuffer(buffer, physicalSize, usedStart, visibleStart, usedSize, false);
    doAdjustScroller();
}

void gcDataViewEditorTabWidget::setViewLayout(gcDataViewLayout* lyt)
{
    if (!mpDataView)
        return;
    mpDataView->setupLayout(lyt);
    doAdjustScroller();
}

void gcDataViewEditorTabWidget::doAdjustScroller()
{
    if (!mpDataView || !mpScrollBar)
        return;
    const int wl = mpDataView->layoutWordLength();
    mpScrollBar->setMinimum(0);
    mpScrollBar->setMaximum(mpDataView->getMaxScrollValue() - 1);
    mpScrollBar->setValue(mpDataView->getStartAdr() -
                          static_cast<int>(mpDataView->getBufferStart() / static_cast<unsigned>(wl)));
}
