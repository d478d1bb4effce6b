// GCQuarnControl: the control layer's programmer control, a facade whose every operation
// forwards to the hardware layer's programmer control GCHdwCtrl. ConfigFpgaFkt and the
// destructor, which replace or drop the current hardware object, first release the
// algorithm wrapper: its algorithm holds that object.
#pragma once

#include "HdwCtrl.h"

class AbstractQuarnControlBase {
public:
    virtual ~AbstractQuarnControlBase() = default;
    virtual void SetAppDir(char*) {}
    virtual void SetHdwDir(char* dir) = 0;
    virtual int ConfigFpgaFkt(short objectId, short hdwFileId) = 0;
    virtual int FirstFpgaInit() = 0;
    virtual void LoadBattOff() = 0;
    virtual void LoadBattOn() = 0;
    virtual int* GetHdwErrArray(int* count) = 0;
    virtual int GetHdwErrArraySize() = 0;
    virtual int GetQuarnType() = 0;
    virtual int QuarnTestFkt() = 0;
    virtual void SetLptPortAdr(unsigned short port) = 0;
    virtual int FindQrnWowDll() = 0;
    virtual void ResetQuarn() = 0;
    virtual int CalibVoltage() = 0;
    virtual float ScanVsupply() = 0;
    virtual float ScanVBatt() = 0;
    virtual int StartBattTimer(int seconds) = 0;
    virtual TAG_LPTDELAYPARAM* GetLptParam() = 0;
    virtual void SetLptParam(TAG_LPTDELAYPARAM* param) = 0;
    virtual int ReadEeprom() = 0;
    virtual int FpgaTest(unsigned short value, unsigned short* readBack) = 0;
};

class GCQuarnControl : public AbstractQuarnControlBase {
public:
    GCQuarnControl();
    // Drops the programmer control's current hardware object.
    ~GCQuarnControl() override;
    GCQuarnControl(const GCQuarnControl&) = delete;
    GCQuarnControl& operator=(const GCQuarnControl&) = delete;

    void SetHdwDir(char* dir) override { mpHdwCtrl->SetHdwDir(dir); }
    int ConfigFpgaFkt(short objectId, short hdwFileId) override;
    int FirstFpgaInit() override { return mpHdwCtrl->FirstFpgaInit(); }
    void LoadBattOff() override { mpHdwCtrl->LoadBattOff(); }
    void LoadBattOn() override { mpHdwCtrl->LoadBattOn(); }
    int* GetHdwErrArray(int* count) override { return mpHdwCtrl->GetHdwErrArray(count); }
    int GetHdwErrArraySize() override { return mpHdwCtrl->GetHdwErrArraySize(); }
    // The programmer type word as the programmer control holds it (0, 1, 4: Q3; 2: Q4).
    int GetQuarnType() override { return mpHdwCtrl->QuarnType; }
    int QuarnTestFkt() override { return mpHdwCtrl->QuarnTestFkt(); }
    void SetLptPortAdr(unsigned short port) override { mpHdwCtrl->SetLptPortAdr(port); }
    int FindQrnWowDll() override { return mpHdwCtrl->FindQrnWowDll(); }
    void ResetQuarn() override { mpHdwCtrl->ResetQuarn(); }
    int CalibVoltage() override { return mpHdwCtrl->CalibVoltage(); }
    float ScanVsupply() override { return mpHdwCtrl->ScanVsupply(); }
    float ScanVBatt() override { return mpHdwCtrl->ScanVBatt(); }
    int StartBattTimer(int seconds) override { return mpHdwCtrl->StartBattTimer(seconds); }
    TAG_LPTDELAYPARAM* GetLptParam() override { return mpHdwCtrl->GetLptParam(); }
    void SetLptParam(TAG_LPTDELAYPARAM* param) override { mpHdwCtrl->SetLptParam(param); }
    // 0 means success.
    int ReadEeprom() override { return mpHdwCtrl->ReadEeprom(); }
    int FpgaTest(unsigned short value, unsigned short* readBack) override
    {
        return mpHdwCtrl->FpgaTest(value, readBack);
    }

private:
    GCHdwCtrl* mpHdwCtrl;
};
