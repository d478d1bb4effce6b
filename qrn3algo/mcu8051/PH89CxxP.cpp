#include "PH89CxxP.h"

#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr uint64_t kEraseTimeOutMs = 6000;
constexpr int kActionVerify = 2346;
constexpr int kActionBlankCheck = 2349;

} // namespace

PH89CxxP::PH89CxxP(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : I_BaseClass(hdw, devicePara, ui), mpHdw(hdw)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<PH89CxxP_CFG_STRUCT>(devicePara->CfgStruct);
}

int PH89CxxP::Init()
{
    // A record without Vcc or ground pins cannot power the part.
    mReady = mpCfg != nullptr && mpHdw != nullptr && I_BaseClass::Init() != 0 && GetPinVcc() != 0 && GetPinGnd() != 0;
    return mReady ? 1 : 0;
}

void PH89CxxP::Pause() const { cpu.delay(0); }

void PH89CxxP::SetOE(uint8_t level)
{
    if (level == 0)
        mpHdw->ResetP2_7();
    else if (level == 1)
        mpHdw->SetP2_7();
}

void PH89CxxP::SetCE(uint8_t level)
{
    if (level == 0)
        mpHdw->ResetP3_3();
    else if (level == 1)
        mpHdw->SetP3_3();
}

void PH89CxxP::SetWE(uint8_t level)
{
    if (level == 0)
        mpHdw->SetPgmImpHIGH_Activ();
    else if (level == 1)
        mpHdw->SetPgmImpLOW_Activ();
}

void PH89CxxP::Setup(float vcc, float vpp)
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.SetAdress(0);
    h.SelectPgmImpPin(1);
    SetVcc(vcc);
    SetVpp(vpp);
    h.SetGnd_OE();
    cpu.delay(100);
    h.SetRst();
    SetVcc_OE();
    h.SetLvpp();
    SetCE(1);
    SetWE(1);
    SetOE(1);
    h.SetQuarz(1);
    SetVpp_OE();
    cpu.delay(100);
}

void PH89CxxP::ShutDown()
{
    Hdw& h = *mpHdw;
    h.ResetEndo();
    h.SetAdress(0);
    ResetVpp_OE();
    h.ResetQuarz();
    SetOE(0);
    SetWE(0);
    SetCE(0);
    h.ResetLvpp();
    ResetVcc_OE();
    h.ResetRst();
    h.LoadDataReg(0);
    SetVpp(5.0f);
    SetVcc(5.0f);
    h.ResetGnd_OE();
    h.LedReadyOn();
}

void PH89CxxP::ProgramSetup()
{
    Setup(mpCfg->Voltage3, mpCfg->Voltage2);
    mpHdw->SetReadbackChannel(2);
}

void PH89CxxP::PulseWE()
{
    ShortT.SetDelayCount(0);
    SetCE(0);
    Pause();
    SetWE(0);
    ShortT.delay();
    SetWE(1);
    SetCE(1);
    Pause();
}

uint8_t PH89CxxP::ReadDataByteFLASH(uint16_t address)
{
    mpHdw->SetAdress(address);
    SetCE(0);
    Pause();
    SetOE(0);
    const auto v = static_cast<uint8_t>(mpHdw->ReadEpromData() & 0xFF);
    SetOE(1);
    SetCE(1);
    Pause();
    return v;
}

short PH89CxxP::wait_for_READY()
{
    SetCE(0);
    Pause();
    SetOE(0);
    Pause();
    unsigned previous = mpHdw->ReadEpromData() & 0x40;
    SetOE(1);
    StopClock.Start();
    short result = -1;
    for (;;) {
        Pause();
        SetOE(0);
        Pause();
        const unsigned current = mpHdw->ReadEpromData() & 0x40;
        SetOE(1);
        if (current == previous) {
            result = 0;
            break;
        }
        previous = current;
        if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            break;
    }
    SetCE(1);
    Pause();
    return result;
}

