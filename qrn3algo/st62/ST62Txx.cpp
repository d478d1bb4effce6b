#include "ST62Txx.h"

#include "Hdw.h"
#include "HdwTiming.h"
#include "ST62HdwApi.h"

using st62link::kRegRomWindow;

namespace {

constexpr uint8_t kRegSdop = 0xC5;
constexpr uint8_t kRegMode = 0xC8;
constexpr uint8_t kRegD8 = 0xD8;
constexpr uint8_t kRomWindowBase = 0x40;
constexpr unsigned kReadWindowsPerEntry = 16;
constexpr unsigned kWriteWindowsPerEntry = 2;
constexpr uint32_t kSelArray = 0x80000;
constexpr uint32_t kSelEeprom = 0x40000;
constexpr uint32_t kSelOptionBytes = 0x30000;
constexpr uint32_t kProtectOptionFlag = 0x2000;

} // namespace

ST62Txx::ST62Txx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), Port(*this), Link(Port, idata2, PC, true)
{
    if (devicePara != nullptr) {
        pHdwObj = hdw;
        pRec = CfgRecordAs<ST62Txx_Q3CFG_STRUCT>(devicePara->CfgStruct);
        OptionsPending = 1;
        ArrayPending = 1;
    }
}

ST62Txx::~ST62Txx() = default;

int ST62Txx::Init()
{
    if (pRec == nullptr || pHdwObj == nullptr)
        return 0;
    if ((pRec->PinClassSelect & 0xFFFF) == 0)
        pPins = std::make_unique<HDWAPI_ST62Txx>(pHdwObj);
    else
        pPins = std::make_unique<HDWAPI>(pHdwObj);
    return Dc.Init(pHdwObj, &pRec->Dc);
}

bool ST62Txx::Ready() const { return pRec != nullptr && pPins != nullptr; }

// ---- serial link -------------------------------------------------------------

void ST62Txx::LinkPort::Sclk(bool high) { high ? a.pPins->SetSclk() : a.pPins->ResetSclk(); }
void ST62Txx::LinkPort::Sdin(bool high) { high ? a.pPins->SetSdin() : a.pPins->ResetSdin(); }
unsigned char ST62Txx::LinkPort::Sdout() { return a.pPins->Busy(); }
void ST62Txx::LinkPort::VppOutput(bool on) { on ? a.Dc.SetVpp_OE() : a.Dc.ResetVpp_OE(); }
unsigned short ST62Txx::LinkPort::Invert() { return a.InvertSDIN(); }
unsigned char ST62Txx::LinkPort::EepromControlRegister() { return a.GetReg_EECTL(); }
bool ST62Txx::LinkPort::Cancelled() { return a.Cancel() != 0; }

void ST62Txx::makeCycle(unsigned char value) { Link.Cycle(value); }
short ST62Txx::SetRomWindowRegister(unsigned char window) { return Link.WriteEchoedRegister(kRegRomWindow, window); }
short ST62Txx::SetRamBankRegister(unsigned char bank)
{
    return Link.WriteEchoedRegister(GetReg_DRBR(), bank < 8 ? static_cast<uint8_t>(1u << bank) : 0);
}
short ST62Txx::ReadDataByte(unsigned char a, unsigned char& v) { return Link.ReadDataByte(a, v); }
short ST62Txx::ReadByte(unsigned char a, unsigned char& v) { return Link.ReadByte(a, v); }
short ST62Txx::ProgrByte(unsigned char a, unsigned char v) { return Link.ProgrByte(a, v); }
short ST62Txx::ProgrDataByte(unsigned char a, unsigned char v) { return Link.ProgrDataByte(a, v); }
short ST62Txx::ProgrProtectBit(unsigned char a, unsigned char v) { return Link.ProgrDataByte(a, v); }
short ST62Txx::ProgrDataByteTurbo(unsigned char a, unsigned char v) { return Link.ProgrDataByteTurbo(a, v); }
short ST62Txx::ProgrDataByteEEPROM(unsigned char e, unsigned char v) { return Link.ProgrDataByteEEPROM(e, v); }
int ST62Txx::ProtectedAddr(unsigned long address) { return St62ProtectedAddr(address); }

// ---- programming mode ---------------------------------------------------------

