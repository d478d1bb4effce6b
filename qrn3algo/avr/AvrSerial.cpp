#include "AvrSerial.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

// The parallel ATmega8515 layout without the serial enable fuse.
constexpr AvrFuseLayout MakeSerial8515()
{
    AvrFuseLayout l = avrfuse::kATmega8515;
    l.fuse[13] = {};
    return l;
}
constexpr AvrFuseLayout kSerial8515 = MakeSerial8515();

} // namespace

AVR_SPI::AVR_SPI(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AVR(hdw, devicePara, ui), Link(Status)
{
}

AVR_SPI::~AVR_SPI() { ShutDownIfPowered(); }

int AVR_SPI::Init()
{
    if (AVR::Init() == 0)
        return 0;
    Link.Bind(pPins.get(), pCfg->ClockTime);
    return 1;
}

void AVR_SPI::PowerOn()
{
    pPins->SetReadbackChannel(10);
    pPins->SetLVcc();
    pPins->SetVcc_OE();
    pPins->SetEnXTAL1();
    cpu.delay(100);
    pPins->SetRST();
    cpu.delay(0);
    pPins->ResetRST();
    cpu.delay(40);
    for (int attempt = 0; attempt < 33; ++attempt) {
        if (Link.Send(0xAC, 0x53, 0x00, 0x00))
            break;
        Link.PulseCLOCK(1);
    }
    cpu.delay(40);
}

void AVR_SPI::PowerOff()
{
    pPins->ResetSDIN();
    pPins->SetRST();
    cpu.delay(0);
    pPins->ResetEnXTAL1();
    pPins->ResetVcc_OE();
    pPins->ResetLVcc();
    pPins->ResetRST();
    cpu.delay(40);
}

void AVR_SPI::wait_4_Ready() { cpu.delay(10); }

unsigned char AVR_SPI::ReadDataByteFLASH(unsigned long a) { return Link.ReadFlash(a); }

unsigned char AVR_SPI::ReadDataByteEEPROM(unsigned long a) { return Link.ReadEeprom(a); }

void AVR_SPI::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if (Link.WriteFlash(a, d))
        wait_4_Ready();
}

void AVR_SPI::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    if (Link.WriteEeprom(a, d))
        wait_4_Ready();
}

void AVR_SPI_PAGE::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    if (!Link.LoadPage(a, PageMask, d))
        return;
    if ((a & PageMask) == PageMask)
        WritePageFLASH(a);
}

void AVR_SPI_PAGE::WritePageFLASH(unsigned long a)
{
    if (LastPageAddr == a)
        return;
    LastPageAddr = static_cast<uint32_t>(a);
    if (Link.WritePage(a, 0x0F))
        wait_4_Ready();
}

void AVR_SPI::CheckSignature()
{
    if (pCfg->DeviceCode == 0)
        return;
    uint32_t signature = 0;
    for (unsigned char i = 0; i < 3; ++i) {
        const unsigned char b = Link.Read(0x30, 0x00, i);
        if (Status != 0)
            return;
        signature = (signature << 8) | b;
    }
    ShowDeviceID(signature, 3);
    if (McuFlag != 0 && signature != pCfg->DeviceCode) {
        Err().ErrExpected = pCfg->DeviceCode;
        Err().ErrRead = signature;
        Err().ErrKind = 2;
        Err().ErrCode = 1;
        McuFlag = 0;
        Status = -1;
    }
}

void AVR_SPI::ReadCalibrationByte(unsigned char* buffer)
{
    if ((pCfg->AvrSelected & avropt::kCalibration) == 0)
        return;
    const uint8_t clock = pCfg->FuseField2;
    const unsigned char index = clock >= 1 && clock <= 4 ? static_cast<unsigned char>(clock - 1) : 0;
    CalibrationByte = Link.Read(0x38, 0x00, index);
    if (Status == 0 && (pStdUiData->BufSize <= 0 || pCfg->CalibOffset < static_cast<uint32_t>(pStdUiData->BufSize)))
        buffer[pCfg->CalibOffset] = CalibrationByte;
}

void AVR_SPI::ChipEraseInstruction()
{
    Link.Send(0xAC, 0x80, 0x00, 0x00);
    cpu.delay(40);
}

