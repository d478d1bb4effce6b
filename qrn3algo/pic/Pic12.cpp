#include "Pic12.h"

#include <algorithm>
#include <iterator>

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr unsigned kIdWords = 4;
constexpr uint32_t kIdBytes = 2 * kIdWords;
constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr uint16_t kBandGapBits = 0x3000;
constexpr uint32_t kPic12FIdFirst = 0x2000;
constexpr uint32_t kPic12FDataFirst = 0x2100;

} // namespace

// ---- Pic12Cxxx ----------------------------------------------------------------------

int Pic12Cxxx::PublishAreas(uint32_t configByte)
{
    if (Pic16C6x::Config() == 0)
        return 0;
    // The data EEPROM entry the base puts behind the ID area moves behind the two.
    const uint32_t data[] = {AreaList[3], AreaList[4], AreaList[5]};
    const uint32_t list[] = {IdBase() * 2, kIdBytes, kPicAreaIdConfig, configByte, 2, kPicAreaIdConfig};
    std::copy(std::begin(list), std::end(list), AreaList);
    std::size_t n = std::size(list);
    if (data[0] == kPicDataByte) {
        std::copy(std::begin(data), std::end(data), AreaList + n);
        n += std::size(data);
    }
    AreaList[n] = 0;
    return 1;
}

int Pic12Cxxx::Config() { return PublishAreas(kPicConfigByte); }

bool Pic12Cxxx::WordHandled()
{
    return GetPufferAdr() == 2 * Pic()->LastAddr ? Selected(kPicAreaCalibration) : Selected(kPicAreaProgram);
}

short Pic12Cxxx::CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode)
{
    short r = 0;
    if (area == kPicAreaIdConfig) {
        AccessSetup(0.0f);
        r = ReadIDLocations(buffer, mode);
    } else {
        EnterProgramMemory(0.0f);
        r = VerifyLoop(buffer, mode);
    }
    AfterAccessCleanup();
    return r;
}

namespace {
constexpr uint32_t kPic12Steps[] = {kPicAreaProgram | kPicAreaCalibration, kPicAreaIdConfig};
}

short Pic12Cxxx::Verify(unsigned char* buffer) { return CheckAreas(kPic12Steps, std::size(kPic12Steps), buffer, 1); }

short Pic12Cxxx::BlankCheck() { return CheckAreas(kPic12Steps, std::size(kPic12Steps), nullptr, 2) == 0 ? 1 : -1; }

// ---- Pic12C5xx ----------------------------------------------------------------------

int Pic12C5xx::Config() { return PublishAreas(kPic12ConfigByte); }

void Pic12C5xx::EnterProgramMemory(float vcc)
{
    AccessSetup(vcc);
    SendCommand(kPicIncrement);
}

short Pic12C5xx::ProgramIDLocations(unsigned char* buffer)
{
    const uint32_t idOffset = IdBase() * BytesPerWord();
    if (!BufferHas(idOffset, kIdBytes) || !BufferHas(kPic12ConfigByte, 2)) {
        AfterAccessCleanup();
        return -1;
    }
    const unsigned short idMask = Pic()->IdAddr;
    const unsigned short cfgMask = Pic()->ConfigMask;
    SetShortCount(1);
    for (uint32_t i = 0; i < IdBase(); ++i)
        SendCommand(kPicIncrement);
    bool failed = false;
    uint32_t o = 0;
    for (; o < kIdBytes; o += 2) {
        const unsigned short value = buffer[idOffset + o] & idMask;
        failed = ProgramDataWord(value, idMask) != 0;
        SendCommand(kPicIncrement);
        ShowAdr(0, (idOffset + o) / 2, 0);
        if (failed || Cancel()) {
            failed = true;
            break;
        }
    }
    if (!failed) {
        o = 0;
        AfterAccessCleanup();
        AccessSetup(0.0f); // the counter is back on the configuration word
        const unsigned short value = Word(buffer, kPic12ConfigByte) & cfgMask;
        ShowAdr(0, kPic12ConfigWordAddr, 0);
        failed = ProgramDataWord(value, cfgMask) != 0;
        for (float v : {Pic()->HighVerifyLevel, Pic()->Voltage1}) {
            if (failed)
                break;
            SetVcc(v);
            cpu.delay(10);
            failed = (ReadDataCommand(kPicReadProgram) & cfgMask) != value;
        }
    }
    SetEpNumber(100);
    ShowAdr(0, (o + kPic12ConfigByte) / 2, 0);
    AfterAccessCleanup();
    return failed ? -1 : 0;
}

