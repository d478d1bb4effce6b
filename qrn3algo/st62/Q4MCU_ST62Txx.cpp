#include "Q4MCU_ST62Txx.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

using st62link::kRegRomWindow;

namespace {

constexpr uint8_t kRegSdop = 0xC5;
constexpr uint8_t kRegMode = 0xC8;
constexpr uint8_t kRegD8 = 0xD8;
constexpr uint8_t kRomWindowBase = 0x40;
constexpr uint16_t kCounterLimit = 4095;
constexpr uint16_t kReadWindowSpan = 3 + 64 * 2;   // window write and 64 reads
constexpr uint16_t kWriteWindowSpan = 3 + 64 * 6;  // window write and 64 first-round fast writes
constexpr uint16_t kFastWriteSpan = 5 * 6;         // one fast write, every round
constexpr uint16_t kEepromWriteSpan = 3 + 2 * 128; // one EEPROM write and up to 128 busy polls
constexpr uint32_t kSelArray = 0x80000;
constexpr uint32_t kSelEeprom = 0x40000;
constexpr uint32_t kSelOptionBytes = 0x30000;
constexpr uint32_t kProtectOptionFlag = 0x2000;

} // namespace

Q4MCU_ST62Txx::Q4MCU_ST62Txx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), pCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr),
      Port(*this), Link(Port, ReceivedByte, Counter, false)
{
}

Q4MCU_ST62Txx::~Q4MCU_ST62Txx()
{
    // A device left in programming mode is taken out of it here (the base destructor only
    // reaches its own ShutDown); virtual calls reach this class only, so the power-off
    // sequence is named directly.
    if (SetupDone != 0)
        LeaveProgrammingMode(true);
}

int Q4MCU_ST62Txx::Init()
{
    if (pCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(pCfg->DataWidth, pCfg->LastAddr) == 0)
        return 0;
    pPins.reset(); // the old interface lets go of the write-pulse pins first
    pPins.reset(CreateST62HDWInterface(static_cast<uint16_t>(pCfg->PinClassSelect & 0xFFFF), pHdw));
    pPins->Initialize(&pCfg->Hdw);
    return 1;
}

uint32_t Q4MCU_ST62Txx::ArrayEnd() const { return pCfg->St62Start + pCfg->St62Span; }

uint32_t Q4MCU_ST62Txx::EepromStart() const { return ArrayEnd() + 1; }

// ---- serial link -------------------------------------------------------------

void Q4MCU_ST62Txx::LinkPort::Sclk(bool high) { high ? a.pPins->SetSCLK() : a.pPins->ResetSCLK(); }
void Q4MCU_ST62Txx::LinkPort::Sdin(bool high) { high ? a.pPins->SetSDIN() : a.pPins->ResetSDIN(); }
unsigned char Q4MCU_ST62Txx::LinkPort::Sdout() { return a.pPins->Busy(); }
void Q4MCU_ST62Txx::LinkPort::VppOutput(bool on) { on ? a.pPins->SetVpp_OE() : a.pPins->ResetVpp_OE(); }
unsigned short Q4MCU_ST62Txx::LinkPort::Invert() { return a.InvertSDIN(); }
unsigned char Q4MCU_ST62Txx::LinkPort::EepromControlRegister() { return a.GetReg_EECTL(); }
bool Q4MCU_ST62Txx::LinkPort::Cancelled() { return a.McuCtrlManager.Q4Cancel() != 0; }

void Q4MCU_ST62Txx::makeCycle(unsigned char value) { Link.Cycle(value); }
short Q4MCU_ST62Txx::WriteRegister(unsigned char reg, unsigned char value) { return Link.WriteRegister(reg, value); }

short Q4MCU_ST62Txx::SetRomWindowRegister(unsigned char window)
{
    return Link.WriteEchoedRegister(kRegRomWindow, window);
}

short Q4MCU_ST62Txx::SetRamBankRegister(unsigned char bank)
{
    return Link.WriteEchoedRegister(GetReg_DRBR(), bank < 8 ? static_cast<uint8_t>(1u << bank) : 0);
}

