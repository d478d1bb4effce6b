#include "Q4MCU_P89C51Rx2.h"

QRN_MCU_NAMESPACE_BEGIN

// The erased byte of each part is a virtual of the family; a device still powered when a
// part's object goes is shut down by the family destructor.
Q4MCU_P89C51RA2::Q4MCU_P89C51RA2(McuHdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_P89C51Rx2(hdw, dp, ui)
{
}

Q4MCU_P89C51RA2::~Q4MCU_P89C51RA2() = default;
Q4MCU_P89C51RB2::Q4MCU_P89C51RB2(McuHdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_P89C51Rx2(hdw, dp, ui)
{
}

Q4MCU_P89C51RB2::~Q4MCU_P89C51RB2() = default;
Q4MCU_P89C51RC2::Q4MCU_P89C51RC2(McuHdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_P89C51Rx2(hdw, dp, ui)
{
}

Q4MCU_P89C51RC2::~Q4MCU_P89C51RC2() = default;
Q4MCU_P89C51RD2::Q4MCU_P89C51RD2(McuHdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_P89C51Rx2(hdw, dp, ui)
{
}

Q4MCU_P89C51RD2::~Q4MCU_P89C51RD2() = default;

QRN_MCU_NAMESPACE_END
