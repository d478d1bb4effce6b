#include "Pic16Variants.h"

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"

namespace {

constexpr uint32_t kDataShownBase = 0x2100; // device address of data EEPROM byte 0
constexpr unsigned kRowWords = 8;

} // namespace

// ---- Pic16C8x ---------------------------------------------------------------------

Pic16C8x::Pic16C8x(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Pic16C6x(hdw, devicePara, ui), pC8Cfg(devicePara ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
}

short Pic16C8x::ProgramDataWord(unsigned short word, unsigned short mask)
{
    SendDataCommand(kPicLoadProgram, word);
    SendCommand(kPicBeginProgramming);
    SetShortCount(pC8Cfg->PulseTime);
    Delay();
    SetShortCount(1);
    const unsigned short r = ReadDataCommand(kPicReadProgram) & mask;
    if ((word & mask) != r) {
        ErrorInfo.ErrExpected = word;
        ErrorInfo.ErrRead = r;
        return 1;
    }
    return 0;
}

short Pic16C8x::ProgramConfigurationWord(unsigned short word, unsigned short)
{
    SendDataCommand(kPicLoadProgram, word);
    SendCommand(kPicBeginProgramming);
    SetShortCount(pC8Cfg->PulseTime);
    Delay();
    SetShortCount(1);
    return 0;
}

short Pic16C8x::ReadDataMem(unsigned char* buffer, unsigned short)
{
    if (!BufferHas(kPicDataByte, 2 * DataBytes()))
        return -1;
    AccessSetup(0.0f);
    SetShortCount(1);
    bool cancelled = false;
    uint32_t k = 0;
    for (; k < DataBytes(); ++k) {
        const unsigned short v = ReadDataCommand(kPicReadData);
        SendCommand(kPicIncrement);
        // The high byte of a data word has no cells: it reads 00, as the word's unused bits do.
        buffer[kPicDataByte + 2 * k] = static_cast<unsigned char>(v);
        buffer[kPicDataByte + 2 * k + 1] = 0x00;
        ShowAdr(2, kDataShownBase + k, 0);
        if (Cancel()) {
            cancelled = true;
            break;
        }
    }
    SetEpNumber(100);
    ShowAdr(0, kDataShownBase + (k < DataBytes() ? k : k - 1), 0);
    AfterAccessCleanup();
    return cancelled ? -1 : 0;
}

short Pic16C8x::ProgramDataMem(unsigned char* buffer, unsigned short)
{
    if (!BufferHas(kPicDataByte, 2 * DataBytes())) {
        AfterAccessCleanup();
        return -1;
    }
    SetShortCount(1);
    bool failed = false;
    uint32_t k = 0;
    for (; k < DataBytes(); ++k) {
        const unsigned char v = buffer[kPicDataByte + 2 * k];
        SendDataCommand(kPicLoadData, v);
        SendCommand(kPicBeginProgramming);
        SetShortCount(pC8Cfg->DataPulseTime);
        Delay();
        SetShortCount(1);
        ReadDataCommand(kPicReadData);
        const unsigned char r = static_cast<unsigned char>(ReadDataCommand(kPicReadData));
        failed = r != v;
        if (failed)
            StoreMismatch(kPicDataByte + 2 * k, v, r);
        SendCommand(kPicIncrement);
        ShowAdr(2, kDataShownBase + k, 0);
        if (failed || Cancel()) {
            failed = true;
            break;
        }
    }
    SetEpNumber(100);
    ShowAdr(0, kDataShownBase + (k < DataBytes() ? k : k - 1), 0);
    AfterAccessCleanup();
    if (failed)
        return -1;
    if (AfterProgVerifyDMem(buffer, pC8Cfg->Voltage1) != 0)
        return -1;
    return AfterProgVerifyDMem(buffer, pC8Cfg->HighVerifyLevel) != 0 ? -1 : 0;
}

short Pic16C8x::VerifyDMemLoop(unsigned char* buffer, unsigned short mode)
{
    if (mode == 1 && !BufferHas(kPicDataByte, 2 * DataBytes()))
        return 1;
    uint32_t k = 0;
    for (; k < ResumeOffset() && k < DataBytes(); ++k)
        SendCommand(kPicIncrement);
    bool failed = false;
    for (; k < DataBytes(); ++k) {
        const unsigned char expected =
            mode == 1 ? buffer[kPicDataByte + 2 * k] : static_cast<unsigned char>(DataMask() & 0xFF);
        ReadDataCommand(kPicReadData);
        const unsigned char r = static_cast<unsigned char>(ReadDataCommand(kPicReadData));
        if (r != expected) {
            StoreMismatch(kPicDataByte + 2 * k, expected, r);
            ResumeOffset() = k + 1;
            failed = true;
            break;
        }
        SendCommand(kPicIncrement);
        ShowAdr(0, kDataShownBase + k, 0);
        if (Cancel()) {
            failed = true;
            break;
        }
    }
    if (failed) {
        SetEpNumber(1);
    } else {
        SetEpNumber(100);
        ShowAdr(0, kDataShownBase + k - 1, 0);
    }
    return failed ? 1 : 0;
}

short Pic16C8x::AfterProgVerifyDMem(unsigned char* buffer, float vcc)
{
    Q4ShowMessage(kMsgPicVerifyVcc, vcc);
    AccessSetup(vcc);
    SetShortCount(1);
    const short r = VerifyDMemLoop(buffer, 1);
    AfterAccessCleanup();
    return r != 0 ? -1 : 0;
}

short Pic16C8x::Read(unsigned char* buffer)
{
    DefineGaps(buffer);
    short r = 0;
    if (Selected(kPicAreaProgram))
        r = ReadProgMem(buffer, 0);
    if (Selected(kPicAreaData) && r == 0)
        r = ReadDataMem(buffer, 0);
    if (Selected(kPicAreaIdConfig) && r == 0)
        r = ReadIDLocations(buffer, 0);
    return r;
}

short Pic16C8x::Program(unsigned char* buffer)
{
    short r = 0;
    if (Selected(kPicAreaProgram)) {
        AccessSetup(0.0f);
        r = ProgramProgMem(buffer, 0);
    }
    if (Selected(kPicAreaData) && r == 0) {
        AccessSetup(0.0f);
        r = ProgramDataMem(buffer, 0);
    }
    if (Selected(kPicAreaIdConfig) && r == 0) {
        AccessSetup(0.0f);
        r = ProgramIDLocations(buffer);
    }
    AfterAccessCleanup();
    return r;
}

short Pic16C8x::CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode)
{
    if (area != kPicAreaData)
        return Pic16C6x::CheckArea(area, buffer, mode);
    AccessSetup(0.0f);
    const short r = VerifyDMemLoop(buffer, mode);
    AfterAccessCleanup();
    return r;
}