short Q4MCU_ST62Txx::ReadDataByte(unsigned char a, unsigned char& v) { return Link.ReadDataByte(a, v); }
short Q4MCU_ST62Txx::ReadByte(unsigned char a, unsigned char& v) { return Link.ReadByte(a, v); }
short Q4MCU_ST62Txx::ProgrByte(unsigned char a, unsigned char v) { return Link.ProgrByte(a, v); }
short Q4MCU_ST62Txx::ProgrDataByte(unsigned char a, unsigned char v) { return Link.ProgrDataByte(a, v); }
short Q4MCU_ST62Txx::ProgrProtectBit(unsigned char a, unsigned char v) { return Link.ProgrDataByte(a, v); }
short Q4MCU_ST62Txx::ProgrDataByteTurbo(unsigned char a, unsigned char v) { return Link.ProgrDataByteTurbo(a, v); }
short Q4MCU_ST62Txx::ProgrDataByteEEPROM(unsigned char e, unsigned char v) { return Link.ProgrDataByteEEPROM(e, v); }

// ---- programming mode ---------------------------------------------------------

short Q4MCU_ST62Txx::Setup(float vcc, float vpp)
{
    if (pPins == nullptr)
        return -1;
    if (SetupDone != 0)
        ShutDown();
    pPins->LedBusyOn();
    pPins->SetReadbackChannel(10);
    pPins->SetEnLVpp();
    pPins->SetVcc(vcc);
    pPins->SetVpp(vpp);
    pPins->SetGnd_OE();
    cpu.delay(100);
    PowerOn();
    pPins->ResetSCLK();
    pPins->SetSCLK();
    pPins->SetRST();
    pPins->ResetSCLK();
    for (int i = 0; i < 2048; ++i) {
        pPins->SetSCLK();
        pPins->ResetSCLK();
    }
    // Entry handshake: 0xFF, 0x00, 0x01.
    bool ok = true;
    for (const uint8_t expected : {uint8_t{0xFF}, uint8_t{0x00}, uint8_t{0x01}}) {
        const int cycles = expected == 0xFF ? 3 : 2;
        for (int i = 0; i < cycles; ++i)
            makeCycle(0x00);
        if ((ReceivedByte & 0xFF) != expected) {
            ok = false;
            break;
        }
    }
    if (ok) {
        Counter = 2;
        ok = WriteRegister(kRegSdop, GetPin_SDOP()) == 0 && WriteRegister(kRegMode, ModeByte) == 0 &&
             WriteRegister(kRegD8, 0xFE) == 0;
    }
    if (!ok) {
        ShutDown();
        McuCtrlManager.Q4ShowMessage(st62msg::kSetupFailed);
        return -1;
    }
    SetupDone = 1;
    return 0;
}

void Q4MCU_ST62Txx::PowerOn_withTM2()
{
    pPins->SetVcc_OE();
    pPins->SetLVpp();
    pPins->SetTM2();
    if (InvertSDIN() != 0)
        pPins->SetSDIN();
    cpu.delay(1);
    for (int i = 0; i < 32; ++i) {
        pPins->ResetSCLK();
        pPins->SetSCLK();
    }
}

void Q4MCU_ST62Txx::PowerOn_noTM2() { PowerOn_withTM2(); }

void Q4MCU_ST62Txx::PowerOff_withTM2()
{
    pPins->ResetRST();
    pPins->ResetTM2();
    pPins->ResetLVpp();
    pPins->ResetSCLK();
    pPins->ResetVcc_OE();
}

void Q4MCU_ST62Txx::PowerOff_noTM2() { PowerOff_withTM2(); }

void Q4MCU_ST62Txx::ShutDown() { LeaveProgrammingMode(false); }

