#include "AT89Sxx.h"

#include "Algostrc.h"
#include "HdwTiming.h"
#include "McuGenerationHdw.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgFlash = 2267, kMsgLockBits = 2388, kMsgVerify = 2346, kMsgProgram = 2343, kMsgErase = 2349;

// Mode words of P3.7, P3.6, P3.5, P3.3, P3.0, P2.7 and P2.6.
constexpr uint16_t kModeIdle = 0x0000, kModeRead = 0xC000, kModeProgram = 0xC880, kModeErase = 0x0840;
constexpr uint16_t kModeReadLocks = 0x40C0;
constexpr uint16_t kModeLock[] = {0xC8C0, 0x08C0, 0x4840};

struct ModePin {
    uint16_t bit;
    void (AT89Sxx_HDWInterface::*set)();
    void (AT89Sxx_HDWInterface::*reset)();
};
// In the order they are driven.
constexpr ModePin kModePins[] = {
    {0x8000, &AT89Sxx_HDWInterface::SetP3_7, &AT89Sxx_HDWInterface::ResetP3_7},
    {0x4000, &AT89Sxx_HDWInterface::SetP3_6, &AT89Sxx_HDWInterface::ResetP3_6},
    {0x0800, &AT89Sxx_HDWInterface::SetP3_3, &AT89Sxx_HDWInterface::ResetP3_3},
    {0x0100, &AT89Sxx_HDWInterface::SetP3_0, &AT89Sxx_HDWInterface::ResetP3_0},
    {0x0080, &AT89Sxx_HDWInterface::SetP2_7, &AT89Sxx_HDWInterface::ResetP2_7},
    {0x0040, &AT89Sxx_HDWInterface::SetP2_6, &AT89Sxx_HDWInterface::ResetP2_6},
    {0x2000, &AT89Sxx_HDWInterface::SetP3_5, &AT89Sxx_HDWInterface::ResetP3_5},
};

// Lock bits by lock level 1 to 4.
constexpr uint16_t kLockMasks[] = {0, 1, 3, 7};

void WaitMs(unsigned long ms) { cpu.delay(ms); }

} // namespace

// ---- pin classes -----------------------------------------------------------------

AT89Sxx_HDWInterface::AT89Sxx_HDWInterface(McuHdw* hdw) : MCUxHDWInterface(hdw) { xWriteImpulsePin::SetHDW(this); }

void AT89Sxx_HDWInterface::Initialize(HDW_CFG_STRUCT* cfg) { InitializeSocket(cfg); }

void AT89Sxx_ParallelHDWInterface::SetLVcc() { pHdw->SetL1_Q61(); }
void AT89Sxx_ParallelHDWInterface::ResetLVcc() { pHdw->ResetL1_Q61(); }
void AT89Sxx_ParallelHDWInterface::SetLVpp() { pHdw->SetL1_Q70(); }
void AT89Sxx_ParallelHDWInterface::ResetLVpp() { pHdw->ResetL1_Q70(); }
void AT89Sxx_ParallelHDWInterface::SetRST() { pHdw->SetL2_Q61(); }
void AT89Sxx_ParallelHDWInterface::ResetRST() { pHdw->ResetL2_Q61(); }
void AT89Sxx_ParallelHDWInterface::SetP3_7() { pHdw->SetL1_Q60(); }
void AT89Sxx_ParallelHDWInterface::ResetP3_7() { pHdw->ResetL1_Q60(); }
void AT89Sxx_ParallelHDWInterface::SetP3_6() { pHdw->SetL1_Q51(); }
void AT89Sxx_ParallelHDWInterface::ResetP3_6() { pHdw->ResetL1_Q51(); }
void AT89Sxx_ParallelHDWInterface::SetP3_3() { pHdw->SetL1_Q71(); }
void AT89Sxx_ParallelHDWInterface::ResetP3_3() { pHdw->ResetL1_Q71(); }
void AT89Sxx_ParallelHDWInterface::SetP2_7() { pHdw->SetL1_Q21(); }
void AT89Sxx_ParallelHDWInterface::ResetP2_7() { pHdw->ResetL1_Q21(); }
void AT89Sxx_ParallelHDWInterface::SetP2_6() { pHdw->SetL1_Q20(); }
void AT89Sxx_ParallelHDWInterface::ResetP2_6() { pHdw->ResetL1_Q20(); }
void AT89Sxx_ParallelHDWInterface::RunQuarz() { pHdw->SetL2_Q31(); }
void AT89Sxx_ParallelHDWInterface::StopQuarz() { pHdw->ResetL2_Q31(); }
void AT89Sxx40P2HDWInterface::SetEnA12() { pHdw->SetL2_Q41(); }
void AT89Sxx40P2HDWInterface::ResetEnA12() { pHdw->ResetL2_Q41(); }

