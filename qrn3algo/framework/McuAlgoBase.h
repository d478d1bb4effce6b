// Base chain of the microcontroller algorithms: xAlgo (in the Q3 library on Qrn3AlgoBase, with
// a message manager of its own; in the Q4 library the Q4 algorithm base's), stdAlgo (the
// address walk object) and MCUAlgo (set-up and shut-down hooks and the action message).
#pragma once

#include <cstdint>

#include "AlgoAddressManager.h"
#include "AlgoBase.h"
#include "McuGeneration.h"

#if QRN_MCU_GENERATION == 4
#include "Qrn4AlgoBase.h"
#else
class Qrn3AlgoBase : public AlgoBase {
public:
    Qrn3AlgoBase(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Qrn3AlgoBase() override = default;

    // The handshake record goes to McuCtrlManager only.
    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* record) override { McuCtrlManager.SetAlgoCtrlData(record); }
    int Config() override { return 1; }
    unsigned short GetEpNumber() override { return 0; }
    // The families write their errors into the block of the algorithm data record; that
    // block is the one reported (the algorithm's own without a record).
    TAG_ALGO_ERRORINFO* GetErrorInfo() override;
    // No walk of its own: nothing to walk until a derived class binds one.
    int SetNextAdr() override { return 0; }
    unsigned long GetPufferAdr() override { return 0; }
    unsigned long GetEpAdr() override { return 0; }
    unsigned long GetEpEndAdr() override { return 0; }

    unsigned long GetBufferStart() const;

protected:
    TAG_DEVICE_PARA* pMcuDevicePara;
    TAG_UI_ALGODATA_QRN3* pMcuUiData;
    AlgoDataCtrlManager McuCtrlManager;
};

class xAlgo : public Qrn3AlgoBase {
public:
    using Qrn3AlgoBase::Qrn3AlgoBase;
};
#endif

QRN_MCU_NAMESPACE_BEGIN

class stdAlgo : public xAlgo {
public:
    stdAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~stdAlgo() override = default;

    short CheckProcess() override { return AddrManager.CheckProcess(); }
    unsigned short GetEpMax() override { return AddrManager.GetEpMax(); }
    unsigned short GetEpNumber() override { return AddrManager.GetEpNumber(); }
    unsigned short SetEpNumber(unsigned short n) override { return AddrManager.SetEpNumber(n); }
    void SetSinglNullMode() override { AddrManager.SetSinglNullMode(); }
#if QRN_MCU_GENERATION == 3
    // Progress of AlgoBase::ShowAdr follows the walk the families drive.
    int SetNextAdr() override { return AddrManager.SetNextAdr(); }
    unsigned long GetPufferAdr() override { return AddrManager.GetPufferAdr(); }
    unsigned long GetEpAdr() override { return AddrManager.GetEpAdr(); }
    unsigned long GetEpEndAdr() override { return AddrManager.GetEpEndAdr(); }
#endif

    // Binds the walk to the record's width and last address, posting through McuCtrlManager.
    int BindWalk(unsigned char dataWidth, unsigned long lastAddr)
    {
        return AddrManager.Init(dataWidth, lastAddr, pStdUiData, &McuCtrlManager);
    }

    // The error block the families write: the algorithm data record's (the Q4 base reports
    // none of its own).
    TAG_ALGO_ERRORINFO* ErrorBlock() { return pStdUiData != nullptr ? &pStdUiData->ErrorInfo : &OwnErrorInfo; }

protected:
    TAG_UI_ALGODATA_QRN3* pStdUiData;
#if QRN_MCU_GENERATION == 4
    // The message manager of the Q4 base, under the name the families use.
    AlgoDataCtrlManager& McuCtrlManager = CtrlManager;
#endif
    AlgoAddressManagerEx AddrManager;
    TAG_ALGO_ERRORINFO OwnErrorInfo{};
};

class MCUAlgo : public stdAlgo {
public:
    MCUAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    // A device left powered is shut down by the most derived class's ShutDown (see
    // ShutDownIfPowered); here only the flag is honoured.
    ~MCUAlgo() override;

    virtual void Setup() {}
    virtual void ShutDown() {}
    virtual void ReadDeviceData() {}

    // Posts id through McuCtrlManager unless it is the action message posted last.
    void ActionMessage(unsigned short id);
    void ShowDeviceID(unsigned long, int) {}
    // Families call this from their own destructor: it runs their ShutDown while the
    // device is still powered (a base destructor can only reach the base's ShutDown).
    void ShutDownIfPowered();

protected:
    uint16_t LastActionMsg = 0;
    uint8_t SetupDone = 0; // set while the device is powered and in programming mode
    uint8_t McuFlag = 0;   // signature still to be compared
    uint16_t McuWord = 0;  // result of the action: 0 good, -1 failed
    McuHdw* pHdw;
};

QRN_MCU_NAMESPACE_END