short ST62Txx::Setup(float vcc, float vpp)
{
    if (pPins == nullptr)
        return st62msg::kSetupFailed;
    pPins->LedBusyOn();
    pPins->SetReadbackChannel(10);
    pPins->SetEnLvpp();
    Dc.SetVcc(vcc);
    Dc.SetVpp(vpp);
    Dc.SetGnd_OE();
    cpu.delay(100);
    PowerOn();
    pPins->ResetSclk();
    pPins->SetSclk();
    pPins->SetRst();
    pPins->ResetSclk();
    for (int i = 0; i < 2048; ++i) {
        pPins->SetSclk();
        pPins->ResetSclk();
    }
    // Three cycles answering 0xFFF (12 bits), then pairs answering 0, 1, 2, 3.
    for (int i = 0; i < 3; ++i)
        makeCycle(0x00);
    bool ok = (idata2 & 0x0FFF) == 0x0FFF;
    PC = 0;
    for (int pair = 0; ok && pair < 4; ++pair) {
        makeCycle(0x00);
        makeCycle(0x00);
        ok = (idata2 & 0xFF) == pair;
    }
    if (ok) {
        PC = 4;
        ok = Link.WriteRegister(kRegSdop, GetPin_SDOP()) == 0 && Link.WriteRegister(kRegMode, ModeByte) == 0 &&
             Link.WriteRegister(kRegD8, 0xFE) == 0;
    }
    if (!ok) {
        ShutDown();
        return st62msg::kSetupFailed;
    }
    return 0;
}

void ST62Txx::PowerOn_withTM2()
{
    Dc.SetVcc_OE();
    pPins->SetLvpp();
    pPins->SetTM2();
    if (InvertSDIN() != 0)
        pPins->SetSdin();
    cpu.delay(1);
    for (int i = 0; i < 32; ++i) {
        pPins->ResetSclk();
        pPins->SetSclk();
    }
}

void ST62Txx::PowerOn_noTM2() { PowerOn_withTM2(); }

void ST62Txx::PowerOff_withTM2()
{
    pPins->ResetRst();
    pPins->ResetTM2();
    pPins->ResetLvpp();
    pPins->ResetSclk();
    Dc.ResetVcc_OE();
}

void ST62Txx::PowerOff_noTM2() { PowerOff_withTM2(); }

void ST62Txx::ShutDown()
{
    if (pPins == nullptr)
        return;
    Dc.ResetVpp_OE();
    pPins->ResetSdin();
    PowerOff();
    Dc.SetVpp(5.0f);
    Dc.SetVcc(5.0f);
    pPins->ResetEnLvpp();
    pPins->LoadDataReg(0);
    cpu.delay(10);
    Dc.ResetGnd_OE();
    pPins->LedReadyOn();
    // The device is off when the routine returns, not when the buffer next fills.
    pHdwObj->EndKrnlOperation();
}

// ---- progress, walk and errors ------------------------------------------------------

void ST62Txx::ShowAdr(unsigned short mode)
{
    const unsigned short granularity = mode == 0 ? 0 : mode == 1 ? 2 : 1;
    AlgoBase::ShowAdr(granularity, 0xFFFFFFFFu, 0);
}

int ST62Txx::ForceAdrAt(unsigned long address)
{
    while (GetEpRest() != 0 && GetEpAdr() < address) {
        if (SetNextAdr() == 0)
            return 0;
    }
    return GetEpRest() != 0 ? 1 : 0;
}

void ST62Txx::StartWalk()
{
    // Each action walks from the range's start, whatever an earlier action left.
    InitFIRST();
    SetNextAdr();
}

void ST62Txx::FillError(uint32_t address, uint32_t expected, uint32_t read, uint16_t kind, uint16_t code)
{
    ErrorInfo.ErrAddr = address;
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    ErrorInfo.ErrKind = kind;
    ErrorInfo.ErrCode = code;
}

short ST62Txx::EndAction(short status)
{
    if (status == 0) {
        FinishEpAction();
        return 0;
    }
    if (status > 0) {
        ErrorInfo.ErrKind = 9;
        ErrorInfo.ErrCode = static_cast<uint16_t>(status);
        return -1;
    }
    return status;
}

// ---- program ROM and EEPROM -------------------------------------------------------

short ST62Txx::EnterForPass(Pass pass, bool eeprom)
{
    short s = Setup(pRec->Voltage0, pRec->Voltage2);
    if (s != 0 || pass != Pass::Program)
        return s;
    if (eeprom) {
        s = Link.WriteRegister(GetReg_EECTL(), 0x01);
        if (s != 0)
            ShutDown();
        return s;
    }
    Dc.SetVpp_OE();
    cpu.delay(10);
    return 0;
}

