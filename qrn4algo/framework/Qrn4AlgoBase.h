// Root of every algorithm of the Q4 library: the shared action interface and buffer-bound
// entries, the device parameter record and the message manager. xAlgo is the layer the
// microcontroller framework builds on for the Q4 hardware object.
#pragma once

#include "AlgoBase.h"
#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "AlgoDataCtrlManager.h"

class Q4Hdw;

namespace q4 {

class Qrn4AlgoBase : public AlgoBaseStdBuf {
public:
    // The hardware object is kept by the derived classes, not here.
    Qrn4AlgoBase(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    ~Qrn4AlgoBase() override = default;

    using AlgoBaseStdBuf::Program;
    using AlgoBaseStdBuf::Read;
    using AlgoBaseStdBuf::Verify;

    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* record) override { CtrlManager.SetAlgoCtrlData(record); }
    int Init() override { return 1; }
    int Config() override { return 1; }
    // Q4 algorithms report through their results, the record's error block and messages.
    TAG_ALGO_ERRORINFO* GetErrorInfo() override { return nullptr; }
    short BlankCheck() override { return NotOffered(); }
    short Erase() override { return NotOffered(); }

    TAG_DEVICE_PARA* GetDevicePara() const { return pDevicePara; }

protected:
    // The answer to an action the family does not offer, in the record's error block.
    short NotOffered() { return pUiData != nullptr ? NotSupported(pUiData->ErrorInfo) : kActionNotSupported; }

    TAG_DEVICE_PARA* pDevicePara;
    // Built without a record: until SetAlgoCtrlData every cancel query answers 1.
    AlgoDataCtrlManager CtrlManager;
};

class xAlgo : public Qrn4AlgoBase {
public:
    xAlgo(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
        : Qrn4AlgoBase(hardware, deviceParameters, algorithmData)
    {
    }
    ~xAlgo() override = default;
};

} // namespace q4
