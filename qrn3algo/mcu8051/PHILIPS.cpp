#include "PHILIPS.h"

#include <algorithm>

#include "AlgoAddressManager.h"
#include "HdwTiming.h"

namespace {

constexpr int kActionVerify = 2346;
constexpr int kMsgReg0 = 2358, kMsgReg1 = 2359, kMsgLock = 2317;

} // namespace

PHILIPS::PHILIPS(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (devicePara != nullptr && hdw != nullptr) {
        mpCfg = CfgRecordAs<PHILIPS_CFG_STRUCT>(devicePara->CfgStruct);
        mpHdw = hdw;
        if (TAG_BUFFER_RANGE* r = CurrentRange())
            r->BufStart = 0;
    }
}

int PHILIPS::Init()
{
    mReady = mpCfg != nullptr && mpHdw != nullptr && mDc.Init(mpHdw, &mpCfg->Dc) != 0;
    return mReady ? 1 : 0;
}

bool PHILIPS::BeginAction(bool needsBuffer)
{
    // A resume point counts only for a caller that asks to continue.
    if (ErrorInfo.ErrWord == 0)
        ResumeAddress() = 0;
    if (needsBuffer && (pUiData == nullptr || pUiData->BufSize <= static_cast<int32_t>(kReg1))) {
        Q4ShowMessage(kMsgBufferOutsideRange);
        return false;
    }
    return true;
}

short PHILIPS::Walk(Op op, unsigned char* buffer, uint16_t first, uint16_t last, bool registers, bool reportStart)
{
    const bool resumable = op == Op::Verify || op == Op::Blank;
    uint32_t start = first;
    if (resumable && ResumeAddress() > start) {
        if (ResumeAddress() > last)
            return 0;
        start = ResumeAddress();
    }
    if (reportStart)
        ShowAdr(0, start, 0);
    const auto blank = static_cast<uint8_t>(mpCfg->BlankValue & 0xFF);
    for (uint32_t a = start; a <= last; ++a) {
        const auto address = static_cast<uint16_t>(a);
        if (Cancel() != 0) {
            ShowAdr(0, a, 0);
            return -1;
        }
        ShowAdr(1, a, 0);
        switch (op) {
        case Op::Read:
            buffer[a] = ReadDataByte(address);
            break;
        case Op::Program:
            if (WriteDataByte(address, buffer[a]) != 0) {
                if (!registers)
                    ShowAdr(0, a, 0);
                return -1;
            }
            break;
        case Op::Verify: {
            const uint8_t d = ReadDataByte(address);
            if (d != buffer[a]) {
                ResumeAddress() = a + 1;
                if (registers) {
                    Q4ShowMessage(kMsgReg0, static_cast<long>(buffer[a]), static_cast<long>(d));
                    return -1;
                }
                RecordCompareError(a, buffer[a], d);
                ShowAdr(0, a, 0);
                return -1;
            }
            break;
        }
        case Op::Blank:
        default:
            if (ReadDataByte(address) != blank) {
                const uint8_t d = ReadDataByte(address);
                ResumeAddress() = a + 1;
                if (registers)
                    Q4ShowMessage(a == kReg0 ? kMsgReg0 : kMsgReg1, static_cast<long>(mpCfg->BlankValue),
                                  static_cast<long>(d));
                else
                    RecordCompareError(a, mpCfg->BlankValue, d);
                ShowAdr(0, a, 0);
                return -1;
            }
            break;
        }
    }
    ShowAdr(0, last, 0);
    return 0;
}

