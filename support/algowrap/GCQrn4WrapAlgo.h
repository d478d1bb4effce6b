// GCQrn4WrapAlgo: the wrapper for the Q4 algorithms. Without a Q4 factory in the program its
// algorithm creation fails with kWrapErrNoAlgorithm.
#pragma once

#include "AlgoWrapCore.h"

class GCQrn4WrapAlgo : public GCQrnWrapAlgoBase {
public:
    GCQrn4WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA *ctrl, TAG_UI_ALGODATA_QRN3 *ui, TAG_DEVICE_PARA *device);

    // The maker that wrappers created from now on use; null restores the default (none).
    static void SetAlgoMaker(AlgoMaker maker);
};
