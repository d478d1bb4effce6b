#include "AvrParallel.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

using Style = AvrPpiDevice::Style;

constexpr AvrPpiDevice kDevATmega161{&avrfuse::kATmega161, Style::OneByte, false, false};
constexpr AvrPpiDevice kDevATmega323{&avrfuse::kATmega323, Style::Mega323, false, false};
constexpr AvrPpiDevice kDevATtiny26{&avrfuse::kATtiny26, Style::Mega8, true, true};
constexpr AvrPpiDevice kDevATmega8{&avrfuse::kATmega8, Style::Mega8, true, true};
constexpr AvrPpiDevice kDevATmega8515{&avrfuse::kATmega8515, Style::Mega8515, true, false};
constexpr AvrPpiDevice kDevATtiny28{&avrfuse::kATtiny28, Style::OneByte, false, false};

constexpr unsigned kReadyTimeOutMs = 2000;

} // namespace

AVR_PPI::AVR_PPI(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const AvrPpiDevice* device)
    : AVR(hdw, devicePara, ui), pDevice(device)
{
}

AVR_PPI::~AVR_PPI() { ShutDownIfPowered(); }

// ---- primitives ---------------------------------------------------------------

void AVR_PPI::PulseXTAL1()
{
    pPins->SetXTAL1();
    pPins->ResetXTAL1();
}

void AVR_PPI::PulsePAGEL()
{
    pPins->SetPAGEL();
    pPins->ResetPAGEL();
}

void AVR_PPI::StrobeData(unsigned short value)
{
    pPins->SetEndo();
    pPins->LoadDataRegister(value);
    cpu.delay(0);
    PulseXTAL1();
    pPins->ResetEndo();
}

void AVR_PPI::LoadCommand(unsigned char command)
{
    pPins->SetXA1();
    pPins->ResetXA0();
    pPins->ResetBS1();
    pPins->SetEndo();
    pPins->LoadDataRegister(command);
    PulseXTAL1();
    pPins->ResetEndo();
    CacheAddr.Init();
}

void AVR_PPI::LoadAddress(unsigned long address)
{
    const uint16_t a = static_cast<uint16_t>(address);
    if (CacheAddr.valid == 0) {
        CacheAddr.addr = static_cast<uint16_t>(~a);
        CacheAddr.valid = 1;
    }
    if (CacheAddr.addr == a)
        return;
    pPins->ResetXA0();
    pPins->ResetXA1();
    pPins->SetEndo();
    if ((a >> 8) != (CacheAddr.addr >> 8)) {
        pPins->SetBS1();
        pPins->LoadDataRegister(a >> 8);
        cpu.delay(0);
        PulseXTAL1();
    }
    if ((a & 0xFF) != (CacheAddr.addr & 0xFF)) {
        pPins->ResetBS1();
        pPins->LoadDataRegister(a & 0xFF);
        cpu.delay(0);
        PulseXTAL1();
    }
    pPins->ResetEndo();
    CacheAddr.addr = a;
}

void AVR_PPI::LoadDataByte(unsigned char data)
{
    pPins->SetXA0();
    pPins->ResetXA1();
    StrobeData(data);
}

unsigned char AVR_PPI::ReadDataByte()
{
    pPins->ResetOE();
    const unsigned char v = static_cast<unsigned char>(pPins->ReadDataRegister() & 0xFF);
    pPins->SetOE();
    return v;
}

void AVR_PPI::wait_4_Ready()
{
    pPins->SetReadbackChannel(14);
    ShortT.SetDelayCount(2);
    ShortT.delay();
    StopClock.Start();
    while (pPins->Busy() == 0) {
        if (StopClock.End() > kReadyTimeOutMs || Cancelled()) {
            Status = -1;
            return;
        }
    }
}

// ---- power --------------------------------------------------------------------

void AVR_PPI::PowerOn()
{
    pPins->WritePin().SetImpulseLength(pCfg->PowerOnTime);
    pPins->SetLVcc();
    pPins->SetVcc_OE();
    cpu.delay(80);
    for (int i = 0; i < 12; ++i)
        PulseXTAL1();
    cpu.delay(0);
    pPins->SetRST();
    pPins->SetVpp_OE();
    cpu.delay(0);
    pPins->SetXA0();
    pPins->SetXA1();
    pPins->WritePin().Select(1, 0);
    pPins->SetOE();
    cpu.delay(10);
}

void AVR_PPI::PowerOff()
{
    pPins->SetXA0();
    pPins->SetXA1();
    pPins->ResetBS1();
    pPins->ResetBS2();
    pPins->ResetVpp_OE();
    pPins->ResetRST();
    pPins->WritePin().Select(0, 0);
    pPins->ResetOE();
    pPins->ResetXA0();
    pPins->ResetXA1();
    pPins->ResetVcc_OE();
    pPins->ResetLVcc();
}