void AT89Sxx_ParallelHDWInterface::SetAddr(uint32_t adr)
{
    const uint32_t v = adr | mAddrOr;
    if (v == mLastAddr)
        return;
    if (v == mLastAddr + 1)
        pHdw->LoadAddrReg(0, 3);
    else
        pHdw->LoadAddrReg(v & 0xFFFF, 0);
    mLastAddr = v;
}

void AT89Sxx_SerialHDWInterface::SetRST() { pHdw->SetL1_Q00(); }
void AT89Sxx_SerialHDWInterface::ResetRST() { pHdw->ResetL1_Q00(); }
void AT89Sxx_SerialHDWInterface::SetSDIN() { pHdw->SetL1_Q21(); }
void AT89Sxx_SerialHDWInterface::ResetSDIN() { pHdw->ResetL1_Q21(); }
void AT89Sxx_SerialHDWInterface::SetSCK() { pHdw->SetL1_Q20(); }
void AT89Sxx_SerialHDWInterface::ResetSCK() { pHdw->ResetL1_Q20(); }
void AT89Sxx_SerialHDWInterface::SetEnXTAL1() { pHdw->SetL1_Q41(); }
void AT89Sxx_SerialHDWInterface::ResetEnXTAL1() { pHdw->ResetL1_Q41(); }

// ---- parallel protocol -----------------------------------------------------------

void AT89Sxx_PPI::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void AT89Sxx_PPI::SetDeviceMode(uint16_t mode)
{
    AT89Sxx_HDWInterface& p = *mpPins;
    for (const ModePin& m : kModePins)
        (mode & m.bit) != 0 ? (p.*m.set)() : (p.*m.reset)();
}

void AT89Sxx_PPI::PowerOn()
{
    AT89Sxx_HDWInterface& p = *mpPins;
    p.LedBusyOn();
    if (mpCfg->Voltage0 != 0.0f)
        p.SetVcc(mpCfg->Voltage0);
    if (mpCfg->Voltage2 != 0.0f)
        p.SetVpp(mpCfg->Voltage2);
    p.SetGnd_OE();
    WaitMs(100);
    p.GetFastWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    p.SetLVcc();
    p.SetVcc_OE();
    p.SetRST();
    p.RunQuarz();
    p.SetLVpp();
    p.GetFastWritePin().Select(1, 0);
    p.SetOE();
    WaitMs(140);
}

void AT89Sxx_PPI::PowerOff()
{
    AT89Sxx_HDWInterface& p = *mpPins;
    p.ResetVpp_OE();
    p.SetAddr(0);
    SetDeviceMode(kModeIdle);
    p.GetFastWritePin().Select(0, 0);
    p.ResetLVpp();
    p.StopQuarz();
    p.ResetRST();
    p.ResetVcc_OE();
    p.ResetLVcc();
    p.ResetGnd_OE();
    WaitMs(40);
    p.LedReadyOn();
}

void AT89Sxx_PPI::SetReadMode()
{
    SetDeviceMode(kModeRead);
    ShortDelay(14);
    mpPins->SetReadbackChannel(0);
}

void AT89Sxx_PPI::EnterPulseMode(uint16_t mode)
{
    mpPins->GetFastWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    SetDeviceMode(mode);
    ShortDelay(14);
    mpPins->SetVpp_OE();
    WaitMs(40);
    mpPins->SetReadbackChannel(14);
}

void AT89Sxx_PPI::LeavePulseMode()
{
    ShortDelay(14);
    mpPins->ResetVpp_OE();
    WaitMs(140);
}

void AT89Sxx_PPI::SetProgrMode() { EnterPulseMode(kModeProgram); }
void AT89Sxx_PPI::SetEraseMode() { EnterPulseMode(kModeErase); }
void AT89Sxx_PPI::ResetProgrMode() { LeavePulseMode(); }
void AT89Sxx_PPI::ResetEraseMode() { LeavePulseMode(); }

