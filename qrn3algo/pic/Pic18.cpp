#include "Pic18.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "Iutils.h"

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;
// What a Read gives for a buffer byte no memory stands behind: the erased byte.
constexpr unsigned char kErasedByte = 0xFF;

// Core instructions (opcode, operand).
constexpr uint16_t kMovlw = 0x0E00;
constexpr uint16_t kMovwf = 0x6E00;
constexpr uint16_t kMovfW = 0x5000;
constexpr uint16_t kBsf = 0x8000;
constexpr uint16_t kBcf = 0x9000;
constexpr uint16_t kTblptrl = 0xF6, kTblptrh = 0xF7, kTblptru = 0xF8;
constexpr uint16_t kEeadr = 0xA9, kEeadrh = 0xAA, kEedata = 0xA8, kEecon2 = 0xA7, kTablat = 0xF5;
constexpr uint16_t kEecon1 = 0xA6;
constexpr uint16_t kEepgd = 0xEA6, kCfgs = 0xCA6, kWren = 0x4A6, kWr = 0x2A6, kRd = 0xA6;
constexpr uint32_t kPanelControl = 0x3C0006;
constexpr uint32_t kEraseControl = 0x3C0004;
constexpr int kDataPolls = 200;

} // namespace

// ---- record ---------------------------------------------------------------------

int Pic18xxx::Init()
{
    if (Pic() == nullptr)
        return 0;
    // The record holds eight configuration masks: a larger count is not a PIC18 record.
    if (ConfigWords() > kPic18MaxConfigWords || P18()->P18UserIdCount < 0)
        return 0;
    return Pic16C6x::Init();
}

int Pic18xxx::Config()
{
    if (Pic16C6x::Config() == 0)
        return 0;
    // clang-format off
    const uint32_t list[] = {kPic18UserIds, static_cast<uint32_t>(P18()->P18UserIdCount), kPicAreaUserIds,
                             kPic18Config,  2 * ConfigWords(),                            kPicAreaIdConfig,
                             0};
    // clang-format on
    std::copy(std::begin(list), std::end(list), AreaList);
    return 1;
}

int Pic18Fxxx::Config()
{
    if (Pic16C6x::Config() == 0)
        return 0;
    const Pic18Fxxx_CFG_STRUCT& r = *P18F();
    // clang-format off
    const uint32_t list[] = {r.P18UserIdEnd,      static_cast<uint32_t>(r.P18UserIdCount), kPicAreaUserIds,
                             r.P18ConfigEnd,      2 * ConfigWords(),                        kPicAreaIdConfig,
                             r.P18DataEnd,        r.DataLastAddr + 1,                       kPicAreaData,
                             0};
    // clang-format on
    std::copy(std::begin(list), std::end(list), AreaList);
    return 1;
}

int Pic18xxx::CfgAlgoParam() { return Pic16C6x::Config() != 0 && pCfgStruct != nullptr ? 1 : 0; }

int Pic18xxx::MakePinMask(Pic18xxx_CFG_STRUCT* record, char* text, char kind)
{
    if (record == nullptr || text == nullptr || (kind != 'G' && kind != 'C' && kind != 'P'))
        return 0;
    // Read as the record's lists are: the first 63 characters.
    const std::string_view list(text, strnlen(text, 63));
    const std::string_view none;
    uint32_t gnd = 0, vcc = 0, vpp = 0;
    if (!PowerPinLists().Parse(kind == 'G' ? list : none, kind == 'C' ? list : none, kind == 'P' ? list : none,
                               record->DriverSelect, true, gnd, vcc, vpp))
        return 0;
    record->GndPinMask = static_cast<uint16_t>(record->GndPinMask | gnd);
    record->VccPinMask |= vcc;
    record->VppPinMask |= vpp;
    return 1;
}

// ---- program mode and bits ---------------------------------------------------------

void Pic18xxx::EnterProgramMode(float vcc)
{
    if (vcc == 0.0f)
        vcc = Pic()->Voltage0;
    pPicHdw->LedBusyOn();
    SetVcc(vcc);
    SetVpp(Pic()->Voltage2);
    SelectGndPins();
    SelectVccPins();
    SelectVppPin(1);
    cpu.delay(10);
    pPicHdw->SetGnd_OE();
    pPicHdw->ResetMclr();
    pPicHdw->ResetRb6();
    pPicHdw->ResetRb7();
    DriveData();
    SetVccOe();
    cpu.delay(1);
    SetVppOe();
    cpu.delay(10);
}