void Q4MCU_ST62Txx::LeaveProgrammingMode(bool inDestructor)
{
    if (pPins == nullptr)
        return;
    pPins->ResetVpp_OE();
    pPins->ResetSDIN();
    if (inDestructor)
        PowerOff_withTM2();
    else
        PowerOff();
    pPins->SetVpp(5.0f);
    pPins->SetVcc(5.0f);
    pPins->ResetEnLVpp();
    pPins->SetData(0);
    cpu.delay(10);
    pPins->ResetGnd_OE();
    pPins->LedReadyOn();
    cpu.delay(10);
    // The device is off when the action returns, not when the buffer next fills.
    pHdw->EndKrnlOperation();
    SetupDone = 0;
}

// ---- progress and errors ---------------------------------------------------------

void Q4MCU_ST62Txx::ShowAddr(unsigned short mode)
{
    if (mode == 1)
        AddrManager.ShowAdr(2, 0xFFFFFFFFu);
    else
        AddrManager.ShowAddr(0, 0xFFFFFFFFu);
}

void Q4MCU_ST62Txx::FillError(uint32_t address, uint32_t expected, uint32_t read, uint16_t kind, uint16_t code)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = address;
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrKind = kind;
    e->ErrCode = code;
}

short Q4MCU_ST62Txx::DataMismatch(unsigned long address, uint32_t expected, uint8_t read)
{
    FillError(static_cast<uint32_t>(address), expected, read, 0, 1);
    ShowAddr(0);
    return -1;
}

short Q4MCU_ST62Txx::EnterOptionMode()
{
    ModeByte = 0x80;
    const short s = Setup(pCfg->Voltage0, pCfg->Voltage2);
    McuCtrlManager.Q4ShowMessage(st62msg::kOptionBytes);
    return s;
}

int Q4MCU_ST62Txx::ProtectedAddr(unsigned long address) { return St62ProtectedAddr(address); }

// ---- program ROM and EEPROM -------------------------------------------------------

short Q4MCU_ST62Txx::SetupForPass(bool programming)
{
    const short s = Setup(pCfg->Voltage0, pCfg->Voltage2);
    if (s != 0 || !programming)
        return s;
    pPins->SetVpp_OE();
    cpu.delay(10);
    return 0;
}

short Q4MCU_ST62Txx::RomLoop(RomPass pass, unsigned char* buffer)
{
    ModeByte = 0x00;
    McuCtrlManager.Q4ShowMessage(st62msg::kProgramRom);
    TAG_ALGO_ERRORINFO* err = ErrorBlock();
    if ((pass == RomPass::Verify || pass == RomPass::BlankCheck) && err->ErrWord != 0) {
        if (AddrManager.SetNextAddr() == 0)
            return 0;
    }
    // A walk that is over, or stands outside the array (a buffer that ends before it, or
    // one of the EEPROM only), has nothing to visit.
    if (AddrManager.GetEpRest() == 0 || AddrManager.GetDevAddr() < pCfg->St62Start ||
        AddrManager.GetDevAddr() > ArrayEnd())
        return 0;
    const bool programming = pass == RomPass::Program;
    short s = SetupForPass(programming);
    if (s != 0)
        return s;

    unsigned long a = AddrManager.GetDevAddr();
    unsigned window = static_cast<unsigned>(a >> 6);
    unsigned offset = static_cast<unsigned>(a & 0x3F);
    short status = 0;
    bool done = false;
    while (!done) {
        if (Counter + (programming ? kWriteWindowSpan : kReadWindowSpan) > kCounterLimit) {
            s = SetupForPass(programming);
            if (s != 0)
                return s;
        }
        status = SetRomWindowRegister(static_cast<unsigned char>(window));
        if (status != 0)
            break;
        for (; offset < 64; ++offset) {
            if (McuCtrlManager.Q4Cancel() != 0) {
                status = -1;
                done = true;
                break;
            }
            ShowAddr(1);
            a = AddrManager.GetDevAddr();
            const unsigned long b = AddrManager.GetBufAddr();
            const auto dataAddr = static_cast<unsigned char>(kRomWindowBase + offset);
            unsigned char value = 0;
            switch (pass) {
            case RomPass::Read:
                status = ReadDataByte(dataAddr, value);
                if (status == 0)
                    buffer[b] = value;
                break;
            case RomPass::Verify:
                if (ProtectedAddr(a) != 0)
                    break;
                status = ReadDataByte(dataAddr, value);
                if (status == 0 && value != buffer[b])
                    status = DataMismatch(a, buffer[b], value);
                break;
            case RomPass::BlankCheck:
                if (ProtectedAddr(a) != 0)
                    break;
                status = ReadDataByte(dataAddr, value);
                if (status == 0 && uint16_t{value} != pCfg->BlankValue)
                    status = DataMismatch(a, pCfg->BlankValue, value);
                break;
            case RomPass::Program:
                if (ProtectedAddr(a) != 0 || buffer[b] == 0x00)
                    break;
                // Retried rounds add to the counter beyond what the window check allowed
                // for: start afresh before a write that could run past the device's count.
                if (Counter + kFastWriteSpan > kCounterLimit) {
                    s = SetupForPass(true);
                    if (s != 0)
                        return s;
                    status = SetRomWindowRegister(static_cast<unsigned char>(window));
                    if (status != 0)
                        break;
                }
                status = ProgrDataByteTurbo(dataAddr, buffer[b]);
                if (status != 0)
                    ErrorBlock()->ErrAddr = static_cast<uint32_t>(a);
                break;
            }
            if (status != 0) {
                done = true;
                break;
            }
            if (AddrManager.SetNextAddr() == 0 || a >= ArrayEnd()) {
                done = true;
                break;
            }
        }
        ++window;
        offset = 0;
    }
    AddrManager.ShowAddr(0, a);
    ShutDown();
    return status;
}

