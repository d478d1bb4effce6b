#include "Q3T89C51xx2Leaves.h"

Q3T89C51RB2::Q3T89C51RB2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q3T89C51xB2(hdw, devicePara, ui)
{
}
Q3T89C51RB2::~Q3T89C51RB2() = default;
unsigned char Q3T89C51RB2::HSBEmptyMask() { return 0xCF; }

Q3T89C51IB2::Q3T89C51IB2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q3T89C51xB2(hdw, devicePara, ui)
{
}
Q3T89C51IB2::~Q3T89C51IB2() = default;
unsigned char Q3T89C51IB2::HSBEmptyMask() { return 0xEF; }

Q3T89C51xC2::Q3T89C51xC2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q3T89C51xB2(hdw, devicePara, ui)
{
}
Q3T89C51xC2::~Q3T89C51xC2() = default;
void Q3T89C51xC2::SetSizeBit(unsigned char& hsb) { hsb |= 0x10; }

Q3T89C51RC2::Q3T89C51RC2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q3T89C51xC2(hdw, devicePara, ui)
{
}
Q3T89C51RC2::~Q3T89C51RC2() = default;
unsigned char Q3T89C51RC2::HSBEmptyMask() { return 0xCF; }

Q3T89C51IC2::Q3T89C51IC2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q3T89C51xC2(hdw, devicePara, ui)
{
}
Q3T89C51IC2::~Q3T89C51IC2() = default;
unsigned char Q3T89C51IC2::HSBEmptyMask() { return 0xEF; }
