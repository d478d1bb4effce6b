#include "MB90FSerialHDWInterface.h"

#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "Q4HDWInterface.h"

namespace q4 {

namespace {

constexpr unsigned short kNewCfg = 2;
constexpr unsigned short kPinsCfg = 3;
constexpr uint32_t kPinKernel = 0x100000;
constexpr uint32_t kPinComp = 0x200000;
constexpr unsigned char kReadyChannel = 14;
constexpr unsigned char kDataInChannel = 10;
constexpr uint64_t kReadyTimeOutMs = 10000;

} // namespace

MB90FxxSerialHDWInterface::~MB90FxxSerialHDWInterface()
{
    if (mInitialized == 0)
        return;
    pHdw->SetVcp1(0.0f);
    pHdw->SetVcp2(0.0f);
    pHdw->DisableCPD01();
    pHdw->DisableVCPs();
    pHdw->EndKrnlOperation();
    mInitialized = 0;
}

void MB90FxxSerialHDWInterface::WaitUs(unsigned long us) { cpu.udelay(us); }

void MB90FxxSerialHDWInterface::SetRST() { pHdw->SetL2_Q60(); }
void MB90FxxSerialHDWInterface::ResetRST() { pHdw->ResetL2_Q60(); }
void MB90FxxSerialHDWInterface::StartWDT() { pHdw->SetL2_Q61(); }
void MB90FxxSerialHDWInterface::StopWDT() { pHdw->ResetL2_Q61(); }
void MB90FxxSerialHDWInterface::SetSclk() { pHdw->SetL1_Q20(); }
void MB90FxxSerialHDWInterface::ResetSclk() { pHdw->ResetL1_Q20(); }
void MB90FxxSerialHDWInterface::SetSdin() { pHdw->SetL1_Q21(); }
void MB90FxxSerialHDWInterface::ResetSdin() { pHdw->ResetL1_Q21(); }
void MB90FxxSerialHDWInterface::EnSerStart() { pHdw->SetL1_Q71(); }
void MB90FxxSerialHDWInterface::DisSerStart() { pHdw->ResetL1_Q71(); }
void MB90FxxSerialHDWInterface::SetWrite() { pHdw->SetL1_Q61(); }
void MB90FxxSerialHDWInterface::SetRead() { pHdw->ResetL1_Q61(); }
void MB90FxxSerialHDWInterface::EnSerCLK() { pHdw->SetL1_Q60(); }
void MB90FxxSerialHDWInterface::DisSerCLK() { pHdw->ResetL1_Q60(); }
void MB90FxxSerialHDWInterface::Sel500KHzCLK() { pHdw->ResetL1_Q70(); }
void MB90FxxSerialHDWInterface::EnP1Out() { pHdw->SetL1_Q51(); }
void MB90FxxSerialHDWInterface::DisP1Out() { pHdw->ResetL1_Q51(); }
void MB90FxxSerialHDWInterface::ResetCrtl1() { pHdw->ResetL3_Q00(); }
void MB90FxxSerialHDWInterface::ResetCrtl2() { pHdw->ResetL3_Q01(); }
void MB90FxxSerialHDWInterface::ResetCrtl3() { pHdw->ResetL3_Q10(); }

void MB90FxxSerialHDWInterface::ConfigLogicPins()
{
    DisP1Out();
    pHdw->SetCpdPinsActive(kNewCfg, 11, 9, uint32_t{0}, 12, uint32_t{0}, 34, uint32_t{0}, 10, uint32_t{0}, 1,
                           uint32_t{0x200000}, 32, uint32_t{0}, 31, uint32_t{0x2100}, 39, uint32_t{0}, 40, uint32_t{0},
                           30, uint32_t{0}, 11, uint32_t{0});
}

void MB90FxxSerialHDWInterface::ConfigLogicPinsP01Pullup() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 11, uint32_t{0x40}); }
void MB90FxxSerialHDWInterface::ConfigLogicPinsP01comp() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 11, kPinComp); }

void MB90FxxSerialHDWInterface::ConfigLogicPinsKernelMode()
{
    pHdw->SetCpdPinsActive(kPinsCfg, 5, 12, kPinKernel, 34, kPinKernel, 30, kPinKernel, 39, kPinKernel, 40, kPinKernel);
}

