#include "MB90Fxxx.h"

#include <algorithm>
#include <span>

#include "Algostrc.h"
#include "BasicIo.h"
#include "HdwTiming.h"
#include "McuGenerationHdw.h"
#include "SocketCycles.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgReadDevice = 2267, kMsgProtection = 2020, kMsgProtectedProgram = 2318, kMsgProtectedErase = 2319;
constexpr unsigned short kMsgProgram = 2343, kMsgVerify = 2346;

// clang-format off
// Address low byte marker: 0xAA stands for 7AAAA, 0x54 for 75554, 0x00 for 70000.
constexpr uint8_t kChipErase[][2] = {{0xAA, 0xAA}, {0x54, 0x55}, {0xAA, 0x80}, {0xAA, 0xAA}, {0x54, 0x55}, {0xAA, 0x10}};
constexpr uint8_t kProgramByte[][2] = {{0xAA, 0xAA}, {0x54, 0x55}, {0xAA, 0xA0}};
constexpr uint8_t kAutoselect[][2] = {{0xAA, 0xAA}, {0x54, 0x55}, {0xAA, 0x90}};
// clang-format on

constexpr uint32_t CommandAddress(uint8_t marker)
{
    return marker == 0xAA ? 0x7AAAA : marker == 0x54 ? 0x75554 : 0x70000;
}

} // namespace

// ---- pin interface -----------------------------------------------------------

void MB90F_HDWInterface::Initialize(HDW_CFG_STRUCT* block) { InitializeSocket(block); }

void MB90F_HDWInterface::ResetAddr()
{
    pHdw->LoadAddrReg(0, 0);
    ResetA16();
    ResetA17();
    ResetA18();
    ResetA19();
    mAddr = 0;
}

void MB90F_HDWInterface::SetAddr(unsigned long address)
{
    const auto a = static_cast<uint32_t>(address);
    if (a == mAddr)
        return;
    StepAddressRegister(pHdw, mAddr, a);
    if ((a & 0xF0000) != (mAddr & 0xF0000))
        SetUpperLines(a);
    mAddr = a;
}

void MB90F_HDWInterface::SetUpperLines(uint32_t a)
{
    (a & 0x10000) != 0 ? SetA16() : ResetA16();
    (a & 0x20000) != 0 ? SetA17() : ResetA17();
    (a & 0x40000) != 0 ? SetA18() : ResetA18();
    (a & 0x80000) != 0 ? SetA19() : ResetA19();
}

void MB90F_HDWInterface::SetA16() { pHdw->SetL1_Q51(); }
void MB90F_HDWInterface::ResetA16() { pHdw->ResetL1_Q51(); }
void MB90F_HDWInterface::SetA17() { pHdw->SetL1_Q60(); }
void MB90F_HDWInterface::ResetA17() { pHdw->ResetL1_Q60(); }
void MB90F_HDWInterface::SetA18() { pHdw->SetL1_Q61(); }
void MB90F_HDWInterface::ResetA18() { pHdw->ResetL1_Q61(); }
void MB90F_HDWInterface::SetA19() { pHdw->SetL1_Q70(); }
void MB90F_HDWInterface::ResetA19() { pHdw->ResetL1_Q70(); }
void MB90F_HDWInterface::SetRST() { pHdw->SetL1_Q71(); }
void MB90F_HDWInterface::ResetRST() { pHdw->ResetL1_Q71(); }
void MB90F_HDWInterface::SetCE() { pHdw->SetL1_Q21(); }
void MB90F_HDWInterface::ResetCE() { pHdw->ResetL1_Q21(); }
void MB90F_HDWInterface::SetOE() { pHdw->SetL1_Q20(); }
void MB90F_HDWInterface::ResetOE() { pHdw->ResetL1_Q20(); }
void MB90F_HDWInterface::SetMD0() { pHdw->SetL2_Q50(); }
void MB90F_HDWInterface::ResetMD0() { pHdw->ResetL2_Q50(); }
void MB90F_HDWInterface::SetMD1() { pHdw->SetL2_Q51(); }
void MB90F_HDWInterface::ResetMD1() { pHdw->ResetL2_Q51(); }
void MB90F_HDWInterface::SetMD2() { pHdw->SetL2_Q60(); }
void MB90F_HDWInterface::ResetMD2() { pHdw->ResetL2_Q60(); }
void MB90F_HDWInterface::SetLVcc() { pHdw->SetL2_Q61(); }
void MB90F_HDWInterface::ResetLVcc() { pHdw->ResetL2_Q61(); }

