#include "DS89C420.h"

#include "HdwTiming.h"

namespace {

constexpr int kMsgLockBits = 2317, kMsgDeviceOption = 2241;
constexpr int kTextProgram = 2343, kTextVerify = 2346;
constexpr unsigned long kCurrent = 0xFFFFFFFFu;

// DS89C420 mode words (P3.7, P3.6, P2.7, P2.6).
namespace ds {
constexpr uint16_t kIdle = 0x0000, kRead = 0xC000, kWrite = 0xC080, kErase1 = 0x0040, kErase2 = 0x8040;
constexpr uint16_t kOption = 0x0080, kLockRead = 0x8000, kTable = 0x8080;
constexpr uint16_t kLock[] = {0xC0C0, 0x00C0, 0x4040};
// Lock byte at 0x40, bits 3-5 (programmed = 0), after each level.
constexpr uint8_t kLockByte[] = {0x30, 0x20, 0x00};
} // namespace ds

// IS89C54 mode words.
namespace is {
constexpr uint16_t kIdle = 0x0000, kRead = 0xC000, kWrite = 0xC080, kErase = 0x0040, kLockRead = 0x8040;
constexpr uint16_t kLock[] = {0xC0C0, 0x00C0, 0x4040};
} // namespace is

} // namespace

// ---- held pulse ------------------------------------------------------------------

