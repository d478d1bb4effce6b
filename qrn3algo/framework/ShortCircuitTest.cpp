// AlgoBase::ShortCircuitTest: checks that neither supply pin of the socket is shorted to
// ground before the device is powered, then restores the algorithm's hardware.
#include <memory>

#include "AlgoBase.h"
#include "Hdw.h"
#include "HdwCtrl.h"
#include "HdwTiming.h"
#include "InterfaceHdw.h"
#include "Q3Q4HdwSwitch.h"

namespace {

inline constexpr short kPinTestObjectId = 11;
inline constexpr short kPinTestFileId = 34;

struct SupplyPass {
    unsigned pin;
    const uint32_t* table;
    void (Q3_Q4_HdwSwitch::*configDriver)(unsigned long);
    void (Q3_Q4_HdwSwitch::*outputOn)();
    void (Q3_Q4_HdwSwitch::*outputOff)();
    void (Q3_Q4_HdwSwitch::*rawSupply)(unsigned char);
};

// One pass: 1 when the pin was driven high, 0 when it stayed low or the pulse never ended.
short DrivePin(Hdw& test, const SupplyPass& pass)
{
    const uint32_t bit = pass.table != nullptr ? pass.table[pass.pin] : 0;
    (test.*pass.configDriver)(bit);
    Disable();
    (test.*pass.outputOn)();
    (test.*pass.rawSupply)(1);
    test.StartPgmImpuls();
    test.SetReadbackChannel(6);
    if (test.WaitForNotBusy() == 0) {
        (test.*pass.outputOff)();
        Enable();
        return 0;
    }
    const unsigned long pins = pass.pin > 20 ? test.ReadPinData21_40() : test.ReadPinData1_20();
    (test.*pass.outputOff)();
    Enable();
    const unsigned shift = pass.pin > 20 ? 40 - pass.pin : pass.pin - 1;
    return static_cast<short>((pins >> shift) & 1);
}

} // namespace

short AlgoBase::ShortCircuitTest(Hdw* hdw)
{
    const uint32_t word = pDevicePara ? pDevicePara->ShortTestPins : 0;
    const unsigned gnd = word & 0xFF;
    const unsigned vcp2 = (word >> 8) & 0xFF;
    const unsigned vcp1 = (word >> 16) & 0xFF;
    const unsigned length = (word >> 24) & 0xFF;
    GCHdwCtrl* ctrl = GetHdwCtrlClass();
    DAT_TAG* dat = ctrl->GetInterfaceDat();
    if (word == 0 || pUiData == nullptr || pUiData->ShortTestEnable == 0 || length == 0 || gnd == vcp2 || gnd == vcp1 ||
        vcp2 == vcp1 || dat == nullptr || dat->BusyTimeOutCount == 0)
        return 1;
    // A test word naming a pin outside the socket cannot be tested: no pass either.
    if (gnd > 40 || vcp1 > 40 || vcp2 > 40) {
        ErrorInfo.ErrCode = 1;
        ErrorInfo.ErrKind = kErrKindShortTestNotRun;
        return 0;
    }

    std::unique_ptr<AbstractHdwBase> made(ctrl->CreateHdwPointer(kPinTestObjectId, kPinTestFileId));
    Hdw* test = dynamic_cast<Hdw*>(made.get());
    if (test == nullptr) {
        // Nothing was touched; the socket is not known to be free of shorts.
        ErrorInfo.ErrCode = 1;
        ErrorInfo.ErrKind = kErrKindShortTestNotRun;
        return 0;
    }
    test->SetBusyTimeOutCount(dat->BusyTimeOutCount);
    if (dat->LptParamValid != 0) {
        test->SetLptDelay(static_cast<unsigned long>(dat->LptDelay));
        test->SetBusyDelay(static_cast<unsigned long>(dat->BusyDelay));
    }

    short result = 1;
    const bool loaded = test->LoadFPGA() == -1 && test->FpgaTest(1, nullptr) != 0;
    if (loaded) {
        test->CfgCPD01AfterFpgaLoadIfNecessary();
        if (gnd != 0) {
            test->SetVcp1(5.0f);
            test->SetVcp2(5.0f);
            test->LoadTimerSerReg(test->CalcTimerWert(100ul * length));
            const uint32_t* gndTable = ctrl->pPinGNDDefArray;
            test->ConfigGndDriverReg(static_cast<unsigned short>(gndTable ? gndTable[gnd] & 0xFFFF : 0));
            test->SetGnd_OE();
            const SupplyPass passes[] = {
                {vcp1, ctrl->pPinVCP1DefArray, &Q3_Q4_HdwSwitch::ConfigVcp1DriverReg, &Q3_Q4_HdwSwitch::SetVcp1_OE,
                 &Q3_Q4_HdwSwitch::ResetVcp1_OE, &Q3_Q4_HdwSwitch::ucSetVcp1},
                {vcp2, ctrl->pPinVCP2DefArray, &Q3_Q4_HdwSwitch::ConfigVcp2DriverReg, &Q3_Q4_HdwSwitch::SetVcp2_OE,
                 &Q3_Q4_HdwSwitch::ResetVcp2_OE, &Q3_Q4_HdwSwitch::ucSetVcp2},
            };
            for (const SupplyPass& pass : passes) {
                if (result != 0 && pass.pin != 0)
                    result = DrivePin(*test, pass);
            }
            test->SetVcp1(5.0f);
            test->SetVcp2(5.0f);
            test->ResetGnd_OE();
        }
    }
    test->EndKrnlOperation();
    made.reset();

    // The test object's image replaced the algorithm's: load it back in every case.
    if (hdw != nullptr) {
        hdw->LoadFPGA();
        if (pHdwApi != nullptr)
            pHdwApi->Init();
        if (dat->LoadBattFlag != 0)
            hdw->LoadBattOn();
        if (hdw->FpgaTest(0xAA, nullptr) == 0)
            result = 0;
        hdw->CfgCPD01AfterFpgaLoadIfNecessary();
    }
    // A test that could not run has not shown the socket free of shorts.
    const uint16_t kind = loaded ? kErrKindShortCircuit : kErrKindShortTestNotRun;
    if (!loaded)
        result = 0;
    if (result == 0) {
        if (hdw != nullptr)
            hdw->LedReadyOn();
        ErrorInfo.ErrCode = 1;
        ErrorInfo.ErrKind = kind;
    } else if (hdw != nullptr) {
        hdw->LedBusyOn();
    }
    return result;
}