void Pic18xxx::ExitProgramMode()
{
    ResetVppOe();
    ResetVccOe();
    SetVcc(5.0f);
    SetVpp(5.0f);
    cpu.delay(10);
    pPicHdw->LedReadyOn();
}

unsigned short Pic18xxx::Send4Bit(unsigned short value, unsigned short flags)
{
    pPicHdw->ResetRb6();
    for (int i = 0; i < 4; ++i) {
        if (value & 1)
            pPicHdw->SetRb7();
        else
            pPicHdw->ResetRb7();
        pPicHdw->SetRb6();
        DriveData();
        value = static_cast<unsigned short>(value >> 1);
        if (i < 3 || (flags & 2) != 0)
            pPicHdw->ResetRb6();
    }
    if (flags & 1)
        FloatData();
    return value;
}

void Pic18xxx::Send16Bit(unsigned short word)
{
    for (int i = 0; i < 4; ++i)
        word = Send4Bit(word, 2);
}

unsigned short Pic18xxx::Receive8Bit()
{
    unsigned short result = 0;
    for (int i = 0; i < 8; ++i) {
        pPicHdw->SetRb6();
        result = static_cast<unsigned short>(result >> 1);
        if (GetBit() & 1)
            result |= 0x80;
        pPicHdw->ResetRb6();
    }
    return result;
}

unsigned short Pic18xxx::TableRead(unsigned short n)
{
    Send4Bit(static_cast<unsigned short>(8 + n), 2);
    Send4Bit(0, 2);
    Send4Bit(0, 3);
    return Receive8Bit();
}

unsigned short Pic18Fxxx::GetTabLat()
{
    Send4Bit(2, 2);
    Send4Bit(0, 2);
    Send4Bit(0, 3);
    return Receive8Bit();
}

void Pic18xxx::TableWrite(unsigned short n, unsigned short word)
{
    Send4Bit(static_cast<unsigned short>(12 + n), 2);
    Disable();
    Send16Bit(word);
    Send4Bit(0, 0); // NOP, its fourth clock held high: the programming hold
    SetShortCount(Pic()->PulseTime & 0xFFFF);
    Delay();
    Enable();
    pPicHdw->ResetRb6();
    SetShortCount(P18()->P18EraseWord);
    Delay();
    SetShortCount(1);
    Send16Bit(0);
}

void Pic18Fxxx::TableWrite(unsigned short n, unsigned short word)
{
    Send4Bit(static_cast<unsigned short>(12 + n), 2);
    Send16Bit(word);
}

void Pic18xxx::AnyCommand(unsigned short opcode, unsigned short operand)
{
    Send4Bit(0, 2);
    Send16Bit(static_cast<unsigned short>(opcode | operand));
}

void Pic18xxx::SetTablePointer(unsigned long address)
{
    AnyCommand(kMovlw, address & 0xFF);
    AnyCommand(kMovwf, kTblptrl);
    AnyCommand(kMovlw, (address >> 8) & 0xFF);
    AnyCommand(kMovwf, kTblptrh);
    AnyCommand(kMovlw, (address >> 16) & 0xFF);
    AnyCommand(kMovwf, kTblptru);
}

short Pic18xxx::ReadNextDataWord()
{
    const unsigned short lo = TableRead(1);
    const unsigned short hi = TableRead(1);
    return static_cast<short>(lo | hi << 8);
}

short Pic18xxx::ReadBackDataWord()
{
    const unsigned short lo = TableRead(1);
    const unsigned short hi = TableRead(2);
    return static_cast<short>(lo | hi << 8);
}

bool Pic18xxx::InBuffer(uint32_t offset, uint32_t bytes)
{
    if (BufferHas(offset, bytes))
        return true;
    ExitProgramMode();
    return false;
}

void Pic18xxx::PointAtFirst(uint32_t address, bool& first)
{
    if (!first)
        return;
    SetTablePointer(address);
    ShowAdr(0, address, 0);
    first = false;
}