short Pic16C8x::Verify(unsigned char* buffer)
{
    constexpr uint32_t kAreas[] = {kPicAreaProgram, kPicAreaData, kPicAreaIdConfig};
    return CheckAreas(kAreas, std::size(kAreas), buffer, 1);
}

short Pic16C8x::BlankCheck()
{
    constexpr uint32_t kAreas[] = {kPicAreaProgram, kPicAreaData, kPicAreaIdConfig};
    return CheckAreas(kAreas, std::size(kAreas), nullptr, 2) == 0 ? 1 : -1;
}

short Pic16C8x::Erase()
{
    // Through the configuration word: the cycle that clears code protection erases all.
    AccessSetup(0.0f);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (int i = 0; i < 7; ++i)
        SendCommand(kPicIncrement);
    SendCommand(1);
    SendCommand(7);
    SendCommand(kPicBeginProgramming);
    SetShortCount(pC8Cfg->PulseTime);
    Delay();
    SetShortCount(1);
    SendCommand(1);
    SendCommand(7);
    AfterAccessCleanup();
    AccessSetup(0.0f);
    const uint16_t bytes = static_cast<uint16_t>(DataBytes());
    for (uint16_t k = 0; k < bytes; ++k) {
        SendDataCommand(kPicLoadData, 0xFF);
        SendCommand(kPicBeginProgramming);
        SetShortCount(pC8Cfg->DataPulseTime);
        Delay();
        SetShortCount(1);
        SendCommand(kPicIncrement);
    }
    AfterAccessCleanup();
    return BlankCheck();
}

