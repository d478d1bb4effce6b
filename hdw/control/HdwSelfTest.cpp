#include "HdwSelfTest.h"

#include <cstdint>

#include "Hdw.h"
#include "HdwCtrl.h"
#include "HdwTiming.h"
#include "Q3Q4HdwSwitch.h"
#include "Q4Hdw.h"
#include "Q4HdwObjects.h"

GetKeySingleHit Key(-1);

namespace {

// Whether the battery load was last switched on by BattLoadTest.
int gBattLoadOn = 0;

// CPD01 pin-driver configuration of one pin, or of all pins with count 4096.
void Pins(Q4Hdw& q4, unsigned short mode, short count, uint32_t a, uint32_t b = 0)
{
    if (count == 4096)
        q4.SetCpdPinsActive(mode, count, a);
    else
        q4.SetCpdPinsActive(mode, count, a, b);
}

void VcpSeries(Q4Hdw& q4)
{
    for (float v : {5.0f, 10.0f, 15.0f, 20.0f, 5.0f}) {
        q4.SetVcp1(v);
        q4.SetVcp2(v);
    }
}

// Comparator, logic supply, VCPs and pin drivers on; VCP3 25 V, VCP1 and VCP2 5 V.
void PinTestSupplies(Q4Hdw& q4)
{
    q4.SetVcomp(1.5f);
    q4.SetVls(5.0f);
    q4.EnableVCPs();
    q4.EnableCPD01();
    q4.SetVcp3(25.0f);
    q4.SetVcp2(5.0f);
    q4.SetVcp1(5.0f);
}

void SuppliesAndDriversOff(Q4Hdw& q4)
{
    q4.DisableCPD01();
    q4.DisableVCPs();
}

} // namespace

int GCTestQrn4::BattLoadTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    if (!mpQ3)
        return 0;
    if (gBattLoadOn == 0) {
        mpQ3->LoadBattOn();
        gBattLoadOn = 1;
    } else {
        mpQ3->LoadBattOff();
        gBattLoadOn = 0;
    }
    return 1;
}

int GCTestQrn4::BatTimerTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kBattimerObjectId, kBattimerHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    Hdw* timer = dynamic_cast<Hdw*>(mpQ3);
    if (!timer)
        return 0;
    const unsigned short t = timer->CalcBattTimerWert(0.25f);
    timer->LoadTimerSerReg(t);
    timer->StartPgmImpuls();
    timer->DataOut(0);
    timer->SetEnReset();
    return 1;
}

int GCTestQrn4::ScanVsupplyTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ3TestObjectId, kTestHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    if (!mpQ3)
        return 0;
    return mpQ3->ScanVsupply() > 0.0f ? 1 : 0;
}

int GCTestQrn4::LptPortTest()
{
    cHdwCtrl.CreateHdwClass(kQ4TestObjectId, kTestHdwFileId);
    mpQ4 = cHdwCtrl.GetQ4HdwPointer();
    if (!mpQ4)
        return 0;
    while (!Key.Hit()) {
        mpQ4->Out(0x80);
        mpQ4->Out(0x00);
    }
    return 1;
}

int GCTestQrn4::VcpSlopeTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    if (!q4)
        return 0;
    PinTestSupplies(*q4);
    q4->SetVcp2(15.0f);
    Pins(*q4, 2, 1, 1, 0x2202);
    Pins(*q4, 3, 1, 2, 0x2402);
    Pins(*q4, 3, 1, 40, 0x2100);
    GetKeySingleHit(0).Hit();
    SuppliesAndDriversOff(*q4);
    return 1;
}

int GCTestQrn4::VLSTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    if (!q4)
        return 0;
    PinTestSupplies(*q4);
    Pins(*q4, 2, 1, 1, 0x100000);
    while (!Key.Hit()) {
        q4->SetVls(5.0f);
        q4->SetVls(2.0f);
    }
    SuppliesAndDriversOff(*q4);
    return 1;
}

int GCTestQrn4::Qrn4Test() { return VcpDischargeTest(); }

int GCTestQrn4::VCPTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    if (!q4)
        return 0;
    q4->EnableVCPs();
    q4->SetVcp1(10.0f);
    q4->EnableCPD01();
    Pins(*q4, 2, 4096, 0);
    Pins(*q4, 3, 1, 1, 0x2208);
    Pins(*q4, 3, 1, 1, 0x2200);
    Pins(*q4, 3, 1, 3, 0x2100);
    return cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId);
}