short Pic18xxx::ReportError(unsigned long address, short read, short expected)
{
    if (!RecordDifference(address, read, expected))
        return 0;
    ExitProgramMode();
    return 1;
}

short Pic18xxx::ProgramCycle(short word, short tries, short factor, short mask)
{
    int extra = factor;
    const bool limited = tries > 0;
    short read = 0;
    bool verified = false;
    for (; tries > 0; --tries) {
        TableWrite(0, static_cast<unsigned short>(word));
        read = static_cast<short>(ReadBackDataWord() & mask);
        if (read == static_cast<short>(word & mask)) {
            verified = true;
            break;
        }
        extra += factor;
    }
    if (limited && !verified)
        return read;
    for (int i = 0; i < extra; ++i)
        TableWrite(0, static_cast<unsigned short>(word));
    return static_cast<short>(ReadNextDataWord() & mask);
}

short Pic18xxx::ReadDeviceID()
{
    EnterAreaMode();
    SetTablePointer(kPic18DeviceId);
    const short id = ReadNextDataWord();
    ExitProgramMode();
    return id;
}

short Pic18xxx::CheckDeviceId()
{
    const uint16_t ignore = P18()->P18WordB;
    const uint16_t expected = P18()->P18WordA & ~ignore;
    DeviceIdRead = static_cast<uint16_t>(ReadDeviceID());
    const uint16_t read = DeviceIdRead & ~ignore;
    if (read == expected)
        return 0;
    ErrorInfo.ErrKind = 1;
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    return 1;
}

// ---- one-time-programmable areas --------------------------------------------------------

short Pic18xxx::ProgramProgMem(unsigned char* buffer)
{
    EnterAreaMode();
    bool first = true;
    bool failed = false;
    while (SetNextAdr()) {
        const uint32_t address = static_cast<uint32_t>(GetPufferAdr());
        ShowAdr(1, kAll, 0);
        PointAtFirst(address, first);
        if (!InBuffer(address, 2)) {
            failed = true;
            break;
        }
        const short expected = static_cast<short>(DataMask() & Word(buffer, address));
        const short result = ProgramCycle(expected, static_cast<short>(Pic()->MaxPulses),
                                          static_cast<short>(Pic()->OverFactor), static_cast<short>(DataMask()));
        if (ReportError(address, result, expected) != 0 || Cancel() != 0) {
            failed = true;
            break;
        }
        SetNextAdr();
    }
    ExitProgramMode();
    ShowAdr(0, kAll, 0);
    return failed ? 1 : 0;
}

short Pic18xxx::ReadProgMem(unsigned char* buffer, unsigned short mode)
{
    EnterAreaMode();
    bool first = true;
    bool failed = false;
    while (SetNextAdr()) {
        const uint32_t address = static_cast<uint32_t>(GetPufferAdr());
        ShowAdr(1, kAll, 0);
        PointAtFirst(address, first);
        unsigned short read = ReadNextDataWord() & DataMask();
        const bool high = SetNextAdr() != 0;
        const unsigned short compare = high ? 0xFFFF : 0x00FF;
        read &= compare;
        if (mode != 2 && !InBuffer(address, high ? 2 : 1)) {
            failed = true;
            break;
        }
        unsigned short expected = read;
        if (mode == 1)
            expected = compare & (high ? Word(buffer, address) : buffer[address]) & DataMask();
        else if (mode == 2)
            expected = compare & DataMask();
        else if (high)
            StoreWord(buffer, address, read);
        else
            buffer[address] = static_cast<unsigned char>(read);
        if (ReportError(address, static_cast<short>(read), static_cast<short>(expected)) != 0 || Cancel() != 0) {
            failed = true;
            break;
        }
        if (!high)
            break;
    }
    ExitProgramMode();
    return failed ? 1 : 0;
}

