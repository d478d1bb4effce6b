// AVR high-voltage parallel programming: commands, addresses and data on the data bus
// strobed with XTAL1, written with the programmer's write pulse and finished on RDY/BSY;
// byte-wise (AVR_PPI) and paged FLASH (AVR_PPI_PAGE), and the device classes with their
// fuse and lock layouts.
#pragma once

#include "AVR.h"
#include "AvrFuseLayout.h"
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

// How a device class reads and writes its fuse and lock bytes.
struct AvrPpiDevice {
    enum class Style : uint8_t {
        Mega8,    // low, high and lock bytes by BS1/BS2; high fuse by its own command
        Mega8515, // low, then high by BS1 and BS2, then lock
        OneByte,  // one fuse byte and the lock byte
        Mega323,  // as Mega8515, kept as programmed-bit masks
    };
    const AvrFuseLayout* layout;
    Style style;
    bool calibrationByClock; // calibration byte index from the clock-select code
    bool finalizeWithNop;    // FLASH programming ends with command 0x00
};

class AVR_PPI : public AVR {
public:
    AVR_PPI(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const AvrPpiDevice* device = nullptr);
    ~AVR_PPI() override;

    void PowerOn() override;
    void PowerOff() override;
    void SetMode_ReadFLASH() override { LoadCommand(0x02); }
    void SetMode_WriteFLASH() override { LoadCommand(0x10); }
    void SetMode_ReadEEPROM() override { LoadCommand(0x03); }
    void SetMode_WriteEEPROM() override { LoadCommand(0x11); }
    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageEEPROM(unsigned long a) override;
    void wait_4_Ready() override;
    void EraseChip() override;
    void CheckSignature() override;
    void ReadCalibrationByte(unsigned char* buffer) override;
    void FinalizeFLASH() override;

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void UpdateOptions() override;
    unsigned short GetFuseBitsDefault() override;
    unsigned short GetFuseBitsSelected() override;
    unsigned short GetLockBitsSelected() override;

    virtual unsigned short GetEESAVEBit();
    virtual void ProgrFuseBits(unsigned short mask);
    virtual void EraseFuseBits();

    void PulseXTAL1();
    void PulsePAGEL();
    void LoadCommand(unsigned char command);
    void LoadAddress(unsigned long address);
    void LoadDataByte(unsigned char data);
    unsigned char ReadDataByte();

protected:
    void Pulse() { pPins->WritePin().Pulse(); }
    void StrobeData(unsigned short value);
    uint16_t SelectedFuses() const;
    uint16_t DefaultFuses() const;
    uint8_t SelectedLocks();
    void WriteFuseWord(uint16_t word, bool stopOnLowByte);
    void WriteLockByte(uint8_t byte);
    bool FusesMatch(uint16_t expected) const;
    // FusesMatch for the compare steps: a difference fails the action with both values.
    bool FuseWordMatches(uint16_t expected);

    const AvrPpiDevice* pDevice;
};

class AVR_PPI_PAGE : public AVR_PPI {
public:
    using AVR_PPI::AVR_PPI;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageFLASH(unsigned long a) override;
};

class ATmega161 : public AVR_PPI_PAGE {
public:
    ATmega161(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};
class ATmega323 : public AVR_PPI_PAGE {
public:
    ATmega323(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};
class ATtiny26 : public AVR_PPI_PAGE {
public:
    ATtiny26(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};
class ATmega8 : public AVR_PPI_PAGE {
public:
    ATmega8(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};
class ATmega8515 : public AVR_PPI_PAGE {
public:
    ATmega8515(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};
class ATtiny28 : public AVR_PPI {
public:
    ATtiny28(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
};

QRN_MCU_NAMESPACE_END