// ---- algorithm ---------------------------------------------------------------

MB90Fxxx::MB90Fxxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCUAlgo(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

MB90Fxxx::~MB90Fxxx() { ShutDownIfPowered(); }

void MB90Fxxx::CreateHDWInterface(McuHdw* hdw)
{
    if (mpCfg->Mcu.AdapterSelect == 1)
        mpPins = std::make_unique<MB90F_HDWInterface>(hdw);
}

int MB90Fxxx::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    // A part without a sector map has nothing the passes could walk; a map longer than the
    // table or with a sector that ends before it starts is not a map.
    if (mpCfg->SectorCount == 0 || mpCfg->SectorCount > kMbSectorMax)
        return 0;
    for (uint16_t i = 0; i < mpCfg->SectorCount; ++i) {
        if (mpCfg->SectorMap[i].First > mpCfg->SectorMap[i].Last)
            return 0;
    }
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    CreateHDWInterface(pHdw);
    if (mpPins == nullptr)
        return 0;
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    xWriteImpulsePin::SetHDW(mpPins.get());
    return 1;
}

void MB90Fxxx::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

uint32_t MB90Fxxx::AllSectors() const
{
    const uint16_t n = mpCfg->SectorCount;
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// ---- bus cycles --------------------------------------------------------------

template <class Sample>
auto MB90Fxxx::ReadCycle(unsigned long address, Sample sample)
{
    return GatedReadCycle(*mpPins, address, sample);
}

uint16_t MB90Fxxx::ReadData(unsigned long address)
{
    return ReadCycle(address, [](MB90F_HDWInterface& p) { return p.ReadDataRegister(); });
}

bool MB90Fxxx::VerifyData(unsigned long address)
{
    return ReadCycle(address, [](MB90F_HDWInterface& p) { return p.Busy() != 0; });
}

bool MB90Fxxx::VerifyData(unsigned long address, unsigned short value)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(value);
    return VerifyData(address);
}

void MB90Fxxx::WriteData(unsigned long address, unsigned short value)
{
    MB90F_HDWInterface& p = *mpPins;
    p.SetAddr(address);
    p.LoadDataRegister(value);
    p.SetEndo();
    p.ResetCE();
    mWritePin.Pulse();
    p.SetCE();
    p.ResetEndo();
}

void MB90Fxxx::Command(const uint8_t (*cycles)[2], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        WriteData(CommandAddress(cycles[i][0]), cycles[i][1]);
}

// ---- completion waits --------------------------------------------------------

bool MB90Fxxx::WaitOver()
{
    if (StopClock.End() <= kReadyTimeOutMs && McuCtrlManager.Q4Cancel() == 0)
        return false;
    Fail();
    return true;
}

void MB90Fxxx::wait_for_READY_ToggleBit6(unsigned long delay, unsigned char)
{
    MB90F_HDWInterface& p = *mpPins;
    if (delay != 0)
        ShortDelay(delay);
    p.ResetCE();
    auto readOnce = [&] {
        p.ResetOE();
        ShortDelay(2);
        const uint16_t v = p.ReadDataRegister();
        p.SetOE();
        return v;
    };
    uint16_t previous = readOnce();
    StopClock.Start();
    for (;;) {
        if (WaitOver())
            break;
        const uint16_t now = readOnce();
        if (((now ^ previous) & 0x40) == 0)
            break;
        previous = now;
    }
    p.SetCE();
}