short ST62Txx::RomLoop(Pass pass, unsigned char* buffer)
{
    ModeByte = 0x00;
    SetActionText(st62msg::kProgramRom);
    if ((pass == Pass::Verify || pass == Pass::BlankCheck) && ErrorInfo.ErrWord != 0) {
        if (SetNextAdr() == 0)
            return 0;
    }
    // Nothing to visit when the walk is over or stands past the array.
    if (GetEpRest() == 0 || GetEpAdr() > ArrayEnd())
        return 0;
    const bool programming = pass == Pass::Program;
    const unsigned windowsPerEntry = programming ? kWriteWindowsPerEntry : kReadWindowsPerEntry;
    unsigned long a = GetEpAdr();
    unsigned window = static_cast<unsigned>(a >> 6);
    unsigned offset = static_cast<unsigned>(a & 0x3F);
    short status = 0;
    bool done = false;
    while (!done) {
        const short s = EnterForPass(pass, false);
        if (s != 0)
            return s;
        for (unsigned n = 0; n < windowsPerEntry && !done; ++n, ++window, offset = 0) {
            status = SetRomWindowRegister(static_cast<unsigned char>(window));
            if (status != 0) {
                done = true;
                break;
            }
            for (; offset < 64; ++offset) {
                if (Cancel() != 0) {
                    ShowAdr(0);
                    status = -1;
                    done = true;
                    break;
                }
                ShowAdr(programming ? 1 : 2);
                // Device address for the windows, ranges and protected addresses; the
                // buffer address only indexes the buffer.
                a = GetEpAdr();
                const unsigned long b = GetPufferAdr();
                const auto dataAddr = static_cast<unsigned char>(kRomWindowBase + offset);
                unsigned char value = 0;
                const bool skip = pass != Pass::Read && ProtectedAddr(a) != 0;
                if (pass == Pass::Read) {
                    status = ReadDataByte(dataAddr, value);
                    if (status == 0)
                        buffer[b] = value;
                } else if (skip) {
                } else if (pass == Pass::Program) {
                    if (buffer[b] != 0x00) {
                        status = ProgrDataByteTurbo(dataAddr, buffer[b]);
                        if (status != 0)
                            ErrorInfo.ErrAddr = static_cast<uint32_t>(a);
                    }
                } else {
                    const uint32_t expected = pass == Pass::Verify ? buffer[b] : pRec->BlankValue;
                    status = ReadDataByte(dataAddr, value);
                    if (status == 0 && value != expected) {
                        FillError(static_cast<uint32_t>(a), expected, value, 0, 1);
                        ShowAdr(0);
                        status = -1;
                    }
                }
                if (status != 0 || SetNextAdr() == 0 || a >= ArrayEnd()) {
                    done = true;
                    break;
                }
            }
        }
        ShutDown();
        if (programming)
            cpu.delay(10);
    }
    AlgoBase::ShowAdr(0, a, 0);
    return status;
}

short ST62Txx::EepromLoop(Pass pass, unsigned char* buffer)
{
    ModeByte = 0x00;
    SetActionText(st62msg::kEeprom);
    if (pass == Pass::Verify && ErrorInfo.ErrWord != 0) {
        if (SetNextAdr() == 0)
            return 0;
    }
    unsigned long a = GetEpAdr();
    if (GetEpRest() == 0 || a < EepromStart() || a > pRec->LastAddr)
        return 0;
    const unsigned banksPerEntry = pass == Pass::Program ? kWriteWindowsPerEntry : kReadWindowsPerEntry;
    const unsigned long e = a - EepromStart();
    unsigned bank = static_cast<unsigned>(e >> 6);
    unsigned offset = static_cast<unsigned>(e & 0x3F);
    short status = 0;
    bool done = false;
    while (!done && bank < 8) {
        const short s = EnterForPass(pass, true);
        if (s != 0)
            return s;
        for (unsigned n = 0; n < banksPerEntry && !done && bank < 8; ++n, ++bank, offset = 0) {
            status = SetRamBankRegister(static_cast<unsigned char>(bank));
            if (status != 0) {
                done = true;
                break;
            }
            for (; offset < 64; ++offset) {
                if (Cancel() != 0) {
                    ShowAdr(0);
                    status = -1;
                    done = true;
                    break;
                }
                ShowAdr(pass == Pass::Program ? 0 : 2);
                // Device address for the windows, ranges and protected addresses; the
                // buffer address only indexes the buffer.
                a = GetEpAdr();
                const unsigned long b = GetPufferAdr();
                const auto dataAddr = static_cast<unsigned char>(offset);
                unsigned char value = 0;
                if (pass == Pass::Program) {
                    status = ProgrDataByteEEPROM(dataAddr, buffer[b]);
                    if (status != 0)
                        ErrorInfo.ErrAddr = static_cast<uint32_t>(a);
                } else {
                    status = ReadDataByte(dataAddr, value);
                    if (status == 0 && pass == Pass::Read)
                        buffer[b] = value;
                    if (status == 0 && pass == Pass::Verify && value != buffer[b]) {
                        FillError(static_cast<uint32_t>(a), buffer[b], value, 0, 1);
                        ShowAdr(0);
                        status = -1;
                    }
                }
                if (status != 0 || SetNextAdr() == 0) {
                    done = true;
                    break;
                }
            }
        }
        ShutDown();
    }
    AlgoBase::ShowAdr(0, a, 0);
    return status;
}