void Pic12C5xx::DefineGaps(unsigned char* buffer)
{
    FillWords(buffer, IdBase() * BytesPerWord() + kIdBytes, kPic12ConfigByte, kPic12ErasedWord);
}

short Pic12C5xx::ReadIDLocations(unsigned char* buffer, unsigned short mode)
{
    const uint32_t idOffset = IdBase() * BytesPerWord();
    if (mode != 2 && (!BufferHas(idOffset, kIdBytes) || !BufferHas(kPic12ConfigByte, 2)))
        return -1;
    const unsigned short idMask = Pic()->IdAddr;
    const unsigned short cfgMask = Pic()->ConfigMask;
    SetShortCount(1);
    EnterProgramMemory(0.0f);
    for (uint32_t i = 0; i < IdBase(); ++i)
        SendCommand(kPicIncrement);
    uint32_t o = 0;
    for (; o < ResumeOffset() && o < kIdBytes; o += 2)
        SendCommand(kPicIncrement);
    bool failed = false;
    for (; o < kIdBytes && !failed; o += 2) {
        const unsigned short r = ReadDataCommand(kPicReadProgram) & 0x0F;
        SendCommand(kPicIncrement);
        if (mode == 0) {
            StoreWord(buffer, idOffset + o, r);
        } else {
            const unsigned short expected =
                mode == 1 ? static_cast<unsigned short>(Word(buffer, idOffset + o) & idMask) : idMask;
            if ((r & idMask) != expected) {
                StoreMismatch(idOffset + o, expected, r & idMask);
                ResumeOffset() = o + 2;
                failed = true;
            }
        }
        ShowAdr(0, (idOffset + o) / 2, 0);
    }
    AfterAccessCleanup();
    cpu.delay(10);
    AccessSetup(0.0f); // the counter is on the configuration word
    if (!failed) {
        const unsigned short w = ReadDataCommand(kPicReadProgram);
        if (mode == 0) {
            StoreWord(buffer, kPic12ConfigByte, w);
        } else {
            const unsigned short expected =
                mode == 1 ? static_cast<unsigned short>(Word(buffer, kPic12ConfigByte) & cfgMask) : cfgMask;
            if ((w & cfgMask) != expected) {
                StoreMismatch(kPic12ConfigByte, expected, w & cfgMask);
                ResumeOffset() = 0x2000;
                failed = true;
            }
        }
        if (!failed) {
            SetEpNumber(100);
            ShowAdr(0, kPic12ConfigWordAddr, 0);
        }
    }
    if (failed)
        SetEpNumber(1);
    AfterAccessCleanup();
    return failed ? -1 : 0;
}

// ---- Pic12C6xx ----------------------------------------------------------------------

void Pic12C6xx::AccessSetup(float vcc)
{
    pPicHdw->LedBusyOn();
    SetVcc(vcc == 0.0f ? Pic()->Voltage0 : vcc);
    SetVpp(Pic()->Voltage2);
    cpu.delay(10);
    SelectGndPins();
    SelectVccPins();
    SelectVppPin(1);
    pPicHdw->SetGnd_OE();
    pPicHdw->ResetRb7();
    pPicHdw->ResetRb6();
    DriveData();
    pPicHdw->ResetMclr();
    cpu.delay(10);
    SetVppOe();
    cpu.delay(1);
    SetVccOe();
    cpu.delay(1);
    FloatData();
}

// ---- Pic12Fxxx ----------------------------------------------------------------------

void Pic12Fxxx::ProgramTimeDelay()
{
    SetShortCount(Pic()->PulseTime & 0xFFFF);
    Delay();
    SetShortCount(1);
}

void Pic12Fxxx::EnterAt(uint32_t address)
{
    AccessSetup(0.0f);
    SetShortCount(1);
    uint32_t a = 0;
    if (address >= kPicConfigSpace) {
        SendDataCommand(kPicLoadConfig, 0x3FFF);
        a = kPicConfigSpace;
    }
    for (; a < address; ++a)
        SendCommand(kPicIncrement);
}