MCU_XHeld::MCU_XHeld(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCU_XX(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpDevCfg = CfgRecordAs<AT89C51RC_CFG_STRUCT>(devicePara->CfgStruct);
    mModePinMask = 0xC0C0;
}

void MCU_XHeld::CheckSignatureAt(uint32_t third, unsigned long settleCount)
{
    mSignature = 0;
    SetDeviceMode(0x0000);
    ShortWait(settleCount);
    ReadSignatureAt(third);
}

void MCU_XHeld::HeldPulse(unsigned long timeoutMs, unsigned long settleCount)
{
    HDWAPI& p = *mpPins;
    p.SetReadbackChannel(14);
    p.SetPgmImpHIGH_Activ();
    if (settleCount != 0)
        ShortWait(settleCount);
    StopClock.Start();
    while (p.Busy() == 0) {
        if (StopClock.End() > timeoutMs || Cancel() != 0) {
            mStatus = -1;
            break;
        }
    }
    p.SetPgmImpLOW_Activ();
}

// ---- DS89C420 --------------------------------------------------------------------

void DS89C420::PowerOn()
{
    HDWAPI& p = *mpPins;
    SetDeviceMode(ds::kIdle);
    p.SelectPgmImpPin(1);
    p.SetLvcc();
    mDc.SetVcc_OE();
    p.SetRST();
    p.SetLvpp();
    p.SetQuarz(1);
    p.SetPgmImpLOW_Activ();
    mDc.SetVpp_OE();
    Wait(40);
}

void DS89C420::PowerOff()
{
    HDWAPI& p = *mpPins;
    mDc.ResetVpp_OE();
    Wait(40);
    p.ResetEndo();
    p.SetAdress(0);
    SetDeviceMode(ds::kIdle);
    Wait(0);
    p.SetPgmImpHIGH_Activ();
    p.ResetQuarz();
    p.ResetLvpp();
    p.ResetRST();
    mDc.ResetVcc_OE();
    p.ResetLvcc();
    p.SelectPgmImpPin(0);
}

void DS89C420::ReadSetup()
{
    SetDeviceMode(ds::kRead);
    ShortWait(14);
}

void DS89C420::ProgrSetup()
{
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    SetDeviceMode(ds::kWrite);
    ShortWait(14);
}

void DS89C420::SetAddress(uint32_t address)
{
    mpPins->SetAdress(address);
    ShortWait(15);
}

uint8_t MCU_XHeld::ReadDataByte(uint32_t address)
{
    SetAddress(address);
    return static_cast<uint8_t>(mpPins->ReadEpromData());
}

void MCU_XHeld::WriteDataByte(uint32_t address, uint8_t byte)
{
    HDWAPI& p = *mpPins;
    p.SetAdress(address);
    p.LoadDataReg(byte);
    p.SetEndo();
    ProgrImpulse();
    p.ResetEndo();
}

void DS89C420::WriteDataByte(uint32_t address, uint8_t byte)
{
    MCU_XHeld::WriteDataByte(address, byte);
    ShortWait(20);
}

void DS89C420::ProgrImpulse() { HeldPulse(1000, 0); }

void DS89C420::ProgrImpulseLong()
{
    HDWAPI& p = *mpPins;
    p.SetReadbackChannel(14);
    p.SetPgmImpHIGH_Activ();
    StopClock.Start();
    // Three reads of 1 in a row end the pulse. The time-out is checked on every pass: a line
    // that toggles never gives a 0 on the first read of a pass.
    for (;;) {
        int ones = 0;
        while (ones < 3 && p.Busy() != 0) {
            if (++ones < 3)
                ShortWait(24);
        }
        if (ones == 3)
            break;
        if (StopClock.End() > kEraseTimeOutMs || Cancel() != 0) {
            mStatus = -1;
            break;
        }
    }
    p.SetPgmImpLOW_Activ();
}

void DS89C420::EraseChip()
{
    SetDeviceMode(ds::kErase1);
    ShortWait(14);
    ProgrImpulseLong();
    Wait(150);
    if (mStatus != 0)
        return;
    SetDeviceMode(ds::kErase2);
    ShortWait(14);
    ProgrImpulse();
    Wait(150);
}

void DS89C420::CheckSignature()
{
    // The byte at 0x60 is shown, not compared.
    CheckSignatureAt(0x60, 14);
    mCheckIdent = 0;
}

void DS89C420::ReadConfigBits()
{
    mOptionByte = 0;
    mConfigByte = 0;
}

void DS89C420::ProgrConfigBits()
{
    HDWAPI& p = *mpPins;
    if (Options() & kOptDevice) {
        SetActionText(kTextProgram);
        Q4ShowMessage(kMsgDeviceOption);
        SetDeviceMode(ds::kOption);
        ShortWait(14);
        p.LoadDataReg(0xF7);
        p.SetEndo();
        ProgrImpulse();
        p.ResetEndo();
        Wait(0);
        if (mStatus != 0)
            return;
        Wait(40);
        SetDeviceMode(ds::kIdle);
        ShortWait(14);
        mOptionByte = ReadDataByte(0xFC);
        if (mOptionByte & 0x08)
            mStatus = -1;
    }
    const int level = SelectedLockLevel(Options());
    if (mStatus != 0 || level == 0)
        return;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgLockBits);
    SetDeviceMode(ds::kLock[level - 1]);
    ShortWait(14);
    ProgrImpulse();
    Wait(0);
    Wait(40);
    SetDeviceMode(ds::kLockRead);
    ShortWait(14);
    const uint8_t locks = ReadDataByte(0x40);
    if (mStatus == 0 && (locks & 0x38) != ds::kLockByte[level - 1])
        mStatus = -1;
}

void DS89C420::ProgrEncrTable(unsigned char* buffer)
{
    SetDeviceMode(ds::kTable);
    ShortWait(14);
    const uint32_t first = mpCfg->LastAddr + 1;
    for (uint32_t i = 0; i < kTableSize; ++i) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
            return;
        }
        ShowAdr(1, kCurrent, 0);
        // The table lies behind the code memory; a buffer that stops short of it has none.
        uint8_t value = 0;
        if (!BufferByte(buffer, first + i, value))
            return;
        WriteDataByte(i, value);
        if (mStatus != 0) {
            ShowAdr(0, kCurrent, 0);
            return;
        }
    }
}

// ---- IS89C54 ---------------------------------------------------------------------