// ---- Pic16F87xA -------------------------------------------------------------------

short Pic16F87xA::Erase()
{
    AccessSetup(0.0f);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    SendCommand(kPicChipErase);
    SetShortCount(pC8Cfg->PulseTime * 4);
    Delay();
    SetShortCount(1);
    AfterAccessCleanup();
    return BlankCheck();
}

short Pic16F87xA::ProgramProgMem(unsigned char* buffer)
{
    SetShortCount(1);
    AccessSetup(0.0f);
    const unsigned long start = GetEpAdr();
    unsigned long a = start - start % kRowWords;
    for (uint16_t i = 0; i < static_cast<uint16_t>(a); ++i)
        SendCommand(kPicIncrement);
    bool end = SetNextAdr() == 0;
    bool cancelled = false;
    bool outside = false;
    while (!end && !cancelled && !outside) {
        for (unsigned pos = 0; pos < kRowWords; ++pos) {
            unsigned short w = DataMask();
            if (a >= start && !end) {
                const uint32_t offset = static_cast<uint32_t>(GetPufferAdr());
                if (!BufferHas(offset, 2)) {
                    outside = true;
                    break;
                }
                w = Word(buffer, offset) & DataMask();
                end = SetNextAdr() == 0;
            }
            SendDataCommand(kPicLoadProgram, w);
            if (pos == kRowWords - 1) {
                SendCommand(kPicBeginProgrammingOnly);
                SetShortCount(pC8Cfg->PulseTime & 0xFFFF);
                Delay();
                SendCommand(kPicEndProgrammingFlash);
            }
            SendCommand(kPicIncrement);
            ++a;
            ShowAdr(2, 0xFFFFFFFFu, 0);
        }
        if (Cancel())
            cancelled = true;
    }
    ShowAdr(0, 0xFFFFFFFFu, 0);
    AfterAccessCleanup();
    if (cancelled || outside)
        return -1;
    return VerifyAfterProgramming(buffer);
}

short Pic16F87xA::ProgramIDs(unsigned char* buffer)
{
    if (!BufferHas(kPicIdByte, 8))
        return -1;
    const unsigned short idMask = pC8Cfg->IdAddr;
    AccessSetup(0.0f);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (uint32_t i = 0; i < 4; ++i) {
        SendDataCommand(kPicLoadProgram, Word(buffer, kPicIdByte + 2 * i) & idMask);
        if (i == 3) {
            SendCommand(kPicBeginProgrammingOnly);
            SetShortCount(pC8Cfg->PulseTime & 0xFFFF);
            Delay();
            SendCommand(kPicEndProgrammingFlash);
        }
        SendCommand(kPicIncrement);
    }
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    bool failed = false;
    for (uint32_t i = 0; i < 4 && !failed; ++i) {
        const unsigned short r = ReadDataCommand(kPicReadProgram);
        ShowAdr(0, kPicConfigSpace + i, 0);
        failed = (Word(buffer, kPicIdByte + 2 * i) & idMask) != (r & idMask);
        if (failed)
            StoreMismatch(kPicIdByte + 2 * i, Word(buffer, kPicIdByte + 2 * i) & idMask, r & idMask);
        SendCommand(kPicIncrement);
    }
    AfterAccessCleanup();
    return failed ? -1 : 0;
}