short Pic18xxx::ProgramUserIDs(unsigned char* buffer)
{
    EnterAreaMode();
    if (!InBuffer(kPic18UserIds, static_cast<uint32_t>(P18()->P18UserIdCount)))
        return 1;
    SetTablePointer(kPic18UserIds);
    uint32_t address = kPic18UserIds;
    for (int n = P18()->P18UserIdCount; n > 0; n -= 2, address += 2) {
        ShowAdr(0, address, 0);
        const short expected = static_cast<short>(Pic()->IdAddr & Word(buffer, address));
        const short result = ProgramCycle(expected, static_cast<short>(Pic()->MaxPulses),
                                          static_cast<short>(Pic()->OverFactor), static_cast<short>(Pic()->IdAddr));
        if (ReportError(address, result, expected) != 0)
            return 1;
    }
    ExitProgramMode();
    return 0;
}

short Pic18xxx::ReadUserIDs(unsigned char* buffer, unsigned short mode)
{
    const uint32_t words = static_cast<uint32_t>(P18()->P18UserIdCount + 1) / 2;
    EnterAreaMode();
    if (mode != 2 && !InBuffer(kPic18UserIds, 2 * words))
        return 1;
    SetTablePointer(kPic18UserIds);
    uint32_t address = kPic18UserIds;
    for (uint32_t i = 0; i < words; ++i, address += 2) {
        ShowAdr(0, address, 0);
        const unsigned short read = Pic()->IdAddr & ReadNextDataWord();
        if (mode == 3)
            StoreWord(buffer, address, read);
        const unsigned short expected = mode == 3 ? read : Expected(buffer, address, mode, Pic()->IdAddr);
        if (ReportError(address, static_cast<short>(read), static_cast<short>(expected)) != 0)
            return 1;
    }
    ExitProgramMode();
    return 0;
}

short Pic18xxx::ProgramConfig(unsigned char* buffer)
{
    EnterAreaMode();
    if (!InBuffer(kPic18Config, 2 * ConfigWords()))
        return 1;
    SetTablePointer(kPic18Config);
    uint32_t address = kPic18Config;
    for (unsigned i = 0; i < ConfigWords(); ++i, address += 2) {
        ShowAdr(0, address, 0);
        const short expected = static_cast<short>(Mask(i) & Word(buffer, address));
        const short result =
            ProgramCycle(expected, 0, static_cast<short>(P18()->P18WordC), static_cast<short>(Mask(i)));
        if (ReportError(address, result, expected) != 0)
            return 1;
    }
    ExitProgramMode();
    return 0;
}

short Pic18xxx::ReadConfig(unsigned char* buffer, unsigned short mode)
{
    EnterAreaMode();
    if (mode != 2 && !InBuffer(kPic18Config, 2 * ConfigWords()))
        return 1;
    SetTablePointer(kPic18Config);
    uint32_t address = kPic18Config;
    for (unsigned i = 0; i < ConfigWords(); ++i, address += 2) {
        ShowAdr(0, address, 0);
        const unsigned short read = Mask(i) & ReadNextDataWord();
        if (mode == 3)
            StoreWord(buffer, address, read);
        const unsigned short expected = mode == 3 ? read : Expected(buffer, address, mode, Mask(i));
        if (ReportError(address, static_cast<short>(read), static_cast<short>(expected)) != 0)
            return 1;
    }
    ExitProgramMode();
    return 0;
}

short Pic18xxx::Program(unsigned char* buffer)
{
    if (CheckDeviceId() != 0)
        return 1;
    short r = 0;
    if (Selected(kPicAreaProgram))
        r = ProgramProgMem(buffer);
    if (r == 0 && Selected(kPicAreaUserIds))
        r = ProgramUserIDs(buffer);
    if (r == 0 && Selected(kPicAreaIdConfig))
        r = ProgramConfig(buffer);
    return r;
}

short Pic18xxx::Verify(unsigned char* buffer)
{
    if (CheckDeviceId() != 0)
        return 1;
    if (Selected(kPicAreaIdConfig) && ReadConfig(buffer, 1) != 0)
        return 1;
    if (Selected(kPicAreaUserIds) && ReadUserIDs(buffer, 1) != 0)
        return 1;
    if (Selected(kPicAreaProgram) && ReadProgMem(buffer, 1) != 0)
        return 1;
    return 0;
}

