// Roots of every Q3 algorithm: the interface the algorithm wrapper drives
// (AbstractAlgoBase), the buffer-bound action entries (AlgoBaseStdBuf) and AlgoBase,
// which holds the records, the message manager, the error block and every default.
#pragma once

#include <cstdint>

#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "AlgoDataCtrlManager.h"

class Hdw;

// Pin set-up of the universal algorithm's hardware API (its HDWAPI1 derives from this);
// the short-circuit test runs it again after it has reloaded the algorithm's hardware.
class HdwApiPinSetup {
public:
    virtual ~HdwApiPinSetup() = default;
    virtual int Init() = 0;
};

// Error kinds of the short-circuit test: a short (or a failed reload of the algorithm's
// hardware), and a test that was asked for but could not run.
inline constexpr uint16_t kErrKindShortCircuit = 4;
inline constexpr uint16_t kErrKindShortTestNotRun = 11;

// Error kinds of a failed step: the code is a message id; a control byte (lock bits, security,
// configuration, option or fuse byte) that reads other than expected.
inline constexpr uint16_t kErrKindMessage = 9;
inline constexpr uint16_t kErrKindControlByte = 10;

// A step that failed without a byte to name: the error block carries the message it posted.
inline void ReportFailedStep(TAG_ALGO_ERRORINFO& error, uint16_t messageId)
{
    error.ErrCode = messageId;
    error.ErrKind = kErrKindMessage;
}

// A control byte that reads other than expected: where it sits, the byte expected and the byte read.
inline void ReportControlByte(TAG_ALGO_ERRORINFO& error, uint32_t address, uint32_t expected, uint32_t read)
{
    error.ErrAddr = address;
    error.ErrExpected = expected;
    error.ErrRead = read;
    error.ErrCode = 1;
    error.ErrKind = kErrKindControlByte;
}

// Result of an action a family does not offer.
inline constexpr short kActionNotSupported = -1;

// Answers an action a family does not offer: the error block says so, and the result.
inline short NotSupported(TAG_ALGO_ERRORINFO& error)
{
    ReportFailedStep(error, kErrActionNotSupported);
    return kActionNotSupported;
}

class AbstractAlgoBase {
public:
    virtual ~AbstractAlgoBase() = default;
    virtual void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* record) = 0;
    virtual int Init() = 0;
    virtual int Config() = 0;
    virtual short CheckProcess() = 0;
    virtual unsigned short GetEpMax() = 0;
    virtual unsigned short GetEpNumber() = 0;
    virtual TAG_ALGO_ERRORINFO* GetErrorInfo() = 0;
    virtual unsigned short SetEpNumber(unsigned short n) = 0;
    virtual void SetSinglNullMode() = 0;
    virtual short Program() = 0;
    virtual short Verify() = 0;
    virtual short Read() = 0;
    virtual short BlankCheck() = 0;
    virtual short Erase() = 0;
};

class AlgoBaseStdBuf : public AbstractAlgoBase {
public:
    explicit AlgoBaseStdBuf(TAG_UI_ALGODATA_QRN3* ui) : pUiData(ui) {}

    // The buffer-taking action on the current range's data; -1 when the range has no
    // buffer (the loops would index a null buffer).
    short Program() override { return CurrentData() ? static_cast<short>(Program(CurrentData())) : -1; }
    short Verify() override { return CurrentData() ? static_cast<short>(Verify(CurrentData())) : -1; }
    short Read() override { return CurrentData() ? static_cast<short>(Read(CurrentData())) : -1; }
    virtual short Program(unsigned char*) { return -1; }
    virtual short Verify(unsigned char*) { return -1; }
    virtual short Read(unsigned char*) { return -1; }

    // Data of the current buffer range; null without a record, a range or a buffer.
    unsigned char* CurrentData() const;
    // Sets the bytes of the current range from buffer offset first to the range's end to value:
    // bytes a read covers that the device does not show (nothing when the range ends before).
    void DefineRangeTail(uint32_t first, unsigned char value);

protected:
    TAG_UI_ALGODATA_QRN3* pUiData;
};