void MB90Fxxx::PollingHard(unsigned char expected, unsigned char channel)
{
    MB90F_HDWInterface& p = *mpPins;
    p.SetReadbackChannel(channel);
    p.ResetCE();
    StopClock.Start();
    for (;;) {
        if (WaitOver())
            break;
        p.ResetOE();
        ShortDelay(2);
        // The comparator first: equal data end the wait whatever DQ5 would show.
        if (p.Busy() != 0) {
            p.SetOE();
            break;
        }
        const uint16_t v = p.ReadDataRegister();
        if ((v & 0xFF) == expected) {
            p.SetOE();
            break;
        }
        if ((v & 0x20) != 0) {
            p.SetOE();
            Fail();
            break;
        }
        p.LoadDataRegister(expected);
        p.SetReadbackChannel(channel);
        p.SetOE();
    }
    p.SetCE();
}

void MB90Fxxx::wait_for_READY_PollingDataHard(unsigned long delay, unsigned char expected)
{
    if (delay != 0)
        ShortDelay(delay);
    PollingHard(expected, 0);
}

void MB90Fxxx::wait_for_READY_PollingBit7Hard(unsigned long delay, unsigned char expected)
{
    if (delay != 0)
        ShortDelay(delay);
    PollingHard(expected, 2);
}

void MB90Fxxx::wait_for_READY_PollingBit7(unsigned long delay, unsigned char expected)
{
    MB90F_HDWInterface& p = *mpPins;
    if (delay != 0)
        ShortDelay(delay);
    p.ResetCE();
    StopClock.Start();
    for (;;) {
        if (WaitOver())
            break;
        p.ResetOE();
        const uint16_t v = p.ReadDataRegister();
        p.SetOE();
        if (((v ^ expected) & 0x80) == 0)
            break;
        if ((v & 0x20) != 0) {
            Fail();
            break;
        }
    }
    p.SetCE();
}

// ---- protection --------------------------------------------------------------

void MB90Fxxx::ReadDeviceConfiguration()
{
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    Disable();
    Command(kAutoselect, std::size(kAutoselect));
    mDeviceProtect = 0;
    for (uint16_t i = 0; i < mpCfg->SectorCount; ++i) {
        if ((ReadData(mpCfg->SectorMap[i].First | 4) & 1) != 0)
            mDeviceProtect |= 1u << i;
    }
    Enable();
    WriteData(0x70000, 0xF0);
}

void MB90Fxxx::UpdateOptions() { mpCfg->ProtectState = mDeviceProtect; }

void MB90Fxxx::ProtectPulse(unsigned long address)
{
    MB90F_HDWInterface& p = *mpPins;
    p.SetAddr(address);
    p.AddPinVpp(mpCfg->EraseParam1);
    cpu.delay(0);
    p.ResetCE();
    mWritePin.Pulse();
    p.SetCE();
    p.AddPinVpp(mpCfg->EraseParam2);
    cpu.delay(0);
}

void MB90Fxxx::ProtectSectors()
{
    const uint32_t wanted = mpCfg->ProtectState;
    if (wanted == 0 || wanted == mDeviceProtect)
        return;
    MB90F_HDWInterface& p = *mpPins;
    mWritePin.SetImpulseLength(100);
    for (uint16_t i = 0; i < mpCfg->SectorCount; ++i) {
        const uint32_t bit = 1u << i;
        if ((wanted & bit) == 0 || (mDeviceProtect & bit) != 0)
            continue;
        const uint32_t first = mpCfg->SectorMap[i].First;
        bool done = false;
        for (int attempt = 0; attempt < 25 && !done; ++attempt) {
            ProtectPulse(first);
            done = ReadData(first | 4) == 1;
        }
        p.RepairVpp();
        cpu.delay(1);
        if (!done) {
            Fail();
            break;
        }
        mDeviceProtect |= bit;
    }
    WriteData(0x70000, 0xF0);
    cpu.delay(0);
}

