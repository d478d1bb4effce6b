#include "InterfaceDat.h"

// InterfaceDat is defined in HdwGlobals.cpp.
TAG_KH KH{};
int32_t GlobelErrorId[kHdwErrorListSize];
int32_t GlobelErrorCount = 0;

void DAT_TAG::Reset()
{
    QuarnDeviceHdw = 0;
    HdwApi = 1;
}

void ErrFkt(int code)
{
    if (GlobelErrorCount > kHdwErrorListSize - 1)
        GlobelErrorCount = kHdwErrorListSize - 1;
    if (GlobelErrorCount < 0)
        GlobelErrorCount = 0;
    GlobelErrorId[GlobelErrorCount] = code;
    ++GlobelErrorCount;
}
