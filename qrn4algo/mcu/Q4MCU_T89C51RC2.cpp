#include "Q4MCU_T89C51RC2.h"

#include "Algostrc.h"
#include "HdwTiming.h"

namespace q4 {

namespace {

constexpr uint16_t kSignatureAt[] = {0x30, 0x31, 0x60, 0x61};

} // namespace

Q4MCU_T89C51RC2::Q4MCU_T89C51RC2(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_8051(hdw, devicePara, ui)
{
    McuFlag = 1;
}

unsigned char Q4MCU_T89C51RC2::ReadDataByte(unsigned long adr)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    ShortDelay(kAddressSettleUs);
    p.Reset_OE();
    ShortDelay(kOutputSettleUs);
    const auto d = static_cast<unsigned char>(p.ReadDataRegister() & 0xFF);
    p.Set_OE();
    return d;
}

void Q4MCU_T89C51RC2::ReadDeviceData()
{
    SetDeviceMode("0xxx100");
    ShortDelay(kAddressSettleUs);
    unsigned long signature = 0;
    for (uint16_t a : kSignatureAt)
        signature = signature << 8 | ReadDataByte(a);
    ShowDeviceID(signature, 4);
    if (McuFlag == 0 || signature == mpCfg->DeviceId)
        return;
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrExpected = mpCfg->DeviceId;
    e->ErrRead = static_cast<uint32_t>(signature);
    e->ErrCode = 1;
    e->ErrKind = 2;
    McuFlag = 0;
    Fail();
}

} // namespace q4
