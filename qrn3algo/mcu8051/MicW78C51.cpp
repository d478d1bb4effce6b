#include "MicW78C51.h"

#include "HdwTiming.h"

namespace {

constexpr unsigned long kCurrent = 0xFFFFFFFFu;
constexpr unsigned long kVcp1Vcc = 0x200;
constexpr unsigned long kVcp2Vpp = 0x10;
constexpr unsigned short kGnd = 0x800;
constexpr unsigned long kSecurity = 0xFFFF;

using W = MicW78C51;

// Constant tables (a member pointer of a derived class converts at load time).
// clang-format off
const TagBatch kReadBatch[] = {
    {0x1, AsBatchOperation(&W::ReadMem), 0},
    {0, nullptr, 0},
};
const TagBatch kVerifyBatch[] = {
    {0x1, AsBatchOperation(&W::ReadMem), 3},
    {0, nullptr, 0},
};
const TagBatch kBlankCheckBatch[] = {
    {kBatchAlways, AsBatchOperation(&W::ReadMem), 4},
    {0, nullptr, 0},
};
const TagBatch kProgramBatch[] = {
    {kBatchAlways, AsBatchOperation(&W::VerifyDeviceId), 0},
    {0x1, AsBatchOperation(&W::ProgramMem), 0},
    {0x1, AsBatchOperation(&W::NewPostVerify), 0},
    {0x40, AsBatchOperation(&W::ProgramLockBit), 6},
    {0x20, AsBatchOperation(&W::ProgramLockBit), 5},
    {0, nullptr, 0},
};
const TagBatch kEraseBatch[] = {
    {kBatchAlways, AsBatchOperation(&W::EraseMem), 0},
    {kBatchAlways, AsBatchOperation(&W::NewPostBlankCheck), 0},
    {0, nullptr, 0},
};
// clang-format on

} // namespace