void Pic12Fxxx::GetAndSaveCalibValues(unsigned char* buffer)
{
    if (buffer != nullptr && Selected(kPicAreaCalibration) && BufferHas(2 * kPicConfigWordAddr, 2) &&
        BufferHas(2 * Pic()->LastAddr, 2)) {
        BandGap = GetBufferWord(buffer, kPicConfigWordAddr) & kBandGapBits;
        Calibration = GetBufferWord(buffer, Pic()->LastAddr) & DataMask();
        return;
    }
    EnterAt(Pic()->LastAddr);
    Calibration = ReadDataCommand(kPicReadProgram) & DataMask();
    AfterAccessCleanup();
    EnterAt(kPicConfigWordAddr);
    BandGap = ReadDataCommand(kPicReadProgram) & kBandGapBits;
    AfterAccessCleanup();
}

void Pic12Fxxx::ReProgramCalibValues()
{
    EnterAt(Pic()->LastAddr);
    SendDataCommand(kPicLoadProgram, Calibration);
    SendCommand(kPicBeginProgramming);
    ProgramTimeDelay();
    AfterAccessCleanup();
    EnterAt(kPicConfigWordAddr);
    SendDataCommand(kPicLoadProgram, static_cast<unsigned short>((Pic()->ConfigMask & ~kBandGapBits) | BandGap));
    SendCommand(kPicBeginProgramming);
    ProgramTimeDelay();
    AfterAccessCleanup();
}

short Pic12Fxxx::Erase()
{
    const uint32_t flags = AreaFlags();
    GetAndSaveCalibValues(nullptr);
    AccessSetup(0.0f);
    SetShortCount(1);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    SendCommand(kPicBulkEraseProgram);
    ProgramTimeDelay();
    SendCommand(kPicBulkEraseData);
    ProgramTimeDelay();
    AfterAccessCleanup();
    SetActionText(kMsgPicCalibrationRestored);
    ReProgramCalibValues();
    SetActionText(kMsgPicBlankAfterErase);
    Pic()->SelectedOptions = flags | kPicAreaIdConfig | kPicAreaProgram | kPicAreaData;
    const short blank = BlankCheck();
    Pic()->SelectedOptions = flags;
    return blank != -1 ? 1 : -1;
}

short Pic12Fxxx::GetBufferWord(unsigned char* buffer, unsigned long address)
{
    return static_cast<short>(Word(buffer, static_cast<uint32_t>(2 * address)));
}

bool Pic12Fxxx::WordInBuffer(unsigned long address)
{
    if (address < 0x8000 && BufferHas(static_cast<uint32_t>(2 * address), 2))
        return true;
    AfterAccessCleanup();
    return false;
}

short Pic12Fxxx::ReportError(unsigned long address, short read, short expected)
{
    if (!RecordDifference(address, read, expected))
        return 0;
    ResumeOffset() = static_cast<uint32_t>(address + 1);
    AfterAccessCleanup();
    return 1;
}

short Pic12Fxxx::HndRd(unsigned char* buffer, unsigned short mode, unsigned long address, unsigned short read,
                       unsigned short mask)
{
    read &= mask;
    unsigned short expected = mask;
    if (mode == 1 || mode == 3) {
        if (!WordInBuffer(address))
            return 1;
        if (mode == 3) {
            StoreWord(buffer, static_cast<uint32_t>(2 * address), read);
            return 0;
        }
        expected = static_cast<unsigned short>(GetBufferWord(buffer, address));
    }
    return ReportError(address, static_cast<short>(read), static_cast<short>(expected & mask));
}

short Pic12Fxxx::WriteWord(unsigned char* buffer, unsigned short load, unsigned short read, unsigned long address,
                           unsigned short value, unsigned short mask)
{
    SendDataCommand(load, value);
    SendCommand(kPicBeginProgramming);
    ProgramTimeDelay();
    return HndRd(buffer, 1, address, ReadDataCommand(read), mask);
}