// ---- memories -----------------------------------------------------------------

unsigned char AVR_PPI::ReadDataByteFLASH(unsigned long a)
{
    if ((a & 1) == 0) {
        LoadAddress(a >> 1);
        pPins->ResetBS1();
    } else {
        pPins->SetBS1();
    }
    return ReadDataByte();
}

unsigned char AVR_PPI::ReadDataByteEEPROM(unsigned long a)
{
    LoadAddress(a);
    pPins->ResetBS1();
    return ReadDataByte();
}

void AVR_PPI::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    LoadAddress(a >> 1);
    pPins->SetXA0();
    pPins->ResetXA1();
    (a & 1) != 0 ? pPins->SetBS1() : pPins->ResetBS1();
    pPins->ResetBS2();
    StrobeData(d);
    Pulse();
    wait_4_Ready();
}

// Byte mode: every byte with its own write pulse. Page mode: bytes are latched and each page
// is committed once, at its last byte or by the pass's closing write.
void AVR_PPI::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    LoadAddress(a);
    LoadDataByte(d);
    if (PageMask == 0) {
        Pulse();
        wait_4_Ready();
        return;
    }
    PulsePAGEL();
    if ((a & PageMask) == PageMask)
        WritePageEEPROM(a);
}

void AVR_PPI::WritePageEEPROM(unsigned long a)
{
    if (PageMask == 0 || LastPageAddr == a)
        return;
    LastPageAddr = static_cast<uint32_t>(a);
    LoadAddress(a);
    pPins->ResetBS1();
    Pulse();
    wait_4_Ready();
}

void AVR_PPI_PAGE::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if ((a & 1) == 0) {
        pPins->ResetXA0();
        pPins->ResetXA1();
        pPins->ResetBS1();
        pPins->ResetBS2();
        StrobeData(static_cast<unsigned short>(a >> 1));
    }
    pPins->SetXA0();
    pPins->ResetXA1();
    (a & 1) != 0 ? pPins->SetBS1() : pPins->ResetBS1();
    pPins->ResetBS2();
    StrobeData(d);
    if ((a & 1) != 0) {
        PulsePAGEL();
        if ((a & PageMask) == PageMask)
            WritePageFLASH(a);
    }
}

void AVR_PPI_PAGE::WritePageFLASH(unsigned long a)
{
    if (LastPageAddr == a)
        return;
    LastPageAddr = static_cast<uint32_t>(a);
    pPins->ResetXA0();
    pPins->ResetXA1();
    pPins->SetBS1();
    pPins->ResetBS2();
    StrobeData(static_cast<unsigned short>((a >> 9) & 0xFF));
    pPins->ResetBS1();
    Pulse();
    wait_4_Ready();
}

void AVR_PPI::FinalizeFLASH()
{
    if (pDevice != nullptr && pDevice->finalizeWithNop)
        LoadCommand(0x00);
}

// ---- signature, calibration, erase --------------------------------------------

void AVR_PPI::CheckSignature()
{
    if (pCfg->DeviceCode == 0)
        return;
    LoadCommand(0x08);
    uint32_t signature = 0;
    for (unsigned long i = 0; i < 3; ++i) {
        LoadAddress(i);
        signature = (signature << 8) | ReadDataByte();
    }
    ShowDeviceID(signature, 3);
    const uint32_t expected = pCfg->DeviceCode & 0xFFFFFF;
    if (McuFlag != 0 && signature != expected) {
        Err().ErrExpected = expected;
        Err().ErrRead = signature;
        Err().ErrKind = 2;
        Err().ErrCode = 1;
        McuFlag = 0;
        Status = -1;
    }
}

void AVR_PPI::ReadCalibrationByte(unsigned char* buffer)
{
    if ((pCfg->AvrSelected & avropt::kCalibration) == 0)
        return;
    unsigned long index = 0;
    if (pDevice != nullptr && pDevice->calibrationByClock && pCfg->FuseField2 >= 1 && pCfg->FuseField2 <= 4)
        index = pCfg->FuseField2 - 1u;
    LoadCommand(0x08);
    LoadAddress(index);
    pPins->SetBS1();
    CalibrationByte = ReadDataByte();
    if (pStdUiData->BufSize <= 0 || pCfg->CalibOffset < static_cast<uint32_t>(pStdUiData->BufSize))
        buffer[pCfg->CalibOffset] = CalibrationByte;
}