short ST62Txx::ReadArray(unsigned char* buffer) { return RomLoop(Pass::Read, buffer); }
short ST62Txx::VerifyArray(unsigned char* buffer) { return RomLoop(Pass::Verify, buffer); }
short ST62Txx::BCheckArray() { return RomLoop(Pass::BlankCheck, nullptr); }
short ST62Txx::ProgrArray(unsigned char* buffer) { return RomLoop(Pass::Program, buffer); }
short ST62Txx::ReadArrayEEPROM(unsigned char* buffer) { return EepromLoop(Pass::Read, buffer); }
short ST62Txx::VerifyArrayEEPROM(unsigned char* buffer) { return EepromLoop(Pass::Verify, buffer); }
short ST62Txx::ProgrArrayEEPROM(unsigned char* buffer) { return EepromLoop(Pass::Program, buffer); }

// ---- option bytes ------------------------------------------------------------------

short ST62Txx::EnterOptionMode()
{
    ModeByte = 0x80;
    const short s = Setup(pRec->Voltage0, pRec->Voltage2);
    SetActionText(st62msg::kOptionBytes);
    return s;
}

short ST62Txx::ReadRomByte(uint16_t address, unsigned char& value)
{
    value = 0;
    if (address == 0)
        return 0;
    const short s = SetRomWindowRegister(static_cast<unsigned char>(address >> 6));
    if (s != 0)
        return s;
    return ReadDataByte(static_cast<unsigned char>(kRomWindowBase + (address & 0x3F)), value);
}

uint16_t ST62Txx::SelectedOptionBits() const
{
    uint16_t bits = 0;
    for (const OptionByteEntry& e : pRec->OptionByteTable) {
        if (e.OptionMask == 0)
            break;
        if ((Selected() & e.OptionMask) != 0)
            bits = static_cast<uint16_t>(bits | e.OptionByteBit);
    }
    return bits;
}

ST62Txx::OptionBytes ST62Txx::OptionLayout(uint16_t value) const
{
    const auto comp = static_cast<uint16_t>(~value);
    return {{pRec->St62Word1, pRec->St62Word2, pRec->St62Word3, pRec->St62Word4},
            {static_cast<uint8_t>(value), static_cast<uint8_t>(comp), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(comp >> 8)}};
}

short ST62Txx::ReadOptionBytes()
{
    uint32_t flags = 0;
    uint16_t protect = 0;
    for (const OptionByteEntry& e : pRec->OptionByteTable) {
        if (e.OptionMask == 0)
            break;
        flags |= e.OptionMask & 0xFFFF;
        if (e.OptionMask == kProtectOptionFlag)
            protect = static_cast<uint16_t>(protect | e.OptionByteBit);
    }
    short s = EnterOptionMode();
    if (s != 0)
        return s;
    Selected() &= ~flags;
    unsigned char low = 0, high = 0;
    s = ReadRomByte(pRec->St62Word1, low);
    if (s == 0 && (low & protect) != 0) {
        Q4ShowMessage(st62msg::kProtectedOptions);
    } else if (s == 0) {
        s = ReadRomByte(pRec->St62Word3, high);
        // The low byte's options, then the high byte's.
        for (const uint16_t part : {uint16_t{low}, static_cast<uint16_t>(high << 8)}) {
            for (const OptionByteEntry& e : pRec->OptionByteTable) {
                if (e.OptionMask == 0 || s != 0)
                    break;
                if ((e.OptionByteBit & part) != 0)
                    Selected() |= e.OptionMask;
            }
        }
    }
    ShutDown();
    return s;
}

