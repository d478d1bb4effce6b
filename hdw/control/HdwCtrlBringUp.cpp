// Programmer bring-up: first hardware object, test image, transfer test with port timing
// tuning, busy-line measurement, programmer type and hardware API, the fitting image, the
// transfer check and the safe defaults after a load.
#include <cstdint>

#include "BasicIo.h"
#include "HdwCtrl.h"
#include "HdwTiming.h"
#include "Q3Q4HdwSwitch.h"
#include "Q4Hdw.h"
#include "TestHdw.h"

namespace {

bool Loaded(short code) { return static_cast<uint16_t>(code) == 0xFFFF; }

// A delay of the record as a repetition count; a negative one (bad settings) would never end.
unsigned long DelayCount(int16_t delay) { return delay > 0 ? static_cast<unsigned long>(delay) : 0; }

} // namespace

int GCHdwCtrl::FirstFpgaInit()
{
    EepromCalibFlag = 0;
    pInterfaceDat->Reset();
    char forced = 0;
    if (!EstablishBasiCommunication(kQ4TestObjectId, kTestHdwFileId, forced))
        return 0;
    if (!LpTransferTest(2, static_cast<unsigned>(forced)))
        return 0;
    if (!CheckComputerSpeed())
        return 0;
    if (!CreateHdwApi())
        return 0;
    if (!ReloadCorrectSoftHdw())
        return 0;
    if (!CheckCommunicationTransfer())
        return 0;
    DefaultsAfterLoad();
    return 1;
}

int GCHdwCtrl::ConfigFpgaFkt(short objectId, short fileId)
{
    char forced = 0;
    if (!EstablishBasiCommunication(objectId, fileId, forced))
        return 0;
    if (!CheckCommunicationTransfer())
        return 0;
    DefaultsAfterLoad();
    return 1;
}

void GCHdwCtrl::DefaultsAfterLoad()
{
    if (!mpHdw)
        return;
    Q4Hdw* q4 = GetQ4HdwPointer();
    if (q4)
        CfgHdwForEepromData(q4);
    mpHdw->SetVcp1(5.0f);
    mpHdw->SetVcp2(5.0f);
    if (pInterfaceDat->LoadBattFlag != 0)
        mpHdw->LoadBattOn();
    if (q4) {
        q4->EnableDirComp();
        q4->SetCpdPinsActive(2, 4096, uint32_t{0});
    }
    if (Q3_Q4_HdwSwitch* q3 = GetQ3HdwPointer())
        q3->CfgCPD01AfterFpgaLoadIfNecessary();
}

void GCHdwCtrl::FailedLoad(short code, bool resetLpt)
{
    ::ErrFkt(static_cast<uint16_t>(code));
    ::ErrFkt(2009);
    DropHdw();
    if (resetLpt)
        ResetLptParam();
}

int GCHdwCtrl::EstablishBasiCommunication(short objectId, short fileId, char& forced)
{
    if (!CreateHdwClass(objectId, fileId))
        return 0;
    // The port address goes to the driver inside a command block (kernel-driver mode only).
    if (KH.KernelMode)
        CBH.SetFktNrAndArg(quarndrv::kSetPortAddress, pInterfaceDat->PortAdr);
    mpHdw->EndKrnlOperation();
    if (pInterfaceDat->PortAdrErrorFlag != 0) {
        ::ErrFkt(2008);
        pInterfaceDat->PortAdrErrorFlag = 0;
        return 0;
    }
    mpHdw->SetBusyTimeOutCount(pInterfaceDat->BusyTimeOutCount);
    mpHdw->SetINI();
    mpHdw->QuarnOn();
    if (pInterfaceDat->LptParamValid != 0) {
        mpHdw->SetLptDelay(DelayCount(pInterfaceDat->LptDelay));
        mpHdw->SetBusyDelay(DelayCount(pInterfaceDat->BusyDelay));
    }
    if (Loaded(mpHdw->LoadFPGA()))
        return 1;

    // Release the battery timer's reset line, then try again.
    const short api = GetHdwApi();
    SetHdwApi(0);
    {
        BattimerHdw release(kBattimerHdwFileId);
        release.ResetEnReset();
    }
    SetHdwApi(api);
    const short second = mpHdw->LoadFPGA();
    if (Loaded(second))
        return 1;
    if (second == 2006) {
        ::ErrFkt(2006);
        return 0;
    }

    // Last try with the record's delays forced on a fresh object.
    pInterfaceDat->LptParamValid = 1;
    forced = 1;
    if (!CreateHdwClass(objectId, fileId))
        return 0;
    mpHdw->SetLptDelay(DelayCount(pInterfaceDat->LptDelay));
    mpHdw->SetBusyDelay(DelayCount(pInterfaceDat->BusyDelay));
    const short third = mpHdw->LoadFPGA();
    if (Loaded(third))
        return 1;
    FailedLoad(third, true);
    return 0;
}

