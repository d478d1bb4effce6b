#include "Q4MCU_P89C51B.h"

#include "McuGenerationHdw.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgProgramming = 2605;
constexpr int kMsgLockBits = 2606;
constexpr int kMsgBlankLockBits = 2609;
constexpr int kMsgLockBitSet = 2612;
constexpr int kMsgSecurityBit = 2626;
constexpr int kMsgReadLockBits = 2630;
constexpr int kMsgVerifyLockBits = 2631;
constexpr int kMsgConfigBytes = 2634;
constexpr int kMsgVerifyConfig = 2635;
constexpr int kMsgBlankConfig = 2636;
constexpr int kMsgReadConfig = 2637;
constexpr int kMsgBlankSecurityBit = 2638;
constexpr int kMsgVerifySecurityBit = 2639;
constexpr int kMsgReadSecurityBit = 2640;

constexpr uint32_t kOptLock1 = 0x1000;
constexpr uint32_t kOptLock2 = 0x2000;
constexpr uint32_t kOptLock3 = 0x4000;
constexpr uint32_t kOptLocks = kOptLock1 | kOptLock2 | kOptLock3;
constexpr uint32_t kOptSecBit7 = 0x0800;
constexpr uint32_t kOptCfg1000 = 0x0100;
constexpr uint32_t kOptCfg0 = 0x0200;

constexpr uint32_t kIdentAccepted = 0x15C2FE; // read from parts sold as the one below
constexpr uint32_t kIdentExpected = 0x15C2F8;

constexpr int kWriteAttempts = 30;
constexpr int kRepeatLimit = 255;
constexpr unsigned long kPassEnd = 0xFFF;

} // namespace

Q4MCU_P89C51B::Q4MCU_P89C51B(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_8051(hdw, devicePara, ui)
{
    McuFlag = 1;
}

Q4MCU_P89C51B::~Q4MCU_P89C51B()
{
    // This class's power-down, while it is still reachable.
    ShutDownIfPowered();
}

Q4MCU_P89C51Rx2::Q4MCU_P89C51Rx2(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Q4MCU_P89C51B(hdw, devicePara, ui)
{
    mHasCfgBytes = 1;
    mHasSecBit7 = 1;
    mModes = kP89C51Rx2Modes;
}

void Q4MCU_P89C51B::SetDeviceMode(unsigned short mode)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    (mode & 8) ? p.SetP2_6() : p.ResetP2_6();
    (mode & 4) ? p.SetP3_7() : p.ResetP3_7();
    (mode & 2) ? p.SetP3_1() : p.ResetP3_1();
    (mode & 1) ? p.SetP3_0() : p.ResetP3_0();
}

OptionEntry* Q4MCU_P89C51B::FindOption(uint32_t bit)
{
    for (OptionEntry& e : mpCfg->OptionTable) {
        if (e.OptionBit == 0)
            break;
        if (e.OptionBit == bit)
            return &e;
    }
    return nullptr;
}

void Q4MCU_P89C51B::Setup()
{
    SetupDone = 1;
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetDirComp();
    p.SetAddr(0);
    p.SetData(0);
    p.SelectPgmImpPin(1);
    p.SetVcc(mpCfg->Voltage0);
    p.SetVpp(mpCfg->Voltage2);
    p.SetGnd_OE();
    WaitMs(100);
    p.SetVcc_OE();
    p.SetPSEN();
    p.SetQuarz(1);
    p.SetRST();
    p.SetLVpp();
    WaitMs(40);
    p.ResetPSEN();
    p.Set_CE();
    p.Set_OE();
    p.SetPgmImpLOW_Activ();
    p.SetVpp_OE();
    WaitMs(40);
}

void Q4MCU_P89C51B::ShutDown()
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.ResetVpp_OE();
    p.ResetLVpp();
    p.ResetQuarz();
    p.ResetVcc_OE();
    p.ResetRST();
    SetDeviceMode(static_cast<unsigned short>(0));
    p.SetAddr(0);
    p.Reset_OE();
    p.SetPgmImpHIGH_Activ();
    p.Reset_CE();
    p.SelectPgmImpPin(0);
    p.SetVpp(5.0f);
    p.SetVcc(5.0f);
    p.ResetGnd_OE();
    SetupDone = 0;
}

void Q4MCU_P89C51B::SetReadMode()
{
    Mode(P89Mode::ReadCode);
    mpPins->SetReadbackChannel(0);
    mpPins->SetDirComp();
}

