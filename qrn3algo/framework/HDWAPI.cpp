#include "HDWAPI.h"

#include "AddressCounter.h"
#include "Hdw.h"

void HDWAPI::SetDeviceMode(char* mode) { pHdw->SetDeviceMode(mode); }

void HDWAPI::SetAdress(unsigned long address) { MoveAddressCounter(*this, RememberedAddress, address); }

void HDWAPI::SetUpperAdr(unsigned long address)
{
    (address & 0x10000) ? SetA16() : ResetA16();
    (address & 0x20000) ? SetA17() : ResetA17();
    (address & 0x40000) ? SetA18() : ResetA18();
    (address & 0x80000) ? SetA19() : ResetA19();
}

void HDWAPI::LoadAdressReg(unsigned short address) { pHdw->LoadAdressReg(address); }
void HDWAPI::CountAdressReg() { pHdw->CountAdressReg(); }
void HDWAPI::LoadDataReg(unsigned short value) { pHdw->LoadDataReg(value); }
unsigned short HDWAPI::ReadDatenReg() { return pHdw->ReadDatenReg(); }
unsigned short HDWAPI::ReadEpromData() { return pHdw->ReadEpromData(); }
unsigned char HDWAPI::DataIsEqual() { return pHdw->DataIsEqual(); }
void HDWAPI::SetEndo() { pHdw->SetEndo(); }
void HDWAPI::ResetEndo() { pHdw->ResetEndo(); }
void HDWAPI::SelectPgmImpPin(unsigned short pin) { pHdw->SelectPgmImpPin(static_cast<unsigned char>(pin & 0xFF)); }
void HDWAPI::SetPgmImpLOW_Activ() { pHdw->SetPgmImpLOW_Activ(); }
void HDWAPI::SetPgmImpHIGH_Activ() { pHdw->SetPgmImpHIGH_Activ(); }
void HDWAPI::LoadTimerSerReg(unsigned short value) { pHdw->LoadTimerSerReg(value); }
void HDWAPI::StartPgmImpuls() { pHdw->StartPgmImpuls(); }
unsigned short HDWAPI::CalcTimerWert(unsigned long us) { return pHdw->CalcTimerWert(us); }
unsigned short HDWAPI::CalcTimerWert_ns(unsigned long ns) { return pHdw->CalcTimerWert_ns(ns); }
unsigned char HDWAPI::Busy() { return pHdw->Busy(); }
void HDWAPI::SetReadbackChannel(unsigned char channel) { pHdw->SetReadbackChannel(channel); }
void HDWAPI::LedBusyOn() { pHdw->LedBusyOn(); }
void HDWAPI::LedReadyOn() { pHdw->LedReadyOn(); }

void HDWINTERFACE_P89C5xB::_SetRst() { pHdw->SetL1_Q61(); }
void HDWINTERFACE_P89C5xB::_ResetRst() { pHdw->ResetL1_Q61(); }
void HDWINTERFACE_P89C5xB::_SetP2_6() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_P89C5xB::_ResetP2_6() { pHdw->ResetL1_Q20(); }
void HDWINTERFACE_P89C5xB::_SetP2_7() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_P89C5xB::_ResetP2_7() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_P89C5xB::_SetP3_0() { pHdw->SetL2_Q50(); }
void HDWINTERFACE_P89C5xB::_ResetP3_0() { pHdw->ResetL2_Q50(); }
void HDWINTERFACE_P89C5xB::_SetP3_1() { pHdw->SetL2_Q61(); }
void HDWINTERFACE_P89C5xB::_ResetP3_1() { pHdw->ResetL2_Q61(); }
void HDWINTERFACE_P89C5xB::_SetP3_3() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_P89C5xB::_ResetP3_3() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_P89C5xB::_SetP3_7() { pHdw->SetL1_Q60(); }
void HDWINTERFACE_P89C5xB::_ResetP3_7() { pHdw->ResetL1_Q60(); }
void HDWINTERFACE_P89C5xB::_SetPsen() { pHdw->SetL1_Q51(); }
void HDWINTERFACE_P89C5xB::_ResetPsen() { pHdw->ResetL1_Q51(); }
void HDWINTERFACE_P89C5xB::_SetEnx1() { pHdw->SetL2_Q31(); }
void HDWINTERFACE_P89C5xB::_ResetEnx1() { pHdw->ResetL2_Q31(); }
void HDWINTERFACE_P89C5xB::_SetSlx1() { pHdw->SetL2_Q51(); }
void HDWINTERFACE_P89C5xB::_ResetSlx1() { pHdw->ResetL2_Q51(); }
void HDWINTERFACE_P89C5xB::_SetXtal() { pHdw->SetL2_Q41(); }
void HDWINTERFACE_P89C5xB::_ResetXtal() { pHdw->ResetL2_Q41(); }
void HDWINTERFACE_P89C5xB::_SetEnx2() { pHdw->SetL2_Q40(); }
void HDWINTERFACE_P89C5xB::_ResetEnx2() { pHdw->ResetL2_Q40(); }
void HDWINTERFACE_P89C5xB::_SetSlx2() { pHdw->SetL2_Q60(); }
void HDWINTERFACE_P89C5xB::_ResetSlx2() { pHdw->ResetL2_Q60(); }
void HDWINTERFACE_P89C5xB::_SetLvpp() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_P89C5xB::_ResetLvpp() { pHdw->ResetL1_Q70(); }

void HDWAPI_P89C5xB::SetQuarz(unsigned short n)
{
    if (n == 1) {
        SetSlx1();
        SetEnx1();
    } else if (n == 2) {
        SetSlx2();
        SetEnx2();
    }
}

void HDWAPI_P89C5xB::ResetQuarz()
{
    ResetEnx1();
    ResetEnx2();
    ResetXtal();
    ResetSlx1();
    ResetSlx2();
}
