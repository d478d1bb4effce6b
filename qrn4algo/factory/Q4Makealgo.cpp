#include "Q4Makealgo.h"

#include "Q4AlgoNumberTable.h"

AbstractAlgoBase* CreateQrn4Algo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters,
                                 TAG_UI_ALGODATA_QRN3* algorithmData)
{
    if (deviceParameters == nullptr)
        return nullptr;
    const auto number = static_cast<int32_t>(deviceParameters->AlgoNumber);
    if (number < kFirstQ4AlgoNumber || number > kLastQ4AlgoNumber)
        return nullptr;
    const Q4AlgoRow* row = FindQ4AlgoRow(static_cast<uint32_t>(number));
    if (row == nullptr || row->Make == nullptr)
        return nullptr;
    return row->Make(hardware, deviceParameters, algorithmData);
}