short Pic16F87xA::ProgramConfig(unsigned char* buffer)
{
    if (!BufferHas(kPicConfigByte, 2))
        return -1;
    const unsigned short cfgMask = pC8Cfg->ConfigMask;
    AccessSetup(0.0f);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    for (int i = 0; i < 7; ++i)
        SendCommand(kPicIncrement);
    const unsigned short w = Word(buffer, kPicConfigByte) & cfgMask;
    SendDataCommand(kPicLoadProgram, w);
    SendCommand(kPicBeginProgramming);
    SetShortCount(pC8Cfg->PulseTime & 0xFFFF);
    Delay();
    SendCommand(kPicEndProgrammingFlash);
    const unsigned short r = ReadDataCommand(kPicReadProgram);
    ShowAdr(0, kPicConfigWordAddr, 0);
    AfterAccessCleanup();
    if (w == (r & cfgMask))
        return 0;
    StoreMismatch(kPicConfigByte, w, r & cfgMask);
    return -1;
}

short Pic16F87xA::Program(unsigned char* buffer)
{
    short r = 0;
    if (Selected(kPicAreaProgram)) {
        AccessSetup(0.0f);
        r = ProgramProgMem(buffer);
    }
    if (Selected(kPicAreaData) && r == 0) {
        AccessSetup(0.0f);
        r = ProgramDataMem(buffer, 0);
    }
    if (Selected(kPicAreaIdConfig) && r == 0) {
        r = ProgramIDs(buffer);
        if (r == 0)
            r = ProgramConfig(buffer);
    }
    return r;
}

// ---- Pic16F7x, Pic16C717 --------------------------------------------------------------

short Pic16F7x::Erase()
{
    AccessSetup(0.0f);
    SendDataCommand(kPicLoadConfig, 0x3FFF);
    SendCommand(kPicBulkEraseProgram);
    SetShortCount(Pic()->PulseTime * 30);
    Delay();
    SetShortCount(1);
    AfterAccessCleanup();
    return BlankCheck();
}

void Pic16C717::AccessSetup(float vcc)
{
    PrepareEntry(vcc);
    SetVppOe();
    cpu.delay(1);
    SetVccOe();
    cpu.delay(10);
    FloatData();
}

// ---- Pic16C433 ------------------------------------------------------------------------

bool Pic16C433::WordHandled()
{
    const bool calibration = GetEpAdr() == Pic()->LastAddr;
    return (Selected(kPicAreaProgram) && !calibration) || (Selected(kPicAreaCalibration) && calibration);
}

short Pic16C433::ProgramProgMem(unsigned char* buffer) { return Pic16C6x::ProgramProgMem(buffer, 0); }

short Pic16C433::CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode)
{
    return Pic16C717::CheckArea(area == (kPicAreaProgram | kPicAreaCalibration) ? kPicAreaProgram : area, buffer, mode);
}

short Pic16C433::Verify(unsigned char* buffer)
{
    constexpr uint32_t kAreas[] = {kPicAreaProgram | kPicAreaCalibration, kPicAreaIdConfig};
    return CheckAreas(kAreas, std::size(kAreas), buffer, 1);
}

short Pic16C433::BlankCheck()
{
    constexpr uint32_t kAreas[] = {kPicAreaProgram | kPicAreaCalibration, kPicAreaIdConfig};
    return CheckAreas(kAreas, std::size(kAreas), nullptr, 2) == 0 ? 1 : -1;
}

// ---- Pic16C66x ------------------------------------------------------------------------

int Pic16C66x::Config() { return Pic16C6x::Config(); }

unsigned short Pic16C66x::CalcParity(unsigned short word)
{
    unsigned even = 0, odd = 0;
    for (int b = 0; b < 14; b += 2) {
        even ^= (word >> b) & 1u;
        odd ^= (word >> (b + 1)) & 1u;
    }
    return static_cast<unsigned short>((word << 2) | ((~odd & 1u) << 1) | even);
}