void AVR_SPI::EraseChip()
{
    if ((pCfg->AvrOffered & avropt::kEesave) != 0) {
        ReadLFBits();
        const unsigned short e = GetEESAVEBit();
        if ((e & FuseValue) != 0) {
            if (LockValue != 0) {
                ChipEraseInstruction();
                if (Status != 0)
                    return;
            }
            ProgrFuseBits(static_cast<unsigned short>(FuseValue & ~e));
            if (Status != 0)
                return;
        }
    }
    ChipEraseInstruction();
    if (Status != 0)
        return;
    EraseFuseBits();
}

// The lock-only step of the serial base.
void AVR_SPI::ProgrLFBits()
{
    unsigned char pattern = 0;
    if ((pCfg->AvrSelected & 0x8) != 0)
        pattern = 0x04;
    else if ((pCfg->AvrSelected & 0x4) != 0)
        pattern = 0x06;
    else
        return;
    const auto b2 = static_cast<unsigned char>(~pattern);
    if (Link.Send(0xAC, b2, 0x00, 0x00))
        cpu.delay(20);
}

// ---- ATmega8515 in serial mode -------------------------------------------------

uint16_t ATmega8515_SPI::FuseMask(uint32_t options, uint8_t clock, uint8_t boot) const
{
    return static_cast<uint16_t>(~avrfuse::ComposeFuses(kSerial8515, options, clock, boot));
}

uint16_t ATmega8515_SPI::SelectedLockMask()
{
    const auto mask = static_cast<uint16_t>(~avrfuse::ComposeLocks(kSerial8515, pCfg->AvrSelected) & 0xFF);
    if ((mask & 0x2) != 0)
        pCfg->AvrSelected |= avropt::kLock1;
    return mask;
}

void ATmega8515_SPI::ReadLFBits()
{
    FuseValue = 0;
    const unsigned char low = Link.Read(0x50, 0x00, 0x00);
    if (Status != 0)
        return;
    const unsigned char high = Link.Read(0x58, 0x08, 0x00);
    if (Status != 0)
        return;
    FuseValue = static_cast<uint16_t>(~((low | high << 8) | GetFuseBitsReserved()));
    LockValue = 0;
    const unsigned char lock = Link.Read(0x58, 0x00, 0x00);
    if (Status != 0)
        return;
    LockValue = static_cast<uint16_t>(~(lock | GetLockBitsReserved()));
}

void ATmega8515_SPI::ProgrFuseBits(unsigned short mask)
{
    if (!Link.Send(0xAC, 0xA0, 0x00, static_cast<unsigned char>(~mask & 0xFF)))
        return;
    wait_4_Ready();
    if (!Link.Send(0xAC, 0xA8, 0x00, static_cast<unsigned char>(~(mask >> 8) & 0xFF)))
        return;
    wait_4_Ready();
}

void ATmega8515_SPI::EraseFuseBits() { ProgrFuseBits(FuseMask(pCfg->AvrDefaults, pCfg->FuseField0, pCfg->FuseField3)); }

void ATmega8515_SPI::ProgrLFBits()
{
    ReadLFBits();
    if (Status != 0)
        return;
    const uint16_t fuses = FuseMask(pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5);
    if (fuses != FuseValue)
        ProgrFuseBits(fuses);
    if (Status != 0)
        return;
    const uint16_t locks = SelectedLockMask();
    if (locks != LockValue && Link.Send(0xAC, 0xFF, 0x00, static_cast<unsigned char>(~locks & 0xFF)))
        wait_4_Ready();
}

void ATmega8515_SPI::VerifyLFBits()
{
    ReadLFBits();
    if (Status != 0)
        return;
    if (FuseMatches(FuseMask(pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5), FuseValue))
        FuseMatches(SelectedLockMask(), LockValue);
}

void ATmega8515_SPI::BCheckLFBits()
{
    ReadLFBits();
    if (Status != 0)
        return;
    if (FuseMatches(FuseMask(pCfg->AvrDefaults, pCfg->FuseField0, pCfg->FuseField3), FuseValue))
        FuseMatches(0, LockValue);
}

void ATmega8515_SPI::UpdateOptions()
{
    const avrfuse::AvrOptionsRead r =
        avrfuse::DecomposeFuses(kSerial8515, pCfg->AvrSelected & avrfuse::kKeptOptions,
                                static_cast<uint16_t>(~FuseValue), static_cast<uint8_t>(~LockValue));
    pCfg->AvrSelected = r.options;
    pCfg->FuseField2 = r.clock;
    pCfg->FuseField5 = r.boot;
}

QRN_MCU_NAMESPACE_END
