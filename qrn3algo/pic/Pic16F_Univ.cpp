#include "Pic16F_Univ.h"

#include "AlgoAddressManager.h"
#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint32_t kOptVppFirst = 0x4;
constexpr uint32_t kOptEndProgramming = 0x8;
constexpr uint32_t kOptEraseProgramCycle = 0x80;
constexpr uint32_t kOptReadAfterCycle = 0x100;
constexpr uint32_t kOptNoDataLoad = 0x200;
constexpr uint32_t kDeviceIdAddr = 0x2006;
constexpr uint32_t kAllAreas = 0x0E08;

} // namespace

Pic16F_Univ::Pic16F_Univ(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Pic16C8x(hdw, devicePara, ui), pUniv(devicePara ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
}

int Pic16F_Univ::Init()
{
    if (pUniv == nullptr || Pic16C8x::Init() == 0)
        return 0;
    const Record& r = *pUniv;
    // The masks cover four configuration words; the ranges must be ranges.
    if (r.ConfigEnd < r.ConfigStart || r.ConfigEnd - r.ConfigStart >= kUnivConfigWords || r.ProgBlock == 0 ||
        r.ProgEnd < r.ProgStart || r.UserIdEnd < r.UserIdStart || (r.DataLastAddr != 0 && r.DataEnd < r.DataStart))
        return 0;
    return 1;
}

int Pic16F_Univ::Config()
{
    if (Pic16C8x::Config() == 0 || pUniv == nullptr)
        return 0;
    const Record& r = *pUniv;
    std::size_t n = 0;
    if (r.ConfigEnd >= kPicConfigSpace && r.ConfigEnd < 0x4000) {
        AreaList[n++] = kPicIdByte;
        AreaList[n++] = 2 * (r.ConfigEnd + 1 - kPicConfigSpace);
        AreaList[n++] = kPicAreaIdConfig;
    }
    if (r.DataLastAddr != 0 && r.DataStart >= kPicConfigSpace && r.DataEnd < 0x4000 && r.DataEnd >= r.DataStart) {
        AreaList[n++] = 2 * r.DataStart;
        AreaList[n++] = 2 * (r.DataEnd - r.DataStart + 1);
        AreaList[n++] = kPicAreaData;
    }
    AreaList[n] = 0;
    return 1;
}

void Pic16F_Univ::SetPhase(int id)
{
    if (Phase != static_cast<uint32_t>(id)) {
        Phase = static_cast<uint32_t>(id);
        SetActionText(id);
    }
}

void Pic16F_Univ::EnterProgMode(float vcc)
{
    PrepareEntry(vcc);
    cpu.delay(1);
    Disable();
    if (pUniv->UnivFeatures & kOptVppFirst) {
        SetVppOe();
        cpu.delay(1);
        SetVccOe();
    } else {
        SetVccOe();
        cpu.delay(1);
        SetVppOe();
    }
    Enable();
    cpu.delay(10);
    FloatData();
}

void Pic16F_Univ::ExitProgMode()
{
    ResetVppOe();
    cpu.delay(10);
    ResetVccOe();
    cpu.delay(10);
    SetVcc(5.0f);
    SetVpp(5.0f);
    cpu.delay(10);
    pPicHdw->LedReadyOn();
    cpu.delay(10);
}

bool Pic16F_Univ::BufferWordInside(unsigned long address)
{
    if (address < 0x80000000u && BufferHas(static_cast<uint32_t>(2 * address), 2))
        return true;
    OutsideBuffer = true;
    return false;
}

short Pic16F_Univ::GetBufferWord(unsigned char* buffer, unsigned long address)
{
    return static_cast<short>(Word(buffer, static_cast<uint32_t>(2 * address)));
}

void Pic16F_Univ::StoreBufferWord(unsigned char* buffer, unsigned long address, short word)
{
    StoreWord(buffer, static_cast<uint32_t>(2 * address), static_cast<unsigned short>(word));
}

short Pic16F_Univ::ReportError(unsigned long address, short read, short expected)
{
    if (!RecordDifference(address, read, expected))
        return 0;
    ExitProgMode();
    return 1;
}

unsigned short Pic16F_Univ::ReadDeviceID()
{
    EnterProgMode(pUniv->Voltage3);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (int i = 0; i < 6; ++i)
        SendCommand(kPicIncrement);
    const unsigned short r = ReadDataCommand(kPicReadProgram) & DataMask();
    ExitProgMode();
    return r;
}

short Pic16F_Univ::CheckDeviceID()
{
    if (!Selected(kUnivCheckDeviceId))
        return 0;
    const unsigned short expected = pUniv->UnivDeviceId & 0xFFF0;
    const unsigned short read = ReadDeviceID() & 0xFFF0;
    if (expected == read)
        return 0;
    ErrorInfo.ErrKind = 1;
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    ErrorInfo.ErrCode = 1;
    return 1;
}

unsigned short Pic16F_Univ::AreaMask(const Area& area, uint32_t address) const
{
    if (area.data)
        return 0xFF;
    if (area.bit == kPicAreaUserIds)
        return address > pUniv->UserIdEnd ? DataMask() : pUniv->IdAddr;
    const uint16_t masks[kUnivConfigWords] = {pUniv->UnivMask, pUniv->UnivWordC, pUniv->UnivWordD, pUniv->UnivWordE};
    return masks[(address - pUniv->ConfigStart) % kUnivConfigWords];
}

// ---- reads ------------------------------------------------------------------------

short Pic16F_Univ::ReadProgMem(unsigned char* buffer, short mode)
{
    uint32_t a = static_cast<uint32_t>(GetEpAdr());
    EnterProgMode(pUniv->Voltage3);
    for (uint32_t i = pUniv->ProgStart; i < a; ++i)
        SendCommand(kPicIncrement);
    ShowAdr(0, 0xFFFFFFFFu, 0);
    short failed = 0;
    while (failed == 0) {
        if (SetNextAdr() == 0 || a > pUniv->ProgEnd)
            break;
        ShowAdr(2, 0xFFFFFFFFu, 0);
        if (mode != 2 && !BufferWordInside(a)) {
            failed = 1;
            break;
        }
        const unsigned short r = ReadDataCommand(kPicReadProgram) & DataMask();
        unsigned short expected = DataMask();
        if (mode == 1) {
            StoreBufferWord(buffer, a, static_cast<short>(r));
            expected = r;
        } else if (mode == 3) {
            expected = GetBufferWord(buffer, a) & DataMask();
        }
        failed = static_cast<short>(ReportError(a, static_cast<short>(r), static_cast<short>(expected)) | Cancel());
        ++a;
        SendCommand(kPicIncrement);
    }
    ExitProgMode();
    SetEpAdr(a);
    if (a > pUniv->ProgEnd) {
        ShowAdr(0, 0xFFFFFFFFu, 0);
        FinishedAreas() |= kPicAreaProgram;
    }
    return failed;
}

short Pic16F_Univ::ReadArea(unsigned char* buffer, short mode, const Area& area)
{
    uint32_t a = ResumeIn(area.first, area.last);
    EnterProgMode(pUniv->Voltage3);
    if (area.data) {
        SendDataCommand(kPicLoadData, 1);
        for (uint32_t i = area.first; i < a; ++i)
            SendCommand(kPicIncrement);
    } else {
        SendDataCommand(kPicLoadConfig, 0x3FFF);
        for (uint32_t i = kPicConfigSpace; i < a; ++i)
            SendCommand(kPicIncrement);
    }
    short failed = 0;
    while (failed == 0 && a <= area.last) {
        ShowAdr(area.data && a != area.last ? 2 : 0, a, 0);
        if (mode != 2 && !BufferWordInside(a)) {
            failed = 1;
            break;
        }
        const unsigned short mask = AreaMask(area, a);
        const unsigned short r =
            area.data ? ReadDataCommand(kPicReadData) & 0xFF : ReadDataCommand(kPicReadProgram) & mask;
        unsigned short expected = mask;
        if (mode == 1) {
            StoreBufferWord(buffer, a, static_cast<short>(r));
            expected = r;
        } else if (mode == 3) {
            expected = GetBufferWord(buffer, a) & mask;
        }
        failed = ReportError(a, static_cast<short>(r), static_cast<short>(expected));
        ++a;
        SendCommand(kPicIncrement);
        failed = static_cast<short>(failed | Cancel());
    }
    ExitProgMode();
    ResumeOffset() = a;
    if (a > area.last)
        FinishedAreas() |= area.bit;
    return failed;
}

short Pic16F_Univ::ReadUserId(unsigned char* buffer, short mode)
{
    // A read stores the words between the IDs and the configuration words too (a device
    // identifier on some parts), so that it defines the whole area.
    uint32_t last = pUniv->UserIdEnd;
    if (mode == 1 && pUniv->ConfigStart > last + 1 && pUniv->ConfigStart <= kPicConfigWordAddr)
        last = pUniv->ConfigStart - 1;
    return ReadArea(buffer, mode, {kPicAreaUserIds, pUniv->UserIdStart, last, false});
}

short Pic16F_Univ::ReadConfig(unsigned char* buffer, short mode)
{
    return ReadArea(buffer, mode, {kPicAreaIdConfig, pUniv->ConfigStart, pUniv->ConfigEnd, false});
}

short Pic16F_Univ::ReadDataMem(unsigned char* buffer, short mode)
{
    return ReadArea(buffer, mode, {kPicAreaData, pUniv->DataStart, pUniv->DataEnd, true});
}

// ---- programming ------------------------------------------------------------------

void Pic16F_Univ::ProgrammingCycle(bool data, unsigned short value)
{
    SendDataCommand(data ? kPicLoadData : kPicLoadProgram, value);
    RunCycle(data);
}

void Pic16F_Univ::RunCycle(bool data)
{
    Disable();
    SendCommand((pUniv->UnivFeatures & kOptEraseProgramCycle) ? kPicBeginProgramming : kPicBeginProgrammingOnly);
    SetShortCount(data ? pUniv->DataPulseTime : (pUniv->PulseTime & 0xFFFF));
    Delay();
    SetShortCount(1);
    if (pUniv->UnivFeatures & kOptEndProgramming)
        SendCommand(kPicEndProgrammingFlash);
    Enable();
    if (pUniv->UnivFeatures & kOptReadAfterCycle)
        ReadDataCommand(data ? kPicReadData : kPicReadProgram);
}

short Pic16F_Univ::ProgramProgMem(unsigned char* buffer)
{
    uint32_t a = static_cast<uint32_t>(GetEpAdr());
    if (a < pUniv->ProgStart || a > pUniv->ProgEnd) {
        a = pUniv->ProgStart;
        SetEpAdr(a);
    }
    SetActionText(kMsgPicProgramMemory);
    EnterProgMode(pUniv->Voltage3);
    SendDataCommand(kPicLoadProgram, 0x3FFF);
    for (uint32_t i = 0; i < a; ++i)
        SendCommand(kPicIncrement);
    const unsigned row = pUniv->ProgBlock;
    unsigned k = a % row;
    uint32_t last = pUniv->ProgEnd;
    short cancelled = 0;
    // The next word of the walk, or the filler once the walk is past its range.
    auto load = [&]() -> bool {
        unsigned short w = DataMask();
        if (SetNextAdr() == 0) {
            last = a;
        } else {
            if (!BufferWordInside(a))
                return false;
            w = GetBufferWord(buffer, a) & DataMask();
        }
        SendDataCommand(kPicLoadProgram, w);
        ++k;
        return true;
    };
    while ((cancelled = static_cast<short>(Cancel())) == 0 && a <= last) {
        ShowAdr(2, a, 0);
        if (!load())
            break;
        while (k < row) {
            SendCommand(kPicIncrement);
            ++a;
            if (!load())
                break;
        }
        if (OutsideBuffer)
            break;
        // The row's words are latched: one cycle programs them.
        RunCycle(false);
        ++a;
        SendCommand(kPicIncrement);
        k = 0;
    }
    ExitProgMode();
    if (OutsideBuffer)
        return 1;
    if (a > last)
        FinishedAreas() |= kPicAreaProgram;
    if (cancelled != 0)
        return cancelled;
    if (Selected(kUnivVerifyAfterProgram)) {
        SetPhase(kMsgPicVerifyAfterProgramming);
        SetEpNumber(1);
        return ReadProgMem(buffer, static_cast<short>(3));
    }
    return 0;
}

short Pic16F_Univ::ProgramUserId(unsigned char* buffer)
{
    uint32_t a = ResumeIn(pUniv->UserIdStart, pUniv->UserIdEnd);
    SetActionText(kMsgPicIdWords);
    EnterProgMode(pUniv->Voltage3);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (uint32_t i = kPicConfigSpace; i < a; ++i)
        SendCommand(kPicIncrement);
    short cancelled = 0;
    while (cancelled == 0 && a <= pUniv->UserIdEnd) {
        ShowAdr(0, a, 0);
        if (!BufferWordInside(a))
            break;
        ProgrammingCycle(false, GetBufferWord(buffer, a) & pUniv->IdAddr);
        ++a;
        SendCommand(kPicIncrement);
        cancelled = static_cast<short>(Cancel());
    }
    ExitProgMode();
    if (OutsideBuffer)
        return 1;
    if (a > pUniv->UserIdEnd)
        FinishedAreas() |= kPicAreaUserIds;
    if (cancelled != 0)
        return cancelled;
    if (Selected(kUnivVerifyAfterProgram)) {
        SetPhase(kMsgPicVerifyAfterProgramming);
        return ReadUserId(buffer, 3);
    }
    return 0;
}

short Pic16F_Univ::ProgramConfig(unsigned char* buffer)
{
    SetActionText(kMsgPicConfigWord);
    EnterProgMode(pUniv->Voltage3);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (uint32_t i = kPicConfigSpace; i < pUniv->ConfigStart; ++i)
        SendCommand(kPicIncrement);
    const Area area{kPicAreaIdConfig, pUniv->ConfigStart, pUniv->ConfigEnd, false};
    for (uint32_t a = pUniv->ConfigStart; a <= pUniv->ConfigEnd; ++a) {
        ShowAdr(0, a, 0);
        if (!BufferWordInside(a))
            break;
        const unsigned short mask = AreaMask(area, a);
        ProgrammingCycle(false, static_cast<unsigned short>((GetBufferWord(buffer, a) & mask) | ~mask));
        SendCommand(kPicIncrement);
    }
    ExitProgMode();
    if (OutsideBuffer)
        return 1;
    FinishedAreas() |= kPicAreaIdConfig;
    if (Selected(kUnivVerifyAfterProgram)) {
        SetPhase(kMsgPicVerifyAfterProgramming);
        return ReadConfig(buffer, 3);
    }
    return 0;
}

short Pic16F_Univ::ProgramDataMem(unsigned char* buffer)
{
    uint32_t a = ResumeIn(pUniv->DataStart, pUniv->DataEnd);
    SetActionText(kMsgPicDataMemory);
    EnterProgMode(pUniv->Voltage3);
    if (!(pUniv->UnivFeatures & kOptNoDataLoad))
        SendDataCommand(kPicLoadData, 1);
    for (uint32_t i = pUniv->DataStart; i < a; ++i)
        SendCommand(kPicIncrement);
    short cancelled = 0;
    while (cancelled == 0 && a <= pUniv->DataEnd) {
        ShowAdr(a == pUniv->DataEnd ? 0 : 2, a, 0);
        if (!BufferWordInside(a))
            break;
        ProgrammingCycle(true, GetBufferWord(buffer, a) & 0xFF);
        ++a;
        SendCommand(kPicIncrement);
        cancelled = static_cast<short>(Cancel());
    }
    ExitProgMode();
    if (OutsideBuffer)
        return 1;
    if (a > pUniv->DataEnd)
        FinishedAreas() |= kPicAreaData;
    if (cancelled != 0)
        return cancelled;
    if (Selected(kUnivVerifyAfterProgram)) {
        SetPhase(kMsgPicVerifyAfterProgramming);
        return ReadDataMem(buffer, static_cast<short>(3));
    }
    return 0;
}

// ---- actions ----------------------------------------------------------------------

short Pic16F_Univ::Erase()
{
    // A part that is not the one selected is not touched: the erase fails.
    if (CheckDeviceID() != 0)
        return -1;
    EnterProgMode(pUniv->Voltage3);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    Disable();
    const unsigned long count = 5ul * (pUniv->PulseTime & 0xFFFF);
    if ((pUniv->EraseMode & 0xF000) == 0) {
        SendCommand(kPicChipErase);
        SetShortCount(count);
        Delay();
    } else {
        SendCommand(kPicBulkEraseProgram);
        SetShortCount(count);
        Delay();
        SendCommand(kPicBulkEraseData);
        SetShortCount(count);
        Delay();
    }
    Enable();
    SetShortCount(1);
    ExitProgMode();
    if (!Selected(kUnivBlankAfterErase))
        return 1;
    const uint32_t saved = pUniv->SelectedOptions;
    pUniv->SelectedOptions |= kAllAreas;
    SetPhase(kMsgPicBlankAfterErase);
    const short r = BlankCheck();
    pUniv->SelectedOptions = saved;
    return r;
}

short Pic16F_Univ::Program(unsigned char* buffer)
{
    SetPhase(kMsgPicProgramming);
    if (CheckDeviceID() != 0)
        return 1;
    if (Selected(kUnivEraseBeforeProgram)) {
        const uint32_t finished = FinishedAreas();
        SetPhase(kMsgPicErase);
        if (Erase() == -1)
            return 1;
        FinishedAreas() = finished;
        SetEpNumber(1);
    }
    struct Step {
        uint32_t bit;
        short (Pic16F_Univ::*pass)(unsigned char*);
    };
    const Step steps[] = {{kPicAreaProgram, &Pic16F_Univ::ProgramProgMem},
                          {kPicAreaUserIds, &Pic16F_Univ::ProgramUserId},
                          {kPicAreaData, &Pic16F_Univ::ProgramDataMem},
                          {kPicAreaIdConfig, &Pic16F_Univ::ProgramConfig}};
    for (const Step& s : steps) {
        if (!Selected(s.bit) || (FinishedAreas() & s.bit) != 0)
            continue;
        SetPhase(kMsgPicProgramming);
        if (const short r = (this->*s.pass)(buffer); r != 0)
            return r;
    }
    if (Selected(kPicAreaData)) {
        SetEpAdr(pUniv->LastAddr);
        ShowAdr(0, 0xFFFFFFFFu, 0);
    }
    return 0;
}

short Pic16F_Univ::ReadAreas(unsigned char* buffer, short mode)
{
    struct Step {
        uint32_t bit;
        int text;
        short (Pic16F_Univ::*pass)(unsigned char*, short);
    };
    const Step steps[] = {{kPicAreaProgram, kMsgPicProgramMemory, &Pic16F_Univ::ReadProgMem},
                          {kPicAreaUserIds, kMsgPicIdWords, &Pic16F_Univ::ReadUserId},
                          {kPicAreaIdConfig, kMsgPicConfigWord, &Pic16F_Univ::ReadConfig},
                          {kPicAreaData, kMsgPicDataMemory, &Pic16F_Univ::ReadDataMem}};
    short result = 0;
    for (const Step& s : steps) {
        if (!Selected(s.bit) || (FinishedAreas() & s.bit) != 0)
            continue;
        SetActionText(s.text);
        const short r = (this->*s.pass)(buffer, mode);
        if (OutsideBuffer)
            return 1;
        if (r != 0 && mode != 1)
            return r;
        result = static_cast<short>(result | r);
    }
    return mode == 1 ? 0 : result;
}

short Pic16F_Univ::Read(unsigned char* buffer)
{
    if (CheckDeviceID() != 0)
        return 1;
    DefineGaps(buffer);
    return ReadAreas(buffer, 1);
}

short Pic16F_Univ::Verify(unsigned char* buffer)
{
    if (CheckDeviceID() != 0)
        return 1;
    return ReadAreas(buffer, 3);
}

short Pic16F_Univ::BlankCheck()
{
    // A part that is not the one selected is not blank.
    if (CheckDeviceID() != 0)
        return -1;
    return ReadAreas(nullptr, 2) == 0 ? 1 : -1;
}