void Pic16C66x::SendDataCommand(unsigned short command, unsigned short data)
{
    SendCommand(command);
    Delay();
    DriveData();
    const uint32_t frame = uint32_t{data} << 1;
    for (int i = 0; i < 18; ++i) {
        pPicHdw->SetRb6();
        if ((frame >> i) & 1u)
            pPicHdw->SetRb7();
        else
            pPicHdw->ResetRb7();
        pPicHdw->ResetRb6();
    }
    FloatData();
}

unsigned short Pic16C66x::ReadDataCommand(unsigned short command)
{
    SendCommand(command);
    uint32_t collected = 0;
    for (int i = 0; i < 18; ++i) {
        pPicHdw->SetRb6();
        pPicHdw->ResetRb6();
        collected = (collected >> 1) | (uint32_t{GetBit() & 1u} << 17);
    }
    return static_cast<unsigned short>((collected >> 1) & 0xFFFF);
}

void Pic16C66x::CheckBitError(uint16_t code, uint16_t detail)
{
    ErrorInfo.ErrKind = kErrKindCheckBits;
    ErrorInfo.ErrCode = code;
    ErrorInfo.ErrTail = detail;
}

short Pic16C66x::ProgramDataWord(unsigned short frame, unsigned short mask)
{
    unsigned n = 0;
    for (;;) {
        ProgramCycle(frame);
        const unsigned short r = ReadDataCommand(kPicReadProgram);
        if ((frame & mask) == (r & mask))
            break;
        if (++n >= MaxCycles()) {
            if (CheckParity(r)) {
                ErrorInfo.ErrCode = 1;
                ErrorInfo.ErrExpected = frame >> 2;
                ErrorInfo.ErrRead = r >> 2;
            } else {
                CheckBitError(kMsgPicParityProgram, kPicParityDetailProgram);
            }
            return 1;
        }
    }
    for (unsigned i = 0; i < 3 * n; ++i)
        ProgramCycle(frame);
    return 0;
}

short Pic16C66x::ProgramIdDataWord(unsigned short word, unsigned short mask)
{
    const unsigned short frame = CalcParity(word);
    unsigned n = 0;
    for (;;) {
        ProgramCycle(frame);
        const unsigned short r = ReadDataCommand(kPicReadProgram) >> 2;
        if (((frame >> 2) & mask) == (r & mask))
            break;
        if (++n >= MaxCycles()) {
            ErrorInfo.ErrExpected = frame >> 2;
            ErrorInfo.ErrRead = r;
            return 1;
        }
    }
    for (unsigned i = 0; i < 3 * n; ++i)
        ProgramCycle(frame);
    return 0;
}

short Pic16C66x::ProgramConfigurationWord(unsigned short frame, unsigned short mask)
{
    ConfigPulseTrain(frame);
    const unsigned short r = ReadDataCommand(kPicReadProgram) >> 2;
    return ((frame >> 2) & mask) != (r & mask) ? 1 : 0;
}

short Pic16C66x::ProgramProgMem(unsigned char* buffer, unsigned short)
{
    SetShortCount(1);
    PositionAtRangeStart();
    bool failed = false;
    while (SetNextAdr()) {
        const uint32_t offset = static_cast<uint32_t>(GetPufferAdr());
        if (!BufferHas(offset, 2)) {
            failed = true;
            break;
        }
        if (ProgramDataWord(CalcParity(Word(buffer, offset) & DataMask()), 0xFFFF) != 0) {
            ErrorInfo.ErrAddr = offset;
            failed = true;
        }
        SendCommand(kPicIncrement);
        ShowAdr(2, 0xFFFFFFFFu, 0);
        if (failed || Cancel()) {
            failed = true;
            break;
        }
    }
    AfterAccessCleanup();
    if (failed)
        return -1;
    return VerifyAfterProgramming(buffer);
}

