// Device-table steps of the universal algorithms, run by the loader
// dispatcher after their loaders succeeded.
#pragma once

#include <string>

#include "AlgoData.h"

// Each returns 1 when the device's code or signature is in its table, else
// 0 with the reason in LastDeviceTableError(). None of them shows a message.
unsigned Q3UC_Class_InitAlgoParameters(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
unsigned Q4UC_Class_InitAlgoParameters(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);
unsigned PM16_Class_InitAlgoParameters(TAG_DEVICE_PARA* dev, TAG_UI_ALGODATA_QRN3* ui);

// Why the last table step failed ("" after a success).
const std::string& LastDeviceTableError();