void Q4MCU_P89C51B::SetProgrMode()
{
    Mode(P89Mode::WriteCode);
    mpPins->SetReadbackChannel(0);
    SetPulseLength(8);
}

void Q4MCU_P89C51B::ReadDeviceData()
{
    Mode(P89Mode::ReadDeviceData);
    mpPins->SetDirComp();
    const uint32_t id =
        (uint32_t{ReadDataByte(0x5005)} << 16) | (uint32_t{ReadDataByte(0x6006)} << 8) | ReadDataByte(0x4004);
    ShowDeviceID(id, 3);
    const uint32_t expected = mpCfg->DeviceId;
    if (McuFlag != 0 && id != expected && !(id == kIdentAccepted && expected == kIdentExpected)) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrExpected = expected;
        e->ErrRead = id;
        e->ErrKind = 2;
        e->ErrCode = 1;
        McuFlag = 0;
        Fail();
        return;
    }
    mSecurity = ReadDataByte(0x3000);
    if (mHasSecBit7)
        mSecurity = static_cast<uint8_t>(mSecurity | (ReadDataByte(0x2003) & 0x80));
    if (mHasCfgBytes) {
        mCfgByte0 = ReadDataByte(0);
        mCfgByte1000 = ReadDataByte(0x1000);
    }
}

bool Q4MCU_P89C51B::CompareCycle(unsigned long adr)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    p.SetAddr(adr);
    p.Reset_CE();
    p.Reset_OE();
    const unsigned char r = p.Busy();
    p.Set_OE();
    p.Set_CE();
    return r != 0;
}

bool Q4MCU_P89C51B::WriteAndCompare(bool driven)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (driven) {
            p.SetDirLS();
            p.SetEndo();
        }
        p.Reset_CE();
        Pulse();
        if (driven) {
            p.ResetEndo();
            p.SetDirComp();
        }
        p.Reset_OE();
        const unsigned char r = p.Busy();
        p.Set_OE();
        p.Set_CE();
        if (r != 0)
            return true;
    }
    return false;
}

void Q4MCU_P89C51B::ProgrMemory()
{
    McuCtrlManager.Q4ShowMessage(kMsgProgramming);
    SetProgrMode();
    unsigned long a = AddrManager.GetDevAddr();
    while (Good() && AddrManager.SetNextAddr() == 1) {
        if (!NotCancelled())
            break;
        a = AddrManager.GetDevAddr();
        Report(a);
        mpPins->SetAddr(a);
        mpPins->SetData(BufferByte());
        if (!WriteAndCompare(true))
            Fail();
    }
    ReportLast(a);
    ResetProgrMode();
}

void Q4MCU_P89C51B::ShowLockBitsStatus()
{
    const unsigned char masks[3] = {bitLockBit1(), bitLockBit2(), bitLockBit3()};
    for (long n = 1; n <= 3; ++n) {
        if ((masks[n - 1] & mSecurity) != 0)
            McuCtrlManager.Q4ShowMessage(kMsgLockBitSet, n);
    }
}

void Q4MCU_P89C51B::ReadLockBits()
{
    McuCtrlManager.Q4ShowMessage(kMsgReadLockBits);
    uint32_t& options = mpCfg->OptSelected;
    options &= ~kOptLocks;
    if (mSecurity & bitLockBit1())
        options |= kOptLock1;
    if (mSecurity & bitLockBit2())
        options |= kOptLock2;
    if (mSecurity & bitLockBit3())
        options |= kOptLock3;
    if (mHasSecBit7) {
        McuCtrlManager.Q4ShowMessage(kMsgReadSecurityBit);
        options = (mSecurity & 0x80) ? (options | kOptSecBit7) : (options & ~kOptSecBit7);
    }
    if (mHasCfgBytes) {
        McuCtrlManager.Q4ShowMessage(kMsgReadConfig);
        if (OptionEntry* e = FindOption(kOptCfg1000))
            e->DefaultValue = mCfgByte1000;
        if (OptionEntry* e = FindOption(kOptCfg0))
            e->DefaultValue = mCfgByte0;
    }
}

