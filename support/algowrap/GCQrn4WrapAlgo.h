// GCQrn4WrapAlgo: the wrapper that runs the Q4 algorithms of the Q4 factory.
#pragma once

#include "AlgoWrapCore.h"

class GCQrn4WrapAlgo : public GCQrnWrapAlgoBase {
public:
    GCQrn4WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA* ctrl, TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device);

    // The maker that wrappers created from now on use; null restores the Q4 factory.
    static void SetAlgoMaker(AlgoMaker maker);
};

// The Q4 maker: the algorithm of CreateQrn4Algo for the record's number, over the programmer
// control's Q4 hardware object.
std::unique_ptr<WrappedAlgo> MakeQrn4Algo(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error);
