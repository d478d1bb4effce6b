// AVR serial programming on the first line: four-byte instructions with their echo check,
// byte-wise (AVR_SPI) and paged FLASH (AVR_SPI_PAGE), and the ATmega8515 in serial mode.
#pragma once

#include "AVR.h"
#include "AvrFuseLayout.h"
#include "AvrSpiLink.h"
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

class AVR_SPI : public AVR {
public:
    AVR_SPI(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~AVR_SPI() override;

    int Init() override;
    void PowerOn() override;
    void PowerOff() override;
    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void ProgrLFBits() override;
    void wait_4_Ready() override;
    void EraseChip() override;
    void CheckSignature() override;
    void ReadCalibrationByte(unsigned char* buffer) override;

    virtual unsigned short GetEESAVEBit() { return 0; }
    virtual void ProgrFuseBits(unsigned short) {}
    virtual void EraseFuseBits() {}

    unsigned char GetEcho() const { return Link.Echo(); }

protected:
    void ChipEraseInstruction();

    AvrSpiLink Link;
};

class AVR_SPI_PAGE : public AVR_SPI {
public:
    using AVR_SPI::AVR_SPI;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageFLASH(unsigned long a) override;
};

// The serial page algorithm under the ATmega161's name (Q4 factory).
class ATmega161_SPI : public AVR_SPI_PAGE {
public:
    using AVR_SPI_PAGE::AVR_SPI_PAGE;
};

class ATmega8515_SPI : public AVR_SPI_PAGE {
public:
    using AVR_SPI_PAGE::AVR_SPI_PAGE;

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void UpdateOptions() override;
    unsigned short GetEESAVEBit() override { return 0x800; }
    void ProgrFuseBits(unsigned short mask) override;
    void EraseFuseBits() override;

    unsigned short GetFuseBitsReserved() const { return 0x2000; }
    unsigned short GetLockBitsReserved() const { return 0xFF00; }

private:
    uint16_t FuseMask(uint32_t options, uint8_t clock, uint8_t boot) const;
    uint16_t SelectedLockMask();
};

QRN_MCU_NAMESPACE_END