uint8_t AT89Sxx_PPI::ReadDataByteFLASH(uint32_t adr)
{
    mpPins->SetAddr(adr);
    ShortDelay(14);
    return static_cast<uint8_t>(mpPins->ReadDataRegister() & 0xFF);
}

void AT89Sxx_PPI::WriteDataByteFLASH(uint32_t adr, uint8_t data)
{
    AT89Sxx_HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.LoadDataRegister(data);
    p.SetEndo();
    ShortDelay(14);
    Pulse();
    ShortDelay(14);
    p.ResetEndo();
    wait_4_Ready();
}

void AT89Sxx_PPI::ChipErase()
{
    ShortDelay(14);
    Pulse();
    wait_4_Ready();
}

void AT89Sxx_PPI::wait_4_Ready()
{
    mpPins->SetReadbackChannel(14);
    ShortDelay(2);
    StopClock.Start();
    while (mpPins->Busy() == 0) {
        if (StopClock.End() > static_cast<uint64_t>(kReadyTimeOutMs) || CancelRequested()) {
            mError = -1;
            return;
        }
    }
}

uint32_t AT89Sxx_PPI::ReadSignature()
{
    SetDeviceMode(kModeIdle);
    const uint32_t b0 = ReadDataByteFLASH(0x000);
    const uint32_t b1 = ReadDataByteFLASH(0x100);
    const uint32_t b2 = ReadDataByteFLASH(0x200);
    return b0 << 16 | b1 << 8 | b2;
}

uint16_t AT89Sxx_PPI::ReadLockBits()
{
    SetDeviceMode(kModeReadLocks);
    return static_cast<uint16_t>((ReadDataByteFLASH(0) & 0x1C) >> 2);
}

void AT89Sxx_PPI::ProgrLockBits(uint16_t bits)
{
    AT89Sxx_HDWInterface& p = *mpPins;
    p.GetFastWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    p.SetVpp_OE();
    WaitMs(40);
    p.SetReadbackChannel(14);
    for (int n = 0; n < 2; ++n) {
        if ((bits & (1u << n)) == 0)
            continue;
        SetDeviceMode(kModeLock[n]);
        ShortDelay(14);
        Pulse();
        wait_4_Ready();
        if (mError != 0) {
            p.ResetVpp_OE();
            WaitMs(140);
            return;
        }
        WaitMs(40);
    }
    if (bits & 4) {
        SetDeviceMode(kModeLock[2]);
        ShortDelay(14);
        Pulse();
        if (mError == 0) {
            wait_4_Ready();
            WaitMs(40);
        }
    }
    p.ResetVpp_OE();
    WaitMs(140);
}

void AT89Sxx_PPI_PAGE::WriteDataByteFLASH(uint32_t adr, uint8_t)
{
    if ((adr & mPageMask) == mPageMask)
        WritePageFLASH(adr);
}

void AT89Sxx_PPI_PAGE::WritePageFLASH(uint32_t adr)
{
    if (adr == mLastPage)
        return;
    mLastPage = adr;
    Pulse();
    wait_4_Ready();
}

// ---- algorithm -------------------------------------------------------------------

AT89Sxx::AT89Sxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCUAlgo(hdw, devicePara, ui)
{
    McuFlag = 1;
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

AT89Sxx::~AT89Sxx()
{
    if (SetupDone != 0)
        ShutDown();
}

void AT89Sxx::CreateHDWInterface(McuHdw* hdw)
{
    switch (mpCfg->Mcu.AdapterSelect) {
    case 1:
        mpPins = std::make_unique<AT89Sxx40P1HDWInterface>(hdw);
        break;
    case 2:
        mpPins = std::make_unique<AT89Sxx40P2HDWInterface>(hdw);
        break;
    default:
        break;
    }
}

int AT89Sxx::Init()
{
    mpProgrIf.reset();
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    CreateHDWInterface(pHdw);
    if (!mpPins)
        return 0;
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    CreateProgrInterface();
    if (mpProgrIf)
        mpProgrIf->SetCancelSource(&McuCtrlManager);
    return mpProgrIf ? 1 : 0;
}

void AT89Sxx::Setup()
{
    if (SetupDone != 0)
        ShutDown();
    mpProgrIf->PowerOn();
    TakeError();
    SetupDone = 1;
}

void AT89Sxx::ShutDown()
{
    if (SetupDone == 0 || !mpProgrIf)
        return;
    mpProgrIf->PowerOff();
    SetupDone = 0;
}

void AT89Sxx::CheckSignature()
{
    const uint32_t expected = mpCfg->Mcu.ExpectedSignature;
    if (expected == 0)
        return;
    mSignature = mpProgrIf->ReadSignature();
    TakeError();
    if (!Good())
        return;
    ShowDeviceID(mSignature, 3);
    if (McuFlag != 0 && mSignature != expected) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrExpected = expected;
        e->ErrRead = mSignature;
        e->ErrKind = 2;
        e->ErrCode = 1;
        McuFlag = 0;
        Fail();
    }
}

