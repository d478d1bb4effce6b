// GCHdwCtrl: the programmer control, the one object through which the rest of the system
// reaches the instrument. It owns the current hardware object, keeps the programmer's EEPROM
// records, the socket-pin tables and the programmer type, and brings the programmer up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AbstractHdwBase.h"
#include "EepromStruct.h"
#include "HdwDirectory.h"
#include "InterfaceDat.h"

class Q3_Q4_HdwSwitch;
class Q4Hdw;

// LPT parameters as the control layer exchanges them: LPT delay, busy delay, safety margin,
// valid flag.
struct TAG_LPTDELAYPARAM {
    int32_t LptDelay;
    int32_t BusyDelay;
    int32_t SafetyMargin;
    int32_t Valid;
};
static_assert(sizeof(TAG_LPTDELAYPARAM) == 16);
static_assert(offsetof(TAG_LPTDELAYPARAM, BusyDelay) == 4);
static_assert(offsetof(TAG_LPTDELAYPARAM, SafetyMargin) == 8);
static_assert(offsetof(TAG_LPTDELAYPARAM, Valid) == 12);

// Programmer type codes and the numbers of the bring-up.
inline constexpr int kQuarnTypeUnknown = -1;
inline constexpr int kQuarnTypeQ4 = 2;
inline constexpr short kQ4TestObjectId = 10;
inline constexpr short kQ3TestObjectId = 11;
inline constexpr short kTestHdwFileId = 9;
inline constexpr short kBattimerObjectId = 8;
inline constexpr short kBattimerHdwFileId = 7;

class GCHdwCtrl {
public:
    GCHdwCtrl();
    // Leaves the current hardware object alone: at unload the link below it may be gone.
    virtual ~GCHdwCtrl();
    GCHdwCtrl(const GCHdwCtrl&) = delete;
    GCHdwCtrl& operator=(const GCHdwCtrl&) = delete;

    // ---- object, directories, error list, simple operations ----
    void SetAppDir(const char* dir);
    void SetHdwDir(const char* dir);
    void SetKernelDir(const char* dir);
    DAT_TAG* GetInterfaceDat() { return pInterfaceDat; }
    void ErrFkt(unsigned short code);
    int* GetHdwErrArray(int* count);
    int GetHdwErrArraySize();
    void SetLptPortAdr(unsigned short port);
    void CloseHdwAccess();
    void ResetQuarn();
    int FindQrnWowDll() { return 1; }
    void SetHdwApi(short api);
    short GetHdwApi();
    Q3_Q4_HdwSwitch* GetQ3HdwPointer();
    Q4Hdw* GetQ4HdwPointer();
    // 0 without a current hardware object.
    unsigned char FpgaTest(unsigned short value, unsigned short* readBack);
    // The current hardware object (null when there is none); it stays owned by the control.
    AbstractHdwBase* GetCurrentHdw() const { return mpHdw; }

    // ---- hardware object factory ----
    AbstractHdwBase* CreateHdw_xPointer(short objectId, short fileId);
    AbstractHdwBase* CreateHdwPointer(short objectId, short fileId);
    int PostPointerCreationInit(AbstractHdwBase* hdw);
    int CreateHdwClass(short objectId, short fileId);
    int TestHdwIds(unsigned short objectId, unsigned short fileId);
    int CreateHdw(short objectId, short fileId);

    // ---- bring-up ----
    int FirstFpgaInit();
    int ConfigFpgaFkt(short objectId, short fileId);
    int EstablishBasiCommunication(short objectId, short fileId, char& forced);
    int LpTransferTest(short mode, unsigned forced);
    int CheckComputerSpeed();
    int CreateHdwApi();
    int ReloadCorrectSoftHdw();
    int CheckCommunicationTransfer();

    // ---- port timing ----
    int ConfigLptSpeed();
    int ConfigBusyDelay();
    void ResetLptParam();
    void SetLptParam(const TAG_LPTDELAYPARAM* param);
    TAG_LPTDELAYPARAM* GetLptParam();

    // ---- EEPROM, calibration, measurements, battery timer ----
    int ReadEeprom();
    void CfgHdwForEepromData(Q4Hdw* q4);
    int CalibVoltage();
    float ScanVsupply();
    float ScanVBatt();
    void LoadBattOn();
    void LoadBattOff();
    int StartBattTimer(int seconds);
    // Runs the Q4 self-test and returns its result.
    int QuarnTestFkt();

    // Fields the Q3 algorithm library and the control layer read directly.
    uint32_t EepromCalibFlag = 0;
    TCalibData CalibData;
    TConfigData ConfigData;
    const uint32_t* pPinVCP2DefArray = nullptr;
    const uint32_t* pPinVCP1DefArray = nullptr;
    const uint32_t* pPinGNDDefArray = nullptr;
    DAT_TAG* pInterfaceDat;
    int32_t QuarnType = kQuarnTypeUnknown;

private:
    // Deletes the current object, if any, and leaves none.
    void DropHdw();
    // Makes obj current and registers it with the short-delay timer.
    void MakeCurrent(AbstractHdwBase* obj);
    // The steps both FirstFpgaInit and ConfigFpgaFkt end with.
    void DefaultsAfterLoad();
    // Records the load's code, then 2009, drops the object; optionally resets the LPT parameters.
    void FailedLoad(short code, bool resetLpt);
    // Lowers one delay from the record's value until a byte value fails (see ConfigLptSpeed).
    int TuneDelay(int16_t& delay, void (AbstractHdwBase::*apply)(unsigned long));

    AbstractHdwBase* mpHdw = nullptr;
    tHdwDirectory mAppDir;
    tHdwDirectory mHdwDir;
    tHdwDirectory mKernelDir;
};

// The one instance; defined with the other globals of the library in their start-up order.
extern GCHdwCtrl cHdwCtrl;

extern "C" GCHdwCtrl* GetHdwCtrlClass();