short Pic18xxx::BlankCheck()
{
    if (CheckDeviceId() != 0)
        return -1;
    if (Selected(kPicAreaIdConfig) && ReadConfig(nullptr, 2) != 0)
        return -1;
    if (Selected(kPicAreaUserIds) && ReadUserIDs(nullptr, 2) != 0)
        return -1;
    if (Selected(kPicAreaProgram) && ReadProgMem(nullptr, 2) != 0)
        return -1;
    return 1;
}

void Pic18xxx::DefineGaps(unsigned char* buffer)
{
    const int32_t size = pUiData ? pUiData->BufSize : 0;
    if (buffer == nullptr || size <= 0 || Pic() == nullptr)
        return;
    const auto end = static_cast<uint64_t>(size);
    const uint64_t idBytes = 2 * ((static_cast<uint64_t>(std::max<int16_t>(P18()->P18UserIdCount, 0)) + 1) / 2);
    // The areas the part holds, {first byte, bytes}, in buffer order.
    std::array<std::pair<uint64_t, uint64_t>, 5> areas = {
        {{0, uint64_t{Pic()->LastAddr} + 1},
         {UserIdBuffer(), idBytes},
         {ConfigBuffer(), 2 * uint64_t{ConfigWords()}},
         {kPic18DeviceId, 2},
         {DataBuffer(), DataBuffer() != 0 ? uint64_t{Pic()->DataLastAddr} + 1 : 0}}};
    std::ranges::sort(areas);
    uint64_t from = 0;
    for (const auto& [first, bytes] : areas) {
        if (bytes == 0)
            continue;
        if (from < first)
            std::fill(buffer + std::min(from, end), buffer + std::min(first, end), kErasedByte);
        from = std::max(from, first + bytes);
    }
    if (from < end)
        std::fill(buffer + from, buffer + end, kErasedByte);
    if (uint64_t{kPic18DeviceId} + 2 <= end)
        StoreWord(buffer, kPic18DeviceId, DeviceIdRead);
}

short Pic18xxx::Read(unsigned char* buffer)
{
    if (CheckDeviceId() != 0)
        return 1;
    DefineGaps(buffer);
    if (Selected(kPicAreaIdConfig))
        ReadConfig(buffer, 3);
    if (Selected(kPicAreaUserIds))
        ReadUserIDs(buffer, 3);
    if (Selected(kPicAreaProgram))
        ReadProgMem(buffer, 3);
    return 0;
}

// ---- flash areas -------------------------------------------------------------------------

void Pic18Fxxx::ProgramProg8Byte(const unsigned char* block, unsigned long address)
{
    const unsigned long base = address & ~7ul;
    ShowAdr(2, base, 0);
    AnyCommand(kBsf, kEepgd);
    AnyCommand(kBsf, kCfgs);
    SetTablePointer(kPanelControl);
    TableWrite(0, 0x0000);
    AnyCommand(kBsf, kEepgd);
    AnyCommand(kBcf, kCfgs);
    SetTablePointer(base);
    for (unsigned k = 0; k < 6; k += 2)
        TableWrite(1, Word(block, k));
    Pic18xxx::TableWrite(3, Word(block, 6));
}

void Pic18Fxxx::ReadBlockTail(unsigned char* block, unsigned long from, unsigned long to)
{
    for (unsigned long a = from; a <= to; ++a) {
        SetTablePointer(a);
        block[a & 7] = static_cast<unsigned char>(TableRead(1));
    }
}

short Pic18Fxxx::ProgramProgMem(unsigned char* buffer)
{
    const unsigned short remembered = GetEpNumber();
    std::array<unsigned char, 8> block{};
    bool started = false;
    unsigned long last = 0;
    while (SetNextAdr()) {
        const unsigned long address = GetPufferAdr();
        if (!started) {
            ShowAdr(0, address, 0);
            EnterAreaMode();
            if ((address & 7) != 0)
                ReadBlockTail(block.data(), address & ~7ul, address - 1);
            started = true;
        }
        if (!InBuffer(static_cast<uint32_t>(address), 1))
            return 1;
        block[address & 7] = buffer[address];
        last = address;
        if ((address & 7) == 7)
            ProgramProg8Byte(block.data(), address);
    }
    if (!started)
        return 0;
    if ((last & 7) != 7) {
        ReadBlockTail(block.data(), last + 1, last | 7);
        ProgramProg8Byte(block.data(), last);
    }
    ShowAdr(0, last, 0);
    ExitProgramMode();
    SetEpNumber(remembered);
    SetActionText(kMsgPicVerifyAfterProgramming);
    FinishedAreas() |= kPicAreaProgram;
    return ReadProgMem(buffer, 1);
}

