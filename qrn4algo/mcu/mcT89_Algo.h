// The T89C51xx2 flash algorithm of the Q4 factory: the T89C51 actions over a programming
// interface object. The device classes fix the reserved bits of their hardware security byte
// and the interface variant they program through.
#pragma once

#include "T89C51.h"

namespace q4 {

class mcT89_Algo : public T89C51Parallel {
public:
    mcT89_Algo(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, mcT89_PI_Kind kind)
        : T89C51Parallel(hdw, devicePara, ui, kind)
    {
    }
};

class mcT89_AlgoParallel : public mcT89_Algo {
public:
    using mcT89_Algo::mcT89_Algo;
};

class mcT89_AlgoRB2 : public mcT89_AlgoParallel {
public:
    mcT89_AlgoRB2(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
        : mcT89_AlgoParallel(hdw, devicePara, ui, mcT89_PI_Kind::xx2)
    {
    }
    uint8_t HSBReserved() override { return 0x30; }
};

class mcT89_AlgoIB2 : public mcT89_AlgoParallel {
public:
    mcT89_AlgoIB2(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
        : mcT89_AlgoParallel(hdw, devicePara, ui, mcT89_PI_Kind::xx2)
    {
    }
    uint8_t HSBReserved() override { return 0x10; }
};

class mcT89_AlgoCC01 : public mcT89_AlgoParallel {
public:
    mcT89_AlgoCC01(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
        : mcT89_AlgoParallel(hdw, devicePara, ui, mcT89_PI_Kind::CC01)
    {
    }
    uint8_t HSBReserved() override { return 0x38; }
};

} // namespace q4
