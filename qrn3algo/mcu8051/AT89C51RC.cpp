#include "AT89C51RC.h"

namespace {

constexpr int kMsgLockBits = 2317;
constexpr int kTextProgram = 2343, kTextVerify = 2346;
// Lock bits 1-3 in the lock byte, 1 = programmed.
constexpr uint8_t kLockBits = 0x1C;
constexpr unsigned long kLockPulseNs = 100000;

} // namespace

AT89C51RC::AT89C51RC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCU_XX(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpDevCfg = CfgRecordAs<AT89C51RC_CFG_STRUCT>(devicePara->CfgStruct);
    mModePinMask = 0xC8C0;
}

AT89C51RC::~AT89C51RC()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
}

void AT89C51RC::PowerOn()
{
    HDWAPI& p = *mpPins;
    SetDeviceMode(kModeIdle);
    p.SelectPgmImpPin(1);
    p.SetRst();
    p.SetLvpp();
    p.SetQuarz(1);
    p.SetLvcc();
    mDc.SetVcc_OE();
    p.SetPgmImpLOW_Activ();
    Wait(40);
    p.SetAdress(0xAAAA);
}

void AT89C51RC::PowerOff()
{
    HDWAPI& p = *mpPins;
    mDc.ResetVpp_OE();
    Wait(10);
    p.ResetEndo();
    p.SetAdress(0);
    SetDeviceMode(kModeIdle);
    Wait(0);
    p.SetPgmImpHIGH_Activ();
    mDc.ResetVcc_OE();
    p.ResetLvcc();
    p.ResetQuarz();
    p.ResetLvpp();
    p.ResetRst();
    p.SelectPgmImpPin(0);
}

void AT89C51RC::ReadSetup()
{
    SetDeviceMode(kModeRead);
    ShortWait(14);
}

void AT89C51RC::ProgrSetup()
{
    HDWAPI& p = *mpPins;
    p.LoadTimerSerReg(p.CalcTimerWert_ns(PulseWidth()));
    SetDeviceMode(kModeWrite);
    ShortWait(14);
    mDc.SetVpp_OE();
    Wait(10);
}

void AT89C51RC::SetAddress(uint32_t address) { mpPins->SetAdress(address); }

uint8_t AT89C51RC::ReadDataByte(uint32_t address)
{
    mpPins->SetAdress(address);
    ShortWait(14);
    return static_cast<uint8_t>(mpPins->ReadEpromData());
}

void AT89C51RC::WriteDataByte(uint32_t address, uint8_t byte)
{
    HDWAPI& p = *mpPins;
    p.SetAdress(address);
    p.LoadDataReg(byte);
    p.SetEndo();
    ShortWait(14);
    ProgrImpulse();
    ShortWait(14);
    p.ResetEndo();
    ShortWait(2);
    // The device reports the end of its write cycle on the ready line.
    if (!WaitChannel(14, true))
        mStatus = -1;
}

void AT89C51RC::CheckSignature()
{
    mSignature = 0;
    SetDeviceMode(kModeIdle);
    ShortWait(14);
    mSignature = static_cast<uint32_t>(ReadDataByte(0x000)) << 16 | static_cast<uint32_t>(ReadDataByte(0x100)) << 8 |
                 ReadDataByte(0x200);
    ShowDeviceID(mSignature, 3);
    if (mCheckIdent != 0 && mSignature != mpCfg->DeviceId) {
        ErrorInfo.ErrExpected = mpCfg->DeviceId;
        ErrorInfo.ErrRead = mSignature;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mStatus = -1;
    }
    mCheckIdent = 0;
}

bool AT89C51RC::LockStepsRun() { return (mpCfg->OptAvail & kOptLocks) != 0 && ReadAble(kOptLocks); }

uint8_t AT89C51RC::SelectedLockBits()
{
    if (Options() & kOptLock3)
        return 0x1C;
    if (Options() & kOptLock2)
        return 0x0C;
    if (Options() & kOptLock1)
        return 0x04;
    return 0;
}

void AT89C51RC::ReadConfigBits()
{
    if (!LockStepsRun())
        return;
    SetDeviceMode(kModeReadLocks);
    ShortWait(14);
    mConfigByte = ReadDataByte(0);
}

void AT89C51RC::BCheckConfigBits()
{
    if (!LockStepsRun())
        return;
    Q4ShowMessage(kMsgLockBits);
    if ((mConfigByte & kLockBits) != 0)
        ControlByteDiffers(mConfigByte & ~kLockBits, mConfigByte);
}

void AT89C51RC::VerifyConfigBits()
{
    if (!LockStepsRun())
        return;
    SetActionText(kTextVerify);
    Q4ShowMessage(kMsgLockBits);
    if ((mConfigByte & kLockBits) != SelectedLockBits())
        ControlByteDiffers((mConfigByte & ~kLockBits) | SelectedLockBits(), mConfigByte);
}

void AT89C51RC::UpdateOptions()
{
    if (!LockStepsRun())
        return;
    Q4ShowMessage(kMsgLockBits);
    Options() &= ~kOptLocks;
    if (mConfigByte & 0x10)
        Options() |= kOptLock3;
    if (mConfigByte & 0x08)
        Options() |= kOptLock2;
    if (mConfigByte & 0x04)
        Options() |= kOptLock1;
}

void AT89C51RC::ProgrConfigBits()
{
    if ((Options() & kOptLocks) == 0)
        return;
    const int level = (Options() & kOptLock3) ? 3 : (Options() & kOptLock2) ? 2 : 1;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgLockBits);
    for (int n = 1; n <= level && mStatus == 0; ++n)
        ProgrLockBit(n);
}

void AT89C51RC::ProgrLockBit(int n)
{
    if (n < 1 || n > 3)
        return;
    HDWAPI& p = *mpPins;
    p.LoadTimerSerReg(p.CalcTimerWert_ns(kLockPulseNs));
    RaisedVccPulse(kModeLock[n - 1], 0);
    Wait(40);
}

void AT89C51RC::RaisedVccPulse(uint16_t mode, unsigned long settleMs)
{
    SetDeviceMode(mode);
    ShortWait(14);
    mDc.SetVpp_OE();
    Wait(10);
    mDc.SetVcc(EraseVcc());
    Wait(10);
    ProgrImpulse();
    Wait(settleMs);
    mDc.SetVcc(VccVoltage());
    Wait(10);
    mDc.ResetVpp_OE();
}

void AT89C51RC::EraseChip()
{
    HDWAPI& p = *mpPins;
    p.LoadTimerSerReg(p.CalcTimerWert_ns(ErasePulseWidth()));
    for (int attempt = 0; attempt < 2 && mStatus == 0; ++attempt) {
        if (Cancel() != 0) {
            mStatus = -1;
            break;
        }
        Setup(VccVoltage(), VppVoltage());
        RaisedVccPulse(kModeErase, 150);
        Wait(10);
    }
}