void Q4MCU_P89C51B::VerifyLockBits()
{
    McuCtrlManager.Q4ShowMessage(kMsgVerifyLockBits);
    const uint32_t options = mpCfg->OptSelected;
    unsigned char expected = 0;
    if (options & kOptLock3)
        expected |= bitLockBit3();
    if (options & kOptLock2)
        expected |= bitLockBit2();
    if (options & kOptLock1)
        expected |= bitLockBit1();
    if (expected != (AllLockBits() & mSecurity))
        Fail();
    if (Good() && mHasSecBit7) {
        McuCtrlManager.Q4ShowMessage(kMsgVerifySecurityBit);
        const unsigned char bit7 = (options & kOptSecBit7) ? 0x80 : 0;
        if (bit7 != (mSecurity & 0x80))
            Fail();
    }
    if (Good() && mHasCfgBytes) {
        McuCtrlManager.Q4ShowMessage(kMsgVerifyConfig);
        const OptionEntry* c1000 = FindOption(kOptCfg1000);
        const OptionEntry* c0 = FindOption(kOptCfg0);
        if ((c1000 != nullptr && c1000->DefaultValue != mCfgByte1000) ||
            (c0 != nullptr && c0->DefaultValue != mCfgByte0))
            Fail();
    }
}

void Q4MCU_P89C51B::BCheckLockBits()
{
    McuCtrlManager.Q4ShowMessage(kMsgBlankLockBits);
    ShowLockBitsStatus();
    if ((AllLockBits() & mSecurity) != 0)
        Fail();
    if (Good()) {
        McuCtrlManager.Q4ShowMessage(kMsgBlankSecurityBit);
        if (mSecurity & 0x80)
            Fail();
    }
    if (Good() && mHasCfgBytes) {
        McuCtrlManager.Q4ShowMessage(kMsgBlankConfig);
        if (mCfgByte1000 != 0 || mCfgByte0 != 0)
            Fail();
    }
}

void Q4MCU_P89C51B::WriteStepSetup()
{
    Mode(P89Mode::WriteProtection);
    mpPins->SetReadbackChannel(0);
    SetPulseLength(8);
    mpPins->SetDirComp();
}

void Q4MCU_P89C51B::ProgrLockBits()
{
    const uint32_t options = mpCfg->OptSelected;
    Q4MCU_8051HDWInterface& p = *mpPins;

    if (Good() && mHasCfgBytes) {
        McuCtrlManager.Q4ShowMessage(kMsgConfigBytes);
        struct CfgByte {
            uint32_t bit;
            unsigned long address;
            uint8_t* member;
        };
        const CfgByte bytes[2] = {{kOptCfg0, 0, &mCfgByte0}, {kOptCfg1000, 0x1000, &mCfgByte1000}};
        for (const CfgByte& b : bytes) {
            const OptionEntry* e = FindOption(b.bit);
            if (!Good() || e == nullptr || e->DefaultValue == *b.member)
                continue;
            WriteStepSetup();
            p.SetAddr(b.address);
            p.SetData(e->DefaultValue);
            if (!NotCancelled())
                break;
            if (WriteAndCompare(true))
                *b.member = static_cast<uint8_t>(*b.member | e->DefaultValue);
            else
                Fail();
        }
    }

    if (Good() && mHasSecBit7) {
        const unsigned char wanted = (options & kOptSecBit7) ? 0x80 : 0;
        if (wanted != (mSecurity & 0x80)) {
            McuCtrlManager.Q4ShowMessage(kMsgSecurityBit);
            WriteStepSetup();
            if (wanted == 0x80) {
                p.SetAddr(0x2000);
                p.SetData(static_cast<unsigned char>(byteCofigErased() | 0x80));
                if (NotCancelled()) {
                    if (WriteAndCompare(false))
                        mSecurity = static_cast<uint8_t>(mSecurity | 0x80);
                    else
                        Fail();
                }
            }
        }
    }

    if (Good()) {
        const unsigned char masks[3] = {bitLockBit1(), bitLockBit2(), bitLockBit3()};
        const uint32_t bits[3] = {kOptLock1, kOptLock2, kOptLock3};
        const unsigned long addresses[3] = {0x3000, 0x4000, 0x5000};
        unsigned char wanted = 0;
        for (int n = 0; n < 3; ++n) {
            if (options & bits[n])
                wanted |= masks[n];
        }
        const unsigned char all = AllLockBits();
        if (wanted != (all & mSecurity)) {
            McuCtrlManager.Q4ShowMessage(kMsgLockBits);
            WriteStepSetup();
            for (int n = 0; n < 3 && Good(); ++n) {
                if ((wanted & masks[n]) == 0 || (mSecurity & masks[n]) != 0)
                    continue;
                p.SetAddr(addresses[n]);
                p.SetData(static_cast<unsigned char>(masks[n] | (mSecurity & all)));
                if (!NotCancelled())
                    break;
                if (WriteAndCompare(false))
                    mSecurity = static_cast<uint8_t>(mSecurity | masks[n]);
                else
                    Fail();
            }
        }
    }
}