short PH89CxxP::WriteDataByteFLASH(uint16_t address, uint8_t data)
{
    mpHdw->SetEndo();
    mpHdw->LoadDataReg(kProgramCommand);
    PulseWE();
    mpHdw->SetAdress(address);
    mpHdw->LoadDataReg(data);
    PulseWE();
    mpHdw->ResetEndo();
    return wait_for_READY();
}

short PH89CxxP::ProgramLoopFLASH(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
        const auto data = static_cast<uint8_t>(~buffer[GetPufferAdr()]);
        if (WriteDataByteFLASH(static_cast<uint16_t>(GetEpAdr()), data) != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
    }
    return 0;
}

short PH89CxxP::ReadLoopFLASH(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
        buffer[GetPufferAdr()] = ReadDataByteFLASH(static_cast<uint16_t>(GetEpAdr()));
    }
    return 0;
}

short PH89CxxP::CompareLoopFLASH(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
        ShowAdr(1, kCurrent, 0);
        const auto address = static_cast<uint16_t>(GetEpAdr());
        const uint8_t expected = buffer[GetPufferAdr()];
        const uint8_t read = ReadDataByteFLASH(address);
        if (read != expected) {
            RecordCompareError(address, expected, read);
            ShowAdr(0, kCurrent, 0);
            return -1;
        }
    }
    return 0;
}

short PH89CxxP::Read(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    ReadSetup();
    const short r = ReadLoopFLASH(buffer);
    ShutDown();
    if (r == 0)
        FinishEpAction();
    return r;
}

short PH89CxxP::Program(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    ProgramSetup();
    const unsigned short device = GetEpNumber();
    short r = ProgramLoopFLASH(buffer);
    if (r == 0) {
        SetEpNumber(device);
        SetActionText(kActionVerify);
        r = CompareLoopFLASH(buffer);
    }
    ShutDown();
    if (r == 0)
        FinishEpAction();
    return r;
}

short PH89CxxP::Verify(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    VerifySetup();
    const short r = CompareLoopFLASH(buffer);
    ShutDown();
    if (r == 0)
        FinishEpAction();
    return r;
}

short PH89CxxP::BlankCheck()
{
    if (!Usable())
        return -1;
    const auto blank = static_cast<uint8_t>(mpCfg->BlankValue & 0xFF);
    BlankCheckSetup();
    bool ok = true;
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            // A cancelled check has not shown the device blank.
            ShowAdr(0, kCurrent, 0);
            ok = false;
            break;
        }
        ShowAdr(1, kCurrent, 0);
        const auto address = static_cast<uint16_t>(GetEpAdr());
        if (ReadDataByteFLASH(address) != blank) {
            RecordCompareError(address, mpCfg->BlankValue, ReadDataByteFLASH(address));
            ShowAdr(0, kCurrent, 0);
            ok = false;
            break;
        }
    }
    ShutDown();
    if (!ok)
        return -1;
    FinishEpAction();
    return 1;
}

short PH89CxxP::Erase()
{
    if (!Usable())
        return -1;
    EraseSetup();
    mpHdw->SetEndo();
    mpHdw->LoadDataReg(kEraseCommand);
    PulseWE();
    PulseWE();
    mpHdw->ResetEndo();
    cpu.delay(2000);
    SetCE(0);
    Pause();
    SetOE(0);
    Pause();
    StopClock.Start();
    bool done = false;
    for (;;) {
        if ((mpHdw->ReadEpromData() & 0x80) == 0) {
            done = true;
            break;
        }
        if (StopClock.End() > kEraseTimeOutMs || Cancel() != 0)
            break;
    }
    SetOE(1);
    SetCE(1);
    Pause();
    ShutDown();
    if (!done)
        return -1;
    SetActionText(kActionBlankCheck);
    return BlankCheck() == 1 ? 0 : -1;
}