short Q4MCU_ST62Txx::EepromLoop(EepromPass pass, unsigned char* buffer)
{
    ModeByte = 0x00;
    McuCtrlManager.Q4ShowMessage(st62msg::kEeprom);
    TAG_ALGO_ERRORINFO* err = ErrorBlock();
    if (pass == EepromPass::Verify && err->ErrWord != 0) {
        if (AddrManager.SetNextAddr() == 0)
            return 0;
    }
    unsigned long a = AddrManager.GetDevAddr();
    // Nothing to do unless the walk stands inside the EEPROM.
    if (AddrManager.GetEpRest() == 0 || a < EepromStart() || a > pCfg->LastAddr)
        return 0;
    short status = EnterEepromMode(pass == EepromPass::Program);
    if (status != 0)
        return status;
    const unsigned long e = a - EepromStart();
    unsigned bank = static_cast<unsigned>(e >> 6);
    unsigned offset = static_cast<unsigned>(e & 0x3F);
    const uint16_t byteSpan = pass == EepromPass::Program ? kEepromWriteSpan : 2;
    bool done = false;
    while (!done && bank < 8) {
        status = SetRamBankRegister(static_cast<unsigned char>(bank));
        if (status != 0)
            break;
        for (; offset < 64; ++offset) {
            if (McuCtrlManager.Q4Cancel() != 0) {
                status = -1;
                done = true;
                break;
            }
            // Start afresh before a byte could take the counter past the device's count.
            if (Counter + byteSpan > kCounterLimit) {
                status = EnterEepromMode(pass == EepromPass::Program);
                if (status != 0)
                    return status;
                status = SetRamBankRegister(static_cast<unsigned char>(bank));
                if (status != 0) {
                    done = true;
                    break;
                }
            }
            ShowAddr(pass == EepromPass::Program ? 0 : 1);
            a = AddrManager.GetDevAddr();
            const unsigned long b = AddrManager.GetBufAddr();
            unsigned char value = 0;
            switch (pass) {
            case EepromPass::Read:
                status = ReadDataByte(static_cast<unsigned char>(offset), value);
                if (status == 0)
                    buffer[b] = value;
                break;
            case EepromPass::Verify:
                status = ReadDataByte(static_cast<unsigned char>(offset), value);
                if (status == 0 && value != buffer[b])
                    status = DataMismatch(a, buffer[b], value);
                break;
            case EepromPass::Program:
                status = ProgrDataByteEEPROM(static_cast<unsigned char>(offset), buffer[b]);
                if (status != 0)
                    ErrorBlock()->ErrAddr = static_cast<uint32_t>(a);
                break;
            }
            if (status != 0 || AddrManager.SetNextAddr() == 0) {
                done = true;
                break;
            }
        }
        ++bank;
        offset = 0;
    }
    AddrManager.ShowAddr(0, a);
    ShutDown();
    return status;
}

