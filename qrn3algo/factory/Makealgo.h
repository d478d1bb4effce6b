// The Q3 algorithm factory: algorithm number -> algorithm object, in two stages, and the
// admission checks of an algorithm number against the connected programmer type.
#pragma once

#include <cstdint>

#include "AlgoBase.h"
#include "AlgoData.h"

class Hdw;

// Exported entry point of the algorithm wrapper: CreateAlgo with the same arguments.
AlgoBase* CreateQrn3Algo(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
// First stage: null without a device parameter record; the microcontroller-framework
// classes by the whole AlgoNumber; every other number to the second stage.
AlgoBase* CreateAlgo(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
// Second stage: the classes on AlgoBaseEp and AlgoBasePld by the number's low 16 bits.
AlgoBase* CreateAlgoOriginQ3(unsigned short number, Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
// 1 when the number may run on the connected programmer, 0 when it may not.
int CheckForWrongQuarn(unsigned short number);
// 0 when the number may run, 13 when it may not.
int CheckAlgo(unsigned short number);
