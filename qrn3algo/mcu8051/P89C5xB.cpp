#include "P89C5xB.h"

#include "HdwTiming.h"

namespace {

constexpr int kMsgLockBits = 2317, kMsgOptionBit = 2627;
constexpr int kTextProgram = 2343, kTextVerify = 2346;
constexpr uint32_t kAcceptedIdent = 0x15C2FE, kAcceptedFor = 0x15C2F8;
constexpr uint32_t kSecondAreaSize = 4096;

// Mode words of P2.6, P3.0, P3.1 and P3.7.
constexpr uint16_t kModeRead = 0x0000, kModeWrite = 0x0300, kModeWriteSecond = 0x0340;
constexpr uint16_t kModeErase = 0x0100, kModeEraseCheck = 0x0140, kModeEraseVerify = 0x8000;
constexpr uint16_t kModeEraseFinal = 0x8300, kModeConfig = 0x8340;
constexpr uint16_t kModeOptionBit = 0x0240, kModeSecurity = 0x8200;

// The security bits of the lock-bit options, bit 0 for lock bit 1.
uint8_t SelectedSecurityBits(uint32_t options)
{
    return static_cast<uint8_t>(((options & MCU_XX::kOptLock1) ? 1 : 0) | ((options & MCU_XX::kOptLock2) ? 2 : 0) |
                                ((options & MCU_XX::kOptLock3) ? 4 : 0));
}

} // namespace

P89C5xB::P89C5xB(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCU_XX(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpDevCfg = CfgRecordAs<AT89C51RC_CFG_STRUCT>(devicePara->CfgStruct);
    mModePinMask = 0x8340;
}

P89C5xB::~P89C5xB()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
}

void P89C5xB::PowerOn()
{
    HDWAPI& p = *mpPins;
    p.SelectPgmImpPin(1);
    p.SetRst();
    p.SetLvpp();
    p.SetPsen();
    mDc.SetVcc_OE();
    p.SetQuarz(1);
    p.SetRst();
    // Vpp stays on until the power-off.
    mDc.SetVpp_OE();
    p.Set_Cel();
    p.Set_Oel();
    p.SetPgmImpLOW_Activ();
    Wait(10);
    p.ResetPsen();
    Wait(40);
}

void P89C5xB::PowerOff()
{
    HDWAPI& p = *mpPins;
    mDc.ResetVpp_OE();
    p.ResetLvpp();
    p.ResetQuarz();
    mDc.ResetVcc_OE();
    p.ResetRst();
    SetDeviceMode(kModeRead);
    p.SetAdress(0);
    p.Reset_Oel();
    p.SetPgmImpHIGH_Activ();
    p.Reset_Cel();
    p.SelectPgmImpPin(0);
}

void P89C5xB::ReadSetup() { SetDeviceMode(kModeRead); }

void P89C5xB::ProgrSetup()
{
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    SetDeviceMode(kModeWrite);
}

void P89C5xB::SetAddress(uint32_t address) { mpPins->SetAdress(address); }

uint8_t P89C5xB::ReadDataByte(uint32_t address)
{
    HDWAPI& p = *mpPins;
    p.SetAdress(address);
    p.Reset_Cel();
    p.Reset_Oel();
    const auto value = static_cast<uint8_t>(p.ReadEpromData());
    p.Set_Oel();
    p.Set_Cel();
    return value;
}

bool P89C5xB::ComparatorAt(uint32_t address)
{
    HDWAPI& p = *mpPins;
    p.SetAdress(address);
    p.Reset_Cel();
    p.Reset_Oel();
    const bool equal = p.DataIsEqual() != 0;
    p.Set_Oel();
    p.Set_Cel();
    return equal;
}

bool P89C5xB::CompareAt(uint32_t address, bool load, uint8_t expected, uint16_t& actual)
{
    if (load)
        mpPins->LoadDataReg(expected);
    if (ComparatorAt(address))
        return true;
    actual = ReadDataByte(address);
    return false;
}

