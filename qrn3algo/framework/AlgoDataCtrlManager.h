// Algorithm side of the handshake record: posts progress addresses and numbered messages
// into TAG_GLOBAL_ALGOCTRL_DATA and answers cancel queries from it.
#pragma once

#include "AlgoCtrlData.h"

class AlgoDataCtrlManager {
public:
    AlgoDataCtrlManager() = default;
    virtual ~AlgoDataCtrlManager() = default;

    // Attaches the record (null detaches); the record is never owned.
    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* record) { pAlgoCtrlData = record; }
    TAG_GLOBAL_ALGOCTRL_DATA* GetAlgoCtrlData() const { return pAlgoCtrlData; }

    void Q4ShowAdr(int address);
    void Q4ShowMessage(int id);
    void Q4ShowMessage(int id, long p1);
    void Q4ShowMessage(int id, long p1, long p2);
    void Q4ShowMessage(int id, float p1);
    void Q4ShowMessage(int id, float p1, float p2);
    // The record's cancel flag; 1 when no record is attached.
    int Q4Cancel() const;
    void ShowDeviceID(unsigned long, short) {}

private:
    // Stores id and kind; the caller has checked the record.
    void PostMessage(int id, int kind);
    // Raises the message-waiting flag unless cancelled and waits briefly for the UI.
    void RaiseMessage();

    TAG_GLOBAL_ALGOCTRL_DATA* pAlgoCtrlData = nullptr;
};
