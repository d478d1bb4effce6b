#include "QrnmainInterface.h"

#include "BufferControl.h"
#include "GCAlgoControl.h"
#include "QuarnControl.h"

GCAlgoControl* pcAC = nullptr;
GCBufferControl* pcBC = nullptr;
GCQuarnControl* pcGC = nullptr;
CQrnmainInterface* pQrnmainInterface = nullptr;
int MainDllRefCounter = 0;

AbstractAlgoControlBase* CQrnmainInterface::GetAlgoControl()
{
    pcAC = new GCAlgoControl;
    return pcAC;
}

void CQrnmainInterface::ReleaseAlgoControl()
{
    delete pcAC;
    pcAC = nullptr;
}

AbstractBufferControlBase* CQrnmainInterface::GetBufferControl()
{
    pcBC = new GCBufferControl;
    return pcBC;
}

void CQrnmainInterface::ReleaseBufferControl()
{
    delete pcBC;
    pcBC = nullptr;
}

void CQrnmainInterface::ReleaseQuarnControl()
{
    delete pcGC;
    pcGC = nullptr;
}

AbstractQuarnControlBase* CQrnmainInterface::GetQuarnControl()
{
    pcGC = new GCQuarnControl;
    return pcGC;
}

GCQuarnControl::GCQuarnControl() : mpHdwCtrl(GetHdwCtrlClass()) {}

GCQuarnControl::~GCQuarnControl()
{
    if (pcGC == this)
        pcGC = nullptr;
    ReleaseWrapperBeforeHardwareChange();
    mpHdwCtrl->CloseHdwAccess();
}

int GCQuarnControl::ConfigFpgaFkt(short objectId, short hdwFileId)
{
    ReleaseWrapperBeforeHardwareChange();
    return mpHdwCtrl->ConfigFpgaFkt(objectId, hdwFileId);
}

CQrnmainInterface* GetInterfaceClassPointer()
{
    if (MainDllRefCounter == 0)
        pQrnmainInterface = new CQrnmainInterface;
    ++MainDllRefCounter;
    return pQrnmainInterface;
}

void ReleaseInterfaceClassPointer()
{
    if (MainDllRefCounter <= 0)
        return;
    if (--MainDllRefCounter == 0) {
        delete pQrnmainInterface;
        pQrnmainInterface = nullptr;
    }
}
