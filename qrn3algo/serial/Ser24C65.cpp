#include "Ser24C65.h"

#include "BasicIo.h"
#include "Hdw.h"

namespace {

// Modes of the area operations.
enum : short { kRead = 0, kVerify = 1, kBlank = 2, kProgram = 3, kErase = 4 };
constexpr int kModeTexts[] = {2540, 2539, 2537, 2538, 2536};

// Areas of AreaMask.
constexpr uint32_t kDataMemory = 0x1;
constexpr uint32_t kSecurity = 0x2;
constexpr uint32_t kHighEndurance = 0x10;

constexpr unsigned kWriteControl = 0xA0;
constexpr unsigned kReadControl = 0xA1;
constexpr unsigned kSetting = 0x80; // address high byte of the settings
constexpr unsigned kSecurityRead = 0xC0;
constexpr unsigned kHighEnduranceRead = 0x40;

} // namespace

Ser24C65::Ser24C65(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St24_25(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg65 = Cfg65();
}

// ---- I2C primitives -----------------------------------------------------------------------

void Ser24C65::I2C_Start()
{
    using namespace serpin;
    mHoldClock = 0;
    Disable();
    Apply(static_cast<unsigned short>(mPinState | DI));
    Apply(static_cast<unsigned short>(mPinState | CLK));
    Apply(static_cast<unsigned short>(mPinState & ~DI));
    Apply(static_cast<unsigned short>(mPinState & ~CLK));
    Enable();
}

void Ser24C65::I2C_Stop()
{
    using namespace serpin;
    Disable();
    Apply(static_cast<unsigned short>(mPinState | CLK));
    Apply(static_cast<unsigned short>(mPinState | DI));
    WaitMs(1);
    Enable();
}

void Ser24C65::I2C_PutAck()
{
    using namespace serpin;
    Disable();
    Apply(static_cast<unsigned short>(mPinState & ~DI));
    ClockPulse();
    Enable();
}

void Ser24C65::I2C_PutNoAck()
{
    using namespace serpin;
    Disable();
    Apply(static_cast<unsigned short>(mPinState | DI));
    ClockPulse();
    Enable();
}

int Ser24C65::I2C_GetAck()
{
    Disable();
    SetD0();
    const bool low = GetD0() == 0;
    ClockPulse();
    ResetD0();
    Enable();
    return low ? 1 : 0;
}

unsigned short Ser24C65::I2C_GetByte()
{
    Disable();
    const unsigned short v = ReadDATA_SEQ(0x80);
    Enable();
    return v;
}

void Ser24C65::I2C_PutByte(short value)
{
    Disable();
    WriteDATA_SEQ(static_cast<unsigned long>(value & 0xFF), 0x80, 1);
    Enable();
}

void Ser24C65::SetText(short mode)
{
    if (mode == static_cast<short>(mTextState))
        return;
    mTextState = static_cast<unsigned short>(mode);
    if (mode >= 0 && mode <= kErase)
        SetActionText(kModeTexts[mode]);
}

short Ser24C65::ReturnMinus1()
{
    AfterReadSetup();
    return -1;
}

bool Ser24C65::SendAcked(std::initializer_list<unsigned> bytes)
{
    for (unsigned b : bytes) {
        I2C_PutByte(static_cast<short>(b));
        if (I2C_GetAck() == 0)
            return false;
    }
    return true;
}

// ---- actions ------------------------------------------------------------------------------

short Ser24C65::Read(unsigned char* buffer)
{
    mTextState = kRead;
    return ReadAction(buffer, kRead);
}

short Ser24C65::Verify(unsigned char* buffer)
{
    mTextState = kVerify;
    return ReadAction(buffer, kVerify);
}

short Ser24C65::BlankCheck()
{
    mTextState = kBlank;
    return ReadAction(nullptr, kBlank) != 0 ? -1 : 1;
}

short Ser24C65::Program(unsigned char* buffer)
{
    mTextState = kProgram;
    return ProgramAction(buffer, kProgram);
}

short Ser24C65::Erase()
{
    mTextState = kErase;
    return ProgramAction(nullptr, kErase);
}

// The step index names the next area: an action run again resumes there.
short Ser24C65::RunAreas(const AreaStep (&steps)[3], unsigned char* buffer, short mode)
{
    if (mpCfg65 == nullptr)
        return -1;
    for (uint32_t& step = ErrorInfo.BatchStep; step < std::size(steps); ++step) {
        const AreaStep& area = steps[step];
        // A read takes the settings too: their bytes are in the range it fills.
        const bool settingRead = mode == kRead && area.Area != kDataMemory;
        if ((mpCfg65->SelectedOptions & area.Area) == 0 && !settingRead)
            continue;
        const unsigned short device = GetEpNumber();
        if (area.Address != nullptr) {
            SetEpAdr(mpCfg65->*area.Address);
            ShowAdr(0, 0xFFFFFFFFu, 0);
        }
        const short r = (this->*area.Operation)(buffer, mode);
        if (area.KeepDevice)
            SetEpNumber(device);
        if (r != 0)
            return r;
    }
    FinishEpAction();
    return 0;
}

short Ser24C65::ReadAction(unsigned char* buffer, short mode)
{
    static constexpr AreaStep kSteps[3] = {
        {kDataMemory, &Ser24C65::ReadMemory, nullptr, false},
        {kHighEndurance, &Ser24C65::ReadHighEndurance, &Ser24C65_CFG_STRUCT::C65Area2, false},
        {kSecurity, &Ser24C65::ReadSecurity, &Ser24C65_CFG_STRUCT::C65Area1, false},
    };
    return RunAreas(kSteps, buffer, mode);
}

short Ser24C65::ProgramAction(unsigned char* buffer, short mode)
{
    static constexpr AreaStep kSteps[3] = {
        {kHighEndurance, &Ser24C65::ProgramHighEndurance, nullptr, true},
        {kDataMemory, &Ser24C65::ProgramMemory, nullptr, false},
        {kSecurity, &Ser24C65::ProgramSecurity, nullptr, false},
    };
    return RunAreas(kSteps, buffer, mode);
}

// ---- data memory --------------------------------------------------------------------------

short Ser24C65::ReadMemory(unsigned char* buffer, short mode)
{
    if (mode != kRead && mode != kVerify && mode != kBlank)
        return -1;
    if (SetNextAdr() == 0)
        return 0;
    unsigned long a = GetEpAdr();
    if (a > mpCfg65->C65Area0)
        return 0;
    SetText(mode);
    ReadSetup();
    I2C_Start();
    if (!SendAcked({kWriteControl, static_cast<unsigned>(a >> 8) & 0x7F, static_cast<unsigned>(a) & 0xFF}))
        return ReturnMinus1();
    I2C_Start();
    if (!SendAcked({kReadControl}))
        return ReturnMinus1();
    for (;;) {
        const unsigned short read = I2C_GetByte();
        unsigned short expected = read;
        if (mode == kRead)
            SetDataWord(buffer, read);
        else
            expected = mode == kVerify ? GetDataWord(buffer) : mpCfg65->BlankValue;
        if (read != expected) {
            RecordCompareError(static_cast<uint32_t>(a), expected, read);
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return ReturnMinus1();
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            return ReturnMinus1();
        }
        ShowAdr(2, 0xFFFFFFFFu, 0);
        bool last = a >= mpCfg65->C65Area0;
        if (last)
            ShowAdr(0, 0xFFFFFFFFu, 0);
        last = last || SetNextAdr() == 0;
        if (last) {
            I2C_PutNoAck();
            I2C_Stop();
            break;
        }
        I2C_PutAck();
        a = GetEpAdr();
    }
    AfterReadSetup();
    return 0;
}

short Ser24C65::ProgramMemory(unsigned char* buffer, short mode)
{
    if (mode != kProgram && mode != kErase)
        return ReturnMinus1();
    const unsigned short device = GetEpNumber();
    if (SetNextAdr() == 0)
        return 0;
    unsigned long a = GetEpAdr();
    if (a <= mpCfg65->C65Area0) {
        SetText(mode);
        ReadSetup();
        bool last = false;
        while (!last) {
            I2C_Start();
            if (!SendAcked({kWriteControl, static_cast<unsigned>(a >> 8) & 0x7F, static_cast<unsigned>(a) & 0xFF}))
                return ReturnMinus1();
            bool pageEnd = false;
            while (!last && !pageEnd) {
                const unsigned short data = mode == kProgram ? GetDataWord(buffer) : mpCfg65->BlankValue;
                if (!SendAcked({data}))
                    return ReturnMinus1();
                pageEnd = (a & mpCfg65->ProgramBlock) == mpCfg65->ProgramBlock;
                last = a >= mpCfg65->C65Area0;
                if (last)
                    ShowAdr(0, 0xFFFFFFFFu, 0);
                last = last || SetNextAdr() == 0;
                a = GetEpAdr();
            }
            I2C_Stop();
            WaitMs(static_cast<unsigned long>(mpCfg65->WriteTime));
            if (Cancel() != 0) {
                ShowAdr(0, 0xFFFFFFFFu, 0);
                return ReturnMinus1();
            }
            ShowAdr(2, 0xFFFFFFFFu, 0);
        }
        AfterReadSetup();
    }
    SetEpNumber(device);
    return ReadMemory(buffer, mode == kProgram ? kVerify : kBlank);
}

// ---- settings -----------------------------------------------------------------------------

unsigned char* Ser24C65::SettingByte(unsigned char* buffer, uint32_t offset) const
{
    if (buffer == nullptr || buffer == BlankBuffer() || pUiData == nullptr || pUiData->BufSize <= 0 ||
        offset >= static_cast<uint32_t>(pUiData->BufSize))
        return nullptr;
    return buffer + offset;
}

short Ser24C65::CheckSetting(unsigned char* buffer, uint32_t offset, unsigned read, unsigned mask, unsigned blank,
                             short mode)
{
    unsigned expected = 0;
    if (mode == kBlank) {
        expected = blank;
    } else if (mode == kRead || mode == kVerify) {
        unsigned char* byte = SettingByte(buffer, offset);
        if (byte == nullptr)
            return -1;
        if (mode == kRead)
            *byte = static_cast<unsigned char>(read);
        expected = mode == kRead ? read : *byte & mask;
    } else {
        return -1;
    }
    if (read != expected) {
        RecordCompareError(offset, expected, read);
        return -1;
    }
    return 0;
}

short Ser24C65::ReadSecurity(unsigned char* buffer, short mode)
{
    SetText(mode);
    ReadSetup();
    I2C_Start();
    if (!SendAcked({kWriteControl, kSetting, 0x00, kSecurityRead}))
        return ReturnMinus1();
    const unsigned start = I2C_GetByte() & 0x0F;
    I2C_PutAck();
    const unsigned count = I2C_GetByte() & 0x0F;
    I2C_PutNoAck();
    I2C_Stop();
    AfterReadSetup();
    return CheckSetting(buffer, mpCfg65->C65Area1, start << 4 | count, 0xFF, mpCfg65->C65Value0, mode);
}

short Ser24C65::ReadHighEndurance(unsigned char* buffer, short mode)
{
    SetText(mode);
    ReadSetup();
    I2C_Start();
    if (!SendAcked({kWriteControl, kSetting, 0x00, kHighEnduranceRead}))
        return ReturnMinus1();
    const unsigned block = I2C_GetByte() & 0x0F;
    I2C_PutNoAck();
    I2C_Stop();
    AfterReadSetup();
    return CheckSetting(buffer, mpCfg65->C65Area2, block, mpCfg65->C65Value1, mpCfg65->C65Value1, mode);
}

short Ser24C65::WriteSetting(unsigned high, unsigned command)
{
    ReadSetup();
    I2C_Start();
    if (!SendAcked({kWriteControl, high, 0x00, command}))
        return ReturnMinus1();
    I2C_Stop();
    WaitMs(static_cast<unsigned long>(mpCfg65->WriteTime));
    AfterReadSetup();
    return 0;
}

short Ser24C65::ProgramSecurity(unsigned char* buffer, short mode)
{
    unsigned v = mpCfg65->C65Value0;
    if (mode == kProgram) {
        const unsigned char* byte = SettingByte(buffer, mpCfg65->C65Area1);
        if (byte == nullptr)
            return -1;
        v = *byte;
    } else if (mode != kErase) {
        return -1;
    }
    SetText(mode);
    if (WriteSetting(kSetting | ((v & 0xF0) >> 3), kSetting | (v & 0x0F)) != 0)
        return -1;
    return ReadSecurity(buffer, mode == kProgram ? kVerify : kBlank);
}

short Ser24C65::ProgramHighEndurance(unsigned char* buffer, short mode)
{
    unsigned v = mpCfg65->C65Value1 & 0x0F;
    if (mode == kProgram) {
        const unsigned char* byte = SettingByte(buffer, mpCfg65->C65Area2);
        if (byte == nullptr)
            return -1;
        v = *byte & 0x0F;
    } else if (mode != kErase) {
        return -1;
    }
    SetText(mode);
    if (WriteSetting(kSetting | (v << 1), 0x00) != 0)
        return -1;
    return ReadHighEndurance(buffer, mode == kProgram ? kVerify : kBlank);
}