short Q4MCU_ST62Txx::EnterEepromMode(bool programming)
{
    const short s = SetupForPass(false);
    if (s != 0 || !programming)
        return s;
    if (WriteRegister(GetReg_EECTL(), 0x01) != 0) {
        ShutDown();
        return st62msg::kNoCounterEcho;
    }
    return 0;
}

short Q4MCU_ST62Txx::ReadArray(unsigned char* buffer) { return RomLoop(RomPass::Read, buffer); }
short Q4MCU_ST62Txx::VerifyArray(unsigned char* buffer) { return RomLoop(RomPass::Verify, buffer); }
short Q4MCU_ST62Txx::BCheckArray() { return RomLoop(RomPass::BlankCheck, nullptr); }
short Q4MCU_ST62Txx::ProgrArray(unsigned char* buffer) { return RomLoop(RomPass::Program, buffer); }
short Q4MCU_ST62Txx::ReadArrayEEPROM(unsigned char* buffer) { return EepromLoop(EepromPass::Read, buffer); }
short Q4MCU_ST62Txx::VerifyArrayEEPROM(unsigned char* buffer) { return EepromLoop(EepromPass::Verify, buffer); }
short Q4MCU_ST62Txx::ProgrArrayEEPROM(unsigned char* buffer) { return EepromLoop(EepromPass::Program, buffer); }

// ---- option bytes ------------------------------------------------------------------

template <class Fn>
void Q4MCU_ST62Txx::ForEachOption(Fn fn) const
{
    for (const OptionByteEntry& entry : pCfg->OptionByteTable) {
        if (entry.OptionMask == 0)
            break;
        fn(entry);
    }
}

short Q4MCU_ST62Txx::ReadRomByte(uint16_t address, unsigned char& value)
{
    value = 0;
    if (address == 0)
        return 0;
    const short s = SetRomWindowRegister(static_cast<unsigned char>(address >> 6));
    if (s != 0)
        return s;
    return ReadDataByte(static_cast<unsigned char>(kRomWindowBase + (address & 0x3F)), value);
}

short Q4MCU_ST62Txx::ProgrRomByte(uint16_t address, unsigned char value, bool protectBit)
{
    if (address == 0)
        return 0;
    const short s = SetRomWindowRegister(static_cast<unsigned char>(address >> 6));
    if (s != 0)
        return s;
    const auto dataAddr = static_cast<unsigned char>(kRomWindowBase + (address & 0x3F));
    return protectBit ? ProgrProtectBit(dataAddr, value) : ProgrDataByte(dataAddr, value);
}

short Q4MCU_ST62Txx::ReadOptionWord(bool complement, uint16_t& word)
{
    unsigned char low = 0, high = 0;
    short s = ReadRomByte(complement ? pCfg->St62Word2 : pCfg->St62Word1, low);
    if (s == 0)
        s = ReadRomByte(complement ? pCfg->St62Word4 : pCfg->St62Word3, high);
    word = static_cast<uint16_t>(low | (high << 8));
    return s;
}

