#include "Makealgo.h"

#include <algorithm>

#include "AlgoNumberTable.h"
#include "HdwCtrl.h"

namespace {

AlgoBase* Make(const AlgoRow* row, Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
{
    return row != nullptr && row->Make != nullptr ? row->Make(hdw, devicePara, ui) : nullptr;
}

} // namespace

AlgoBase* CreateQrn3Algo(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
{
    return CreateAlgo(hdw, devicePara, ui);
}

AlgoBase* CreateAlgo(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
{
    if (devicePara == nullptr)
        return nullptr;
    const uint32_t number = devicePara->AlgoNumber;
    if (const AlgoRow* row = FindAlgoRow(FirstStageTable(), number))
        return Make(row, hdw, devicePara, ui);
    return CreateAlgoOriginQ3(static_cast<unsigned short>(number & 0xFFFF), hdw, devicePara, ui);
}

AlgoBase* CreateAlgoOriginQ3(unsigned short number, Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
{
    return Make(FindAlgoRow(SecondStageTable(), number), hdw, devicePara, ui);
}

int CheckForWrongQuarn(unsigned short number)
{
    const DAT_TAG* dat = GetHdwCtrlClass()->GetInterfaceDat();
    const bool refusedOnType0 =
        std::find(kNumbersRefusedOnType0.begin(), kNumbersRefusedOnType0.end(), number) != kNumbersRefusedOnType0.end();
    if (refusedOnType0 && dat != nullptr && dat->GetQuarnDeviceHdw() == 0)
        return 0;
    return 1;
}

int CheckAlgo(unsigned short number) { return CheckForWrongQuarn(number) == 0 ? 13 : 0; }