short Pic18Fxxx::ProgramUserIDs(unsigned char* buffer)
{
    const unsigned long address = P18F()->P18UserIdStart;
    uint32_t offset = P18F()->P18UserIdEnd;
    ShowAdr(0, address, 0);
    EnterAreaMode();
    if (!InBuffer(offset, 8))
        return 1;
    SetTablePointer(kPanelControl);
    TableWrite(0, 0x0000);
    AnyCommand(kBsf, kEepgd);
    AnyCommand(kBcf, kCfgs);
    SetTablePointer(address);
    for (int k = 0; k < 3; ++k, offset += 2)
        TableWrite(1, Word(buffer, offset));
    Pic18xxx::TableWrite(3, Word(buffer, offset));
    ExitProgramMode();
    SetActionText(kMsgPicVerifyAfterProgramming);
    FinishedAreas() |= kPicAreaUserIds;
    return ReadUserIDs(buffer, 1);
}

void Pic18Fxxx::WriteConfigWord(const unsigned char* p, unsigned long address, unsigned short i)
{
    SetTablePointer(address);
    const unsigned short value = static_cast<unsigned short>((Mask(i) & Word(p, 0)) | ~Mask(i));
    Pic18xxx::TableWrite(3, value);
    AnyCommand(0x2A00, kTblptrl); // INCF TBLPTRL,F: the odd byte takes the high half
    Pic18xxx::TableWrite(3, value);
}

short Pic18Fxxx::ProgramConfig(unsigned char* buffer)
{
    unsigned long address = P18F()->P18ConfigStart;
    uint32_t offset = P18F()->P18ConfigEnd;
    EnterAreaMode();
    if (!InBuffer(offset, 2 * ConfigWords()))
        return 1;
    bool deferred = false;
    uint32_t deferredOffset = 0;
    unsigned short deferredIndex = 0;
    for (unsigned short i = 0; i < ConfigWords(); ++i, address += 2, offset += 2) {
        AnyCommand(kBsf, kEepgd);
        AnyCommand(kBsf, kCfgs);
        AnyCommand(0xEF00, 0); // GOTO 0x100000
        AnyCommand(0xF000, 0x800);
        if (address == P18F()->P18ConfigLimit) {
            deferred = true;
            deferredOffset = offset;
            deferredIndex = i;
            continue;
        }
        ShowAdr(0, address, 0);
        WriteConfigWord(buffer + offset, address, i);
    }
    if (deferred)
        WriteConfigWord(buffer + deferredOffset, P18F()->P18ConfigLimit, deferredIndex);
    ExitProgramMode();
    SetActionText(kMsgPicVerifyAfterProgramming);
    FinishedAreas() |= kPicAreaIdConfig;
    return ReadConfig(buffer, 1);
}

short Pic18Fxxx::ReadConfig(unsigned char* buffer, unsigned short mode)
{
    const uint32_t start = P18F()->P18ConfigStart;
    const uint32_t end = start + 2 * ConfigWords() - 1;
    uint32_t address = ResumeOffset() >= start && ResumeOffset() <= end ? ResumeOffset() : start;
    uint32_t offset = P18F()->P18ConfigEnd + (address - start);
    unsigned index = (address - start) / 2;
    EnterAreaMode();
    if (mode != 2 && !InBuffer(P18F()->P18ConfigEnd, 2 * ConfigWords()))
        return 1;
    SetTablePointer(address);
    short error = 0;
    for (; error == 0 && address < end; ++index, address += 2, offset += 2) {
        ShowAdr(0, address, 0);
        const unsigned short read = Mask(index) & ReadNextDataWord();
        if (mode == 3)
            StoreWord(buffer, offset, read);
        const unsigned short expected = mode == 3 ? read : Expected(buffer, offset, mode, Mask(index));
        error = ReportError(address, static_cast<short>(read), static_cast<short>(expected));
    }
    ExitProgramMode();
    ResumeOffset() = address;
    if (address > end)
        FinishedAreas() |= kPicAreaIdConfig;
    return error;
}