short Pic12Fxxx::ProgramProgMem(unsigned char* buffer)
{
    const unsigned short remembered = GetEpNumber();
    SetActionText(kMsgPicProgramming);
    SetActionText(kMsgPicProgramMemory);
    AccessSetup(0.0f);
    SetShortCount(1);
    bool skip = !Selected(kPicAreaProgram) || SetNextAdr() == 0;
    unsigned long a = skip ? 0 : GetEpAdr();
    for (unsigned long i = 0; i < a; ++i)
        SendCommand(kPicIncrement);
    ShowAdr(0, a, 0);
    const uint32_t last = Pic()->LastAddr;
    for (; a <= last; ++a) {
        if (!skip && a != last) {
            ShowAdr(2, a, 0);
            if (!WordInBuffer(a))
                return 1;
            const unsigned short w = static_cast<unsigned short>(GetBufferWord(buffer, a)) & DataMask();
            if (WriteWord(buffer, kPicLoadProgram, kPicReadProgram, a, w, DataMask()) != 0)
                return 1;
        }
        SendCommand(kPicIncrement);
        if (!skip)
            skip = SetNextAdr() == 0;
    }
    AfterAccessCleanup();
    ShowAdr(0, a, 0);
    SetEpNumber(remembered);
    SetActionText(kMsgPicVerifyAfterProgramming);
    return ReadProgMem(buffer, 1);
}

short Pic12Fxxx::ProgramDataMem(unsigned char* buffer)
{
    SetActionText(kMsgPicDataMemory);
    AccessSetup(0.0f);
    SetShortCount(1);
    for (unsigned long a = kPic12FDataFirst; a <= DataEnd(); ++a) {
        if (!WordInBuffer(a))
            return 1;
        const unsigned short v = static_cast<unsigned short>(GetBufferWord(buffer, a)) & 0xFF;
        if (WriteWord(buffer, kPicLoadData, kPicReadData, a, v, 0xFF) != 0)
            return 1;
        SendCommand(kPicIncrement);
    }
    AfterAccessCleanup();
    SetActionText(kMsgPicVerifyAfterProgramming);
    return ReadDataMem(buffer, 1);
}

short Pic12Fxxx::ProgramConfigIds(unsigned char* buffer)
{
    SetActionText(kMsgPicProgramming);
    SetActionText(kMsgPicIdWords);
    AccessSetup(0.0f);
    SetShortCount(1);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (unsigned long a = kPic12FIdFirst; a <= kPicConfigWordAddr; ++a) {
        if (a < kPic12FIdFirst + kIdWords || a == kPicConfigWordAddr) {
            if (!WordInBuffer(a))
                return 1;
            unsigned short mask = Pic()->IdAddr;
            unsigned short value = static_cast<unsigned short>(GetBufferWord(buffer, a)) & mask;
            if (a == kPicConfigWordAddr) {
                SetActionText(kMsgPicConfigWord);
                mask = Pic()->ConfigMask & ~kBandGapBits;
                value = static_cast<unsigned short>((GetBufferWord(buffer, a) & mask) | BandGap);
            }
            if (WriteWord(buffer, kPicLoadProgram, kPicReadProgram, a, value, mask) != 0)
                return 1;
        }
        SendCommand(kPicIncrement);
    }
    AfterAccessCleanup();
    SetActionText(kMsgPicVerifyAfterProgramming);
    return ReadConfigIds(buffer, 1);
}

short Pic12Fxxx::ReadProgMem(unsigned char* buffer, unsigned short mode)
{
    bool skip = !Selected(kPicAreaProgram) || SetNextAdr() == 0;
    SetActionText(kMsgPicProgramMemory);
    AccessSetup(0.0f);
    SetShortCount(1);
    unsigned long a = skip ? 0 : GetEpAdr();
    for (unsigned long i = 0; i < a; ++i)
        SendCommand(kPicIncrement);
    const uint32_t last = Pic()->LastAddr;
    for (; a <= last; ++a) {
        if (a == last) {
            ShowAdr(0, a, 0);
            FinishedAreas() |= kPicAreaProgram;
        }
        if ((!skip && a != last) || (a == last && mode == 3)) {
            ShowAdr(2, a, 0);
            if (HndRd(buffer, mode, a, ReadDataCommand(kPicReadProgram), DataMask()) != 0)
                return 1;
            if (Cancel()) {
                AfterAccessCleanup();
                return 1;
            }
        }
        SendCommand(kPicIncrement);
        if (!skip)
            skip = SetNextAdr() == 0;
    }
    AfterAccessCleanup();
    return 0;
}