void MB90FxxSerialHDWInterface::ConfigLogicPinsRSTenable() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 10, kPinKernel); }
void MB90FxxSerialHDWInterface::ConfigLogicPinsRSTdisable() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 10, uint32_t{0}); }
void MB90FxxSerialHDWInterface::ConfigLogicPinsWDTenable() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 9, kPinKernel); }
void MB90FxxSerialHDWInterface::ConfigLogicPinsWDTdisable() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 9, uint32_t{0}); }
void MB90FxxSerialHDWInterface::ConfigLogicPinsVCCenable() { pHdw->SetCpdPinsActive(kPinsCfg, 1, 32, kPinOnVcp2); }

void MB90FxxSerialHDWInterface::LedBusyOn() { pHdw->LedBusyOn(); }
void MB90FxxSerialHDWInterface::LedReadyOn() { pHdw->LedReadyOn(); }
void MB90FxxSerialHDWInterface::EnableOeGND() { pHdw->EnableOeGND(); }
void MB90FxxSerialHDWInterface::DisableOeGND() { pHdw->DisableOeGND(); }
void MB90FxxSerialHDWInterface::EnableOeVCCP() { pHdw->EnableOeVCP2(); }
void MB90FxxSerialHDWInterface::DisableOeVCCP() { pHdw->DisableOeVCP2(); }
void MB90FxxSerialHDWInterface::SetVccp(float volts) { pHdw->SetVcp2(volts); }
void MB90FxxSerialHDWInterface::SetVcomp(float volts) { pHdw->SetVcomp(volts); }
void MB90FxxSerialHDWInterface::SetVls(float volts) { pHdw->SetVls(volts); }
void MB90FxxSerialHDWInterface::LoadDataReg(unsigned short value) { pHdw->LoadDataReg(value, 0); }
void MB90FxxSerialHDWInterface::SetReadbackChannel(unsigned char channel) { pHdw->SetReadbackChannel(channel); }
unsigned char MB90FxxSerialHDWInterface::Busy() { return pHdw->Busy(); }

void MB90FxxSerialHDWInterface::Initialize(const MB90F_CFG_STRUCT* record)
{
    pHdw->EnableVCPs();
    pHdw->EnableCPD01();
    ConfigLogicPins();
    EnableOeGND();
    SetRead();
    SetVccp(record->Voltage0);
    SetVls(record->Mcu.Hdw.Vls);
    SetVcomp(record->Mcu.Hdw.Vcomp);
    WaitUs(100000);
    mInitialized = 1;
    mResetUs = record->LinkWord[3];
    mWatchdogUs = record->LinkWord[5];
}

void MB90FxxSerialHDWInterface::SetModePins(short value)
{
    struct ModeLine {
        short bit;
        void (Q4Hdw::*set)();
        void (Q4Hdw::*reset)();
    };
    // clang-format off
    static constexpr ModeLine kLines[] = {
        {0x01, &Q4Hdw::SetL2_Q31, &Q4Hdw::ResetL2_Q31},
        {0x04, &Q4Hdw::SetL2_Q40, &Q4Hdw::ResetL2_Q40},
        {0x08, &Q4Hdw::SetL1_Q00, &Q4Hdw::ResetL1_Q00},
        {0x20, &Q4Hdw::SetL2_Q41, &Q4Hdw::ResetL2_Q41},
        {0x20, &Q4Hdw::SetL2_Q50, &Q4Hdw::ResetL2_Q50},
    };
    // clang-format on
    for (const ModeLine& l : kLines)
        ((*pHdw).*((value & l.bit) != 0 ? l.set : l.reset))();
    SetP01ModePin(value & 0x10);
}

void MB90FxxSerialHDWInterface::SetP01ModePin(int on)
{
    if (on != 0) {
        ConfigLogicPinsP01Pullup();
        pHdw->SetL1_Q01();
    } else {
        pHdw->ResetL1_Q01();
    }
}

void MB90FxxSerialHDWInterface::DriveReset(bool active)
{
    // Polarity 0: held low to reset.
    const bool high = (mResetPolarity != 0) == active;
    high ? SetRST() : ResetRST();
}

void MB90FxxSerialHDWInterface::InitReset(uint32_t flags)
{
    if ((flags & kFlagResetUsed) == 0)
        ConfigLogicPinsRSTdisable();
    mResetPolarity = flags & kFlagResetHigh;
    ConfigLogicPinsRSTenable();
    DriveReset(false);
}

void MB90FxxSerialHDWInterface::DoReset(short modePins)
{
    DriveReset(true);
    WaitUs(10000);
    SetModePins(modePins);
    ConfigLogicPinsKernelMode();
    WaitUs(mResetUs);
    DriveReset(false);
}