short Pic18Fxxx::ReadUserIDs(unsigned char* buffer, unsigned short mode)
{
    const uint32_t start = P18F()->P18UserIdStart;
    const uint32_t end = start + static_cast<uint32_t>(P18F()->P18UserIdCount) - 1;
    uint32_t address = ResumeOffset() >= start && ResumeOffset() <= end ? ResumeOffset() : start;
    uint32_t offset = P18F()->P18UserIdEnd + (address - start);
    EnterAreaMode();
    if (mode != 2 && !InBuffer(P18F()->P18UserIdEnd, 2 * ((static_cast<uint32_t>(P18F()->P18UserIdCount) + 1) / 2)))
        return 1;
    SetTablePointer(address);
    short error = 0;
    for (; error == 0 && address <= end; address += 2, offset += 2) {
        ShowAdr(0, address, 0);
        const unsigned short read = Pic()->IdAddr & ReadNextDataWord();
        if (mode == 3)
            StoreWord(buffer, offset, read);
        const unsigned short expected = mode == 3 ? read : Expected(buffer, offset, mode, Pic()->IdAddr);
        error = ReportError(address, static_cast<short>(read), static_cast<short>(expected));
    }
    ExitProgramMode();
    ResumeOffset() = address;
    if (address > end)
        FinishedAreas() |= kPicAreaUserIds;
    return error;
}

void Pic18Fxxx::DataAddress(unsigned long address)
{
    AnyCommand(kBcf, kEepgd);
    AnyCommand(kBcf, kCfgs);
    AnyCommand(kMovlw, address & 0xFF);
    AnyCommand(kMovwf, kEeadr);
    AnyCommand(kMovlw, (address >> 8) & 0xFF);
    AnyCommand(kMovwf, kEeadrh);
}

short Pic18Fxxx::ReadDataMem(unsigned char* buffer, unsigned short mode)
{
    const uint32_t start = P18F()->P18DataStart;
    const uint32_t end = start + Pic()->DataLastAddr;
    uint32_t address = ResumeOffset() >= start && ResumeOffset() <= end ? ResumeOffset() : start;
    uint32_t offset = P18F()->P18DataEnd + (address - start);
    EnterAreaMode();
    if (mode != 2 && !InBuffer(P18F()->P18DataEnd, Pic()->DataLastAddr + 1))
        return 1;
    short error = 0;
    for (; error == 0 && address <= end; ++address, ++offset) {
        ShowAdr(address == end ? 0 : 2, address, 0);
        DataAddress(address);
        AnyCommand(kBsf, kRd);
        AnyCommand(kMovfW, kEedata);
        AnyCommand(kMovwf, kTablat);
        const unsigned short read = GetTabLat() & 0x00FF;
        unsigned short expected = read;
        if (mode == 1)
            expected = buffer[offset];
        else if (mode == 2)
            expected = DataMask() & 0xFF;
        else
            buffer[offset] = static_cast<unsigned char>(read);
        error = ReportError(address, static_cast<short>(read), static_cast<short>(expected));
        if (error == 0 && Cancel() != 0)
            error = 1;
    }
    ExitProgramMode();
    ResumeOffset() = address;
    if (address > end)
        FinishedAreas() |= kPicAreaData;
    return error;
}

short Pic18Fxxx::ProgramDataMem(unsigned char* buffer)
{
    const uint32_t start = P18F()->P18DataStart;
    const uint32_t end = start + Pic()->DataLastAddr;
    uint32_t offset = P18F()->P18DataEnd;
    EnterAreaMode();
    if (!InBuffer(offset, Pic()->DataLastAddr + 1))
        return 1;
    bool failed = false;
    for (uint32_t address = start; !failed && address <= end; ++address, ++offset) {
        ShowAdr(address == end ? 0 : 2, address, 0);
        DataAddress(address);
        AnyCommand(kMovlw, buffer[offset]);
        AnyCommand(kMovwf, kEedata);
        AnyCommand(kBsf, kWren);
        AnyCommand(kMovlw, 0x55);
        AnyCommand(kMovwf, kEecon2);
        AnyCommand(kMovlw, 0xAA);
        AnyCommand(kMovwf, kEecon2);
        AnyCommand(kBsf, kWr);
        unsigned short status = 0;
        for (int poll = 0; poll < kDataPolls; ++poll) {
            AnyCommand(kMovfW, kEecon1);
            AnyCommand(kMovwf, kTablat);
            status = GetTabLat();
            if ((status & 2) == 0)
                break;
        }
        AnyCommand(kBcf, kWren);
        failed = (status & 2) != 0 || Cancel() != 0;
    }
    ExitProgramMode();
    if (failed)
        return 1;
    FinishedAreas() |= kPicAreaData;
    SetActionText(kMsgPicVerifyAfterProgramming);
    return ReadDataMem(buffer, 1);
}