void Q4MCU_P89C51B::PulseRange(unsigned long first, unsigned long last)
{
    Q4MCU_8051HDWInterface& p = *mpPins;
    for (unsigned long a = first; a <= last; ++a) {
        p.SetAddr(a);
        p.Reset_CE();
        Pulse();
        p.Set_CE();
    }
}

void Q4MCU_P89C51B::DrivenPass(P89Mode role, unsigned long pulseUs)
{
    Mode(role);
    if (pulseUs != 0) {
        SetPulseLength(pulseUs);
        mpPins->SetData(0);
    }
    mpPins->SetEndo();
    PulseRange(0, kPassEnd);
    mpPins->ResetEndo();
}

void Q4MCU_P89C51B::ClosingPulse(P89Mode role)
{
    Mode(role);
    SetPulseLength(290000);
    mpPins->Reset_CE();
    PulseLong();
    mpPins->Set_CE();
    WaitMs(0);
    WaitMs(10);
}

void Q4MCU_P89C51B::LongPulse(unsigned long us)
{
    SetPulseLength(us);
    mpPins->SetAddr(0);
    mpPins->Reset_CE();
    PulseLong();
    mpPins->Set_CE();
    WaitMs(0);
}

void Q4MCU_P89C51B::RepeatPulse(P89Mode repeat, P89Mode compare)
{
    Mode(repeat);
    mpPins->SetAddr(4);
    mpPins->Reset_CE();
    Pulse();
    mpPins->Set_CE();
    WaitMs(0);
    Mode(compare);
}

void Q4MCU_P89C51B::EraseDevice()
{
    Q4MCU_8051HDWInterface& p = *mpPins;

    // Every code byte to 0, then the second pass over the first 4 K.
    Mode(P89Mode::EraseZeroing);
    p.SetReadbackChannel(0);
    SetPulseLength(8);
    p.SetData(0);
    p.SetDirLS();
    p.SetEndo();
    PulseRange(0, mpCfg->LastAddr);
    p.ResetEndo();
    DrivenPass(P89Mode::EraseSecondPass);

    // Erase pulse, then the security byte compare with repeat pulses.
    Mode(P89Mode::ErasePulse);
    LongPulse(190000);
    SetPulseLength(15000);
    p.SetDirComp();
    Mode(P89Mode::SecurityCompare);
    int r1 = 0;
    for (;;) {
        p.SetData(0);
        bool match = CompareCycle(0x3000);
        if (match && mHasSecBit7) {
            p.SetData(byteCofigErased());
            match = CompareCycle(0x2003);
        }
        if (match)
            break;
        if (++r1 > kRepeatLimit) {
            Fail();
            break;
        }
        RepeatPulse(P89Mode::EraseRepeatPulse, P89Mode::SecurityCompare);
    }
    if (!Good())
        return;

    // Code compare; the repeat pulses of both compares share one budget.
    mSecurity = 0;
    p.SetData(BlankByte());
    Mode(P89Mode::BlankCompare);
    int r2 = 0;
    for (unsigned long a = 0; a <= mpCfg->LastAddr;) {
        if (CompareCycle(a)) {
            ++a;
            continue;
        }
        if (r1 + ++r2 > kRepeatLimit) {
            Fail();
            break;
        }
        RepeatPulse(P89Mode::EraseRepeatPulse, P89Mode::BlankCompare);
    }

    ClosingPulse(P89Mode::EraseClosingPulse);

    if (!mHasCfgBytes)
        return;

    // Configuration bytes: zeroing pass, erase pulse, compare with repeat pulses, closing pulse.
    // They run after a failed code compare too; the compare then ends at once.
    DrivenPass(P89Mode::EraseConfigPass, 8);
    Mode(P89Mode::ConfigErasePulse);
    LongPulse(190000);
    SetPulseLength(15000);
    p.SetDirComp();
    Mode(P89Mode::ConfigCompare);
    p.SetData(0);
    int r3 = 0;
    while (Good()) {
        if (CompareCycle(0) && CompareCycle(0x1000))
            break;
        if (++r3 > kRepeatLimit) {
            Fail();
            break;
        }
        RepeatPulse(P89Mode::ConfigRepeatPulse, P89Mode::ConfigCompare);
    }

    ClosingPulse(P89Mode::ConfigClosingPulse);

    if (Good()) {
        mCfgByte0 = 0;
        mCfgByte1000 = 0;
    }
}

QRN_MCU_NAMESPACE_END
