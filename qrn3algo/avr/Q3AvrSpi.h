// The older AVR line's serial programming interface: AT89SPI for the 8051-family flash parts
// (three-byte instructions, the address in the instruction byte, no echo) and AT90SPI for the
// AVR parts (four-byte instructions whose second byte the device echoes during the third);
// ATmegaSPI writes FLASH a page at a time, ATmega103SPI and ATmega163SPI hold the fuse and
// lock layouts.
#pragma once

#include <cstdint>

#include "Q3AVR.h"

class AT89SPI : public Q3AVR {
public:
    using Q3AVR::Q3AVR;

    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void PowerOn() override;
    void PowerOff() override;
    void ReadSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void ProgramSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void VerifySetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void EraseSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void BCheckSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void ProgrLFBits() override;
    void wait_4_Ready() override;
    void EraseChip() override;

    void LoadInstruction(unsigned char b);
    void WriteData(unsigned char b) { LoadInstruction(b); }
    unsigned char ReadData();
    void PulseCLOCK(long n);
};

class AT90SPI : public Q3AVR {
public:
    static constexpr short kOutOfSync = 2367;

    using Q3AVR::Q3AVR;

    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void PowerOn() override;
    void PowerOff() override;
    void ReadSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void ProgramSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void VerifySetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void EraseSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void BCheckSetup() override { Setup(pCfg->Voltage0, 0.0f); }
    void ProgrLFBits() override;
    void wait_4_Ready() override;
    void EraseChip() override;
    void CheckSignature() override;

    void LoadInstruction(unsigned char b);
    void LoadInstructionEx(unsigned char b);
    void WriteData(unsigned char b) { LoadInstruction(b); }
    unsigned char ReadData();
    void PulseCLOCK(long n);
    // Status 0 when the echo equals x, else the out-of-sync message.
    void CheckSynchronization(unsigned char x);

protected:
    // One instruction that sends its fourth byte, or reads it; the echo of the second byte is
    // checked (check = the byte it must equal). Both leave the status set.
    void Send(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4, unsigned char check);
    unsigned char Query(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char check);
    // The chip erase instruction, then a wait of ms.
    void ChipErase(unsigned long ms);
    // The lock byte write of the AT90S-type parts: lock bit 2 in bit 2, lock bit 1 in bit 1.
    void WriteLockByte();

    uint8_t Echo = 0;
};

// FLASH loaded into the page buffer a byte at a time and written a page at a time.
class ATmegaSPI : public AT90SPI {
public:
    using AT90SPI::AT90SPI;

    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageFLASH(unsigned long a) override;

protected:
    uint32_t LastPageAddr = 0xFFFFFFFFu;
    uint32_t PageMask = 0;
    uint8_t PageWriteMs = 100;
};

class ATmega103SPI : public ATmegaSPI {
public:
    ATmega103SPI(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void EraseChip() override;

private:
    unsigned char ReadFuse() { return Query(0x50, 0x00, 0x00, 0x00); }
    unsigned char ReadLock() { return Query(0x58, 0x00, 0x00, 0x00); }
};

class ATmega163SPI : public ATmegaSPI {
public:
    ATmega163SPI(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    void ReadLFBits() override;
    void ProgrLFBits() override;
    void VerifyLFBits() override;
    void BCheckLFBits() override;
    void EraseChip() override;
    void GetCalibrationByte(unsigned char* buffer) override;
};
