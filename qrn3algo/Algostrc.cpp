#include "Algostrc.h"

#include <algorithm>

const uint16_t CfgStructSizeTable[kCfgIdentityCount] = {
    40,                                             // 0: no type
    84,   100,  104,  108,  128,  116,  104,  276,  // 1-8
    200,  416,  392,  212,  208,  220,  284,  88,   // 9-16
    112,  204,  220,  508,  188,  228,  116,  104,  // 17-24
    128,  1660, 232,  2676, 2844, 204,  2940, 2984, // 25-32
    2812, 2804, 2800, 1704, 2796, 332,  288,  280,  // 33-40
    5620, 236,  256,  296,  104,  320,              // 41-46
    1704,                                           // 47: PM16
};

unsigned short GetMaxStoredCfgSize()
{
    unsigned short largest = 0;
    for (uint16_t size : CfgStructSizeTable)
        largest = std::max<unsigned short>(largest, size);
    return largest;
}

unsigned int GetMaxCfgStructSize()
{
    return AlgoStrC<BASE_PARAM_STRUCT>::GetMaxStrcSize();
}
