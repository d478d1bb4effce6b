#include "AlgoBasePld.h"

#include <algorithm>
#include <cstring>

#include "Algostrc.h"

namespace {
constexpr std::size_t kEmptyValueOffset = 88;
}

AlgoBasePld::AlgoBasePld(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui)
    : AlgoBase(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        EpNumber = 1;
}

const BASE_PARAM_STRUCT *AlgoBasePld::PldCfg() const { return CfgRecordAs<BASE_PARAM_STRUCT>(pCfgStruct); }

uint32_t AlgoBasePld::FuseCount() const
{
    const BASE_PARAM_STRUCT *cfg = PldCfg();
    return cfg != nullptr ? cfg->LastAddr : 0;
}

unsigned char AlgoBasePld::EmptyValue() const
{
    const BASE_PARAM_STRUCT *cfg = PldCfg();
    if (cfg == nullptr || cfg->Size <= kEmptyValueOffset)
        return 0;
    return reinterpret_cast<const unsigned char *>(cfg)[kEmptyValueOffset];
}

int AlgoBasePld::Init()
{
    if (PldCfg() == nullptr)
        return 0;
    const uint32_t count = FuseCount();
    if (count < MinFuseCount() || count > kMaxFuseCount)
        return 0;
    if (pUiData != nullptr && pUiData->BufSize > 0 && static_cast<uint32_t>(pUiData->BufSize) < FusesNeeded())
        return 0;
    return 1;
}

std::size_t AlgoBasePld::MapSize() const { return std::max<std::size_t>(FuseCount(), FusesNeeded()); }

int AlgoBasePld::BindMap(unsigned char *map)
{
    std::size_t length = MapSize();
    // The device's buffer holds no more than its size.
    if (pUiData != nullptr && pUiData->BufSize > 0 && map != nullptr && map == CurrentData())
        length = static_cast<std::size_t>(pUiData->BufSize);
    return JD_io_ready(map, std::min(length, kMaxFuseCount));
}

FuseMapPtr AlgoBasePld::MakeEmptyBuffer() { return AllocFuseMap(MapSize(), EmptyValue()); }

long AlgoBasePld::CompareBuffer(const unsigned char *a, const unsigned char *b, unsigned long first) const
{
    const uint32_t count = FuseCount();
    for (unsigned long i = first; i < count; ++i) {
        if ((a[i] & 1) != (b[i] & 1))
            return static_cast<long>(i);
    }
    return -1;
}

long AlgoBasePld::GetWrongFuseNum(const unsigned char *expected)
{
    FuseMapPtr fresh = AllocFuseMap(MapSize(), 0);
    if (!fresh)
        return kFuseMapNoMemory;
    SetJedec(fresh.get());
    const long i = CompareBuffer(fresh.get(), expected, 0);
    if (i != -1) {
        ErrorInfo.ErrExpected = expected[i];
        ErrorInfo.ErrRead = fresh[i];
    }
    return i;
}

long AlgoBasePld::GetNotEmptyFuse()
{
    FuseMapPtr rows = AllocFuseMap(MapSize(), 0);
    if (!rows)
        return kFuseMapNoMemory;
    FuseMapPtr empty = MakeEmptyBuffer();
    if (!empty)
        return kFuseMapNoMemory;
    SetJedec(rows.get());
    return CompareBuffer(rows.get(), empty.get(), 0);
}