short ST62Txx::VerifyOptionBytes()
{
    const OptionBytes expected = OptionLayout(static_cast<uint16_t>(GetDefaultOptionBits() | SelectedOptionBits()));
    short s = EnterOptionMode();
    if (s != 0)
        return s;
    for (int i = 0; i < 4 && s == 0; ++i) {
        unsigned char read = 0;
        s = ReadRomByte(expected.address[i], read);
        if (s == 0 && expected.address[i] != 0 && read != expected.byte[i]) {
            FillError(ErrorInfo.ErrAddr, expected.byte[i], read, 10, st62msg::kOptionByteMismatch);
            s = -1;
        }
    }
    ShutDown();
    return s;
}

short ST62Txx::BCheckOptionBytes()
{
    const OptionBytes layout = OptionLayout(0);
    short s = EnterOptionMode();
    if (s != 0)
        return s;
    for (int i = 0; i < 4 && s == 0; ++i) {
        unsigned char read = 0;
        s = ReadRomByte(layout.address[i], read);
        if (s == 0 && read != 0) {
            FillError(ErrorInfo.ErrAddr, 0, read, 10, st62msg::kOptionByteMismatch);
            s = -1;
        }
    }
    ShutDown();
    return s;
}

short ST62Txx::ProgrOptionBytes()
{
    uint16_t value = static_cast<uint16_t>(GetDefaultOptionBits() | SelectedOptionBits());
    uint16_t protect = 0;
    for (const OptionByteEntry& e : pRec->OptionByteTable) {
        if (e.OptionMask == 0)
            break;
        if (e.OptionMask == kProtectOptionFlag) {
            protect = e.OptionByteBit;
            break;
        }
    }
    if ((value & protect) == 0)
        protect = 0;
    OptionBytes layout = OptionLayout(value);
    for (int i = 0; i < 4; ++i)
        layout.byte[i] = static_cast<uint8_t>(layout.byte[i] & ~(i < 2 ? protect : protect >> 8));

    short s = EnterOptionMode();
    if (s != 0)
        return s;
    // One checked write; a byte that never takes is read back into the error block.
    auto write = [&](uint16_t address, uint8_t byte) -> short {
        if (address == 0)
            return 0;
        short r = SetRomWindowRegister(static_cast<unsigned char>(address >> 6));
        if (r != 0)
            return r;
        const auto dataAddr = static_cast<unsigned char>(kRomWindowBase + (address & 0x3F));
        r = ProgrDataByte(dataAddr, byte);
        if (r == -1) {
            unsigned char read = 0;
            const short rr = ReadByte(dataAddr, read);
            if (rr != 0)
                return rr;
            FillError(address, byte, read, 10, st62msg::kOptionByteMismatch);
        }
        return r;
    };
    for (int i = 0; i < 4 && s == 0; ++i) {
        if (layout.address[i] != 0)
            SetActionText(st62msg::kOptionAddress1 + i);
        s = write(layout.address[i], layout.byte[i]);
    }
    if (s == 0 && protect != 0 && (protect & 0xFF) != 0) {
        SetActionText(st62msg::kProtectionBit);
        const uint16_t withProtect = static_cast<uint16_t>(value);
        if (pRec->St62Word1 != 0)
            s = write(pRec->St62Word1, static_cast<uint8_t>(withProtect));
        else
            s = write(pRec->St62Word3, static_cast<uint8_t>(withProtect >> 8));
    }
    ShutDown();
    return s;
}

// ---- software protection ---------------------------------------------------------

short ST62Txx::EnterRomMode(bool programming)
{
    ModeByte = 0x00;
    return EnterForPass(programming ? Pass::Program : Pass::Read, false);
}

short ST62Txx::GetSWProtection() { return SwProtection.Read(*this); }

short ST62Txx::SetSWProtection()
{
    SwProtection.Show(Selected());
    return 0;
}

short ST62Txx::ProgrSWProtection() { return SwProtection.Program(*this); }

// ---- actions ------------------------------------------------------------------------

short ST62Txx::BeginAction(short message)
{
    Dc.ConfigVxx();
    SetActionText(message);
    short status = 0;
    if ((pRec->OptAvail & St62SwProtection::kSelected) != 0)
        status = GetSWProtection();
    if (status == 0) {
        ErrorInfo.ErrKind = 0;
        ErrorInfo.ErrCode = 0;
    }
    return status;
}

