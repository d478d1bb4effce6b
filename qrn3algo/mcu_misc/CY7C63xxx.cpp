#include "CY7C63xxx.h"

#include "Algostrc.h"
#include "BasicIo.h"
#include "HdwTiming.h"
#include "McuGenerationHdw.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgSecured = 2018, kMsgProgram = 2343, kMsgVerify = 2346, kMsgEprom = 2621, kMsgSecurity = 2623;

void ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void WaitMs(unsigned long ms) { cpu.delay(ms); }

} // namespace

// ---- pin interface ---------------------------------------------------------------

void CY7C63xxx_HDWInterface::SetRW() { pHdw->SetL1_Q51(); }
void CY7C63xxx_HDWInterface::ResetRW() { pHdw->ResetL1_Q51(); }
void CY7C63xxx_HDWInterface::SetADDR() { pHdw->SetL1_Q60(); }
void CY7C63xxx_HDWInterface::ResetADDR() { pHdw->ResetL1_Q60(); }
void CY7C63xxx_HDWInterface::SetTClock() { pHdw->SetL1_Q61(); }
void CY7C63xxx_HDWInterface::ResetTClock() { pHdw->ResetL1_Q61(); }
void CY7C63xxx_HDWInterface::SetLVpp() { pHdw->SetL1_Q71(); }
void CY7C63xxx_HDWInterface::ResetLVpp() { pHdw->ResetL1_Q71(); }
void CY7C63xxx_HDWInterface::SetDP() { pHdw->SetL2_Q40(); }
void CY7C63xxx_HDWInterface::ResetDP() { pHdw->ResetL2_Q40(); }
void CY7C63xxx_HDWInterface::SetDM() { pHdw->SetL2_Q41(); }
void CY7C63xxx_HDWInterface::ResetDM() { pHdw->ResetL2_Q41(); }

// ---- set-up ----------------------------------------------------------------------

CY7C63xxx::CY7C63xxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCUAlgo(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

// The pin interface is the algorithm's and goes with it.
CY7C63xxx::~CY7C63xxx() { ShutDownIfPowered(); }

void CY7C63xxx::CreateHDWInterface(McuHdw* hdw)
{
    switch (mpCfg->Mcu.AdapterSelect) {
    case 1:
        mpPins = std::make_unique<CY7C63000_HDWInterface>(hdw);
        break;
    case 2:
        mpPins = std::make_unique<CY7C63100_HDWInterface>(hdw);
        break;
    case 3:
        mpPins = std::make_unique<CY7C63200_HDWInterface>(hdw);
        break;
    default:
        break;
    }
}

int CY7C63xxx::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    // A byte-wide EPROM behind 16-bit address registers, pulses the timer can time.
    const McuAreaFields& area = mpCfg->Area;
    if (mpCfg->DataWidth != 8 || area.AreaStart > area.AreaLast || area.AreaLast > 0xFFFF)
        return 0;
    if (mpCfg->Mcu.ImpulseLength == 0 || mpCfg->Mcu.ImpulseLength > kMaxPulseUs)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    CreateHDWInterface(pHdw);
    if (!mpPins)
        return 0;
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    return 1;
}

void CY7C63xxx::Setup()
{
    CY7C63xxx_HDWInterface& p = *mpPins;
    p.ResetEndo();
    p.LedBusyOn();
    p.SetVcc(mpCfg->Voltage0);
    p.SetVpp(mpCfg->Voltage2);
    mWritePin.Select(1, 1);
    p.SetGnd_OE();
    p.SetVcc_OE();
    SetupDone = 1;
    // The supplies settle before the entry clocks count (the programmer's DACs take a while
    // after a new level).
    WaitMs(kSupplySettleMs);
    // The register-access mode: LVpp, then transfer clocks before and after DM rises.
    p.SetRW();
    p.SetADDR();
    p.SetLVpp();
    PulseTClock(kEntryClocks);
    p.SetDM();
    PulseTClock(kArmClocks);
    ReadSecurityState();
    if (mSecured)
        McuCtrlManager.Q4ShowMessage(kMsgSecured);
    mCacheValid = false;
    WaitMs(100);
}

void CY7C63xxx::ShutDown()
{
    if (!mpPins)
        return;
    CY7C63xxx_HDWInterface& p = *mpPins;
    p.ResetEndo();
    p.ResetDM();
    p.ResetADDR();
    p.ResetRW();
    p.ResetVcc_OE();
    p.SetVcc(5.0f);
    p.SetVpp(5.0f);
    p.LoadDataRegister(0);
    WaitMs(100);
    p.ResetGnd_OE();
    p.LedReadyOn();
    SetupDone = 0;
}

// ---- bus cycles ------------------------------------------------------------------

void CY7C63xxx::PulseTClock()
{
    mpPins->SetTClock();
    mpPins->ResetTClock();
}