void MB90Fxxx::UnProtectSectors()
{
    if (mDeviceProtect == 0 || (mpCfg->SelectedOptions & 0x8) == 0)
        return;
    MB90F_HDWInterface& p = *mpPins;
    if (mDeviceProtect != AllSectors()) {
        // Every sector protected first: the unprotect pulse needs them all protected.
        const uint32_t wanted = mpCfg->ProtectState;
        const uint32_t common = mpCfg->SelectedOptions;
        mpCfg->ProtectState = AllSectors();
        mpCfg->SelectedOptions |= 0x2;
        ProtectSectors();
        mpCfg->ProtectState = wanted;
        mpCfg->SelectedOptions = common;
        if (Failed())
            return;
    }
    mWritePin.SetImpulseLength(10000);
    bool cleared = false;
    for (int attempt = 0; attempt < 1000 && !cleared; ++attempt) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        ProtectPulse(0x104);
        cleared = true;
        for (uint16_t i = 0; i < mpCfg->SectorCount && cleared; ++i)
            cleared = ReadData(mpCfg->SectorMap[i].First | 0x104) == 0;
    }
    if (!cleared)
        Fail();
    p.RepairVpp();
    cpu.delay(1);
    if (cleared)
        mDeviceProtect = 0;
    WriteData(0x70000, 0xF0);
    cpu.delay(0);
}

bool MB90Fxxx::HandleProtected(int message, uint32_t& firstFree)
{
    firstFree = mpCfg->SectorMap[0].First;
    if (mDeviceProtect == 0)
        return true;
    if ((Options() & kOptVppOnProtected) != 0) {
        mpPins->AddPinVpp(mpCfg->EraseParam3);
        cpu.delay(120);
        mSkip = 0;
        mVppRaised = true;
        return true;
    }
    McuCtrlManager.Q4ShowMessage(message);
    mSkip = mDeviceProtect;
    for (uint16_t i = 0; i < mpCfg->SectorCount; ++i) {
        if ((mSkip & (1u << i)) == 0) {
            firstFree = mpCfg->SectorMap[i].First;
            return true;
        }
    }
    // Every sector protected: nothing can be erased or programmed, which is no success.
    Fail();
    return false;
}

void MB90Fxxx::RestoreVpp()
{
    if (!mVppRaised)
        return;
    mpPins->RepairVpp();
    cpu.delay(120);
    mVppRaised = false;
}

// ---- passes ------------------------------------------------------------------

bool MB90Fxxx::InFlash()
{
    const unsigned long a = AddrManager.GetDevAddr();
    return a >= mpCfg->AreaStart && a <= mpCfg->AreaLast;
}

template <class Op>
void MB90Fxxx::SectorLoop(bool useSkip, bool skipBelow, Op op)
{
    bool ran = false;
    for (uint16_t i = 0; i < mpCfg->SectorCount && !Failed(); ++i) {
        const MbSector& s = mpCfg->SectorMap[i];
        if (useSkip && (mSkip & (1u << i)) != 0)
            continue;
        if (skipBelow && AddrManager.GetDevAddr() > s.Last)
            continue;
        // A sector the buffer range does not reach ends the pass.
        if (AddrManager.ForceAddrAt(s.First) == 0)
            break;
        for (;;) {
            if (McuCtrlManager.Q4Cancel() != 0) {
                Fail();
                break;
            }
            const unsigned long a = AddrManager.GetDevAddr();
            AddrManager.ShowAddr(1, a);
            if (!op(a, AddrManager.GetBufAddr()))
                break;
            mLastHandled = a;
            ran = true;
            if (AddrManager.SetNextAddr() == 0 || a >= s.Last)
                break;
        }
    }
    if (ran && !Failed())
        AddrManager.ShowAddr(0, mLastHandled);
}

