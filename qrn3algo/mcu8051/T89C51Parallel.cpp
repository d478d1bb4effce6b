// The T89C51 parallel programming family: mode words on seven port pins, address and data on
// the programmer's registers, programming pulses from the pulse timer.
#include "McuGenerationHdw.h"
#include "HdwTiming.h"
#include "T89C51.h"

QRN_MCU_NAMESPACE_BEGIN

T89C51Parallel::T89C51Parallel(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, mcT89_PI_Kind kind)
    : T89C51(hdw, devicePara, ui), mpPI(MakeT89ProgrInterface(kind, McuWord))
{
}

T89C51Parallel::~T89C51Parallel() = default;

int T89C51Parallel::Init()
{
    if (!mpPI || T89C51::Init() == 0)
        return 0;
    mpPI->Initialize(mpPins.get(), mpCfg);
    mpPI->SetCancelSource(&McuCtrlManager);
    return 1;
}

void T89C51Parallel::Setup()
{
    mpPins->LedBusyOn();
    mpPI->PowerOn();
}

void T89C51Parallel::ShutDown()
{
    mpPI->PowerOff();
    mpPins->LedReadyOn();
    // The power-down reaches the socket now, not with whatever runs next.
    pHdw->EndKrnlOperation();
}

void T89C51Parallel::EraseChip()
{
    UnLockDevice();
    if ((SelectedAreas() & kT89C51EraseFlash) != 0) {
        mpPI->ChipErase_User();
        // A failed erase skips the rest but still locks the device again.
        if (!Failed())
            WriteHSB(static_cast<uint8_t>(mHsb | (~HSBReserved() & 0xFF)));
        if (!Failed())
            WriteXAFDefault();
    }
    if (!Failed() && (SelectedAreas() & kT89C51EraseEeprom) != 0)
        mpPI->ChipErase_Boot();
    LockDevice();
}

void T89C51Parallel::CheckSignature()
{
    if (DeviceIdent() == 0)
        return;
    mSignature = mpPI->ReadSignature();
    ShowDeviceID(mSignature, 4);
    if (McuFlag != 0 && mSignature != DeviceIdent()) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrExpected = DeviceIdent();
        e->ErrRead = mSignature;
        e->ErrKind = 2;
        e->ErrCode = 1;
        Fail();
    }
    McuFlag = 0;
}

// ---- the xx2 family and the leaves -------------------------------------------------

T89C51Parallel_xx2::T89C51Parallel_xx2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51Parallel(hdw, devicePara, ui, mcT89_PI_Kind::xx2)
{
}

T89C51Parallel_xx2::~T89C51Parallel_xx2() = default;

T89C51CC01::T89C51CC01(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51Parallel(hdw, devicePara, ui, mcT89_PI_Kind::CC01)
{
}

T89C51CC01::~T89C51CC01() = default;

T89C51AC2::T89C51AC2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : T89C51Parallel_xx2(hdw, devicePara, ui)
{
}

T89C51AC2::~T89C51AC2() = default;

QRN_MCU_NAMESPACE_END
