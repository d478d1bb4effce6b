// The Q4 algorithm factory: a Q4 algorithm number -> a new algorithm object over the Q4
// hardware object. The caller owns the result and deletes it through its virtual destructor.
#pragma once

#include "AlgoBase.h"
#include "AlgoData.h"

class Q4Hdw;

// Null without a device parameter record, for a number outside 40001-40502, a number without
// a row, or a class not built yet. The three arguments go to the constructor unchanged.
AbstractAlgoBase* CreateQrn4Algo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters,
                                 TAG_UI_ALGODATA_QRN3* algorithmData);
