// The Z8PE003, algorithm number 360: the Z8 OTP algorithm unchanged.
#pragma once

#include "Zilog.h"

class Z8PE003 : public Zilog {
public:
    Z8PE003(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Zilog(hdw, devicePara, ui) {}
    ~Z8PE003() override = default;
};