MicW78C51::MicW78C51(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Mic8751(hdw, devicePara, ui)
{
    pReadBatch = kReadBatch;
    pVerifyBatch = kVerifyBatch;
    pBlankCheckBatch = kBlankCheckBatch;
    pProgramBatch = kProgramBatch;
    pEraseBatch = kEraseBatch;
}

void MicW78C51::ShortDelay()
{
    ShortT.SetDelayCount(2);
    ShortT.delay();
}

void MicW78C51::SetBitMask(const char* mode)
{
    if (mode == nullptr)
        return;
    Hdw& h = *mpHdw;
    mode[0] == '0' ? h.ResetP3_0() : h.SetP3_0();
    mode[1] == '0' ? h.ResetP3_1() : h.SetP3_1();
    mode[2] == '0' ? h.ResetP3_2() : h.SetP3_2();
    mode[3] == '0' ? h.ResetP3_3() : h.SetP3_3();
}

void MicW78C51::ReadSetup()
{
    Hdw& h = *mpHdw;
    h.LedBusyOn();
    h.ResetVcp1_OE();
    h.ResetVcp2_OE();
    h.ResetGnd_OE();
    h.ResetEndo();
    h.ConfigGndDriverReg(kGnd);
    h.ConfigVcp1DriverReg(kVcp1Vcc);
    h.ConfigVcp2DriverReg(kVcp2Vpp);
    h.SelectPgmImpPin(1);
    h.SetVcp1(mpCfg->Voltage0);
    if (mVcp2Level > 0.0f)
        h.SetVcp2(mVcp2Level);
    cpu.delay(10);
    h.ResetEN_PSEN_RST();
    h.SetPgmImpLOW_Activ();
    h.SetP3_7();
    SetBitMask("0000");
    h.SetLvpp();
    h.SetEnLvpp();
    h.SetAdress(0);
    QuarzOn();
    h.SetGnd_OE();
    h.SetVcp1_OE();
}

void MicW78C51::AfterReadSetup()
{
    Hdw& h = *mpHdw;
    h.ResetVcp2_OE();
    h.ResetEndo();
    cpu.delay(10);
    h.SetAdress(0);
    h.ResetEnLvpp();
    SetBitMask("0000");
    h.SetEN_PSEN_RST();
    h.ResetVcp1_OE();
    h.ResetGnd_OE();
    QuarzOff();
    h.SetPgmImpHIGH_Activ();
    h.ResetP3_7();
    h.LedReadyOn();
    mVcp2Level = 0.0f;
}

uint8_t MicW78C51::ReadCycle(unsigned long address, bool pulseHigh)
{
    Hdw& h = *mpHdw;
    h.SetAdress(address);
    if (pulseHigh)
        h.SetPgmImpHIGH_Activ();
    h.SetP3_3();
    ShortDelay();
    h.ResetP3_7();
    ShortDelay();
    h.ResetP3_3();
    const auto b = static_cast<uint8_t>(h.ReadEpromData());
    h.SetP3_7();
    if (pulseHigh)
        h.SetPgmImpLOW_Activ();
    return b;
}

uint8_t MicW78C51::ReadDataWord(unsigned long address) { return ReadCycle(address, false); }

uint16_t MicW78C51::GetDeviceId()
{
    const uint8_t low = ReadCycle(0, true);
    const uint8_t high = ReadCycle(1, true);
    return static_cast<uint16_t>(low | high << 8);
}

short MicW78C51::VerifyDeviceId(unsigned char*, unsigned short)
{
    ReadSetup();
    SetBitMask("1000");
    const uint16_t id = GetDeviceId();
    AfterReadSetup();
    ShowDeviceID(static_cast<unsigned long>((id & 0xFF) << 8 | id >> 8), 2);
    if (id != (mpCfg->ExpectedSignature & 0xFFFF)) {
        ErrorInfo.ErrCode = kWrongDeviceId;
        ErrorInfo.ErrKind = 8;
        return 1;
    }
    ErrorInfo.ErrCode = 0;
    ErrorInfo.ErrKind = 0;
    return 0;
}

short MicW78C51::ReadMem(unsigned char* buffer, unsigned short mode)
{
    ReadSetup();
    short result = 0;
    while (SetNextAdr() != 0) {
        const unsigned long offset = GetPufferAdr();
        const uint8_t b = ReadCycle(GetEpAdr(), true);
        bool mismatch = false;
        uint32_t expected = 0;
        if (mode == 0) {
            buffer[offset] = b;
        } else if (mode == 3) {
            expected = buffer[offset];
            mismatch = expected != b;
        } else if (mode == 4) {
            expected = mpCfg->BlankValue;
            mismatch = expected != b;
        }
        ShowAdr(1, kCurrent, 0);
        if (mismatch) {
            RecordCompareError(static_cast<uint32_t>(offset), expected, b);
            result = 1;
        } else if (Cancel() != 0) {
            result = 1;
        }
        if (result != 0) {
            ShowAdr(0, kCurrent, 0);
            break;
        }
    }
    AfterReadSetup();
    return result;
}

short MicW78C51::ProgPulse(unsigned long micros)
{
    mpHdw->LoadTimerSerReg(mpHdw->CalcTimerWert(micros));
    mpHdw->SetReadbackChannel(6);
    mpHdw->StartPgmImpuls();
    return WaitPulseEnd(mpHdw) ? 1 : 0;
}

short MicW78C51::ProgramMem(unsigned char* buffer, unsigned short)
{
    mVcp2Level = mpCfg->Voltage2;
    ReadSetup();
    mpHdw->SetVcp2_OE();
    cpu.delay(40);
    const uint16_t attempts = static_cast<uint16_t>(mpCfg->PulseCount & 0xFFFF);
    short result = 0;
    while (SetNextAdr() != 0) {
        const unsigned long offset = GetPufferAdr();
        const unsigned long address = GetEpAdr();
        const uint8_t data = buffer[offset];
        mpHdw->SetAdress(address);
        mpHdw->LoadDataReg(data);
        uint8_t back = static_cast<uint8_t>(~data);
        for (uint16_t i = 0; i < attempts && back != data; ++i) {
            mpHdw->SetEndo();
            ShortDelay();
            ProgPulse(mpCfg->PulseTime);
            ShortDelay();
            mpHdw->ResetEndo();
            ShortDelay();
            back = ReadDataWord(address);
        }
        ShowAdr(1, kCurrent, 0);
        if (back != data) {
            RecordCompareError(static_cast<uint32_t>(offset), data, back);
            result = 1;
        } else if (Cancel() != 0) {
            result = 1;
        }
        if (result != 0) {
            ShowAdr(0, kCurrent, 0);
            break;
        }
    }
    AfterReadSetup();
    return result;
}

long MicW78C51::FirstNotBlank()
{
    for (unsigned long a = 0; a <= mpCfg->LastAddr; ++a) {
        mpHdw->SetAdress(a);
        ShortDelay();
        mpHdw->SetP3_3();
        ShortDelay();
        mpHdw->ResetP3_7();
        ShortDelay();
        mpHdw->ResetP3_3();
        const bool equal = mpHdw->DataIsEqual() != 0;
        mpHdw->SetP3_7();
        if (!equal)
            return static_cast<long>(a);
    }
    return -1;
}

short MicW78C51::EraseMem(unsigned char*, unsigned short)
{
    mVcp2Level = kEraseVolts;
    ReadSetup();
    SetBitMask("1000");
    mpHdw->SetVcp2_OE();
    cpu.delay(40);
    mpHdw->LoadDataReg(mpCfg->BlankValue);
    const uint16_t passes = static_cast<uint16_t>(mpCfg->PulseCount & 0xFFFF);
    long left = 0;
    for (uint16_t i = 0; i < passes && left >= 0; ++i) {
        mpHdw->SetAdress(0);
        ShortDelay();
        mpHdw->SetEndo();
        ShortDelay();
        ProgPulse(50000);
        mpHdw->ResetEndo();
        ShortDelay();
        left = FirstNotBlank();
    }
    if (left >= 0) {
        // Says where the erase did not reach; Erase keeps it.
        const uint32_t a = static_cast<uint32_t>(left);
        RecordCompareError(a, mpCfg->BlankValue, ReadDataWord(a));
    }
    AfterReadSetup();
    if (left >= 0)
        return 1;
    ReadSetup();
    mpHdw->SetPgmImpHIGH_Activ();
    const uint8_t security = ReadDataWord(kSecurity);
    mpHdw->SetPgmImpLOW_Activ();
    SetBitMask("1000");
    const uint16_t id = GetDeviceId();
    AfterReadSetup();
    return security != 0xFF || id == 0xFFFF ? 1 : 0;
}

short MicW78C51::ProgramLockBit(unsigned char*, unsigned short n)
{
    const uint8_t mask = n == 5 ? 0x01 : 0x02;
    mVcp2Level = mpCfg->Voltage2;
    ReadSetup();
    mpHdw->SetVcp2_OE();
    cpu.delay(40);
    const uint16_t attempts = static_cast<uint16_t>(mpCfg->PulseCount & 0xFFFF);
    uint16_t made = 0;
    bool pending = true;
    bool idCheck = false;
    while (pending && made < attempts) {
        mpHdw->SetAdress(kSecurity);
        while (pending && made < attempts) {
            mpHdw->LoadDataReg(static_cast<unsigned short>(0xFF & ~mask));
            mpHdw->SetEndo();
            ShortDelay();
            for (int i = 0; i < 4; ++i) {
                ProgPulse(mpCfg->PulseTime);
                ShortDelay();
            }
            mpHdw->ResetEndo();
            ShortDelay();
            ++made;
            const uint8_t back = ReadDataWord(kSecurity);
            pending = (back & mask) != 0 && !(mask == 0x01 && back == 0xFF);
            idCheck = mask == 0x01 && back == 0xFF;
        }
        if (idCheck) {
            // Lock bit 1 hides the device ID once it works.
            AfterReadSetup();
            ReadSetup();
            SetBitMask("1000");
            pending = GetDeviceId() != 0xFFFF;
            idCheck = false;
        }
    }
    AfterReadSetup();
    return pending ? 1 : 0;
}

short MicW78C51::NewPostVerify(unsigned char* buffer, unsigned short)
{
    SetEpNumber(1);
    return PostVerify(buffer) < 0 ? 1 : 0;
}

short MicW78C51::NewPostBlankCheck(unsigned char*, unsigned short) { return PostBlankCheck() == 0 ? 1 : 0; }

short MicW78C51::Read(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    const short r = BatchRun(pReadBatch, buffer);
    if (r == 0) {
        FinishEpAction();
        return 0;
    }
    return r == 1 ? static_cast<short>(GetEpNumber()) : r;
}

short MicW78C51::Verify(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    if (BatchRun(pVerifyBatch, buffer) != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short MicW78C51::Program(unsigned char* buffer)
{
    if (!Usable() || buffer == nullptr)
        return -1;
    if (BatchRun(pProgramBatch, buffer) != 0)
        return -1;
    FinishEpAction();
    return 0;
}

short MicW78C51::BlankCheck()
{
    if (!Usable())
        return -1;
    const uint32_t mask = mpCfg->SelectedOptions;
    mpCfg->SelectedOptions = 0xFFFFFFFFu;
    const short r = BatchRun(pBlankCheckBatch, nullptr);
    mpCfg->SelectedOptions = mask;
    if (r != 0)
        return -1;
    FinishEpAction();
    return 1;
}

short MicW78C51::Erase()
{
    if (!Usable())
        return -1;
    if (BatchRun(pEraseBatch, nullptr) != 0)
        return -1; // the error block says why
    ErrorInfo.ErrCode = 0;
    ErrorInfo.ErrKind = 0;
    return 0;
}