short Q4MCU_ST62Txx::ReadOptionBytes()
{
    uint32_t flags = 0;
    uint16_t protect = 0;
    ForEachOption([&](const OptionByteEntry& e) {
        flags |= e.OptionMask & 0xFFFF;
        if (e.OptionMask == kProtectOptionFlag)
            protect = static_cast<uint16_t>(protect | e.OptionByteBit);
    });
    short s = EnterOptionMode();
    if (s != 0)
        return s;
    Selected() &= ~flags;
    unsigned char low = 0;
    s = ReadRomByte(pCfg->St62Word1, low);
    if (s == 0 && (low & protect) != 0) {
        McuCtrlManager.Q4ShowMessage(st62msg::kProtectedOptions);
    } else if (s == 0) {
        unsigned char high = 0;
        s = ReadRomByte(pCfg->St62Word3, high);
        const uint16_t word = static_cast<uint16_t>(low | (high << 8));
        if (s == 0)
            ForEachOption([&](const OptionByteEntry& e) {
                if ((e.OptionByteBit & word) != 0)
                    Selected() |= e.OptionMask;
            });
    }
    ShutDown();
    return s;
}

short Q4MCU_ST62Txx::VerifyOptionBytes()
{
    uint16_t chosen = 0;
    ForEachOption([&](const OptionByteEntry& e) {
        if ((Selected() & e.OptionMask) != 0)
            chosen = static_cast<uint16_t>(chosen | e.OptionByteBit);
    });
    const uint16_t reserved = GetOptionWordReservedValue();
    const uint16_t expected = pCfg->St62Word1 != 0 ? static_cast<uint16_t>(chosen | reserved) : 0;
    uint16_t expectedComp = 0;
    if (pCfg->St62Word2 != 0) {
        expectedComp = static_cast<uint16_t>(~expected);
        if (pCfg->St62Word4 == 0)
            expectedComp &= 0xFF;
    }
    const auto mask = static_cast<uint16_t>(~reserved);

    short s = EnterOptionMode();
    if (s != 0)
        return s;
    uint16_t word = 0;
    s = ReadOptionWord(false, word);
    if (s == 0 && (expected & mask) != (word & mask)) {
        FillError(ErrorBlock()->ErrAddr, expected, word, 10, st62msg::kOptionMismatch);
        s = -1;
    } else if (s == 0) {
        uint16_t comp = 0;
        s = ReadOptionWord(true, comp);
        if (s == 0 && comp != expectedComp && word != 0 && comp != 0) {
            McuCtrlManager.Q4ShowMessage(st62msg::kOptionComplement);
            FillError(ErrorBlock()->ErrAddr, expectedComp, comp, 10, st62msg::kOptionMismatch);
            s = -1;
        }
    }
    ShutDown();
    return s;
}

short Q4MCU_ST62Txx::BCheckOptionBytes()
{
    const auto mayBeSet = GetOptionWordReservedBitsNP();
    short s = EnterOptionMode();
    if (s != 0)
        return s;
    uint16_t word = 0;
    s = ReadOptionWord(false, word);
    if (s == 0 && (word & ~mayBeSet) != 0) {
        FillError(ErrorBlock()->ErrAddr, 0, word, 10, st62msg::kOptionMismatch);
        s = -1;
    } else if (s == 0) {
        uint16_t comp = 0;
        s = ReadOptionWord(true, comp);
        if (s == 0 && (comp & ~mayBeSet) != 0) {
            McuCtrlManager.Q4ShowMessage(st62msg::kOptionComplement);
            FillError(ErrorBlock()->ErrAddr, 0, comp, 10, st62msg::kOptionMismatch);
            s = -1;
        }
    }
    ShutDown();
    return s;
}