bool P89C5xB::PulseUntilSet(unsigned char channel, bool withData)
{
    HDWAPI& p = *mpPins;
    for (int i = 0; i < kMaxPulses && mStatus == 0; ++i) {
        if (withData)
            p.SetEndo();
        p.Reset_Cel();
        ProgrImpulse();
        if (withData)
            p.ResetEndo();
        p.Reset_Oel();
        p.SetReadbackChannel(channel);
        const bool set = p.Busy() != 0;
        p.Set_Oel();
        p.Set_Cel();
        if (set && mStatus == 0)
            return true;
    }
    return false;
}

void P89C5xB::ProgramLoop(unsigned char* buffer)
{
    HDWAPI& p = *mpPins;
    p.SetReadbackChannel(0);
    ProgrSetup();
    Walk([&](uint32_t address, uint32_t offset) {
        uint8_t value = 0;
        if (!BufferByte(buffer, offset, value))
            return;
        p.SetAdress(address);
        p.LoadDataReg(value);
        if (!PulseUntilSet(0, true)) {
            ErrorInfo.ErrAddr = address;
            ShowAdr(0, kCurrentAddress, 0);
            mStatus = -1;
        }
    });
}

void P89C5xB::CheckSignature()
{
    SetDeviceMode(kModeConfig);
    const uint32_t hi = ReadDataByte(5);
    const uint32_t mid = ReadDataByte(6);
    const uint32_t lo = ReadDataByte(4);
    mSignature = hi << 16 | mid << 8 | lo;
    ShowDeviceID(mSignature, 3);
    const uint32_t expected = mpCfg->DeviceId;
    if (mCheckIdent != 0 && mSignature != expected && !(mSignature == kAcceptedIdent && expected == kAcceptedFor)) {
        ErrorInfo.ErrExpected = expected;
        ErrorInfo.ErrRead = mSignature;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mStatus = -1;
    }
    mCheckIdent = 0;
}

bool P89C5xB::OptionSteps() { return (mpCfg->OptAvail & kOptBit) != 0 && ReadAble(kOptBit); }

bool P89C5xB::LockSteps() { return (mpCfg->OptAvail & kOptLocks) != 0 && ReadAble(kOptLocks); }

void P89C5xB::ReadConfigBits()
{
    mConfigByte = 0;
    SetDeviceMode(kModeConfig);
    if (OptionSteps())
        mConfigByte |= ReadDataByte(3) & 0x80;
    if (mStatus == 0 && LockSteps())
        mConfigByte |= ReadDataByte(0) & 0x07;
}

void P89C5xB::BCheckConfigBits()
{
    if (OptionSteps()) {
        Q4ShowMessage(kMsgOptionBit);
        if (mConfigByte & 0x80)
            ControlByteDiffers(mConfigByte & 0x7F, mConfigByte);
    }
    if (LockSteps()) {
        Q4ShowMessage(kMsgLockBits);
        if ((mConfigByte & 0x07) != 0)
            ControlByteDiffers(mConfigByte & ~0x07, mConfigByte);
    }
}

void P89C5xB::VerifyConfigBits()
{
    if (OptionSteps()) {
        SetActionText(kTextVerify);
        Q4ShowMessage(kMsgOptionBit);
        if (((mConfigByte & 0x80) != 0) != ((Options() & kOptBit) != 0))
            ControlByteDiffers(mConfigByte ^ 0x80, mConfigByte);
    }
    if (mStatus == 0 && LockSteps()) {
        SetActionText(kTextVerify);
        Q4ShowMessage(kMsgLockBits);
        if ((mConfigByte & 0x07) != SelectedSecurityBits(Options()))
            ControlByteDiffers((mConfigByte & ~0x07) | SelectedSecurityBits(Options()), mConfigByte);
    }
}

void P89C5xB::UpdateOptions()
{
    if (OptionSteps()) {
        Q4ShowMessage(kMsgOptionBit);
        Options() = (mConfigByte & 0x80) ? Options() | kOptBit : Options() & ~kOptBit;
    }
    if (LockSteps()) {
        Q4ShowMessage(kMsgLockBits);
        Options() &= ~kOptLocks;
        if (mConfigByte & 0x04)
            Options() |= kOptLock3;
        if (mConfigByte & 0x02)
            Options() |= kOptLock2;
        if (mConfigByte & 0x01)
            Options() |= kOptLock1;
    }
}

