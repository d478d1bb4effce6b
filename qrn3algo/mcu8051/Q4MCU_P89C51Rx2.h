// The P89C51RA2 to RD2 flash controllers: the Rx2 family with the byte each reads at
// 0x2003 when erased.
#pragma once

#include "McuGeneration.h"
#include "Q4MCU_P89C51B.h"

QRN_MCU_NAMESPACE_BEGIN

class Q4MCU_P89C51RA2 : public Q4MCU_P89C51Rx2 {
public:
    Q4MCU_P89C51RA2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_P89C51RA2() override;
    unsigned char byteCofigErased() override { return 0x5D; }
};

class Q4MCU_P89C51RB2 : public Q4MCU_P89C51Rx2 {
public:
    Q4MCU_P89C51RB2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_P89C51RB2() override;
    unsigned char byteCofigErased() override { return 0x59; }
};

class Q4MCU_P89C51RC2 : public Q4MCU_P89C51Rx2 {
public:
    Q4MCU_P89C51RC2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_P89C51RC2() override;
    unsigned char byteCofigErased() override { return 0x55; }
};

class Q4MCU_P89C51RD2 : public Q4MCU_P89C51Rx2 {
public:
    Q4MCU_P89C51RD2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q4MCU_P89C51RD2() override;
    unsigned char byteCofigErased() override { return 0x50; }
};

QRN_MCU_NAMESPACE_END
