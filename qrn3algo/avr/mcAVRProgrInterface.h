// The second AVR line's exchangeable programming interfaces: the high-voltage parallel
// protocol and the serial protocol, each with byte-wise FLASH writes and a page variant.
// Failures go into the algorithm's status they were built with.
#pragma once

#include <cstdint>

#include "Algostrc.h"
#include "AvrHdwInterface.h"
#include "AvrSpiLink.h"
#include "CancelSource.h"
#include "McuGeneration.h"

QRN_MCU_NAMESPACE_BEGIN

class mcAVR_ProgrInterface : public CancelSource {
public:
    explicit mcAVR_ProgrInterface(short& status) : mStatus(status) {}
    virtual ~mcAVR_ProgrInterface() = default;
    mcAVR_ProgrInterface(const mcAVR_ProgrInterface&) = delete;
    mcAVR_ProgrInterface& operator=(const mcAVR_ProgrInterface&) = delete;

    virtual void Initialize(AVR_HDWInterface* pins, AVR_CFG_STRUCT* cfg)
    {
        pPins = pins;
        pCfg = cfg;
    }
    virtual void PowerOn() {}
    virtual void PowerOff() {}
    virtual void SetMode_ReadFLASH() {}
    virtual void SetMode_WriteFLASH() {}
    virtual void SetMode_ReadEEPROM() {}
    virtual void SetMode_WriteEEPROM() {}
    virtual unsigned char ReadDataByteEEPROM(unsigned long) { return 0; }
    virtual unsigned char ReadDataByteFLASH(unsigned long) { return 0; }
    virtual void WriteDataByteEEPROM(unsigned long, unsigned char) {}
    virtual void WriteDataByteFLASH(unsigned long, unsigned char) {}
    virtual void WritePageFLASH(unsigned long) {}
    virtual void WritePageEEPROM(unsigned long) {}
    virtual void FinalizeFLASH() {}
    virtual uint32_t ReadSignature() { return 0; }
    virtual unsigned char ReadCalibrationByte(unsigned char) { return 0; }
    virtual void EraseChip() {}
    virtual unsigned short ReadFuseBits() { return 0; }
    virtual unsigned short ReadLockBits() { return 0; }
    virtual void ProgrFuseBits(unsigned short) {}
    virtual void ProgrLockBits(unsigned short) {}

protected:
    // Page state of a write mode: marker 0 and the page mask of its memory.
    void StartPages(uint16_t pageSize)
    {
        PageMarker = 0;
        PageMask = pageSize != 0 ? pageSize - 1u : 0u;
    }

    short& mStatus;
    AVR_HDWInterface* pPins = nullptr;
    AVR_CFG_STRUCT* pCfg = nullptr;
    uint32_t PageMarker = 0xFFFFFFFF;
    uint32_t PageMask = 0;
};

class mcAVR_PI_Parallel : public mcAVR_ProgrInterface {
public:
    using mcAVR_ProgrInterface::mcAVR_ProgrInterface;

    void PowerOn() override;
    void PowerOff() override;
    void SetMode_ReadFLASH() override { LoadCommand(0x02); }
    void SetMode_WriteFLASH() override;
    void SetMode_ReadEEPROM() override { LoadCommand(0x03); }
    void SetMode_WriteEEPROM() override;
    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageEEPROM(unsigned long a) override;
    uint32_t ReadSignature() override;
    unsigned char ReadCalibrationByte(unsigned char index) override;
    void EraseChip() override;
    unsigned short ReadFuseBits() override;
    unsigned short ReadLockBits() override;
    void ProgrFuseBits(unsigned short v) override;
    void ProgrLockBits(unsigned short v) override;
    virtual void wait_4_Ready();

    void LoadCommand(unsigned char c);
    void LoadAddress(unsigned long a);
    void LoadDataByte(unsigned char d);
    unsigned char ReadDataByte();
    void PulseXTAL1();
    void PulsePAGEL();

protected:
    void Strobe(unsigned short value);
    void WritePulse();

    uint32_t AddressCache = 0x80000000;
};

class mcAVR_PI_Parallel_Page : public mcAVR_PI_Parallel {
public:
    using mcAVR_PI_Parallel::mcAVR_PI_Parallel;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageFLASH(unsigned long a) override;
};

class mcAVR_PI_Serial : public mcAVR_ProgrInterface {
public:
    explicit mcAVR_PI_Serial(short& status) : mcAVR_ProgrInterface(status), Link(status) {}

    void Initialize(AVR_HDWInterface* pins, AVR_CFG_STRUCT* cfg) override;
    void PowerOn() override;
    void PowerOff() override;
    void SetMode_WriteFLASH() override { StartPages(pCfg->FlashPageSize); }
    void SetMode_WriteEEPROM() override { StartPages(pCfg->EepromPageSize); }
    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    uint32_t ReadSignature() override;
    unsigned char ReadCalibrationByte(unsigned char index) override;
    void EraseChip() override;
    unsigned short ReadFuseBits() override;
    unsigned short ReadLockBits() override;
    void ProgrFuseBits(unsigned short v) override;
    void ProgrLockBits(unsigned short v) override;
    virtual void wait_4_Ready();

protected:
    AvrSpiLink Link;
};

class mcAVR_PI_Serial_Page : public mcAVR_PI_Serial {
public:
    using mcAVR_PI_Serial::mcAVR_PI_Serial;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WritePageFLASH(unsigned long a) override;
};

QRN_MCU_NAMESPACE_END