short Pic12Fxxx::ReadDataMem(unsigned char* buffer, unsigned short mode)
{
    unsigned long a = ResumeOffset();
    if (a < kPic12FDataFirst || a > DataEnd())
        a = kPic12FDataFirst;
    SetActionText(kMsgPicDataMemory);
    AccessSetup(0.0f);
    SetShortCount(1);
    for (unsigned long i = 0; i < a - kPicConfigSpace; ++i)
        SendCommand(kPicIncrement);
    for (; a <= DataEnd(); ++a) {
        ShowAdr(0, a, 0);
        const short r = HndRd(buffer, mode, a, ReadDataCommand(kPicReadData), 0xFF);
        if (a == DataEnd())
            FinishedAreas() |= kPicAreaData;
        if (r != 0)
            return r;
        if (Cancel()) {
            AfterAccessCleanup();
            return 1;
        }
        SendCommand(kPicIncrement);
    }
    AfterAccessCleanup();
    return 0;
}

short Pic12Fxxx::ReadConfigIds(unsigned char* buffer, unsigned short mode)
{
    unsigned long a = ResumeOffset();
    if (a < kPic12FIdFirst || a > kPicConfigWordAddr)
        a = kPic12FIdFirst;
    AccessSetup(0.0f);
    SetShortCount(1);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (unsigned long i = kPic12FIdFirst; i < a; ++i)
        SendCommand(kPicIncrement);
    for (; a <= kPicConfigWordAddr; ++a) {
        short r = 0;
        if (a < kPic12FIdFirst + kIdWords) {
            SetActionText(kMsgPicIdWords);
            r = HndRd(buffer, mode, a, ReadDataCommand(kPicReadProgram), Pic()->IdAddr);
        } else if (a < kPicConfigWordAddr && mode == 3) {
            // A read stores every word between the IDs and the configuration word (the device
            // identifier among them), so that it defines the whole area.
            r = HndRd(buffer, 3, a, ReadDataCommand(kPicReadProgram), DataMask());
        } else if (a == kPicConfigWordAddr) {
            // A verify or blank check leaves the band-gap bits to the part.
            const unsigned short mask = mode == 3 ? Pic()->ConfigMask : Pic()->ConfigMask & 0xCFFF;
            SetActionText(kMsgPicConfigWord);
            r = HndRd(buffer, mode, a, ReadDataCommand(kPicReadProgram), mask);
            FinishedAreas() |= kPicAreaIdConfig;
        }
        if (r != 0)
            return r;
        SendCommand(kPicIncrement);
    }
    AfterAccessCleanup();
    return 0;
}

short Pic12Fxxx::DoRead(unsigned char* buffer, unsigned short mode)
{
    if (Pending(kPicAreaIdConfig) && ReadConfigIds(buffer, mode) != 0)
        return 1;
    if (Pending(kPicAreaData) && ReadDataMem(buffer, mode) != 0)
        return 1;
    if (Pending(kPicAreaProgram) && ReadProgMem(buffer, mode) != 0)
        return 1;
    return 0;
}

short Pic12Fxxx::Program(unsigned char* buffer)
{
    GetAndSaveCalibValues(nullptr);
    if (Pending(kPicAreaData) && ProgramDataMem(buffer) != 0)
        return 1;
    if (Pending(kPicAreaProgram) && ProgramProgMem(buffer) != 0)
        return 1;
    if (Pending(kPicAreaIdConfig) && ProgramConfigIds(buffer) != 0)
        return 1;
    return 0;
}

short Pic12Fxxx::Verify(unsigned char* buffer) { return DoRead(buffer, 1); }
short Pic12Fxxx::Read(unsigned char* buffer)
{
    DefineGaps(buffer);
    return DoRead(buffer, 3);
}
short Pic12Fxxx::BlankCheck() { return DoRead(nullptr, 2) == 0 ? 1 : -1; }

// ---- Pic14000 -----------------------------------------------------------------------

