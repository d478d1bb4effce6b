#include "gcQuarnDeviceAccess.h"

#include "QuarnLog.h"
#include "gcDeviceBufferDesc.h"
#include "gcQrnDevOptionDialogCreator.h"
#include "gcQuarnHdwAccess.h"

#include <algorithm>
#include <cstdint>

namespace {

// Every real buffer of a device has one size: the usual 4 MiB, or as much as the largest buffer
// of its layout asks for (the PIC18's data EEPROM lies at byte 0xF00000), up to a limit.
constexpr unsigned kBufferBytes = 0x400000;
constexpr unsigned kMaxBufferBytes = 0x4000000;

} // namespace

unsigned getNumBytesPerAddress(gcBufferDesc::organize org)
{
    switch (static_cast<int>(org)) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
    case 4:
        return 4;
    default:
        return 1;
    }
}

void doFillWithValue(void* data, gcBufferDesc::organize org, unsigned start, unsigned end, int value)
{
    if (!data || start > end)
        return;
    const unsigned n = getNumBytesPerAddress(org);
    auto* bytes = static_cast<uint8_t*>(data);
    const auto v = static_cast<uint32_t>(value);
    for (uint64_t a = start; a <= end; ++a)
        for (unsigned k = 0; k < n; ++k)
            bytes[a * n + k] = static_cast<uint8_t>(v >> (8 * k));
}

gcQuarnDeviceAccess::gcQuarnDeviceAccess(gcQuarnHdwAccess* programmer, gcDefDeviceInfo* device, int housing)
    : gcDeviceAccess(programmer, device, housing), mpProgrammer(programmer)
{
    mDevice.clear();
    if (device)
        mDevice.copyFrom(device);
    initQuarnStructs();
    mHousing = housing;
    mValid = checkDeviceAndProgrammer();
}

gcQuarnDeviceAccess::~gcQuarnDeviceAccess() { destroyAllBuffers(); }

bool gcQuarnDeviceAccess::checkDeviceAndProgrammer()
{
    if (!mpProgrammer)
        return false;
    return mDevice.applyDeviceInformation(mpProgrammer->getDeviceDefID().toStdString(), mHousing, &mItem);
}

bool gcQuarnDeviceAccess::isValid() { return checkDeviceAndProgrammer() && mValid; }

QString gcQuarnDeviceAccess::getName()
{
    return isValid() ? QString::fromLatin1(mDevice.getDeviceName()) : QString("");
}

unsigned gcQuarnDeviceAccess::getNumBuffers() { return static_cast<unsigned>(mBuffers.size()); }

gcDeviceBufferDesc* gcQuarnDeviceAccess::getBuffer(unsigned index)
{
    return index < mBuffers.size() ? mBuffers[index].get() : nullptr;
}

unsigned long gcQuarnDeviceAccess::getBufferStartAddr()
{
    return mBuffers.empty() ? 0 : mBuffers[0]->getUsedByteStartAddr();
}

unsigned long gcQuarnDeviceAccess::getBufferSize() { return mBuffers.empty() ? 0 : mBuffers[0]->getByteSize(); }

void* gcQuarnDeviceAccess::getBufferData() { return mBuffers.empty() ? nullptr : mBuffers[0]->getData(); }

QWidget* gcQuarnDeviceAccess::createDeviceConfigDialog(QWidget* parent)
{
    return gcQrnDevOptionDialogCreator::createFromId(parent, this);
}

TAG_UI_ALGODATA_QRN3* gcQuarnDeviceAccess::getQuarnDeviceAlgoData() { return &mAlgoData; }
TAG_DEVICE_PARA* gcQuarnDeviceAccess::getQuarnDeviceParam() { return &mParam; }
// The tenth and eleventh of the definition line's eleven numbers (words 15 and 16).
int gcQuarnDeviceAccess::getDialogID() { return mItem.value15; }
int gcQuarnDeviceAccess::getDialogModeID() { return mItem.value16; }
gcDeviceQRNXItem* gcQuarnDeviceAccess::getQRNXItem() { return &mItem; }

void gcQuarnDeviceAccess::initQuarnStructs()
{
    mParam = TAG_DEVICE_PARA{};
    mAlgoData = TAG_UI_ALGODATA_QRN3{};
}

void gcQuarnDeviceAccess::setupDevicePara(TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* para)
{
    delete[] static_cast<uint8_t*>(mParam.CfgStruct);
    mParam.CfgStruct = nullptr;
    initQuarnStructs();
    if (ui)
        mAlgoData = *ui;
    if (para)
        mParam = *para;
}

gcDeviceBufferDesc* gcQuarnDeviceAccess::createRealBuffer(QString name, unsigned byteSize, unsigned usedByteSize,
                                                          unsigned organize)
{
    if (!mpProgrammer)
        return nullptr;
    const int id = mpProgrammer->allocateNewBuffer(byteSize);
    void* data = mpProgrammer->getBufferData(id);
    if (id < 0 || !data)
        return nullptr;
    auto desc = std::make_unique<gcDeviceBufferDesc>();
    desc->setRealBuffer(name, data, byteSize, std::min(usedByteSize, byteSize), static_cast<unsigned>(id),
                        static_cast<gcBufferDesc::organize>(organize));
    mBuffers.push_back(std::move(desc));
    return mBuffers.back().get();
}