class AlgoBase : public AlgoBaseStdBuf {
public:
    AlgoBase(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AlgoBase() override = default;

    using AlgoBaseStdBuf::Program;
    using AlgoBaseStdBuf::Read;
    using AlgoBaseStdBuf::Verify;

    // Slots 1-14 with their defaults. BlankCheck and Erase of a family that does not
    // offer them report "not supported" rather than success.
    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* record) override { CtrlManager.SetAlgoCtrlData(record); }
    int Init() override { return 1; }
    int Config() override { return 1; }
    TAG_ALGO_ERRORINFO* GetErrorInfo() override { return &ErrorInfo; }
    short BlankCheck() override { return NotSupported(*GetErrorInfo()); }
    short Erase() override { return NotSupported(*GetErrorInfo()); }

    // Slots 18-37.
    virtual unsigned long ShowAdr(unsigned short granularity, unsigned long address, unsigned short third);
    virtual short AB_ReadLoop(unsigned char*, Hdw*, unsigned long) { return 0; }
    virtual short AB_VerifyLoop(unsigned char*, Hdw*, unsigned long) { return 0; }
    virtual short AB_BlankCheckLoop(Hdw*, unsigned long) { return 0; }
    virtual short AB_ProgramLoop(unsigned char*, Hdw*, unsigned long) { return 0; }
    virtual unsigned long Signature() { return 0; }
    virtual short Check_Signature() { return 0; }
    virtual short ReadUserIdentification(char*, short) { return 0; }
    virtual short WriteUserIdentification(char*, short) { return 0; }
    virtual void SetDataProtectMode(short) {}
    virtual int SetNextAdr() = 0;
    virtual unsigned long GetPufferAdr() = 0;
    virtual unsigned long GetEpAdr() = 0;
    virtual unsigned long GetEpEndAdr() = 0;
    virtual void ConfigJedIo(unsigned char*) {}
    virtual void SetJedec(short) {}
    virtual void GetJedec(short) {}
    virtual short ShortCircuitTest(Hdw* hdw);
    virtual void SetInfoText(unsigned short id) { Q4ShowMessage(id); }
    virtual short AB_ProgramLoop1(unsigned char*, Hdw*, unsigned long) { return 0; }

    // Clears the error block from ErrWord to its end.
    void ClearErrorInfo();
    // Posts id unless it is the action text posted last.
    void SetActionText(int id);
    void Q4ShowMessage(int id) { CtrlManager.Q4ShowMessage(id); }
    void Q4ShowMessage(int id, long p1) { CtrlManager.Q4ShowMessage(id, p1); }
    void Q4ShowMessage(int id, long p1, long p2) { CtrlManager.Q4ShowMessage(id, p1, p2); }
    void Q4ShowMessage(int id, float p1) { CtrlManager.Q4ShowMessage(id, p1); }
    void Q4ShowMessage(int id, float p1, float p2) { CtrlManager.Q4ShowMessage(id, p1, p2); }
    void Q4ShowAdr(int address) { CtrlManager.Q4ShowAdr(address); }
    int Q4Cancel() { return CtrlManager.Q4Cancel(); }
    void ShowDeviceID(unsigned long id, short n) { CtrlManager.ShowDeviceID(id, n); }

protected:
    int ActionTextId = 0;
    TAG_DEVICE_PARA* pDevicePara;
    void* pCfgStruct;
    AlgoDataCtrlManager CtrlManager;
    HdwApiPinSetup* pHdwApi = nullptr;
    TAG_ALGO_ERRORINFO ErrorInfo{};
};

// Whether address is posted at this granularity (0 every address, 1 every 256th,
// 2 every 16th, 3 every address).
bool PostsAtGranularity(unsigned short granularity, unsigned long address);
