#include "gcBufferDesc.h"

#include <algorithm>

unsigned gcBufferDesc::bytesPerAddress(organize org)
{
    switch (org) {
    case org16Bit:
        return 2;
    case org24Bit:
        return 3;
    case org32Bit:
    case orgJedec:
        return 4;
    case org8Bit:
    case org8BitAlt:
    default:
        return 1;
    }
}

gcBufferDesc::gcBufferDesc() = default;

gcBufferDesc::gcBufferDesc(const gcBufferDesc& other) = default;

gcBufferDesc& gcBufferDesc::operator=(const gcBufferDesc& other) = default;

gcBufferDesc::~gcBufferDesc() = default;

QString gcBufferDesc::getName() { return mName; }

bool gcBufferDesc::isVirtual() { return mVirtual; }

gcBufferDesc* gcBufferDesc::getPhysicalDependsOn() { return mPhysical; }

gcBufferDesc::organize gcBufferDesc::getOrganize() { return mOrganize; }

unsigned gcBufferDesc::getBytesPerWord() { return bytesPerAddress(mOrganize); }

void* gcBufferDesc::getData()
{
    if (mVirtual)
        return mPhysical ? mPhysical->getData() : nullptr;
    return mData;
}

unsigned long gcBufferDesc::getByteSize()
{
    if (mVirtual)
        return mPhysical ? mPhysical->getByteSize() : 0;
    return mByteSize;
}

unsigned long gcBufferDesc::getUsedByteSize() { return mUsedByteSize; }

unsigned long gcBufferDesc::getUsedByteStartAddr() { return mUsedByteStart; }

unsigned long gcBufferDesc::getUsedByteEndAddr() { return mUsedByteStart + mUsedByteSize - 1; }

unsigned long gcBufferDesc::getVisibleByteStartAddr() { return mVisibleByteStart; }

void gcBufferDesc::setRealBuffer(QString name, void* data, unsigned long byteSize, unsigned long usedByteSize,
                                 organize org)
{
    clear();
    mName = std::move(name);
    mData = data;
    mByteSize = byteSize;
    mUsedByteSize = usedByteSize;
    mOrganize = org;
    mVisible = true;
}

void gcBufferDesc::setVirtualBuffer(QString name, gcBufferDesc* physical, unsigned long byteStart,
                                    unsigned long visibleByteStart, unsigned long byteSize, organize org)
{
    // A window on a window lies on the same real block: offsets are block offsets.
    while (physical && physical->isVirtual())
        physical = physical->getPhysicalDependsOn();
    clear();
    mName = std::move(name);
    mVirtual = true;
    mPhysical = physical;
    mUsedByteStart = byteStart;
    mUsedByteSize = byteSize;
    mVisibleByteStart = visibleByteStart;
    mOrganize = org;
    mVisible = true;
}

void gcBufferDesc::setOrganize(organize org) { mOrganize = org; }

void gcBufferDesc::setUsedByteStartAddr(unsigned long addr) { mUsedByteStart = addr; }

void gcBufferDesc::setUsedByteSize(unsigned long size) { mUsedByteSize = size; }

void gcBufferDesc::setMerged(bool merged) { mMerged = merged; }

void gcBufferDesc::setVisible(bool visible) { mVisible = visible; }

bool gcBufferDesc::isMerged() { return mMerged; }

bool gcBufferDesc::isVisible() { return mVisible; }

bool gcBufferDesc::mergeAddressSpace(gcBufferDesc* physical, gcBufferDesc* virtualBuffer)
{
    if (!mMerged || mVirtual || !physical || !virtualBuffer || physical == this)
        return false;
    if (physical->isVirtual() || !virtualBuffer->isVirtual())
        return false;
    if (virtualBuffer->getPhysicalDependsOn() != physical || physical->getData() != mData)
        return false;
    const Window w{virtualBuffer->getUsedByteStartAddr(), virtualBuffer->getUsedByteSize(),
                   virtualBuffer->getVisibleByteStartAddr()};
    if (w.byteSize == 0 || w.byteStart >= mByteSize || w.byteSize > mByteSize - w.byteStart)
        return false;
    if (std::find(mMergedWindows.begin(), mMergedWindows.end(), w) != mMergedWindows.end())
        return false;
    mMergedWindows.push_back(w);
    if (mMergedWindows.size() == 1) {
        mVisible = true;
        physical->setVisible(false);
    }
    return true;
}

void gcBufferDesc::clear() { *this = gcBufferDesc(); }

void gcBufferDesc::copyFrom(gcBufferDesc* source)
{
    if (source && source != this)
        *this = *source;
}