int GCHdwCtrl::LpTransferTest(short mode, unsigned forced)
{
    if (!mpHdw)
        return 0;
    bool failed = false;
    const unsigned first = mode == 2 ? 0xFFFF : 0xFF;
    const unsigned last = mode == 2 ? 0xFF00 : 0x01;
    for (unsigned v = first; v >= last; --v) {
        if (!mpHdw->FpgaTest(static_cast<unsigned short>(v), nullptr)) {
            failed = true;
            break;
        }
    }
    if (failed && pInterfaceDat->LptParamValid != 0) {
        ::ErrFkt(2010);
        ::ErrFkt(2009);
        DropHdw();
        return 0;
    }
    if (!failed && forced == 0)
        return 1;

    mpHdw->SetLptDelay(DelayCount(pInterfaceDat->LptDelay));
    mpHdw->SetBusyDelay(DelayCount(pInterfaceDat->BusyDelay));
    const short load = mpHdw->LoadFPGA();
    if (!Loaded(load)) {
        FailedLoad(load, false);
        return 0;
    }
    if (!ConfigLptSpeed() || !ConfigBusyDelay()) {
        ::ErrFkt(2010);
        DropHdw();
        return 0;
    }
    pInterfaceDat->LptParamValid = 1;
    return 1;
}

int GCHdwCtrl::CheckComputerSpeed()
{
    if (!mpHdw)
        return 0;
    if (mpHdw->GetHdwFileId() != kTestHdwFileId)
        return 1;
    if (ShortT.GetCpuSpeed() == 0) {
        ::ErrFkt(2011);
        return 0;
    }
    // A measurement without a time-out count would make every later busy wait fail at once.
    const short measured = mpHdw->MeasureBusySpeed();
    const unsigned long count = mpHdw->GetBusyTimeOutCount();
    if (measured == 0 || count == 0) {
        ::ErrFkt(2012);
        return 0;
    }
    pInterfaceDat->BusyTimeOutCount = static_cast<uint32_t>(count);
    return 1;
}

int GCHdwCtrl::CreateHdwApi()
{
    if (!mpHdw)
        return 0;
    const unsigned char type = mpHdw->ReadQuarnHdw();
    pInterfaceDat->SetQuarnDeviceHdw(static_cast<short>(type & 0xFF));
    QuarnType = pInterfaceDat->GetQuarnDeviceHdw();
    switch (type) {
    case 0:
    case 1:
    case 4: {
        SetHdwApi(0);
        AbstractHdwBase* q3 = CreateHdwPointer(kQ3TestObjectId, kTestHdwFileId);
        if (!q3) {
            DropHdw();
            return 0;
        }
        DropHdw();
        MakeCurrent(q3);
        return 1;
    }
    case kQuarnTypeQ4:
        SetHdwApi(1);
        return 1;
    default:
        SetHdwApi(-1);
        DropHdw();
        ::ErrFkt(2019);
        return 0;
    }
}

int GCHdwCtrl::ReloadCorrectSoftHdw()
{
    if (GetHdwApi() != 0)
        return 1;
    if (!mpHdw)
        return 0;
    const short load = mpHdw->LoadFPGA();
    if (Loaded(load))
        return 1;
    FailedLoad(load, true);
    return 0;
}

int GCHdwCtrl::CheckCommunicationTransfer()
{
    if (!mpHdw)
        return 0;
    unsigned short pattern = 0;
    switch (mpHdw->GetDataWidth()) {
    case 8:
        pattern = 0xAA;
        break;
    case 16:
        pattern = 0xAAAA;
        break;
    default:
        return 1;
    }
    if (mpHdw->FpgaTest(pattern, nullptr))
        return 1;
    ::ErrFkt(2010);
    ::ErrFkt(2009);
    DropHdw();
    return 0;
}
