#include "ST62HdwApi.h"

#include "Hdw.h"

void HDWINTERFACE_ST62Txx::_SetRst() { pHdw->SetL1_Q40(); }
void HDWINTERFACE_ST62Txx::_ResetRst() { pHdw->ResetL1_Q40(); }
void HDWINTERFACE_ST62Txx::_SetTM2() { pHdw->SetL1_Q00(); }
void HDWINTERFACE_ST62Txx::_ResetTM2() { pHdw->ResetL1_Q00(); }
void HDWINTERFACE_ST62Txx::_SetSclk() { pHdw->SetL1_Q20(); }
void HDWINTERFACE_ST62Txx::_ResetSclk() { pHdw->ResetL1_Q20(); }
void HDWINTERFACE_ST62Txx::_SetSdin() { pHdw->SetL1_Q21(); }
void HDWINTERFACE_ST62Txx::_ResetSdin() { pHdw->ResetL1_Q21(); }
void HDWINTERFACE_ST62Txx::_SetLvpp() { pHdw->SetL1_Q71(); }
void HDWINTERFACE_ST62Txx::_ResetLvpp() { pHdw->ResetL1_Q71(); }
void HDWINTERFACE_ST62Txx::_SetEnLvpp() { pHdw->SetL1_Q70(); }
void HDWINTERFACE_ST62Txx::_ResetEnLvpp() { pHdw->ResetL1_Q70(); }