void AVR_PPI::EraseChip()
{
    if ((pCfg->AvrOffered & avropt::kEesave) != 0) {
        ReadLFBits();
        const unsigned short e = GetEESAVEBit();
        if ((e & FuseValue) != 0) {
            if (LockValue != 0) {
                LoadCommand(0x80);
                Pulse();
                wait_4_Ready();
                if (Status != 0)
                    return;
            }
            ProgrFuseBits(static_cast<unsigned short>(FuseValue & ~e));
            if (Status != 0)
                return;
        }
    }
    LoadCommand(0x80);
    Pulse();
    wait_4_Ready();
    if (Status != 0)
        return;
    EraseFuseBits();
}

// ---- fuse and lock bits -------------------------------------------------------

unsigned short AVR_PPI::GetEESAVEBit() { return pDevice != nullptr && pDevice->style == Style::Mega323 ? 0x800 : 0; }

uint16_t AVR_PPI::SelectedFuses() const
{
    return avrfuse::ComposeFuses(*pDevice->layout, pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5);
}

uint16_t AVR_PPI::DefaultFuses() const
{
    return avrfuse::ComposeFuses(*pDevice->layout, pCfg->AvrDefaults, pCfg->FuseField0, pCfg->FuseField3);
}

unsigned short AVR_PPI::GetFuseBitsDefault()
{
    return pDevice != nullptr ? static_cast<unsigned short>(~DefaultFuses()) : 0xFFFF;
}

unsigned short AVR_PPI::GetFuseBitsSelected()
{
    return pDevice != nullptr ? static_cast<unsigned short>(~SelectedFuses()) : 0xFFFF;
}

// The composed lock byte; the second lock bit also selects the first lock mode.
uint8_t AVR_PPI::SelectedLocks()
{
    const uint8_t locks = avrfuse::ComposeLocks(*pDevice->layout, pCfg->AvrSelected);
    if ((locks & (1u << pDevice->layout->secondLock)) == 0)
        pCfg->AvrSelected |= avropt::kLock1;
    return locks;
}

unsigned short AVR_PPI::GetLockBitsSelected()
{
    return pDevice != nullptr ? static_cast<unsigned short>(~SelectedLocks() & 0xFF) : 0xFFFF;
}

void AVR_PPI::ReadLFBits()
{
    if (pDevice == nullptr)
        return;
    LoadCommand(0x04);
    switch (pDevice->style) {
    case Style::Mega8: {
        FuseValue = 0;
        LockValue = 0;
        pPins->ResetBS1();
        pPins->ResetBS2();
        const uint8_t low = ReadDataByte();
        pPins->SetBS1();
        pPins->SetBS2();
        const uint8_t high = ReadDataByte();
        FuseValue = static_cast<uint16_t>(low | (high << 8));
        pPins->ResetBS2();
        LockValue = static_cast<uint16_t>(0xFF00 + ReadDataByte());
        pPins->ResetBS1();
        break;
    }
    case Style::Mega8515:
    case Style::Mega323: {
        const uint8_t low = ReadDataByte();
        pPins->SetBS2();
        pPins->SetBS1();
        const uint8_t high = ReadDataByte();
        pPins->ResetBS2();
        const uint8_t lock = ReadDataByte();
        if (pDevice->style == Style::Mega323) {
            FuseValue = static_cast<uint16_t>(~(low | (high << 8)));
            LockValue = static_cast<uint8_t>(~lock);
        } else {
            FuseValue = static_cast<uint16_t>(low | (high << 8));
            LockValue = lock;
        }
        break;
    }
    case Style::OneByte:
        FuseValue = ReadDataByte();
        pPins->SetBS1();
        LockValue = ReadDataByte();
        break;
    }
}

void AVR_PPI::WriteFuseWord(uint16_t word, bool stopOnLowByte)
{
    const bool mega8 = pDevice->style == Style::Mega8;
    LoadCommand(0x40);
    LoadDataByte(static_cast<uint8_t>(word & 0xFF));
    if (mega8) {
        pPins->ResetBS1();
        pPins->ResetBS2();
    }
    Pulse();
    wait_4_Ready();
    if (pDevice->style == Style::OneByte || (Status != 0 && stopOnLowByte))
        return;
    if (mega8)
        LoadCommand(0x40);
    LoadDataByte(static_cast<uint8_t>(word >> 8));
    pPins->SetBS1();
    Pulse();
    wait_4_Ready();
    if (mega8)
        pPins->ResetBS1();
}

void AVR_PPI::ProgrFuseBits(unsigned short mask)
{
    if (pDevice != nullptr && pDevice->style == Style::Mega323)
        WriteFuseWord(static_cast<uint16_t>(~mask), true);
}