gcDeviceBufferDesc* gcQuarnDeviceAccess::createVirtualBuffer(QString name, gcDeviceBufferDesc* physical, int byteStart,
                                                             int visibleByteStart, int byteSize, unsigned organize)
{
    if (!physical)
        return nullptr;
    auto desc = std::make_unique<gcDeviceBufferDesc>();
    desc->setVirtualBuffer(name, physical, static_cast<unsigned long>(byteStart),
                           static_cast<unsigned long>(visibleByteStart), static_cast<unsigned long>(byteSize),
                           static_cast<gcBufferDesc::organize>(organize));
    mBuffers.push_back(std::move(desc));
    return mBuffers.back().get();
}

void gcQuarnDeviceAccess::destroyAllBuffers()
{
    if (mpProgrammer)
        for (auto& desc : mBuffers)
            if (!desc->isVirtual())
                mpProgrammer->destroyBuffer(desc->getId());
    mBuffers.clear();
    setupDevicePara(nullptr, nullptr);
}

gcDeviceBufferDesc* gcQuarnDeviceAccess::createPhysicalBufferMerges(int n)
{
    gcDeviceBufferDesc* found = nullptr;
    int seen = 0;
    for (auto& desc : mBuffers) {
        if (desc->isVirtual() || desc->isMerged())
            continue;
        if (seen++ == n) {
            found = desc.get();
            break;
        }
    }
    if (!found)
        return nullptr;
    auto copy = std::make_unique<gcDeviceBufferDesc>(found);
    copy->setMerged(true);
    int merged = 0;
    for (auto& desc : mBuffers)
        if (desc->isVirtual() && copy->mergeAddressSpace(found, desc.get()))
            ++merged;
    return merged > 0 ? copy.release() : nullptr;
}

void gcQuarnDeviceAccess::setupDeviceBuffers()
{
    if (!mValid)
        return;
    gcDefBufferLayoutInfo* layout = mDevice.getBufferLayout();
    bool useMemory = layout == nullptr;
    const uint32_t devEnd = mAlgoData.Range[0].DevEnd;
    unsigned long wanted = useMemory && devEnd != 0xFFFFFFFFu ? devEnd + 1ul : 0;
    for (int i = 0; layout && i < layout->getNumBuffers(); ++i)
        if (gcDefBufferInfo* entry = layout->getBuffer(i); entry && !entry->isVirtual())
            wanted = std::max<unsigned long>(wanted, static_cast<unsigned long>(entry->getByteSize()));
    if (wanted > kMaxBufferBytes)
        quarnLog(QString("The device's buffer of %1 bytes is cut to %2 bytes.").arg(wanted).arg(kMaxBufferBytes), 2);
    const unsigned bufferBytes =
        static_cast<unsigned>(std::clamp<unsigned long>(wanted, kBufferBytes, kMaxBufferBytes));
    // The algorithms check every buffer index against this size.
    mAlgoData.BufSize = static_cast<int32_t>(bufferBytes);
    if (layout) {
        quarnLog("Device has Buffer-Layout!", 0);
        gcDeviceBufferDesc* lastReal = nullptr;
        for (int i = 0; i < layout->getNumBuffers(); ++i) {
            gcDefBufferInfo* entry = layout->getBuffer(i);
            if (!entry)
                continue;
            const QString name = QString::fromLatin1(entry->getName());
            if (!entry->isVirtual()) {
                lastReal = createRealBuffer(name, bufferBytes, static_cast<unsigned>(entry->getByteSize()),
                                            static_cast<unsigned>(entry->getPreferredOrg()));
                if (lastReal) {
                    const unsigned per = getNumBytesPerAddress(lastReal->getOrganize());
                    const unsigned long addresses = lastReal->getByteSize() / per;
                    if (addresses > 0)
                        doFillWithValue(lastReal->getData(), lastReal->getOrganize(), 0,
                                        static_cast<unsigned>(addresses - 1), 0xFFFF);
                }
            } else if (lastReal) {
                createVirtualBuffer(name, lastReal, static_cast<int>(entry->getByteStartAddr()),
                                    static_cast<int>(entry->getVisibleByteStartAddr()),
                                    static_cast<int>(entry->getByteSize()),
                                    static_cast<unsigned>(entry->getPreferredOrg()));
            } else {
                useMemory = true;
                break;
            }
        }
    }
    if (useMemory)
        createRealBuffer("Memory", bufferBytes, mAlgoData.Range[0].DevEnd + 1, 0);

    bool anyMerge = false;
    for (int n = 0;; ++n) {
        gcDeviceBufferDesc* copy = createPhysicalBufferMerges(n);
        if (!copy)
            break;
        mBuffers.emplace_back(copy);
        anyMerge = true;
    }
    if (!anyMerge)
        for (auto& desc : mBuffers) {
            desc->setMerged(true);
            desc->setVisible(true);
        }

    mAlgoData.RangeCount = 0;
    for (auto& desc : mBuffers) {
        if (mAlgoData.RangeCount >= kBufferRangeCount)
            break;
        if (desc->isVisible() && !desc->isVirtual())
            mAlgoData.Range[mAlgoData.RangeCount++].BufferId = desc->getId();
    }
}
