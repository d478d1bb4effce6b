#include "McuAlgoBase.h"

#include "McuGenerationHdw.h"

#if QRN_MCU_GENERATION == 3
Qrn3AlgoBase::Qrn3AlgoBase(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBase(hdw, devicePara, ui), pMcuDevicePara(devicePara), pMcuUiData(ui)
{
}

TAG_ALGO_ERRORINFO* Qrn3AlgoBase::GetErrorInfo() { return pMcuUiData != nullptr ? &pMcuUiData->ErrorInfo : &ErrorInfo; }

unsigned long Qrn3AlgoBase::GetBufferStart() const
{
    if (pMcuUiData == nullptr || pMcuUiData->ActiveRange >= kBufferRangeCount)
        return 0;
    return pMcuUiData->Range[pMcuUiData->ActiveRange].BufStart;
}
#endif

QRN_MCU_NAMESPACE_BEGIN

stdAlgo::stdAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : xAlgo(hdw, devicePara, ui), pStdUiData(ui)
{
}

MCUAlgo::MCUAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : stdAlgo(hdw, devicePara, ui), pHdw(hdw)
{
}

MCUAlgo::~MCUAlgo()
{
    // The family's ShutDown is out of reach here; a device still powered gets its
    // supplies and pin drivers switched off so that it is never left powered.
    if (SetupDone == 0 || pHdw == nullptr)
        return;
    ShutDown();
#if QRN_MCU_GENERATION == 4
    pHdw->ResetOE_VCP1();
    pHdw->ResetOE_VCP2();
    pHdw->ResetOE_GND();
#else
    pHdw->ResetVcp1_OE();
    pHdw->ResetVcp2_OE();
    pHdw->ResetGnd_OE();
#endif
    pHdw->LedReadyOn();
    pHdw->EndKrnlOperation();
    SetupDone = 0;
}

void MCUAlgo::ShutDownIfPowered()
{
    if (SetupDone == 0)
        return;
    ShutDown();
    SetupDone = 0;
}

void MCUAlgo::ActionMessage(unsigned short id)
{
    if (id == LastActionMsg)
        return;
    McuCtrlManager.Q4ShowMessage(id);
    LastActionMsg = id;
}

QRN_MCU_NAMESPACE_END