short Q4MCU_ST62Txx::ProgrOptionBytes()
{
    uint16_t value = GetOptionWordReservedValue();
    uint16_t protect = 0;
    bool protectSeen = false;
    ForEachOption([&](const OptionByteEntry& e) {
        if ((Selected() & e.OptionMask) != 0)
            value = static_cast<uint16_t>(value | e.OptionByteBit);
        if (e.OptionMask == kProtectOptionFlag && !protectSeen) {
            protect = e.OptionByteBit;
            protectSeen = true;
        }
    });
    if ((value & protect) == 0)
        protect = 0;
    auto comp = static_cast<uint16_t>(~value);
    value = static_cast<uint16_t>(value & ~protect);
    comp = static_cast<uint16_t>(comp & ~protect);

    short s = EnterOptionMode();
    if (s != 0)
        return s;
    s = ProgrRomByte(pCfg->St62Word1, static_cast<unsigned char>(value), false);
    if (s == 0)
        s = ProgrRomByte(pCfg->St62Word2, static_cast<unsigned char>(comp), false);
    if (s == 0)
        s = ProgrRomByte(pCfg->St62Word3, static_cast<unsigned char>(value >> 8), false);
    if (s == 0)
        s = ProgrRomByte(pCfg->St62Word4, static_cast<unsigned char>(comp >> 8), false);
    // The protection bit last, once everything else is written and checked.
    if (s == 0 && protect != 0) {
        value = static_cast<uint16_t>(value | protect);
        if ((protect & 0xFF) != 0) {
            if (pCfg->St62Word1 != 0)
                s = ProgrRomByte(pCfg->St62Word1, static_cast<unsigned char>(value), true);
            else
                s = ProgrRomByte(pCfg->St62Word3, static_cast<unsigned char>(value >> 8), true);
        }
    }
    ShutDown();
    return s;
}

// ---- software protection ---------------------------------------------------------

short Q4MCU_ST62Txx::EnterRomMode(bool programming)
{
    ModeByte = 0x00;
    return SetupForPass(programming);
}

short Q4MCU_ST62Txx::GetSWProtection() { return SwProtection.Read(*this); }

short Q4MCU_ST62Txx::SetSWProtection()
{
    SwProtection.Show(Selected());
    return 0;
}

short Q4MCU_ST62Txx::ProgrSWProtection() { return SwProtection.Program(*this); }

// ---- actions ------------------------------------------------------------------------

short Q4MCU_ST62Txx::EndAction(short status)
{
    if (status == 0) {
        AddrManager.FinishEpAction();
        return 0;
    }
    if (status > 0) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrKind = 9;
        e->ErrCode = static_cast<uint16_t>(status);
        return -1;
    }
    return status;
}

short Q4MCU_ST62Txx::ProtectionCheck(short& status)
{
    status = 0;
    if ((pCfg->OptAvail & St62SwProtection::kSelected) != 0)
        status = GetSWProtection();
    return status;
}

void Q4MCU_ST62Txx::ClearKindAndCode()
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrKind = 0;
    e->ErrCode = 0;
}

void Q4MCU_ST62Txx::StartWalk()
{
    // Each action walks from the range's start, whatever an earlier action left.
    AddrManager.Init();
    AddrManager.SetNextAddr();
}

void Q4MCU_ST62Txx::RestoreDevice(unsigned short number)
{
    AddrManager.Init();
    if (number != 0)
        AddrManager.SetEpNumber(number);
}

bool Q4MCU_ST62Txx::Ready() const { return pCfg != nullptr && pPins != nullptr; }

short Q4MCU_ST62Txx::Read(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    McuCtrlManager.Q4ShowMessage(st62msg::kRead);
    short status = 0;
    if (ProtectionCheck(status) != 0)
        return EndAction(status);
    ClearKindAndCode();
    if (ErrorBlock()->ErrWord == 0)
        StartWalk();
    AddrManager.ForceAddrAt(pCfg->St62Start);
    status = ReadArray(buffer);
    if (status == 0 && pCfg->St62ExtraSize != 0)
        status = ReadArrayEEPROM(buffer);
    if (status == 0) {
        if ((pCfg->OptAvail & St62SwProtection::kSelected) != 0)
            status = SetSWProtection();
        else if ((pCfg->OptAvail & kSelOptionBytes) != 0)
            status = ReadOptionBytes();
    }
    return EndAction(status);
}

