#include "AlgoAddressManager.h"

#include <algorithm>

#include "AlgoBase.h"
#include "AlgoDataCtrlManager.h"

DeviceSetLayout LayoutFor(unsigned dataWidth, unsigned bufWidth)
{
    struct Row {
        unsigned dataWidth, bufWidth;
        DeviceSetLayout layout;
    };
    // clang-format off
    static constexpr Row kRows[] = {
        {8, 8, {1, 0x11, 0}},  {8, 16, {2, 0x12, 1}},  {8, 32, {4, 0x14, 1}},
        {16, 16, {2, 0x11, 0}}, {16, 32, {4, 0x12, 2}},
    };
    // clang-format on
    for (const Row& r : kRows)
        if (r.dataWidth == dataWidth && r.bufWidth == bufWidth)
            return r.layout;
    return {0, 0, 0};
}

const TAG_BUFFER_RANGE* AlgoAddressManager::CurrentRange() const
{
    if (pUiData == nullptr || pUiData->ActiveRange >= kBufferRangeCount)
        return nullptr;
    return &pUiData->Range[pUiData->ActiveRange];
}

bool AlgoAddressManager::SetLayout()
{
    const DeviceSetLayout l = LayoutFor(DataWidth, pUiData ? pUiData->BufWidth : 0);
    AdrStep = l.AdrStep;
    EpSet = l.EpSet;
    LaneStep = l.LaneStep;
    return EpSet != 0;
}

int AlgoAddressManager::Init(unsigned char dataWidth, unsigned long lastAddr, TAG_UI_ALGODATA_QRN3* ui,
                             AlgoDataCtrlManager* manager)
{
    DataWidth = dataWidth;
    LastAddr = static_cast<int32_t>(lastAddr);
    pUiData = ui;
    pCtrlManager = manager;
    const TAG_BUFFER_RANGE* range = CurrentRange();
    if (!SetLayout() || range == nullptr) {
        AdrStep = EpSet = LaneStep = 0;
        return 0;
    }
    PufferAdr = static_cast<int32_t>(range->BufStart) - AdrStep;
    PufferStart = static_cast<int32_t>(range->BufStart);
    PufferEnd = static_cast<int32_t>(range->BufEnd);
    EpAdr = static_cast<int32_t>(range->DevStart) - 1;
    EpStart = static_cast<int32_t>(range->DevStart);
    EpEndCopy = static_cast<int32_t>(range->DevEnd);
    AdrFlags = 0;
    return 1;
}

int AlgoAddressManager::Init() { return Init(DataWidth, static_cast<uint32_t>(LastAddr), pUiData, pCtrlManager); }

void AlgoAddressManager::NextDevice()
{
    EpAdr = EpStart - 1;
    PufferAdr = PufferStart - AdrStep + LaneStep * (EpSet >> 4);
    EpSet = NextDeviceSet(EpSet);
    AdrFlags = 0;
}

int AlgoAddressManager::SetNextAdr()
{
    if ((EpSet & 0x0F) == 0)
        return 0;
    EpAdr += 1;
    PufferAdr += AdrStep;
    AdrFlags |= 1;
    if (PufferAdr > PufferEnd) {
        EpAdr -= 1;
        NextDevice();
        return 0;
    }
    if (EpAdr > LastAddr) {
        NextDevice();
        return 0;
    }
    return 1;
}

unsigned long AlgoAddressManager::GetEpAdr() { return static_cast<uint32_t>((AdrFlags & 1) ? EpAdr : EpAdr + 1); }

unsigned long AlgoAddressManager::ShowAdr(unsigned short granularity, unsigned long address)
{
    if (static_cast<uint32_t>(address) == 0xFFFFFFFFu)
        address = GetEpAdr();
    if (pCtrlManager != nullptr && PostsAtGranularity(granularity, address))
        pCtrlManager->Q4ShowAdr(static_cast<int>(address));
    return address;
}

