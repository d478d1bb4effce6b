// EEPROM reading, DAC calibration, supply and battery measurement, battery load and timer,
// and the programmer's self-test entry.
#include "Hdw.h"
#include "HdwCtrl.h"
#include "HdwSelfTest.h"
#include "Q3Q4HdwSwitch.h"
#include "Q4Hdw.h"
#include "Q4HdwObjects.h"

int GCHdwCtrl::ReadEeprom()
{
    EepromCalibFlag = 0;
    if (QuarnType != kQuarnTypeQ4)
        return 8;
    Q4Hdw* q4 = GetQ4HdwPointer();
    if (!q4)
        return 1;
    // The records are read into the control's own, which the Q4 object then refers to.
    q4->SetConfigDataStruct(&ConfigData);
    q4->SetCalibDataStruct(&CalibData);
    int status = 0;
    if (!q4->GetInternEeprom() || !ReadQ4EepromCfgData(q4))
        status = 2;
    else if (!ReadQ4EepromCalibData(q4))
        status = 4;
    else
        EepromCalibFlag = 1;
    // A failed read may leave a half-read record behind: back to the classic DAC values.
    CfgHdwForEepromData(q4);
    return status;
}

void GCHdwCtrl::CfgHdwForEepromData(Q4Hdw* q4)
{
    if (!q4)
        return;
    q4->SetCalibDataStruct(&CalibData);
    q4->SetConfigDataStruct(&ConfigData);
    q4->SetCalcDacPointers(EepromCalibFlag);
}

int GCHdwCtrl::CalibVoltage()
{
    if (EepromCalibFlag == 1)
        return mpHdw ? mpHdw->CalibDac() : 0;
    const bool q4Hardware = GetHdwApi() == 1;
    if (q4Hardware && !ConfigFpgaFkt(kQ3TestObjectId, kTestHdwFileId))
        return 0;
    if (!mpHdw)
        return 0;
    const int result = mpHdw->CalibDac();
    if (q4Hardware && !ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    return result;
}

float GCHdwCtrl::ScanVsupply() { return mpHdw ? mpHdw->ScanVsupply() : -1.0f; }

float GCHdwCtrl::ScanVBatt() { return mpHdw ? mpHdw->ScanVBatt() : -1.0f; }

void GCHdwCtrl::LoadBattOn()
{
    if (mpHdw)
        mpHdw->LoadBattOn();
}

void GCHdwCtrl::LoadBattOff()
{
    if (mpHdw)
        mpHdw->LoadBattOff();
}

int GCHdwCtrl::StartBattTimer(int seconds)
{
    if (!ConfigFpgaFkt(kBattimerObjectId, kBattimerHdwFileId))
        return 0;
    Hdw* timer = dynamic_cast<Hdw*>(GetQ3HdwPointer());
    if (!timer)
        return 0;
    const float hours = static_cast<float>(seconds) / 3600.0f;
    const unsigned short value = timer->CalcBattTimerWert(hours);
    timer->LoadTimerSerReg(value);
    timer->StartPgmImpuls();
    timer->DataOut(0);
    timer->SetEnReset();
    timer->EndKrnlOperation();
    return 1;
}

int GCHdwCtrl::QuarnTestFkt()
{
    GCTestQrn4 test;
    return test.Qrn4Test();
}