bool AT89Sxx::Open()
{
    if (mpCfg == nullptr || !mpProgrIf)
        return false;
    McuWord = 0;
    mpProgrIf->ResetError();
    // Each action walks the device from its start.
    AddrManager.Init();
    mWalking = false;
    Setup();
    if (Good())
        CheckSignature();
    if (Good())
        ReadLockBits();
    if (Good())
        mWalking = AddrManager.SetNextAddr() == 1;
    return true;
}

void AT89Sxx::RestartWalk(unsigned short number)
{
    AddrManager.Init();
    SetEpNumber(number);
    mWalking = AddrManager.SetNextAddr() == 1;
}

void AT89Sxx::ReadFLASH(unsigned char* buffer)
{
    if (!WalkInFlash())
        return;
    mpProgrIf->SetReadMode();
    unsigned long a = AddrManager.GetDevAddr();
    do {
        if (McuCtrlManager.Q4Cancel() != 0) {
            AddrManager.ShowAddr(0, AddrManager.GetDevAddr());
            Fail();
            return;
        }
        a = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(1, a);
        const uint8_t byte = mpProgrIf->ReadDataByteFLASH(static_cast<uint32_t>(a));
        TakeError();
        if (!Good())
            break;
        buffer[AddrManager.GetBufAddr()] = byte;
    } while (AddrManager.SetNextAddr() == 1 && a < FlashEnd());
    AddrManager.ShowAddr(0, a);
}

void AT89Sxx::ProgramFLASH(unsigned char* buffer)
{
    if (!WalkInFlash())
        return;
    McuCtrlManager.Q4ShowMessage(2605);
    mpProgrIf->SetProgrMode();
    unsigned long a = AddrManager.GetDevAddr();
    do {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        a = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(1, a);
        mpProgrIf->WriteDataByteFLASH(static_cast<uint32_t>(a), buffer[AddrManager.GetBufAddr()]);
        TakeError();
        if (!Good())
            break;
    } while (AddrManager.SetNextAddr() == 1 && a < FlashEnd());
    if (Good()) {
        mpProgrIf->WritePageFLASH(static_cast<uint32_t>(a));
        TakeError();
    }
    if (Good()) {
        mpProgrIf->FinalizeFLASH();
        TakeError();
    }
    mpProgrIf->ResetProgrMode();
    AddrManager.ShowAddr(0, a);
}

void AT89Sxx::CompareFLASH(unsigned char* buffer)
{
    if (!WalkInFlash())
        return;
    mpProgrIf->SetReadMode();
    const auto blank = static_cast<uint8_t>(mpCfg->Mcu.BlankValue);
    unsigned long a = AddrManager.GetDevAddr();
    do {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        a = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(1, a);
        const uint8_t byte = mpProgrIf->ReadDataByteFLASH(static_cast<uint32_t>(a));
        TakeError();
        if (!Good())
            break;
        const uint8_t expected = buffer != nullptr ? buffer[AddrManager.GetBufAddr()] : blank;
        if (byte != expected) {
            TAG_ALGO_ERRORINFO* e = ErrorBlock();
            e->ErrAddr = static_cast<uint32_t>(a);
            e->ErrExpected = buffer != nullptr ? expected : mpCfg->Mcu.BlankValue;
            e->ErrRead = byte;
            e->ErrCode = 1;
            Fail();
            break;
        }
    } while (AddrManager.SetNextAddr() == 1 && a < FlashEnd());
    AddrManager.ShowAddr(0, a);
}

void AT89Sxx::VerifyFLASH(unsigned char* buffer) { CompareFLASH(buffer); }
void AT89Sxx::BCheckFLASH() { CompareFLASH(nullptr); }

short AT89Sxx::Read(unsigned char* buffer)
{
    if (buffer == nullptr || !Open())
        return -1;
    if (Good() && (mpCfg->Area.McuAvail & kOptFlash) != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgFlash);
        ReadFLASH(buffer);
    }
    if (Good()) {
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        UpdateOptions();
    }
    ShutDown();
    return Result();
}