void MB90Fxxx::Miscompare(unsigned char expected)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    const unsigned long a = AddrManager.GetDevAddr();
    e->ErrAddr = static_cast<uint32_t>(AddrManager.GetBufAddr());
    e->ErrExpected = expected;
    e->ErrRead = ReadData(a);
    e->ErrCode = 1;
    e->ErrKind = 0;
    Fail();
}

void MB90Fxxx::ReadFLASH(unsigned char* buffer)
{
    if (!InFlash())
        return;
    SectorLoop(false, true, [&](unsigned long a, unsigned long b) {
        buffer[b] = static_cast<unsigned char>(ReadData(a) & 0xFF);
        return true;
    });
}

void MB90Fxxx::FillOutsideFlash(unsigned char* buffer)
{
    const TAG_UI_ALGODATA_QRN3* ui = pStdUiData;
    if (buffer == nullptr || ui == nullptr || ui->ActiveRange >= kBufferRangeCount || ui->BufSize <= 0 ||
        mpCfg->DataWidth != 8 || ui->BufWidth != 8)
        return;
    const TAG_BUFFER_RANGE& r = ui->Range[ui->ActiveRange];
    if (r.BufStart > r.BufEnd)
        return;
    const std::span<const MbSector> sectors(mpCfg->SectorMap, mpCfg->SectorCount);
    const auto blank = static_cast<unsigned char>(mpCfg->Mcu.BlankValue & 0xFF);
    const uint64_t last = std::min<uint64_t>(r.BufEnd, static_cast<uint64_t>(ui->BufSize) - 1);
    for (uint64_t p = r.BufStart; p <= last; ++p) {
        const uint64_t a = r.DevStart + (p - r.BufStart);
        if (std::ranges::none_of(sectors, [a](const MbSector& s) { return a >= s.First && a <= s.Last; }))
            buffer[p] = blank;
    }
}

void MB90Fxxx::VerifyFLASH(unsigned char* buffer)
{
    if (!InFlash())
        return;
    mpPins->SetReadbackChannel(0);
    SectorLoop(true, true, [&](unsigned long a, unsigned long b) {
        if (VerifyData(a, buffer[b]))
            return true;
        Miscompare(buffer[b]);
        return false;
    });
}

void MB90Fxxx::BCheckFLASH()
{
    if (!InFlash())
        return;
    const auto blank = static_cast<unsigned char>(mpCfg->Mcu.BlankValue & 0xFF);
    mpPins->SetReadbackChannel(0);
    mpPins->LoadDataRegister(mpCfg->Mcu.BlankValue);
    SectorLoop(true, false, [&](unsigned long a, unsigned long) {
        if (VerifyData(a))
            return true;
        Miscompare(blank);
        return false;
    });
}

void MB90Fxxx::ProgrFLASH(unsigned char* buffer)
{
    if (!InFlash())
        return;
    uint32_t firstFree = 0;
    if (!HandleProtected(kMsgProtectedProgram, firstFree))
        return;
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    SectorLoop(true, true, [&](unsigned long a, unsigned long b) {
        const unsigned char byte = buffer[b];
        // Zero-extended against the 16-bit erased value: 0xFFFF matches no byte.
        if (byte == mpCfg->Mcu.BlankValue)
            return true;
        Disable();
        Command(kProgramByte, std::size(kProgramByte));
        WriteData(a, byte);
        Enable();
        wait_for_READY_PollingDataHard(0, byte);
        return !Failed();
    });
    RestoreVpp();
}

void MB90Fxxx::EraseFLASH()
{
    uint32_t pollAt = 0;
    if (!HandleProtected(kMsgProtectedErase, pollAt))
        return;
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    Disable();
    Command(kChipErase, std::size(kChipErase));
    Enable();
    mpPins->SetAddr(pollAt);
    mpPins->LoadDataRegister(mpCfg->Mcu.BlankValue);
    wait_for_READY_ToggleBit6(0, static_cast<unsigned char>(mpCfg->Mcu.BlankValue & 0xFF));
    RestoreVpp();
    cpu.delay(100);
}