int AlgoAddressManager::ForceAdr(unsigned long address)
{
    if ((EpSet & 0x0F) == 0)
        return 0;
    const int32_t d = static_cast<int32_t>(address) - static_cast<int32_t>(GetEpAdr());
    if (d < 0)
        return 0;
    if (d == 0)
        return 1;
    EpAdr += d;
    PufferAdr += AdrStep * d;
    AdrFlags |= 1;
    if (PufferAdr > PufferEnd || EpAdr > LastAddr) {
        EpAdr -= d;
        ShowAdr(0, 0xFFFFFFFFu);
        NextDevice();
        return 0;
    }
    return 1;
}

void AlgoAddressManager::SetEpAdr(unsigned long address)
{
    EpAdr = static_cast<int32_t>(address);
    AdrFlags |= 1;
}

void AlgoAddressManager::SetPufferAdr(unsigned long address)
{
    PufferAdr = static_cast<int32_t>(address);
    AdrFlags |= 1;
}

unsigned short AlgoAddressManager::GetEpNumber() const { return DeviceNumber(EpSet); }

unsigned short AlgoAddressManager::GetEpMax() const { return DeviceMax(EpSet); }

unsigned short AlgoAddressManager::SetEpNumber(unsigned short n)
{
    if (!SetLayout())
        return 0;
    unsigned short current = GetEpNumber();
    while (current != n && current != 0) {
        while (SetNextAdr() != 0) {
        }
        current = GetEpNumber();
    }
    return current;
}

void AlgoAddressManager::SetSinglNullMode()
{
    AdrStep = 1;
    LaneStep = 0;
    EpSet = 0x11;
    PufferAdr = -1;
    PufferStart = 0;
    const int32_t bufSize = pUiData ? pUiData->BufSize : 0;
    const int64_t end = static_cast<int64_t>(LastAddr) * (DataWidth / 8);
    PufferEnd = bufSize <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(end, bufSize - 1));
    EpAdr = -1;
    EpStart = 0;
    EpEndCopy = LastAddr;
    AdrFlags = 0;
}

unsigned long AlgoAddressManager::GetEpEndAdr() const
{
    const int32_t bytesPerWord = DataWidth / 8;
    const unsigned short number = GetEpNumber();
    const unsigned short max = GetEpMax();
    if (bytesPerWord == 0 || max == 0)
        return static_cast<uint32_t>(EpStart - 1);
    const int64_t span = static_cast<int64_t>(PufferEnd) - PufferStart + 1;
    const int64_t words = (span + bytesPerWord - 1) / bytesPerWord;
    const int64_t n = words + 1 - number;
    const int64_t perDevice = (n + max - 1) / max;
    return static_cast<uint32_t>(perDevice + EpStart - 1);
}

short AlgoAddressManager::CheckProcess()
{
    const int32_t bufSize = pUiData ? pUiData->BufSize : 0;
    if (bufSize <= 0 || PufferEnd > bufSize - 1 || (EpSet & 0x0F) == 0)
        return kMsgBufferOutsideRange;
    if (static_cast<int32_t>(GetEpEndAdr()) > LastAddr)
        return kMsgRangeBeyondDevice;
    return ProcessCode;
}

int AlgoAddressManagerEx::ForceAddrAt(unsigned long address)
{
    if ((EpSet & 0x0F) == 0 || static_cast<int32_t>(address) < EpAdr)
        return 0;
    // Clamped where the buffer ends; the buffer's addresses need not be the device's.
    int32_t d = static_cast<int32_t>(address) - EpAdr;
    if (AdrStep != 0)
        d = std::min(d, std::max<int32_t>(0, (PufferEnd - PufferAdr) / AdrStep));
    EpAdr += d;
    PufferAdr += AdrStep * d;
    AdrFlags |= 1;
    if (PufferAdr > PufferEnd || EpAdr > LastAddr) {
        NextDevice();
        return 0;
    }
    return 1;
}