void IS89C54::PowerOn()
{
    HDWAPI& p = *mpPins;
    SetDeviceMode(is::kIdle);
    p.SetEnLvpp();
    p.SelectPgmImpPin(1);
    p.SetQuarz(1);
    mDc.SetVcc_OE();
    Wait(40);
    p.SetLvpp();
    p.SetPgmImpLOW_Activ();
    mDc.SetVpp_OE();
    Wait(40);
}

void IS89C54::PowerOff()
{
    HDWAPI& p = *mpPins;
    mDc.ResetVpp_OE();
    Wait(40);
    p.ResetEndo();
    p.SetAdress(0);
    SetDeviceMode(is::kIdle);
    Wait(0);
    p.SetPgmImpHIGH_Activ();
    p.ResetLvpp();
    mDc.ResetVcc_OE();
    p.ResetQuarz();
    p.SelectPgmImpPin(0);
    p.ResetEnLvpp();
}

void IS89C54::ReadSetup()
{
    SetDeviceMode(is::kRead);
    ShortWait(2);
}

void IS89C54::ProgrSetup()
{
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    SetDeviceMode(is::kWrite);
    ShortWait(2);
    SetVppHigh();
}

void IS89C54::SetAddress(uint32_t address) { mpPins->SetAdress(address); }

void IS89C54::ProgrImpulse() { HeldPulse(kReadyTimeOutMs, 10); }

void IS89C54::EraseChip()
{
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(ErasePulseWidth()));
    SetDeviceMode(is::kErase);
    ShortWait(2);
    SetVppHigh();
    ProgrImpulse();
    Wait(150);
    SetVppLow();
}

void IS89C54::CheckSignature()
{
    CheckSignatureAt(0x32, 2);
    // The third byte 0xFF marks the part that programs at 12 V.
    if ((mSignature & 0xFF) == 0xFF)
        mHighVpp = 1;
    mCheckIdent = 0;
}

bool IS89C54::LockStepsRun() { return (mpCfg->OptAvail & kOptLocks) != 0 && ReadAble(kOptLocks); }

uint8_t IS89C54::SelectedLockBits()
{
    static constexpr uint8_t kBits[] = {0x00, 0x02, 0x06, 0x0E};
    return kBits[SelectedLockLevel(Options())];
}

void IS89C54::ReadConfigBits()
{
    SetDeviceMode(is::kLockRead);
    ShortWait(2);
    mConfigByte = ReadDataByte(0);
}

void IS89C54::BCheckConfigBits()
{
    if (!LockStepsRun())
        return;
    Q4ShowMessage(kMsgLockBits);
    if ((mConfigByte & 0x0E) != 0)
        mStatus = -1;
}

void IS89C54::VerifyConfigBits()
{
    if (!LockStepsRun())
        return;
    SetActionText(kTextVerify);
    Q4ShowMessage(kMsgLockBits);
    if ((mConfigByte & 0x0E) != SelectedLockBits())
        mStatus = -1;
}

void IS89C54::UpdateOptions()
{
    Q4ShowMessage(kMsgLockBits);
    Options() &= ~kOptLocks;
    if (mConfigByte & 0x08)
        Options() |= kOptLock3;
    if (mConfigByte & 0x04)
        Options() |= kOptLock2;
    if (mConfigByte & 0x02)
        Options() |= kOptLock1;
}

void IS89C54::ProgrConfigBits()
{
    const int level = SelectedLockLevel(Options());
    if (level == 0)
        return;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgLockBits);
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    for (int n = 1; n <= level && mStatus == 0; ++n)
        ProgrLockBit(n);
    Wait(40);
    SetDeviceMode(is::kLockRead);
    ShortWait(2);
    const uint8_t locks = ReadDataByte(0);
    if (mStatus == 0 && (locks & 0x0E) != SelectedLockBits())
        mStatus = -1;
}

void IS89C54::ProgrLockBit(int n)
{
    if (n < 1 || n > 3)
        return;
    SetDeviceMode(is::kLock[n - 1]);
    ShortWait(2);
    SetVppHigh();
    ProgrImpulse();
    Wait(0);
    SetVppLow();
}