short ST62Txx::Read(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    short status = BeginAction(st62msg::kRead);
    if (status != 0)
        return EndAction(status);
    if (ErrorInfo.ErrWord == 0)
        StartWalk();
    ForceAdrAt(pRec->St62Start);
    status = ReadArray(buffer);
    if (status == 0 && pRec->St62ExtraSize != 0)
        status = ReadArrayEEPROM(buffer);
    if (status == 0) {
        if ((pRec->OptAvail & St62SwProtection::kSelected) != 0)
            status = SetSWProtection();
        else if ((pRec->OptAvail & kSelOptionBytes) != 0)
            status = ReadOptionBytes();
    }
    return EndAction(status);
}

short ST62Txx::VerifyAreas(unsigned char* buffer)
{
    short status = 0;
    if ((Selected() & kSelArray) != 0) {
        ForceAdrAt(pRec->St62Start);
        if (GetEpAdr() <= ArrayEnd())
            status = VerifyArray(buffer);
        if (status != 0)
            return status;
        ErrorInfo.ErrWord = 0;
    }
    if ((Selected() & kSelEeprom) != 0) {
        ForceAdrAt(EepromStart());
        if (GetEpAdr() <= pRec->LastAddr)
            status = VerifyArrayEEPROM(buffer);
        if (status != 0)
            return status;
        ErrorInfo.ErrWord = 0;
    }
    return 0;
}

short ST62Txx::Verify(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    const unsigned short number = GetEpNumber();
    short status = BeginAction(st62msg::kVerify);
    if (status != 0)
        return EndAction(status);
    if (ErrorInfo.ErrWord == 0)
        StartWalk();
    status = VerifyAreas(buffer);
    if (status == 0 && OptionsPending != 0) {
        SetEpNumber(number != 0 ? number : 1);
        if ((Selected() & kSelOptionBytes) != 0)
            status = VerifyOptionBytes();
        if (status == 0)
            OptionsPending = 0;
    }
    return EndAction(status);
}

short ST62Txx::Program(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    const unsigned short number = GetEpNumber();
    short status = BeginAction(st62msg::kProgram);
    if (status != 0)
        return EndAction(status);
    while (ArrayPending != 0) {
        StartWalk();
        if (ErrorInfo.ErrWord != 0)
            ForceAdrAt(ErrorInfo.ErrAddr);
        if ((Selected() & kSelArray) != 0) {
            ForceAdrAt(pRec->St62Start);
            if (GetEpAdr() <= ArrayEnd())
                status = ProgrArray(buffer);
            if (status != 0)
                return EndAction(status);
            ErrorInfo.ErrWord = 0;
        }
        if ((Selected() & kSelEeprom) != 0) {
            ForceAdrAt(EepromStart());
            if (GetEpAdr() <= pRec->LastAddr)
                status = ProgrArrayEEPROM(buffer);
            if (status != 0)
                return EndAction(status);
            ErrorInfo.ErrWord = 0;
        }
        SetActionText(st62msg::kVerify);
        SetEpNumber(number != 0 ? number : 1);
        SetNextAdr();
        status = VerifyAreas(buffer);
        if (status != 0)
            return EndAction(status);
        ArrayPending = 0;
    }
    SetActionText(st62msg::kProgram);
    SetEpNumber(number != 0 ? number : 1);
    if ((Selected() & St62SwProtection::kSelected) != 0)
        status = ProgrSWProtection();
    else if ((Selected() & kSelOptionBytes) != 0)
        status = ProgrOptionBytes();
    return EndAction(status);
}

short ST62Txx::BlankCheck()
{
    if (!Ready())
        return -1;
    const unsigned short number = GetEpNumber();
    short status = BeginAction(st62msg::kBlankCheck);
    if (status != 0)
        return EndAction(status) == 0 ? 1 : -1;
    if (ErrorInfo.ErrWord == 0)
        StartWalk();
    ForceAdrAt(pRec->St62Start);
    status = BCheckArray();
    if (status == 0 && OptionsPending != 0) {
        SetEpNumber(number != 0 ? number : 1);
        if ((Selected() & kSelOptionBytes) != 0)
            status = BCheckOptionBytes();
        if (status == 0)
            OptionsPending = 0;
    }
    return EndAction(status) == 0 ? 1 : -1;
}