void P89C5xB::ProgrConfigBits()
{
    HDWAPI& p = *mpPins;
    if (Options() & kOptBit) {
        SetActionText(kTextProgram);
        Q4ShowMessage(kMsgOptionBit);
        p.LoadTimerSerReg(p.CalcTimerWert(PulseWidth()));
        SetDeviceMode(kModeOptionBit);
        p.SetAdress(0);
        p.LoadDataReg(0x80);
        if (Cancel() != 0)
            mStatus = -1;
        else if (PulseUntilSet(2, false))
            mConfigByte |= 0x80;
        else
            mStatus = -1;
    }
    const uint8_t wanted = SelectedSecurityBits(Options());
    if (mStatus != 0 || wanted == 0)
        return;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgLockBits);
    p.LoadTimerSerReg(p.CalcTimerWert(PulseWidth()));
    SetDeviceMode(kModeSecurity);
    for (uint8_t k = 0; k < 3 && mStatus == 0; ++k) {
        const auto bit = static_cast<uint8_t>(1u << k);
        if ((wanted & bit) == 0 || (mConfigByte & bit) != 0)
            continue;
        p.SetAdress(k);
        p.LoadDataReg((mConfigByte & 0x07) | bit);
        if (PulseUntilSet(0, false))
            mConfigByte |= bit;
        else
            mStatus = -1;
    }
}

void P89C5xB::ProgrImpulseLong(unsigned long microseconds)
{
    mpPins->SetPgmImpHIGH_Activ();
    Wait(microseconds / 1000);
    mpPins->SetPgmImpLOW_Activ();
}

void P89C5xB::ExtraErasePulse(uint16_t checkMode)
{
    HDWAPI& p = *mpPins;
    SetDeviceMode(kModeErase);
    p.SetAdress(4);
    p.Reset_Cel();
    ProgrImpulse();
    p.Set_Cel();
    Wait(0);
    SetDeviceMode(checkMode);
    p.SetReadbackChannel(0);
}

void P89C5xB::EraseChip()
{
    HDWAPI& p = *mpPins;
    p.SetReadbackChannel(0);
    SetDeviceMode(kModeWrite);
    p.LoadTimerSerReg(p.CalcTimerWert(8));
    p.LoadDataReg(0);
    p.SetEndo();
    // Pre-programming with 0: the code memory, then the second area.
    const auto preprogram = [&](uint32_t last) {
        for (uint32_t a = 0; a <= last && mStatus == 0; ++a) {
            if (Cancel() != 0) {
                mStatus = -1;
                break;
            }
            p.SetAdress(a);
            p.Reset_Cel();
            ProgrImpulse();
            p.Set_Cel();
        }
    };
    preprogram(mpCfg->LastAddr);
    p.ResetEndo();
    SetDeviceMode(kModeWriteSecond);
    p.SetEndo();
    preprogram(kSecondAreaSize - 1);
    p.ResetEndo();
    if (mStatus == 0) {
        SetDeviceMode(kModeErase);
        p.SetAdress(0);
        p.Reset_Cel();
        ProgrImpulseLong(190000);
        p.Set_Cel();
        Wait(0);
        // The check, then the blank verify, with extra pulses until they pass: at most 255 in all.
        p.LoadTimerSerReg(p.CalcTimerWert(15000));
        SetDeviceMode(kModeEraseCheck);
        p.SetReadbackChannel(0);
        int extra = 0;
        while (mStatus == 0 && !ComparatorAt(0)) {
            if (Cancel() != 0 || ++extra > kMaxErasePulses)
                mStatus = -1;
            else
                ExtraErasePulse(kModeEraseCheck);
        }
        p.LoadDataReg(mpCfg->BlankValue);
        SetDeviceMode(kModeEraseVerify);
        p.SetReadbackChannel(0);
        for (uint32_t a = 0; a <= mpCfg->LastAddr && mStatus == 0;) {
            if (ComparatorAt(a))
                ++a;
            else if (Cancel() != 0 || ++extra > kMaxErasePulses)
                mStatus = -1;
            else
                ExtraErasePulse(kModeEraseVerify);
        }
    }
    // The closing pulse whatever the status.
    SetDeviceMode(kModeEraseFinal);
    p.Reset_Cel();
    ProgrImpulseLong(290000);
    p.Set_Cel();
    Wait(0);
    Wait(10);
}
