#include "Z8HdwApi.h"

#include "Hdw.h"

void HDWAPI_Z8PE003::SetPGM() { pHdw->SetL1_Q51(); }
void HDWAPI_Z8PE003::ResetPGM() { pHdw->ResetL1_Q51(); }
void HDWAPI_Z8PE003::SetADCLK() { pHdw->SetL1_Q60(); }
void HDWAPI_Z8PE003::ResetADCLK() { pHdw->ResetL1_Q60(); }
void HDWAPI_Z8PE003::SetCLK() { pHdw->SetL1_Q61(); }
void HDWAPI_Z8PE003::ResetCLK() { pHdw->ResetL1_Q61(); }
void HDWAPI_Z8PE003::SetLVpp() { pHdw->SetL1_Q70(); }
void HDWAPI_Z8PE003::ResetLVpp() { pHdw->ResetL1_Q70(); }
