#include "Q4MCU_8051HDWInterface.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

void Q4MCU_8051HDWInterface::Initialize(HDW_CFG_STRUCT* cfg)
{
    HDWInterface::Initialize(cfg);
    ConfigPowerPins();
    cpu.delay(100);
}

void Q4MCU_8051HDWInterface::SetAddr(unsigned long adr)
{
    const uint32_t a = static_cast<uint32_t>(adr);
    if (a == mLastAddr)
        return;
    if (a == mLastAddr + 1)
        pHdw->LoadAddrReg(0, 3);
    else
        pHdw->LoadAddrReg(a & 0xFFFF, 0);
    if (((a ^ mLastAddr) & 0xF0000) != 0) {
        (a & 0x10000) ? SetA16() : ResetA16();
        (a & 0x20000) ? SetA17() : ResetA17();
        (a & 0x40000) ? SetA18() : ResetA18();
        (a & 0x80000) ? SetA19() : ResetA19();
    }
    mLastAddr = a;
}

void Q4MCU_8051HDWInterface::SetP2_6() { pHdw->SetL1_Q20(); }
void Q4MCU_8051HDWInterface::ResetP2_6() { pHdw->ResetL1_Q20(); }
void Q4MCU_8051HDWInterface::SetP2_7() { pHdw->SetL1_Q21(); }
void Q4MCU_8051HDWInterface::ResetP2_7() { pHdw->ResetL1_Q21(); }
void Q4MCU_8051HDWInterface::SetP3_0() { pHdw->SetL2_Q50(); }
void Q4MCU_8051HDWInterface::ResetP3_0() { pHdw->ResetL2_Q50(); }
void Q4MCU_8051HDWInterface::SetP3_1() { pHdw->SetL2_Q61(); }
void Q4MCU_8051HDWInterface::ResetP3_1() { pHdw->ResetL2_Q61(); }
void Q4MCU_8051HDWInterface::SetP3_3() { pHdw->SetL1_Q71(); }
void Q4MCU_8051HDWInterface::ResetP3_3() { pHdw->ResetL1_Q71(); }
void Q4MCU_8051HDWInterface::SetP3_6() { pHdw->SetL1_Q51(); }
void Q4MCU_8051HDWInterface::ResetP3_6() { pHdw->ResetL1_Q51(); }
void Q4MCU_8051HDWInterface::SetP3_7() { pHdw->SetL1_Q60(); }
void Q4MCU_8051HDWInterface::ResetP3_7() { pHdw->ResetL1_Q60(); }
void Q4MCU_8051HDWInterface::SetLVpp() { pHdw->SetL1_Q70(); }
void Q4MCU_8051HDWInterface::ResetLVpp() { pHdw->ResetL1_Q70(); }
void Q4MCU_8051HDWInterface::SetRST() { pHdw->SetL1_Q61(); }
void Q4MCU_8051HDWInterface::ResetRST() { pHdw->ResetL1_Q61(); }

void Q4MCU_8051HDWInterface::SetQuarz(unsigned short kind)
{
    if (kind == 1) {
        pHdw->SetL2_Q51();
        pHdw->SetL2_Q31();
    } else if (kind == 2) {
        pHdw->SetL2_Q60();
        pHdw->SetL2_Q40();
    }
}

void Q4MCU_8051HDWInterface::ResetQuarz()
{
    pHdw->ResetL2_Q31();
    pHdw->ResetL2_Q40();
    pHdw->ResetL2_Q41();
    pHdw->ResetL2_Q51();
    pHdw->ResetL2_Q60();
}

QRN_MCU_NAMESPACE_END