short AT89Sxx::Program(unsigned char* buffer)
{
    if (buffer == nullptr || mpCfg == nullptr || !LockSelectionValid())
        return -1;
    const unsigned short number = GetEpNumber();
    if (!Open())
        return -1;
    const bool flash = (Options() & kOptFlash) != 0;
    if (Good() && flash) {
        McuCtrlManager.Q4ShowMessage(kMsgFlash);
        ProgramFLASH(buffer);
    }
    if (Good()) {
        RestartWalk(number);
        McuCtrlManager.Q4ShowMessage(kMsgVerify);
        if (flash) {
            McuCtrlManager.Q4ShowMessage(kMsgFlash);
            VerifyFLASH(buffer);
        }
    }
    if (Good()) {
        McuCtrlManager.Q4ShowMessage(kMsgProgram);
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        ProgrLockBits();
    }
    if (Good())
        ReadLockBits();
    if (Good()) {
        McuCtrlManager.Q4ShowMessage(kMsgVerify);
        VerifyLockBits();
    }
    ShutDown();
    return Result();
}

short AT89Sxx::Verify(unsigned char* buffer)
{
    if (buffer == nullptr || mpCfg == nullptr || !LockSelectionValid() || !Open())
        return -1;
    if (Good() && (Options() & kOptFlash) != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgFlash);
        VerifyFLASH(buffer);
    }
    if (Good()) {
        ErrorBlock()->ErrAddr = mpCfg->LastAddr + 1;
        SetEpNumber(1);
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        VerifyLockBits();
    }
    ShutDown();
    return Result();
}

short AT89Sxx::BlankCheck()
{
    if (!Open())
        return -1;
    if (Good()) {
        McuCtrlManager.Q4ShowMessage(kMsgFlash);
        BCheckFLASH();
    }
    if (Good()) {
        ErrorBlock()->ErrAddr = mpCfg->LastAddr + 1;
        SetEpNumber(1);
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        BCheckLockBits();
    }
    ShutDown();
    return Result();
}

short AT89Sxx::Erase()
{
    if (mpCfg == nullptr || !mpProgrIf)
        return -1;
    McuWord = 0;
    mpProgrIf->ResetError();
    Setup();
    if (Good())
        CheckSignature();
    if (Good()) {
        // Vpp stays on until the power-off.
        mpProgrIf->SetEraseMode();
        mpProgrIf->ChipErase();
        TakeError();
        ShutDown();
    }
    if (Good()) {
        McuCtrlManager.Q4ShowMessage(kMsgErase);
        if (BlankCheck() != 0)
            ErrorBlock()->ErrKind = 0;
    }
    ShutDown();
    return Result();
}

// ---- AT89S51 lock bits -----------------------------------------------------------

bool AT89S51::LockSelectionValid()
{
    uint16_t mask = 0;
    return LockMask(LockLevel(), mask);
}

bool AT89S51::LockMask(uint16_t level, uint16_t& mask)
{
    if (level < 1 || level > 4)
        return false;
    mask = kLockMasks[level - 1];
    return true;
}

void AT89S51::ReadLockBits() { mLockBits = mpProgrIf->ReadLockBits(); }

void AT89S51::UpdateOptions() { LockLevel() = (mLockBits & 4) ? 4 : (mLockBits & 2) ? 3 : (mLockBits & 1) ? 2 : 1; }

void AT89S51::BCheckLockBits()
{
    if (mLockBits != 0)
        Fail();
}

void AT89S51::VerifyLockBits()
{
    uint16_t mask = 0;
    if (!LockMask(LockLevel(), mask) || mLockBits != mask)
        Fail();
}

void AT89S51::ProgrLockBits()
{
    uint16_t mask = 0;
    // A level outside 1 to 4 names no lock bits: refused.
    if (!LockMask(LockLevel(), mask)) {
        Fail();
        return;
    }
    if (mask == 0 || mLockBits == mask)
        return;
    mpProgrIf->ProgrLockBits(static_cast<uint16_t>(mask & ~mLockBits));
    TakeError();
}

void AT89S51_PPI::CreateProgrInterface() { mpProgrIf = std::make_unique<AT89Sxx_PPI>(mpPins.get(), mpCfg); }

QRN_MCU_NAMESPACE_END
