#include "GMS97C1051.h"

#include "HdwTiming.h"

namespace {

constexpr int kMsgLockBits = 2317;
constexpr int kTextProgram = 2343;
constexpr unsigned long kCurrent = 0xFFFFFFFFu;

// Mode words (P3.7, P3.5, P3.4, P3.3).
constexpr uint16_t kIdle = 0x0000, kRead = 0xA000, kWrite = 0xB000, kTable = 0x9000;
constexpr uint16_t kLock[] = {0x1800, 0xB800};

} // namespace

GMS97C1051::GMS97C1051(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCU_XX(hdw, devicePara, ui)
{
    // The loader fills the power pins and pulse words of the Q3 record behind the plain
    // record's stamp; the record buffer holds any record.
    void* record = devicePara != nullptr ? devicePara->CfgStruct : nullptr;
    if (mpCfg == nullptr && CfgRecordAs<XX_CFG_STRUCT>(record) != nullptr &&
        CfgRecordAs<XX_Q4CFG_STRUCT>(record) == nullptr)
        mpCfg = reinterpret_cast<XX_Q3CFG_STRUCT*>(record);
    mModePinMask = 0xB800;
}

GMS97C1051::~GMS97C1051()
{
    if (mPowered != 0 && mpPins)
        ShutDown();
}

void GMS97C1051::PowerOn()
{
    HDWAPI& p = *mpPins;
    SetDeviceMode(kIdle);
    p.SelectPgmImpPin(1);
    p.SetRst();
    p.SetLvcc();
    p.SetQuarz(1);
    mDc.SetVcc_OE();
    p.SetP3_0();
    p.ResetRst();
    Wait(20);
    p.SetRst();
    p.SetPgmImpLOW_Activ();
    p.ResetP3_0();
    mXtalLevel = 0;
    mAddrCounter = 0;
    Wait(40);
}

void GMS97C1051::PowerOff()
{
    HDWAPI& p = *mpPins;
    mDc.ResetVpp_OE();
    Wait(10);
    p.ResetEndo();
    SetDeviceMode(kIdle);
    Wait(0);
    p.ResetP3_0();
    p.SetPgmImpHIGH_Activ();
    mDc.ResetVcc_OE();
    p.ResetQuarz();
    p.ResetLvcc();
    p.ResetRst();
    p.SelectPgmImpPin(0);
}

void GMS97C1051::ResetAddress()
{
    HDWAPI& p = *mpPins;
    p.SetP3_0();
    ShortWait(14);
    p.ResetRst();
    Wait(20);
    p.SetRst();
    ShortWait(14);
    p.ResetP3_0();
    ShortWait(14);
    mXtalLevel = 0;
    mAddrCounter = 0;
}

void GMS97C1051::AdvanceAddr()
{
    HDWAPI& p = *mpPins;
    if (mXtalLevel != 0) {
        p.ResetP3_0();
        mXtalLevel = 0;
    } else {
        p.SetP3_0();
        mXtalLevel = 1;
    }
    ShortWait(14);
    ++mAddrCounter;
}

void GMS97C1051::SetAddress(uint32_t address)
{
    // The counter never moves back.
    while (mAddrCounter < address)
        AdvanceAddr();
}

void GMS97C1051::ReadSetup()
{
    ResetAddress();
    SetDeviceMode(kRead);
    ShortWait(14);
}

void GMS97C1051::ProgrSetup()
{
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    ResetAddress();
    SetDeviceMode(kWrite);
    ShortWait(14);
    mDc.SetVpp_OE();
    Wait(20);
}

uint8_t GMS97C1051::ReadDataByte(uint32_t address)
{
    SetAddress(address);
    return static_cast<uint8_t>(mpPins->ReadEpromData());
}

void GMS97C1051::WriteDataByte(uint32_t address, uint8_t byte)
{
    HDWAPI& p = *mpPins;
    SetAddress(address);
    p.LoadDataReg(byte);
    p.SetEndo();
    ShortWait(14);
    ProgrImpulse();
    ShortWait(14);
    p.ResetEndo();
    ShortWait(14);
}

void GMS97C1051::ProgrImpulse()
{
    HDWAPI& p = *mpPins;
    p.SetReadbackChannel(6);
    for (int i = 0; i < kPulsesPerByte && mStatus == 0; ++i) {
        StopClock.Start();
        p.StartPgmImpuls();
        while (p.Busy() != 0) {
            if (StopClock.End() > static_cast<uint64_t>(kPulseTimeOutMs) || Cancel() != 0) {
                mStatus = -1;
                break;
            }
        }
        ShortWait(14);
    }
}

void GMS97C1051::CheckSignature()
{
    mSignature = 0;
    SetDeviceMode(kIdle);
    ShortWait(14);
    mSignature = static_cast<uint32_t>(ReadDataByte(0)) << 8 | ReadDataByte(1);
    ShowDeviceID(mSignature, 2);
    if (mCheckIdent != 0 && mSignature != mpCfg->DeviceId) {
        ErrorInfo.ErrExpected = mpCfg->DeviceId;
        ErrorInfo.ErrRead = mSignature;
        ErrorInfo.ErrKind = 2;
        ErrorInfo.ErrCode = 1;
        mStatus = -1;
    }
    mCheckIdent = 0;
}

void GMS97C1051::ProgrEncrTable(unsigned char* buffer)
{
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    ResetAddress();
    SetDeviceMode(kTable);
    ShortWait(14);
    mDc.SetVpp_OE();
    Wait(20);
    const uint32_t first = mpCfg->LastAddr + 1;
    for (uint32_t i = 0; i < kTableSize; ++i) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            mStatus = -1;
            break;
        }
        ShowAdr(1, kCurrent, 0);
        // The table lies behind the code memory; a buffer that stops short of it has none.
        uint8_t value = 0;
        if (!BufferByte(buffer, first + i, value))
            break;
        WriteDataByte(i, value);
        if (mStatus != 0) {
            ShowAdr(0, kCurrent, 0);
            break;
        }
    }
    mDc.ResetVpp_OE();
    Wait(40);
}

void GMS97C1051::ProgrConfigBits()
{
    if ((Options() & kOptLocks) == 0)
        return;
    // Lock bit 3 plays no part.
    const int level = (Options() & kOptLock2) ? 2 : (Options() & kOptLock1) ? 1 : 0;
    if (level == 0)
        return;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgLockBits);
    for (int n = 1; n <= level && mStatus == 0; ++n)
        ProgrLockBit(n);
}

void GMS97C1051::ProgrLockBit(int level)
{
    if (level < 1 || level > 2)
        return;
    mpPins->LoadTimerSerReg(mpPins->CalcTimerWert(PulseWidth()));
    SetDeviceMode(kLock[level - 1]);
    ShortWait(14);
    mDc.SetVpp_OE();
    Wait(20);
    ProgrImpulse();
    Wait(0);
    mDc.ResetVpp_OE();
    Wait(40);
}