void MB90FxxSerialHDWInterface::DisableReset() { ConfigLogicPinsRSTdisable(); }

void MB90FxxSerialHDWInterface::InitWDTtimer(uint32_t flags)
{
    if ((flags & kFlagWatchdogUsed) == 0) {
        ConfigLogicPinsWDTdisable();
        StopWDT();
    }
    ConfigLogicPinsWDTenable();
    if (mWatchdogUs != 0) {
        pHdw->LoadTimerSerReg(static_cast<unsigned short>(HDWInterface::CalcTimerWert(mWatchdogUs)));
        pHdw->SetL1_Q40();
        pHdw->ResetL1_Q41();
        StartWDT();
    } else {
        StopWDT();
    }
}

void MB90FxxSerialHDWInterface::DisableWDTtimer()
{
    ConfigLogicPinsWDTdisable();
    StopWDT();
}

short MB90FxxSerialHDWInterface::InitSerPort(uint32_t)
{
    Sel500KHzCLK();
    EnSerCLK();
    SetSclk();
    ResetSdin();
    SetRead();
    DisSerStart();
    mInterByteUs = 60;
    return 0;
}

short MB90FxxSerialHDWInterface::InitKernCom(uint32_t)
{
    mInterByteUs = 0;
    ResetACKBusy();
    ConfigLogicPinsP01comp();
    return 0;
}

void MB90FxxSerialHDWInterface::ResetACKBusy()
{
    EnSerCLK();
    pHdw->ResetL1_Q01();
    EnP1Out();
    pHdw->SetL1_Q01();
    pHdw->ResetL1_Q01();
    DisP1Out();
}

short MB90FxxSerialHDWInterface::CheckBusy_TGL()
{
    SetReadbackChannel(kReadyChannel);
    WaitUs(1);
    StopClock.Start();
    for (;;) {
        if (Busy() != 0)
            return 0;
        if (StopClock.End() > kReadyTimeOutMs || (mCancelled && mCancelled()))
            return -1;
    }
}

short MB90FxxSerialHDWInterface::PreByteWait()
{
    if (mInterByteUs != 0) {
        WaitUs(mInterByteUs);
        return 0;
    }
    return CheckBusy_TGL();
}

short MB90FxxSerialHDWInterface::CLkDataOut(const unsigned char* data, short n, char mode)
{
    if (n <= 0)
        return 0;
    EnSerCLK();
    SetSclk();
    ResetSdin();
    if (mode != 0) {
        DisSerStart();
        SetWrite();
        DisSerCLK();
        EnSerStart();
        for (short i = 0; i < n; ++i) {
            if (PreByteWait() != 0)
                return -1;
            WaitUs(1);
            LoadDataReg(data[i]);
            WaitUs(20);
        }
        EnSerCLK();
        DisSerStart();
    } else {
        SetRead();
        DisSerStart();
        DisSerCLK();
        for (short i = 0; i < n; ++i) {
            if (mInterByteUs != 0)
                WaitUs(mInterByteUs);
            for (int bit = 0; bit < 8; ++bit) {
                ResetSclk();
                ((data[i] >> bit) & 1) != 0 ? SetSdin() : ResetSdin();
                SetSclk();
            }
            ResetSdin();
        }
    }
    EnSerCLK();
    SetSclk();
    SetRead();
    DisSerStart();
    return 0;
}

short MB90FxxSerialHDWInterface::CLkDataIn(unsigned char* data, short n, char mode)
{
    if (n <= 0)
        return 0;
    EnSerCLK();
    SetSclk();
    SetRead();
    DisSerStart();
    SetSdin();
    DisSerCLK();
    for (short i = 0; i < n; ++i) {
        if (PreByteWait() != 0)
            return -1;
        WaitUs(10);
        if (mode != 0) {
            EnSerStart();
            WaitUs(20);
            DisSerStart();
            WaitUs(1);
            data[i] = static_cast<unsigned char>(pHdw->ReadPinData(0));
            WaitUs(1);
        } else {
            unsigned char value = 0;
            SetReadbackChannel(kDataInChannel);
            for (int bit = 0; bit < 8; ++bit) {
                value = static_cast<unsigned char>(value >> 1);
                ResetSclk();
                WaitUs(1);
                if (Busy() != 0)
                    value |= 0x80;
                SetSclk();
            }
            data[i] = value;
        }
    }
    EnSerCLK();
    return 0;
}

} // namespace q4