short PHILIPS::Read(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr || !BeginAction(true))
        return -1;
    // No memory lies between the code and the parameter bytes: a Read gives it the erased value.
    if (mpCfg->CodeLast < kParamFirst)
        std::fill(buffer + mpCfg->CodeLast + 1, buffer + kParamFirst, static_cast<uint8_t>(mpCfg->BlankValue & 0xFF));
    mDc.ConfigVxx();
    ReadSetup();
    const uint32_t offered = mpCfg->AvailOptions;
    short r = 0;
    if (offered & kAreaCode)
        r = Walk(Op::Read, buffer, 0, static_cast<uint16_t>(mpCfg->CodeLast), false, false);
    if (r == 0 && (offered & kAreaParams))
        r = Walk(Op::Read, buffer, kParamFirst, kParamLast, false, true);
    if (r == 0)
        r = Walk(Op::Read, buffer, kReg0, kReg1, true, true);
    ShutDown();
    if (r != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short PHILIPS::Program(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr || !BeginAction(true))
        return -1;
    mDc.ConfigVxx();
    ProgramSetup();
    const unsigned short device = GetEpNumber();
    const uint32_t selected = mpCfg->SelectedOptions;
    const auto codeLast = static_cast<uint16_t>(mpCfg->CodeLast);
    short r = 0;
    if (selected & kAreaCode)
        r = Walk(Op::Program, buffer, 0, codeLast, false, false);
    if (r == 0 && (selected & kAreaParams))
        r = Walk(Op::Program, buffer, kParamFirst, kParamLast, false, true);
    if (r == 0)
        r = Walk(Op::Program, buffer, kReg0, kReg0, true, true);
    if (r == 0) {
        SetEpNumber(device);
        SetActionText(kActionVerify);
        if (selected & kAreaCode)
            r = Walk(Op::Verify, buffer, 0, codeLast, false, false);
        if (r == 0 && (selected & kAreaParams))
            r = Walk(Op::Verify, buffer, kParamFirst, kParamLast, false, true);
        if (r == 0)
            r = Walk(Op::Verify, buffer, kReg0, kReg0, true, true);
        if (r == 0)
            r = ProgrLockBits(buffer);
    }
    ShutDown();
    if (r != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short PHILIPS::Verify(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr || !BeginAction(true))
        return -1;
    mDc.ConfigVxx();
    VerifySetup();
    const uint32_t selected = mpCfg->SelectedOptions;
    const bool cont = ErrorInfo.ErrWord != 0;
    short r = 0;
    if ((selected & kAreaCode) && !(cont && ErrorInfo.ErrAddr >= mpCfg->LastAddr))
        r = Walk(Op::Verify, buffer, 0, static_cast<uint16_t>(mpCfg->CodeLast), false, false);
    if (r == 0 && (selected & kAreaParams) && !(cont && ErrorInfo.ErrAddr > 0xFCFE))
        r = Walk(Op::Verify, buffer, kParamFirst, kParamLast, false, true);
    if (r == 0) {
        ErrorInfo.ErrAddr = mpCfg->LastAddr + 1;
        SetEpNumber(1);
        r = Walk(Op::Verify, buffer, kReg0, kReg0, true, true);
    }
    if (r == 0)
        r = VerifyLockBits(buffer);
    ShutDown();
    if (r != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short PHILIPS::BlankCheck()
{
    if (!Usable() || !BeginAction(false))
        return -1;
    mDc.ConfigVxx();
    BCheckSetup();
    const bool cont = ErrorInfo.ErrWord != 0;
    short r = 0;
    // The code area is offered by 0x400 (0x800 is the parameter area).
    if ((mpCfg->AvailOptions & kAreaCode) && !(cont && ErrorInfo.ErrAddr >= mpCfg->LastAddr))
        r = Walk(Op::Blank, nullptr, 0, static_cast<uint16_t>(mpCfg->CodeLast), false, false);
    if (r == 0) {
        ErrorInfo.ErrAddr = mpCfg->LastAddr + 1;
        SetEpNumber(1);
        r = Walk(Op::Blank, nullptr, kReg0, kReg1, true, true);
    }
    ShutDown();
    if (r != 0)
        return -1;
    FinishEpAction();
    return 1;
}

// ---- P87LPC762 -----------------------------------------------------------

void P87LPC762::LoadData(uint8_t value)
{
    Hdw& h = *mpHdw;
    h.SetEnSDataIn();
    for (int i = 0; i < 8; ++i) {
        ((value >> i) & 1) ? h.SetSDataIn() : h.ResetSDataIn();
        h.ResetSclk();
        h.SetSclk();
        cpu.delay(0);
    }
    h.ResetEnSDataIn();
    cpu.delay(0);
}

uint8_t P87LPC762::ReadData()
{
    Hdw& h = *mpHdw;
    uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
        h.ResetSclk();
        if ((h.Busy() & 0xFF) != 0)
            value = static_cast<uint8_t>(value | (1u << i));
        h.SetSclk();
        cpu.delay(0);
    }
    cpu.delay(0);
    return value;
}

void P87LPC762::LoadAddr(uint16_t address)
{
    if (address == mCurAddr)
        return;
    if (address == static_cast<uint16_t>(mCurAddr + 1)) {
        LoadData(IncAddr);
    } else {
        if ((address >> 8) != (mCurAddr >> 8)) {
            LoadData(AddrHigh);
            LoadData(static_cast<uint8_t>(address >> 8));
        }
        LoadData(AddrLow);
        LoadData(static_cast<uint8_t>(address));
    }
    mCurAddr = address;
}

uint8_t P87LPC762::ReadDataByte(uint16_t address)
{
    LoadAddr(address);
    LoadData(ReadCmd);
    return ReadData();
}

short P87LPC762::WriteDataByte(uint16_t address, uint8_t data)
{
    LoadAddr(address);
    LoadData(LoadDataCmd);
    LoadData(data);
    LoadData(ProgramCmd);
    cpu.delay(0);
    LoadData(EndCmd);
    return 0;
}

void P87LPC762::Setup(float vcc, float vpp)
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    mCurAddr = 0xF000;
    h.SetReadbackChannel(10);
    h.SetSclk();
    mDc.SetVcc(vcc);
    mDc.SetVpp(vpp);
    mDc.SetGnd_OE();
    cpu.delay(100);
    h.SetEnRst();
    mDc.SetVcc_OE();
    cpu.delay(0);
    h.ResetEnRst();
    mDc.SetVpp_OE();
    cpu.delay(0);
    h.SetEnSclk();
    cpu.delay(20);
}

void P87LPC762::ShutDown()
{
    Hdw& h = *mpHdw;
    mDc.ResetVpp_OE();
    h.SetEnRst();
    h.ResetEnSclk();
    mDc.ResetVcc_OE();
    h.ResetEnRst();
    h.ResetSclk();
    cpu.delay(100);
    mDc.ResetGnd_OE();
    h.LedReadyOn();
}

short P87LPC762::ProgrLockBits(unsigned char* buffer)
{
    ShowAdr(0, kReg1, 0);
    if (Cancel() != 0)
        return -1;
    const auto v = static_cast<uint8_t>(buffer[kReg1] | 0x3F);
    WriteDataByte(kReg1, v);
    const uint8_t read = ReadDataByte(kReg1);
    if (read == v)
        return 0;
    Q4ShowMessage(kMsgLock);
    ReportControlByte(ErrorInfo, kReg1, v, read);
    return -1;
}

short P87LPC762::VerifyLockBits(unsigned char* buffer)
{
    if (ResumeAddress() > kReg1)
        return 0;
    ShowAdr(0, kReg1, 0);
    if (Cancel() != 0)
        return -1;
    const auto expected = static_cast<uint8_t>(buffer[kReg1] | 0x3F);
    const auto read = static_cast<uint8_t>(ReadDataByte(kReg1) | 0x3F);
    if (expected == read)
        return 0;
    Q4ShowMessage(kMsgLock);
    ReportControlByte(ErrorInfo, kReg1, expected, read);
    ResumeAddress() = kReg1 + 1u;
    return -1;
}