// ---- actions -----------------------------------------------------------------

void MB90Fxxx::ToFlashStart()
{
    McuCtrlManager.Q4ShowMessage(kMsgReadDevice);
    AddrManager.ForceAddrAt(mpCfg->AreaStart);
}

template <class Steps>
short MB90Fxxx::Action(Steps steps, bool readProtection)
{
    if (mpPins == nullptr)
        return -1;
    McuWord = 0;
    Setup();
    if (!Failed() && readProtection)
        ReadDeviceConfiguration();
    if (!Failed())
        steps();
    ShutDown();
    return Result();
}

short MB90Fxxx::Read(unsigned char* buffer)
{
    return Action([&] {
        AddrManager.SetNextAddr();
        FillOutsideFlash(buffer);
        if ((Options() & kOptReadArray) != 0) {
            ToFlashStart();
            ReadFLASH(buffer);
        }
        if (!Failed()) {
            McuCtrlManager.Q4ShowMessage(kMsgProtection);
            UpdateOptions();
        }
    });
}

short MB90Fxxx::Verify(unsigned char* buffer)
{
    return Action([&] {
        AddrManager.SetNextAddr();
        ToFlashStart();
        VerifyFLASH(buffer);
    });
}

short MB90Fxxx::BlankCheck()
{
    return Action([&] {
        AddrManager.SetNextAddr();
        ToFlashStart();
        BCheckFLASH();
    });
}

short MB90Fxxx::Erase()
{
    if (mpPins == nullptr)
        return -1;
    mDeviceProtect = 0;
    return Action(
        [&] {
            EraseFLASH();
            if (!Failed()) {
                AddrManager.SetNextAddr();
                ToFlashStart();
                BCheckFLASH();
            }
        },
        (Options() & kOptEraseWithoutRead) == 0);
}

short MB90Fxxx::Program(unsigned char* buffer)
{
    const unsigned short device = GetEpNumber();
    return Action([&] {
        AddrManager.SetNextAddr();
        ToFlashStart();
        ProgrFLASH(buffer);
        if (!Failed()) {
            SetEpNumber(device);
            AddrManager.SetNextAddr();
            ActionMessage(kMsgVerify);
            ToFlashStart();
            VerifyFLASH(buffer);
        }
        if (!Failed()) {
            SetEpNumber(device);
            AddrManager.SetNextAddr();
            if ((Options() & kOptProtectAfterProgram) != 0) {
                ActionMessage(kMsgProgram);
                McuCtrlManager.Q4ShowMessage(kMsgProtection);
                ProtectSectors();
            }
        }
    });
}

// ---- power -------------------------------------------------------------------

void MB90Fxxx::Setup()
{
    MB90F_HDWInterface& p = *mpPins;
    SuppliesUp(p, mpCfg->Voltage0, mpCfg->Voltage2);
    p.SetCE();
    mWritePin.Select(1, 0);
    ShortDelay(4);
    p.SetLVcc();
    p.SetVcc_OE();
    ShortDelay(40000);
    p.SetMD0();
    p.SetMD2();
    p.SetMD1();
    ShortDelay(4);
    p.SetRST();
    Enable();
    ShortDelay(80000);
    p.SetOE();
    p.SetVpp_OE();
    cpu.delay(100);
    SetupDone = 1;
}

void MB90Fxxx::ShutDown()
{
    MB90F_HDWInterface& p = *mpPins;
    p.SetCE();
    cpu.delay(0);
    p.ResetAddr();
    p.ResetVpp_OE();
    Disable();
    p.ResetOE();
    p.ResetRST();
    p.ResetMD1();
    p.ResetMD0();
    p.ResetMD2();
    p.ResetVcc_OE();
    p.ResetLVcc();
    mWritePin.Select(0, 1);
    SuppliesDown(p);
    SetupDone = 0;
}

QRN_MCU_NAMESPACE_END
