#include "McuXPins.h"

#include "Hdw.h"

namespace {

// The programmer's crystal on XTAL1: select, level, enable; off in the reverse sense.
template <class Pins>
void CrystalOn(Pins& p)
{
    p.SetSlx1();
    p.SetXtal1();
    p.SetEnx1();
}

template <class Pins>
void CrystalOff(Pins& p)
{
    p.ResetEnx1();
    p.ResetSlx1();
    p.ResetXtal1();
}

} // namespace

// ---- AT89C51RC socket ----

void HDWINTERFACE_AT89C51RC::_SetRst() { pHdw->SetL2_Q61(); }
void HDWINTERFACE_AT89C51RC::_ResetRst() { pHdw->ResetL2_Q61(); }
void HDWINTERFACE_AT89C51RC::_SetP2_6() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_AT89C51RC::_ResetP2_6() { pHdw->ResetL1_Q20(); }
void HDWINTERFACE_AT89C51RC::_SetP2_7() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_AT89C51RC::_ResetP2_7() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_AT89C51RC::_SetP3_3() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_AT89C51RC::_ResetP3_3() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_AT89C51RC::_SetP3_6() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_AT89C51RC::_ResetP3_6() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_AT89C51RC::_SetP3_7() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_AT89C51RC::_ResetP3_7() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_AT89C51RC::_SetEnx1() { pHdw->SetL2_Q31(); }
void HDWINTERFACE_AT89C51RC::_ResetEnx1() { pHdw->ResetL2_Q31(); }
void HDWINTERFACE_AT89C51RC::_SetSlx1() { pHdw->SetL2_Q51(); }
void HDWINTERFACE_AT89C51RC::_ResetSlx1() { pHdw->ResetL2_Q51(); }
void HDWINTERFACE_AT89C51RC::_SetXtal1() { pHdw->SetL2_Q41(); }
void HDWINTERFACE_AT89C51RC::_ResetXtal1() { pHdw->ResetL2_Q41(); }
void HDWINTERFACE_AT89C51RC::_SetLvcc() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_AT89C51RC::_ResetLvcc() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_AT89C51RC::_SetLvpp() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_AT89C51RC::_ResetLvpp() { pHdw->ResetL1_Q70(); }

void HDWAPI_AT89C51RC::SetQuarz(unsigned short) { CrystalOn(*this); }
void HDWAPI_AT89C51RC::ResetQuarz() { CrystalOff(*this); }

// ---- DS89C420 socket ----

void HDWINTERFACE_DS89C420::_SetRST() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_DS89C420::_ResetRST() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_DS89C420::_SetP2_6() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_DS89C420::_ResetP2_6() { pHdw->ResetL1_Q20(); }
void HDWINTERFACE_DS89C420::_SetP2_7() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_DS89C420::_ResetP2_7() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_DS89C420::_SetP3_6() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_DS89C420::_ResetP3_6() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_DS89C420::_SetP3_7() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_DS89C420::_ResetP3_7() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_DS89C420::_SetEnx1() { pHdw->SetL2_Q31(); }
void HDWINTERFACE_DS89C420::_ResetEnx1() { pHdw->ResetL2_Q31(); }
void HDWINTERFACE_DS89C420::_SetSlx1() { pHdw->SetL2_Q51(); }
void HDWINTERFACE_DS89C420::_ResetSlx1() { pHdw->ResetL2_Q51(); }
void HDWINTERFACE_DS89C420::_SetXtal1() { pHdw->SetL2_Q41(); }
void HDWINTERFACE_DS89C420::_ResetXtal1() { pHdw->ResetL2_Q41(); }
void HDWINTERFACE_DS89C420::_SetLvcc() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_DS89C420::_ResetLvcc() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_DS89C420::_SetLvpp() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_DS89C420::_ResetLvpp() { pHdw->ResetL1_Q70(); }

void HDWAPI_DS89C420::SetQuarz(unsigned short) { CrystalOn(*this); }
void HDWAPI_DS89C420::ResetQuarz() { CrystalOff(*this); }

// ---- GMS97C2051 socket ----

void HDWINTERFACE_GMS97C2051::_SetRst() { pHdw->SetL2_Q61(); }
void HDWINTERFACE_GMS97C2051::_ResetRst() { pHdw->ResetL2_Q61(); }
void HDWINTERFACE_GMS97C2051::_SetP3_0() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_GMS97C2051::_ResetP3_0() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_GMS97C2051::_SetP3_3() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_GMS97C2051::_ResetP3_3() { pHdw->ResetL1_Q20(); }
void HDWINTERFACE_GMS97C2051::_SetP3_4() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_GMS97C2051::_ResetP3_4() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_GMS97C2051::_SetP3_5() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_GMS97C2051::_ResetP3_5() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_GMS97C2051::_SetP3_7() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_GMS97C2051::_ResetP3_7() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_GMS97C2051::_SetEnx1() { pHdw->SetL2_Q31(); }
void HDWINTERFACE_GMS97C2051::_ResetEnx1() { pHdw->ResetL2_Q31(); }
void HDWINTERFACE_GMS97C2051::_SetSlx1() { pHdw->SetL2_Q51(); }
void HDWINTERFACE_GMS97C2051::_ResetSlx1() { pHdw->ResetL2_Q51(); }
void HDWINTERFACE_GMS97C2051::_SetXtal1() { pHdw->SetL2_Q41(); }
void HDWINTERFACE_GMS97C2051::_ResetXtal1() { pHdw->ResetL2_Q41(); }
void HDWINTERFACE_GMS97C2051::_SetLvcc() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_GMS97C2051::_ResetLvcc() { pHdw->ResetL1_Q61(); }

void HDWAPI_GMS97C2051::SetQuarz(unsigned short) { CrystalOn(*this); }
void HDWAPI_GMS97C2051::ResetQuarz() { CrystalOff(*this); }