short Pic16C66x::ProgramIDLocations(unsigned char* buffer)
{
    if (!BufferHas(kPicIdByte, 0x10)) {
        AfterAccessCleanup();
        return -1;
    }
    const unsigned short idMask = Pic()->IdAddr;
    const unsigned short cfgMask = Pic()->ConfigMask;
    SetShortCount(1);
    SendDataCommand(kPicLoadConfig, 0);
    bool failed = false;
    uint32_t last = kPicConfigSpace;
    for (uint32_t i = 0; i < 8; i += 2) {
        const short r = ProgramIdDataWord(Word(buffer, kPicIdByte + i), idMask);
        SendCommand(kPicIncrement);
        last = (kPicIdByte + i) / 2;
        ShowAdr(0, last, 0);
        if (r != 0 || Cancel()) {
            failed = true;
            break;
        }
    }
    if (!failed) {
        for (int k = 0; k < 3; ++k)
            SendCommand(kPicIncrement);
        const unsigned short w =
            static_cast<unsigned short>((Word(buffer, kPicConfigByte) & cfgMask) | (~cfgMask & 0x3FFF));
        const unsigned short frame = CalcParity(w);
        last = kPicConfigWordAddr;
        ShowAdr(0, last, 0);
        failed = ProgramConfigurationWord(frame, cfgMask) != 0;
        for (float v : {Pic()->HighVerifyLevel, Pic()->Voltage1}) {
            if (failed)
                break;
            SetVcc(v);
            cpu.delay(10);
            failed = ((ReadDataCommand(kPicReadProgram) >> 2) & cfgMask) != ((frame >> 2) & cfgMask);
        }
    }
    SetEpNumber(100);
    ShowAdr(0, last, 0);
    AfterAccessCleanup();
    return failed ? -1 : 0;
}

Pic16C6x::IdAreaMasks Pic16C66x::IdMasks() { return {DataMask(), 0xFFFF, DataMask(), 0xFFFF}; }

short Pic16C66x::VerifyLoop(unsigned char* buffer, unsigned short mode)
{
    return CompareWalk([&](uint32_t offset) {
        if (mode == 1 && !BufferHas(offset, 2))
            return true;
        const unsigned short expected =
            mode == 1 ? static_cast<unsigned short>(Word(buffer, offset) & DataMask()) : DataMask();
        const unsigned short r = ReadDataCommand(kPicReadProgram);
        if ((r >> 2) != expected) {
            StoreMismatch(offset, expected, r >> 2);
            return true;
        }
        if (mode == 1 && Selected(kPicAreaParity) && !CheckParity(r)) {
            CheckBitError(kMsgPicParityRead, 0);
            return true;
        }
        if (mode == 2 && (r & 3) != 3) {
            CheckBitError(kMsgPicParityBlank, 0);
            return true;
        }
        return false;
    });
}

short Pic16C66x::ReadProgMem(unsigned char* buffer, unsigned short)
{
    AccessSetup(0.0f);
    SetShortCount(1);
    PositionAtRangeStart();
    bool failed = false;
    while (SetNextAdr()) {
        const uint32_t offset = static_cast<uint32_t>(GetPufferAdr());
        if (!BufferHas(offset, 2)) {
            failed = true;
            break;
        }
        const unsigned short r = ReadDataCommand(kPicReadProgram);
        SendCommand(kPicIncrement);
        // An erased word (all ones, check bits too) was never programmed: no parity error.
        if (Selected(kPicAreaParity) && r != 0xFFFF && !CheckParity(r)) {
            ErrorInfo.ErrAddr = offset;
            CheckBitError(kMsgPicParityRead, kPicParityDetailRead);
            failed = true;
            break;
        }
        StoreWord(buffer, offset, static_cast<unsigned short>((r >> 2) & DataMask()));
        ShowAdr(1, 0xFFFFFFFFu, 0);
        if (Cancel()) {
            failed = true;
            break;
        }
    }
    if (failed)
        ShowAdr(0, 0xFFFFFFFFu, 0);
    AfterAccessCleanup();
    return failed ? -1 : 0;
}