short Pic18Fxxx::Erase()
{
    const uint32_t flags = AreaFlags();
    EnterAreaMode();
    SetShortCount(20 * (Pic()->PulseTime & 0xFFFF));
    SetTablePointer(kEraseControl);
    TableWrite(0, 0x0080);
    AnyCommand(0, 0);
    Disable();
    Send4Bit(0, 2);
    Delay(); // the erase time
    SetShortCount(P18()->P18EraseWord);
    Delay();
    Enable();
    SetShortCount(1);
    Send16Bit(0);
    ExitProgramMode();
    Pic()->SelectedOptions = flags | kPicAreaUserIds | kPicAreaIdConfig | kPicAreaProgram | kPicAreaData;
    SetActionText(kMsgPicBlankAfterErase);
    const short blank = BlankCheck();
    Pic()->SelectedOptions = flags;
    return blank != -1 ? 1 : -1;
}

short Pic18Fxxx::Walk(unsigned char* buffer, unsigned short mode)
{
    struct Step {
        uint32_t area;
        int text;
        short (Pic18Fxxx::*read)(unsigned char*, unsigned short);
    };
    const Step steps[] = {
        {kPicAreaIdConfig, kMsgPicConfigWord, &Pic18Fxxx::ReadConfig},
        {kPicAreaUserIds, kMsgPicIdWords, &Pic18Fxxx::ReadUserIDs},
        {kPicAreaData, kMsgPicDataMemory, &Pic18Fxxx::ReadDataMem},
        {kPicAreaProgram, kMsgPicProgramMemory, &Pic18Fxxx::ReadProgMem},
    };
    short result = 0;
    for (const Step& s : steps) {
        if (!Pending(s.area))
            continue;
        SetActionText(s.text);
        if ((this->*s.read)(buffer, mode) != 0) {
            result = 1;
            if (mode != 3)
                break;
        }
    }
    return mode == 3 ? 0 : result;
}

short Pic18Fxxx::Program(unsigned char* buffer)
{
    if (CheckDeviceId() != 0)
        return 1;
    if (Pending(kPicAreaUserIds)) {
        SetActionText(kMsgPicIdWords);
        if (const short r = ProgramUserIDs(buffer); r != 0)
            return r;
    }
    if (Pending(kPicAreaData)) {
        SetActionText(kMsgPicProgramming);
        SetActionText(kMsgPicDataMemory);
        if (const short r = ProgramDataMem(buffer); r != 0)
            return r;
    }
    if (Pending(kPicAreaProgram)) {
        SetActionText(kMsgPicProgramming);
        SetActionText(kMsgPicProgramMemory);
        if (const short r = ProgramProgMem(buffer); r != 0)
            return r;
    }
    if (Pending(kPicAreaIdConfig)) {
        SetActionText(kMsgPicProgramming);
        SetActionText(kMsgPicConfigWord);
        return ProgramConfig(buffer);
    }
    return 0;
}

short Pic18Fxxx::Verify(unsigned char* buffer) { return CheckDeviceId() != 0 ? 1 : Walk(buffer, 1); }
short Pic18Fxxx::BlankCheck() { return CheckDeviceId() != 0 || Walk(nullptr, 2) != 0 ? -1 : 1; }
short Pic18Fxxx::Read(unsigned char* buffer)
{
    if (CheckDeviceId() != 0)
        return 1;
    DefineGaps(buffer);
    return Walk(buffer, 3);
}
