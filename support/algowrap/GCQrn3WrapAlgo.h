// GCQrn3WrapAlgo: the wrapper that runs the Q3 algorithms of the Q3 factory.
#pragma once

#include "AlgoWrapCore.h"

class GCQrn3WrapAlgo : public GCQrnWrapAlgoBase {
public:
    GCQrn3WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA* ctrl, TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device);

    // The maker that wrappers created from now on use; null restores the Q3 factory.
    static void SetAlgoMaker(AlgoMaker maker);
};

// The Q3 maker: the algorithm of CreateQrn3Algo for the record's number, over the
// programmer control's current hardware object.
std::unique_ptr<WrappedAlgo> MakeQrn3Algo(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error);