void AVR_PPI::EraseFuseBits()
{
    if (pDevice == nullptr)
        return;
    if (pDevice->style == Style::Mega323)
        WriteFuseWord(static_cast<uint16_t>(~GetFuseBitsDefault()), false);
    else
        WriteFuseWord(DefaultFuses(), true);
}

void AVR_PPI::WriteLockByte(uint8_t byte)
{
    LoadCommand(0x20);
    LoadDataByte(byte);
    Pulse();
    wait_4_Ready();
}

bool AVR_PPI::FusesMatch(uint16_t expected) const
{
    const uint16_t bits = pDevice->layout->fuseCompare;
    return (FuseValue & bits) == (expected & bits);
}

void AVR_PPI::ProgrLFBits()
{
    if (pDevice == nullptr)
        return;
    ReadLFBits();
    if (pDevice->style == Style::Mega323) {
        const unsigned short fuses = GetFuseBitsSelected();
        if (fuses != FuseValue)
            ProgrFuseBits(fuses);
        if (Status != 0)
            return;
        const unsigned short locks = GetLockBitsSelected();
        if (locks != LockValue)
            WriteLockByte(static_cast<uint8_t>(~locks));
        return;
    }
    const uint16_t fuses = SelectedFuses();
    if (!FusesMatch(fuses))
        WriteFuseWord(fuses, true);
    if (Status != 0)
        return;
    const uint8_t locks = SelectedLocks();
    const uint8_t bits = pDevice->layout->lockCompare;
    if ((locks & bits) != (LockValue & bits))
        WriteLockByte(locks);
}

bool AVR_PPI::FuseWordMatches(uint16_t expected)
{
    // The ATmega323 keeps its fuse value as a mask of programmed bits and compares all of it.
    const uint16_t bits = pDevice->style == Style::Mega323 ? 0xFFFF : pDevice->layout->fuseCompare;
    return FuseMatches(expected & bits, FuseValue & bits);
}

void AVR_PPI::VerifyLFBits()
{
    if (pDevice == nullptr)
        return;
    ReadLFBits();
    if (!FuseWordMatches(pDevice->style == Style::Mega323 ? GetFuseBitsSelected() : SelectedFuses()))
        return;
    switch (pDevice->style) {
    case Style::Mega323:
        FuseMatches(GetLockBitsSelected(), LockValue);
        break;
    case Style::Mega8:
        FuseMatches(0xFF00 | SelectedLocks(), LockValue);
        break;
    case Style::Mega8515:
    case Style::OneByte: {
        const uint8_t bits = pDevice->layout->lockCompare;
        FuseMatches(SelectedLocks() & bits, LockValue & bits);
        break;
    }
    }
}

void AVR_PPI::BCheckLFBits()
{
    if (pDevice == nullptr)
        return;
    ReadLFBits();
    if (!FuseWordMatches(pDevice->style == Style::Mega323 ? GetFuseBitsDefault() : DefaultFuses()))
        return;
    switch (pDevice->style) {
    case Style::Mega323:
        FuseMatches(0, LockValue);
        break;
    case Style::Mega8:
        FuseMatches(0xFFFF, LockValue);
        break;
    case Style::Mega8515:
    case Style::OneByte: {
        const uint8_t bits = pDevice->layout->lockCompare;
        FuseMatches(bits, LockValue & bits);
        break;
    }
    }
}

void AVR_PPI::UpdateOptions()
{
    if (pDevice == nullptr)
        return;
    const bool masks = pDevice->style == Style::Mega323;
    const uint16_t fuses = masks ? static_cast<uint16_t>(~FuseValue) : FuseValue;
    const uint8_t locks = static_cast<uint8_t>(masks ? ~LockValue : LockValue);
    const avrfuse::AvrOptionsRead r =
        avrfuse::DecomposeFuses(*pDevice->layout, pCfg->AvrSelected & avrfuse::kKeptOptions, fuses, locks);
    pCfg->AvrSelected = r.options;
    pCfg->FuseField2 = r.clock;
    pCfg->FuseField5 = r.boot;
}

// ---- device classes -----------------------------------------------------------

ATmega161::ATmega161(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : AVR_PPI_PAGE(h, d, u, &kDevATmega161) {}
ATmega323::ATmega323(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : AVR_PPI_PAGE(h, d, u, &kDevATmega323) {}
ATtiny26::ATtiny26(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : AVR_PPI_PAGE(h, d, u, &kDevATtiny26) {}
ATmega8::ATmega8(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : AVR_PPI_PAGE(h, d, u, &kDevATmega8) {}
ATmega8515::ATmega8515(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : AVR_PPI_PAGE(h, d, u, &kDevATmega8515)
{
}
ATtiny28::ATtiny28(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : AVR_PPI(h, d, u, &kDevATtiny28) {}

QRN_MCU_NAMESPACE_END
