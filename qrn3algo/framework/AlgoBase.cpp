#include "AlgoBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "RecordHandle.h"

unsigned char* AlgoBaseStdBuf::CurrentData() const
{
    if (pUiData == nullptr || pUiData->ActiveRange >= kBufferRangeCount)
        return nullptr;
    return static_cast<unsigned char*>(RecordPointer(pUiData->Range[pUiData->ActiveRange].Data));
}

void AlgoBaseStdBuf::DefineRangeTail(uint32_t first, unsigned char value)
{
    unsigned char* data = CurrentData();
    if (data == nullptr)
        return;
    const TAG_BUFFER_RANGE& r = pUiData->Range[pUiData->ActiveRange];
    if (r.BufStart > r.BufEnd || r.BufEnd == 0xFFFFFFFFu)
        return;
    uint64_t end = uint64_t{r.BufEnd} + 1;
    if (pUiData->BufSize > 0)
        end = std::min<uint64_t>(end, static_cast<uint64_t>(pUiData->BufSize));
    for (uint64_t i = std::max<uint64_t>(first, r.BufStart); i < end; ++i)
        data[i] = value;
}

AlgoBase::AlgoBase(Hdw*, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseStdBuf(ui), pDevicePara(devicePara), pCfgStruct(devicePara ? devicePara->CfgStruct : nullptr)
{
}

void AlgoBase::ClearErrorInfo()
{
    ErrorInfo.ErrWord = 0;
    auto* from = reinterpret_cast<unsigned char*>(&ErrorInfo) + offsetof(TAG_ALGO_ERRORINFO, ErrCode);
    std::memset(from, 0, sizeof(TAG_ALGO_ERRORINFO) - offsetof(TAG_ALGO_ERRORINFO, ErrCode));
}

void AlgoBase::SetActionText(int id)
{
    if (id == ActionTextId)
        return;
    Q4ShowMessage(id);
    ActionTextId = id;
}

bool PostsAtGranularity(unsigned short granularity, unsigned long address)
{
    if (granularity == 0)
        return true;
    const unsigned long step = 4096ul >> (4 * (granularity > 3 ? 3 : granularity));
    return step <= 1 || address % step == 0;
}

unsigned long AlgoBase::ShowAdr(unsigned short granularity, unsigned long address, unsigned short)
{
    if (static_cast<uint32_t>(address) == 0xFFFFFFFFu)
        address = GetEpAdr();
    if (!PostsAtGranularity(granularity, address))
        return address;
    Q4ShowAdr(static_cast<int>(address));
    return address;
}