void CY7C63xxx::PulseTClock(int n)
{
    for (int i = 0; i < n; ++i)
        PulseTClock();
}

void CY7C63xxx::AddressPhase(uint8_t reg)
{
    CY7C63xxx_HDWInterface& p = *mpPins;
    p.LoadDataRegister(reg);
    p.SetEndo();
    p.SetADDR();
    p.ResetRW();
    PulseTClock();
    p.SetRW();
}

void CY7C63xxx::WriteIORegister(uint8_t reg, uint8_t value)
{
    CY7C63xxx_HDWInterface& p = *mpPins;
    AddressPhase(reg);
    p.LoadDataRegister(value);
    p.ResetADDR();
    p.ResetRW();
    PulseTClock();
    p.SetRW();
    p.SetADDR();
    p.ResetEndo();
}

uint8_t CY7C63xxx::ReadIORegister(uint8_t reg)
{
    CY7C63xxx_HDWInterface& p = *mpPins;
    AddressPhase(reg);
    p.ResetADDR();
    p.ResetEndo();
    p.SetTClock();
    ShortWait(20);
    const uint8_t value = static_cast<uint8_t>(p.ReadDataRegister() & 0xFF);
    p.ResetTClock();
    return value;
}

void CY7C63xxx::ReadSecurityState() { mSecured = (ReadIORegister(kRegMode) & kStatusUnsecured) == 0; }

void CY7C63xxx::LoadAddress(uint16_t addr)
{
    if (!mCacheValid) {
        mCachedAddr = static_cast<uint16_t>(~addr);
        mCacheValid = true;
    }
    if (addr == mCachedAddr)
        return;
    if ((addr >> 8) != (mCachedAddr >> 8))
        WriteIORegister(kRegAddrHigh, static_cast<uint8_t>(addr >> 8));
    if ((addr & 0xFF) != (mCachedAddr & 0xFF))
        WriteIORegister(kRegAddrLow, static_cast<uint8_t>(addr & 0xFF));
    mCachedAddr = addr;
}

uint8_t CY7C63xxx::ReadDataByte(uint16_t addr)
{
    LoadAddress(addr);
    return ReadIORegister(kRegData);
}

bool CY7C63xxx::VerifyDataByte(uint16_t addr, uint8_t expected) { return ReadDataByte(addr) == expected; }

void CY7C63xxx::PulseAndOpenRead()
{
    CY7C63xxx_HDWInterface& p = *mpPins;
    p.SetEndo();
    p.ResetRW();
    ShortWait(2);
    mWritePin.Pulse();
    ShortWait(2);
    p.ResetEndo();
    p.SetRW();
    p.SetTClock();
    ShortWait(4);
}

void CY7C63xxx::WriteDataByte(uint16_t addr, uint8_t data)
{
    CY7C63xxx_HDWInterface& p = *mpPins;
    WriteIORegister(kRegPrepare, 0);
    LoadAddress(addr);
    AddressPhase(kRegData);
    p.LoadDataRegister(data);
    p.ResetADDR();
    for (int i = 0; i < kMaxPulses; ++i) {
        PulseAndOpenRead();
        // The byte read back against the data register on the comparator.
        const bool equal = p.Busy() != 0;
        p.ResetTClock();
        ShortWait(4);
        if (equal)
            return;
    }
    Fail();
}

// ---- passes ----------------------------------------------------------------------

template <class Body>
void CY7C63xxx::Pass(Body body)
{
    const McuAreaFields& area = mpCfg->Area;
    unsigned long a = AddrManager.GetDevAddr();
    if (a < area.AreaStart || a > area.AreaLast)
        return;
    for (;;) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        a = AddrManager.GetDevAddr();
        AddrManager.ShowAddr(1, 0xFFFFFFFFu);
        body(static_cast<uint16_t>(a), AddrManager.GetBufAddr());
        if (!Good() || AddrManager.SetNextAddr() == 0 || a >= area.AreaLast)
            break;
    }
    AddrManager.ShowAddr(0, a);
}

void CY7C63xxx::Mismatch(uint16_t addr, unsigned long bufAddr, uint8_t expected)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(bufAddr);
    e->ErrExpected = expected;
    e->ErrRead = ReadDataByte(addr);
    e->ErrCode = 1;
    e->ErrKind = 0;
    Fail();
}

void CY7C63xxx::ReadEPROM(unsigned char* buffer)
{
    Pass([this, buffer](uint16_t a, unsigned long b) { buffer[b] = ReadDataByte(a); });
}

void CY7C63xxx::VerifyEPROM(unsigned char* buffer)
{
    mpPins->SetReadbackChannel(0);
    Pass([this, buffer](uint16_t a, unsigned long b) {
        if (!VerifyDataByte(a, buffer[b]))
            Mismatch(a, b, buffer[b]);
    });
}