int GCTestQrn4::VcpDischargeTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    if (!q4)
        return 0;
    q4->DisChargeVCP1();
    q4->EnableVCPs();
    q4->SetVcp3(20.0f);
    q4->SetVcp1(10.0f);
    q4->SetVcp2(10.0f);
    q4->SetVls(5.0f);
    q4->SetVcomp(2.0f);
    q4->EnableCPD01();
    Pins(*q4, 2, 4096, 0);
    // Pin 19 to VCP1.
    Pins(*q4, 3, 1, 19, 0x2200);

    // Adjust VCP1 by keys until a key is hit: 2 up, 3 down, 0 opens the discharge switch,
    // 1 closes it.
    const GetKeySingleHit up(2), down(3), open(0), close(1);
    float volts = 2.0f;
    while (!Key.Hit()) {
        q4->SetVcp1(volts);
        cpu.delay(70);
        if (up.Hit() && volts + 0.1f <= 25.0f)
            volts += 0.1f;
        else if (down.Hit() && volts - 0.1f >= 1.0f)
            volts -= 0.1f;
        else if (open.Hit())
            q4->ResetDISC_VCP1();
        else if (close.Hit())
            q4->SetDISC_VCP1();
        else
            cpu.delay(20);
    }
    SuppliesAndDriversOff(*q4);
    return 1;
}

int GCTestQrn4::CalibDacTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ3TestObjectId, kTestHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    if (!q4 || !mpQ3)
        return 0;
    q4->EnableVCPs();
    q4->EnableCPD01();
    Pins(*q4, 2, 4096, 0);
    Pins(*q4, 3, 1, 1, 0x2200);
    Pins(*q4, 3, 1, 2, 0x2400);
    q4->EnableVCPs();
    VcpSeries(*q4);
    const int calibrated = mpQ3->CalibDac();
    if (calibrated) {
        q4->EnableVCPs();
        VcpSeries(*q4);
        SuppliesAndDriversOff(*q4);
    }
    return calibrated;
}

int GCTestQrn4::ScanVbatTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(kQ4TestObjectId, kTestHdwFileId))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    if (!q4)
        return 0;
    return q4->ScanVBatt() > 0.0f ? 1 : 0;
}

int GCTestQrn4::LptTransmitTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(3, 2))
        return 0;
    Q4Hdw* q4 = cHdwCtrl.GetQ4HdwPointer();
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    if (!q4 || !mpQ3)
        return 0;
    SuppliesAndDriversOff(*q4);
    while (!Key.Hit()) {
        mpQ3->Out(0x7F);
        mpQ3->Out(0x00);
    }
    return 1;
}

int GCTestQrn4::BusyCrossTalkTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(3, 2))
        return 0;
    mpQ3 = cHdwCtrl.GetQ3HdwPointer();
    Hdw* q3 = dynamic_cast<Hdw*>(mpQ3);
    if (!q3)
        return 0;
    q3->SetReadbackChannel(14);
    while (!Key.Hit()) {
        q3->LoadDataReg(0xFF);
        q3->LoadDataReg(0x00);
    }
    return 1;
}

int GCTestQrn4::Q4ManTstTest()
{
    if (!cHdwCtrl.ConfigFpgaFkt(50, 97))
        return 0;
    mpQ4 = cHdwCtrl.GetQ4HdwPointer();
    auto* man = dynamic_cast<Q4ManufactureTest*>(mpQ4);
    if (!man)
        return 0;
    man->EnableVCPs();
    man->SetVcp3(20.0f);
    man->SetVcomp(1.5f);
    man->SetVls(5.0f);
    man->EnableCPD01();
    Pins(*man, 2, 4096, 0x80000);

    man->SetEndo_01_20();
    man->LoadDataReg(0xFFFF, 0);
    man->LoadOutBuffer();
    man->LoadDataReg(0, 0);
    man->LoadOutBuffer();
    man->ResetEndo_01_20();

    man->SetStaticData_01_20(0x80000);
    man->SetStaticData_01_20(0);
    man->SetStaticData_21_40(0x80000);
    man->SetStaticData_21_40(0);

    Pins(*man, 2, 4096, 0x80000);

    man->SetEndo_21_40();
    man->LoadDataReg(0x88000, 2);
    man->LoadOutBuffer();
    man->LoadDataReg(0, 2);
    man->LoadOutBuffer();
    man->ResetEndo_21_40();

    man->SetEndo_01_20();
    man->LoadDataReg(1, 1);
    man->LoadOutBuffer();
    man->LoadDataReg(0, 1);
    man->LoadOutBuffer();
    man->ResetEndo_01_20();

    man->ReadQuarnHdw();
    man->SetStaticData_01_20(0x80001);
    man->SetStaticData_21_40(0x80001);
    man->LoadDataReg(0x11111, 2);
    man->ReadPinData(1);
    man->ReadPinData(2);
    man->DisableVCPs();
    man->DisableCPD01();
    return 1;
}
