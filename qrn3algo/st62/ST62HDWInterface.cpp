#include "ST62HDWInterface.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

void ST62HDWInterface::SetRST() { pHdw->SetL1_Q40(); }
void ST62HDWInterface::ResetRST() { pHdw->ResetL1_Q40(); }
void ST62HDWInterface::SetTM2() { pHdw->SetL1_Q00(); }
void ST62HDWInterface::ResetTM2() { pHdw->ResetL1_Q00(); }
void ST62HDWInterface::SetSCLK() { pHdw->SetL1_Q20(); }
void ST62HDWInterface::ResetSCLK() { pHdw->ResetL1_Q20(); }
void ST62HDWInterface::SetSDIN() { pHdw->SetL1_Q21(); }
void ST62HDWInterface::ResetSDIN() { pHdw->ResetL1_Q21(); }
void ST62HDWInterface::SetLVpp() { pHdw->SetL1_Q71(); }
void ST62HDWInterface::ResetLVpp() { pHdw->ResetL1_Q71(); }
void ST62HDWInterface::SetEnLVpp() { pHdw->SetL1_Q70(); }
void ST62HDWInterface::ResetEnLVpp() { pHdw->ResetL1_Q70(); }

void ST62SocketHDWInterface::Initialize(HDW_CFG_STRUCT* block)
{
    HDWInterface::Initialize(block);
    ConfigPowerPins();
    cpu.delay(100);
}

ST62HDWInterface* CreateST62HDWInterface(unsigned short adapterCode, McuHdw* hdw)
{
    switch (adapterCode) {
    case 0:
        return new ST62T00HDWInterface(hdw);
    case 1:
        return new ST62T08HDWInterface(hdw);
    case 2:
        return new ST62T15HDWInterface(hdw);
    case 3:
        return new ST62T52HDWInterface(hdw);
    case 4:
        return new ST62T53HDWInterface(hdw);
    case 5:
        return new ST62T55HDWInterface(hdw);
    default:
        return new ST62HDWInterface(hdw);
    }
}

QRN_MCU_NAMESPACE_END
