#include "IS89C51.h"

namespace {

constexpr int kMsgLockBits = 2317;
constexpr int kTextProgram = 2343;

// Command bytes.
constexpr uint8_t kCmdRead = 0x00, kCmdProgram = 0x40, kCmdSignature = 0x90, kCmdErase = 0x20;
constexpr uint8_t kCmdEraseVerify = 0xA0, kConfirm = 0xD0;
constexpr uint8_t kCmdLock[] = {0x60, 0x70, 0x80};

} // namespace

IS89C51::IS89C51(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCU_XX(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpDevCfg = CfgRecordAs<AT89C51RC_CFG_STRUCT>(devicePara->CfgStruct);
    mModePinMask = 0;
}

IS89C51::~IS89C51()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
}

void IS89C51::Command(uint8_t command)
{
    HDWAPI& p = *mpPins;
    p.LoadDataReg(command);
    p.ResetP2_6();
    p.SetP2_6();
}

void IS89C51::PowerOn()
{
    HDWAPI& p = *mpPins;
    p.SetEnLvpp();
    p.SelectPgmImpPin(1);
    mDc.SetVcc_OE();
    p.SetQuarz(1);
    p.SetLvpp();
    p.SetPgmImpLOW_Activ();
    p.SetP3_6();
    p.SetP3_7();
    p.SetP2_6();
    p.SetP2_7();
    mDc.SetVpp_OE();
    Wait(40);
    mDc.SetVcc(kRunVcc);
    Wait(40);
    // A margin pass reads at its own Vcc.
    if (mMarginVcc != 0.0f) {
        mDc.SetVcc(mMarginVcc);
        Wait(40);
    }
}

void IS89C51::PowerOff()
{
    HDWAPI& p = *mpPins;
    mDc.ResetVpp_OE();
    Wait(40);
    p.ResetEndo();
    p.SetAdress(0);
    SetDeviceMode(0x0000);
    Wait(0);
    p.ResetP2_7();
    p.ResetP2_6();
    p.ResetP3_7();
    p.ResetP3_6();
    p.SetPgmImpHIGH_Activ();
    p.ResetLvpp();
    p.ResetQuarz();
    mDc.ResetVcc_OE();
    p.SelectPgmImpPin(0);
    p.ResetEnLvpp();
}

void IS89C51::ReadSetup()
{
    HDWAPI& p = *mpPins;
    p.LoadDataReg(kCmdRead);
    p.SetEndo();
    p.ResetP2_6();
    p.SetP2_6();
    p.ResetEndo();
    ShortWait(2);
}

void IS89C51::ProgrSetup() { mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth())); }

void IS89C51::SetAddress(uint32_t address) { mpPins->SetAdress(address); }

uint8_t IS89C51::ReadDataByte(uint32_t address)
{
    HDWAPI& p = *mpPins;
    SetAddress(address);
    p.ResetP2_7();
    const auto value = static_cast<uint8_t>(p.ReadEpromData());
    p.SetP2_7();
    return value;
}

void IS89C51::WriteDataByte(uint32_t address, uint8_t byte)
{
    HDWAPI& p = *mpPins;
    p.SetAdress(address);
    p.LoadDataReg(kCmdProgram);
    p.SetEndo();
    p.ResetP2_6();
    p.SetP2_6();
    p.LoadDataReg(byte);
    SetVppHigh();
    ProgrImpulse();
    SetVppLow();
    p.ResetEndo();
}

void IS89C51::EraseCommand()
{
    HDWAPI& p = *mpPins;
    Command(kCmdErase);
    p.LoadDataReg(kConfirm);
    SetVppHigh();
    p.SetPgmImpHIGH_Activ();
    Wait(200);
    p.SetPgmImpLOW_Activ();
    SetVppLow();
}

void IS89C51::CheckSignature()
{
    HDWAPI& p = *mpPins;
    mSignature = 0;
    p.LoadDataReg(kCmdSignature);
    p.SetEndo();
    p.ResetP2_6();
    p.SetP2_6();
    p.ResetEndo();
    ShortWait(2);
    ReadSignatureAt(0x32);
    // The third byte 0xAA marks the part that programs at 12 V.
    if ((mSignature & 0xFF) == 0xAA)
        mHighVpp = 1;
    mCheckIdent = 0;
}

void IS89C51::ProgrLockBit(int n)
{
    if (n < 1 || n > 3)
        return;
    HDWAPI& p = *mpPins;
    p.SetEndo();
    for (int i = 0; i < 10; ++i) {
        Command(kCmdLock[n - 1]);
        p.LoadDataReg(kConfirm);
        SetVppHigh();
        p.SetPgmImpHIGH_Activ();
        p.SetPgmImpLOW_Activ();
        SetVppLow();
    }
    p.ResetEndo();
}

void IS89C51::ProgrConfigBits()
{
    const int level = SelectedLockLevel(Options());
    if (level == 0)
        return;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgLockBits);
    mDc.SetVcc(kRunVcc);
    for (int n = 1; n <= level && mStatus == 0; ++n)
        ProgrLockBit(n);
}

void IS89C51::EraseChip()
{
    HDWAPI& p = *mpPins;
    p.LoadTimerSerReg(p.CalcTimerWert(PulseWidth()));
    p.SetEndo();
    EraseCommand();
    EraseCommand();
    p.ResetEndo();
    // Pre-programming: always the first 8 KB.
    for (uint32_t a = 0; a < kPreprogramSize && mStatus == 0; ++a) {
        if (Cancel() != 0) {
            mStatus = -1;
            return;
        }
        WriteDataByte(a, 0x00);
    }
    for (int n = 1; n <= 3 && mStatus == 0; ++n)
        ProgrLockBit(n);
    if (mStatus != 0)
        return;
    // Erase, then verify from the address that failed, at most 50 times.
    int failures = 0;
    uint32_t address = 0;
    while (address <= mpCfg->LastAddr && failures < kMaxEraseFailures && mStatus == 0) {
        if (Cancel() != 0) {
            mStatus = -1;
            return;
        }
        p.SetEndo();
        EraseCommand();
        p.SetEndo();
        Command(kCmdEraseVerify);
        p.ResetEndo();
        p.SetReadbackChannel(0);
        p.LoadDataReg(mpCfg->BlankValue);
        for (; address <= mpCfg->LastAddr; ++address) {
            ShowAdr(1, address, 0);
            SetAddress(address);
            p.Reset_Oel();
            ShortWait(14);
            const bool blank = p.DataIsEqual() != 0;
            p.Set_Oel();
            if (!blank) {
                ++failures;
                break;
            }
        }
    }
    if (failures < kMaxEraseFailures)
        ShowAdr(0, address - 1, 0);
    else
        mStatus = -1;
    Wait(150);
}
