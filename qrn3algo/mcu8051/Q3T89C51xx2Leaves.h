// Device classes of the T89C51xB2 and T89C51xC2 parts: the bits an erased HSB shows, and on
// the xC2 parts bit 4 of the HSB set when it is erased.
#pragma once

#include "Q3T89C51xx2.h"

// Q3T89C51RB2 (365).
class Q3T89C51RB2 : public Q3T89C51xB2 {
public:
    Q3T89C51RB2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51RB2() override;
    unsigned char HSBEmptyMask() override;
};

// Q3T89C51IB2 (366).
class Q3T89C51IB2 : public Q3T89C51xB2 {
public:
    Q3T89C51IB2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51IB2() override;
    unsigned char HSBEmptyMask() override;
};

// Base of the xC2 parts; never created by number.
class Q3T89C51xC2 : public Q3T89C51xB2 {
public:
    Q3T89C51xC2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51xC2() override;
    void SetSizeBit(unsigned char& hsb) override;
};

// Q3T89C51RC2 (386).
class Q3T89C51RC2 : public Q3T89C51xC2 {
public:
    Q3T89C51RC2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51RC2() override;
    unsigned char HSBEmptyMask() override;
};

// Q3T89C51IC2 (387).
class Q3T89C51IC2 : public Q3T89C51xC2 {
public:
    Q3T89C51IC2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3T89C51IC2() override;
    unsigned char HSBEmptyMask() override;
};