int Pic14000::Config()
{
    if (Pic16C6x::Config() == 0)
        return 0;
    // clang-format off
    const uint32_t list[] = {(Pic()->LastAddr + 1) * 2, Pic()->Pic14000Word * 2, kPicAreaIdConfig,
                             kPicIdByte,                16,                      kPicAreaIdConfig,
                             0};
    // clang-format on
    std::copy(std::begin(list), std::end(list), AreaList);
    return 1;
}

short Pic14000::AdjustDataFrame(AlgoBaseEp::TagDataFrame* frame)
{
    const uint32_t width = Pic()->DataWidth;
    const uint32_t w = (width >> 3) + (width & 7);
    const uint32_t top = Pic()->LastAddr;
    const uint32_t area = Pic()->Pic14000Word;
    uint32_t low = 0, high = 0;
    if (Selected(kPicAreaCalibrationArea))
        low = top - area + 1;
    if (Selected(kPicAreaProgram)) {
        high = top - area;
        low = 0;
    }
    if (Selected(kPicAreaCalibrationArea))
        high = top;
    if (w == 0 || frame->BufEnd < frame->BufStart)
        return 0;
    const uint32_t n = frame->BufEnd - frame->BufStart + 1;
    uint32_t end = frame->DevStart + n / w + n % w - 1;
    if (frame->DevStart < low) {
        frame->BufStart += w * (low - frame->DevStart);
        frame->DevStart = low;
    }
    if (end > high) {
        frame->BufEnd -= w * (end - high);
        end = high;
    }
    return frame->DevStart <= high && end >= low && frame->BufStart <= frame->BufEnd ? 1 : 0;
}

void Pic14000::RestoreDataFrame(AlgoBaseEp::TagDataFrame* frame)
{
    SetDeviceStart(frame->DevStart);
    SetBufferStart(frame->BufStart);
    SetBufferEnd(frame->BufEnd);
}

template <class Pass>
short Pic14000::Narrowed(Pass pass)
{
    TagDataFrame saved{};
    GetDataFrame(&saved);
    TagDataFrame narrowed = saved;
    if (AdjustDataFrame(&narrowed) == 0)
        return 0;
    SetDataFrame(&narrowed);
    const short r = pass();
    RestoreDataFrame(&saved);
    return r;
}

short Pic14000::Program(unsigned char* buffer)
{
    short r = 0;
    if (Selected(kPicAreaProgram | kPicAreaCalibrationArea))
        r = Narrowed([&] {
            AccessSetup(0.0f);
            return Pic16C6x::ProgramProgMem(buffer, 0);
        });
    if (r == 0 && Selected(kPicAreaIdConfig)) {
        AccessSetup(0.0f);
        r = ProgramIDLocations(buffer);
    }
    AfterAccessCleanup();
    return r;
}

short Pic14000::Read(unsigned char* buffer)
{
    DefineGaps(buffer);
    short r = 0;
    // With program memory a Read takes the calibration area too, as the part holds it: its words
    // are in the range the Read fills.
    if (Selected(kPicAreaProgram))
        r = ReadProgMem(buffer, 0);
    else if (Selected(kPicAreaCalibrationArea))
        r = Narrowed([&] { return ReadProgMem(buffer, 0); });
    if (r == 0 && Selected(kPicAreaIdConfig))
        r = ReadIDLocations(buffer, 0);
    return r;
}

short Pic14000::Steps(unsigned char* buffer, unsigned short mode, bool byFlags)
{
    for (uint32_t area : {kPicAreaProgram, kPicAreaIdConfig}) {
        if ((FinishedAreas() & area) != 0 || (byFlags && !Selected(area)))
            continue;
        AccessSetup(0.0f);
        const short r = area == kPicAreaProgram ? Narrowed([&] { return VerifyLoop(buffer, mode); })
                                                : ReadIDLocations(buffer, mode);
        AfterAccessCleanup();
        if (r != 0)
            return -1;
        FinishedAreas() |= area;
        ResumeOffset() = 0;
    }
    return 0;
}

short Pic14000::Verify(unsigned char* buffer) { return Steps(buffer, 1, true); }
short Pic14000::BlankCheck() { return Steps(nullptr, 2, false) == 0 ? 1 : -1; }