void CY7C63xxx::BCheckEPROM()
{
    const auto blank = static_cast<uint8_t>(mpCfg->Mcu.BlankValue & 0xFF);
    Pass([this, blank](uint16_t a, unsigned long b) {
        if (!VerifyDataByte(a, blank))
            Mismatch(a, b, blank);
    });
}

void CY7C63xxx::EnterProgramSupply()
{
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    mpPins->SetVcc(kProgramVcc);
    mpPins->SetVpp_OE();
    WaitMs(40);
}

void CY7C63xxx::LeaveProgramSupply()
{
    mpPins->ResetVpp_OE();
    mpPins->SetVcc(mpCfg->Voltage0);
    WaitMs(140);
    WriteIORegister(kRegMode, kModeNormal);
}

void CY7C63xxx::ProgramEPROM(unsigned char* buffer)
{
    mpPins->SetReadbackChannel(0);
    EnterProgramSupply();
    WriteIORegister(kRegMode, kModeEprom);
    Pass([this, buffer](uint16_t a, unsigned long b) { WriteDataByte(a, buffer[b]); });
    LeaveProgramSupply();
}

void CY7C63xxx::WriteSecurityBit()
{
    const bool wanted = (Flags() & kOptSecurity) != 0;
    if (mSecured == wanted)
        return;
    CY7C63xxx_HDWInterface& p = *mpPins;
    EnterProgramSupply();
    WriteIORegister(kRegMode, kModeSecurity);
    AddressPhase(kRegData);
    p.ResetADDR();
    for (int i = 0; i < kMaxPulses && !mSecured; ++i) {
        p.LoadDataRegister(0);
        PulseAndOpenRead();
        ReadSecurityState();
        p.ResetTClock();
        ShortWait(20);
    }
    if (!mSecured)
        Fail();
    LeaveProgramSupply();
}

// ---- actions ---------------------------------------------------------------------

bool CY7C63xxx::BeginAction()
{
    McuWord = 0;
    AddrManager.Init();
    mRangeNumber = GetEpNumber();
    Setup();
    if (Good() && AddrManager.SetNextAddr() != 1)
        Fail();
    return Good();
}

short CY7C63xxx::EndAction()
{
    ShutDown();
    return Good() ? 0 : -1;
}

void CY7C63xxx::RestartWalk()
{
    SetEpNumber(mRangeNumber);
    AddrManager.SetNextAddr();
}

short CY7C63xxx::Read(unsigned char* buffer)
{
    if (!mpPins || buffer == nullptr)
        return -1;
    if (BeginAction()) {
        McuCtrlManager.Q4ShowMessage(kMsgEprom);
        AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
        ReadEPROM(buffer);
        if (Good()) {
            // The device's security state becomes the selected one.
            McuCtrlManager.Q4ShowMessage(kMsgSecurity);
            Flags() &= ~kOptSecurity;
            if (mSecured)
                Flags() |= kOptSecurity;
        }
    }
    return EndAction();
}

short CY7C63xxx::Verify(unsigned char* buffer)
{
    if (!mpPins || buffer == nullptr)
        return -1;
    if (BeginAction()) {
        if (Flags() & kOptEprom) {
            McuCtrlManager.Q4ShowMessage(kMsgEprom);
            AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
            VerifyEPROM(buffer);
        }
        if (Good() && (Flags() & kOptSecurity)) {
            McuCtrlManager.Q4ShowMessage(kMsgSecurity);
            if (!mSecured)
                Fail();
        }
    }
    return EndAction();
}

short CY7C63xxx::BlankCheck()
{
    if (!mpPins)
        return -1;
    if (BeginAction()) {
        McuCtrlManager.Q4ShowMessage(kMsgEprom);
        AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
        BCheckEPROM();
        if (Good()) {
            McuCtrlManager.Q4ShowMessage(kMsgSecurity);
            if (mSecured)
                Fail();
        }
    }
    return EndAction();
}

short CY7C63xxx::Program(unsigned char* buffer)
{
    if (!mpPins || buffer == nullptr)
        return -1;
    if (!BeginAction())
        return EndAction();
    if (Flags() & kOptEprom) {
        McuCtrlManager.Q4ShowMessage(kMsgEprom);
        AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
        ProgramEPROM(buffer);
        if (!Good())
            return EndAction();
        RestartWalk();
        ActionMessage(kMsgVerify);
        McuCtrlManager.Q4ShowMessage(kMsgEprom);
        AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
        VerifyEPROM(buffer);
        if (!Good())
            return EndAction();
    }
    RestartWalk();
    if (Flags() & kOptSecurity) {
        ActionMessage(kMsgProgram);
        McuCtrlManager.Q4ShowMessage(kMsgSecurity);
        WriteSecurityBit();
        if (!Good())
            return EndAction();
        // A secured device reads blank from the range's first address on.
        RestartWalk();
        ActionMessage(kMsgVerify);
        BCheckEPROM();
    }
    return EndAction();
}

QRN_MCU_NAMESPACE_END