short Q4MCU_ST62Txx::Verify(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    const unsigned short number = GetEpNumber();
    McuCtrlManager.Q4ShowMessage(st62msg::kVerify);
    short status = 0;
    if (ProtectionCheck(status) != 0)
        return EndAction(status);
    ClearKindAndCode();
    if (ErrorBlock()->ErrWord == 0)
        StartWalk();
    status = VerifyAreas(buffer);
    if (status == 0 && OptionsPending != 0) {
        RestoreDevice(number);
        if ((Selected() & kSelOptionBytes) != 0)
            status = VerifyOptionBytes();
        if (status == 0)
            OptionsPending = 0;
    }
    return EndAction(status);
}

short Q4MCU_ST62Txx::VerifyAreas(unsigned char* buffer)
{
    TAG_ALGO_ERRORINFO* err = ErrorBlock();
    short status = 0;
    if ((Selected() & kSelArray) != 0) {
        AddrManager.ForceAddrAt(pCfg->St62Start);
        if (AddrManager.GetDevAddr() <= ArrayEnd())
            status = VerifyArray(buffer);
        if (status != 0)
            return status;
        err->ErrWord = 0;
    }
    if ((Selected() & kSelEeprom) != 0) {
        AddrManager.ForceAddrAt(EepromStart());
        if (AddrManager.GetDevAddr() <= pCfg->LastAddr)
            status = VerifyArrayEEPROM(buffer);
        if (status != 0)
            return status;
        err->ErrWord = 0;
    }
    return 0;
}

short Q4MCU_ST62Txx::Program(unsigned char* buffer)
{
    if (!Ready() || buffer == nullptr)
        return -1;
    const unsigned short number = GetEpNumber();
    McuCtrlManager.Q4ShowMessage(st62msg::kProgram);
    short status = 0;
    if (ProtectionCheck(status) != 0)
        return EndAction(status);
    ClearKindAndCode();
    TAG_ALGO_ERRORINFO* err = ErrorBlock();
    while (ArrayPending != 0) {
        StartWalk();
        if (err->ErrWord != 0)
            AddrManager.ForceAddrAt(err->ErrAddr);
        if ((Selected() & kSelArray) != 0) {
            AddrManager.ForceAddrAt(pCfg->St62Start);
            if (AddrManager.GetDevAddr() <= ArrayEnd())
                status = ProgrArray(buffer);
            if (status != 0)
                return EndAction(status);
            err->ErrWord = 0;
        }
        if ((Selected() & kSelEeprom) != 0) {
            AddrManager.ForceAddrAt(EepromStart());
            if (AddrManager.GetDevAddr() <= pCfg->LastAddr)
                status = ProgrArrayEEPROM(buffer);
            if (status != 0)
                return EndAction(status);
            err->ErrWord = 0;
        }
        McuCtrlManager.Q4ShowMessage(st62msg::kVerify);
        RestoreDevice(number);
        AddrManager.SetNextAddr();
        status = VerifyAreas(buffer);
        if (status != 0)
            return EndAction(status);
        ArrayPending = 0;
    }
    McuCtrlManager.Q4ShowMessage(st62msg::kProgram);
    RestoreDevice(number);
    if ((Selected() & St62SwProtection::kSelected) != 0)
        status = ProgrSWProtection();
    else if ((Selected() & kSelOptionBytes) != 0)
        status = ProgrOptionBytes();
    return EndAction(status);
}

short Q4MCU_ST62Txx::BlankCheck()
{
    if (!Ready())
        return -1;
    const unsigned short number = GetEpNumber();
    McuCtrlManager.Q4ShowMessage(st62msg::kBlankCheck);
    short status = 0;
    if (ProtectionCheck(status) != 0)
        return EndAction(status) == 0 ? 0 : -1;
    ClearKindAndCode();
    if (ErrorBlock()->ErrWord == 0)
        StartWalk();
    AddrManager.ForceAddrAt(pCfg->St62Start);
    status = BCheckArray();
    if (status == 0 && OptionsPending != 0) {
        RestoreDevice(number);
        if ((Selected() & kSelOptionBytes) != 0)
            status = BCheckOptionBytes();
        if (status == 0)
            OptionsPending = 0;
    }
    return EndAction(status) == 0 ? 0 : -1;
}

QRN_MCU_NAMESPACE_END
