#include "McuAlgoBase.h"

#include "Hdw.h"

Qrn3AlgoBase::Qrn3AlgoBase(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui)
    : AlgoBase(hdw, devicePara, ui), pMcuDevicePara(devicePara), pMcuUiData(ui)
{
}

TAG_ALGO_ERRORINFO *Qrn3AlgoBase::GetErrorInfo()
{
    return pMcuUiData != nullptr ? &pMcuUiData->ErrorInfo : &ErrorInfo;
}

unsigned long Qrn3AlgoBase::GetBufferStart() const
{
    if (pMcuUiData == nullptr || pMcuUiData->ActiveRange >= kBufferRangeCount)
        return 0;
    return pMcuUiData->Range[pMcuUiData->ActiveRange].BufStart;
}

stdAlgo::stdAlgo(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui)
    : xAlgo(hdw, devicePara, ui), pStdUiData(ui)
{
}

MCUAlgo::MCUAlgo(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui)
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
    pHdw->ResetVcp1_OE();
    pHdw->ResetVcp2_OE();
    pHdw->ResetGnd_OE();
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
