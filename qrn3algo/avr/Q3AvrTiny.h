// The older AVR line's high-voltage serial protocol: ATtiny sends 11-bit frames that carry an
// instruction byte and a data byte at once and returns a byte on the device output; ATtinyE
// adds the calibration byte; the device classes hold the fuse and lock layouts.
#pragma once

#include <array>
#include <cstdint>

#include "Q3AVR.h"

// Where a device keeps its fuse and lock bits: each option bit with its bit in the fuse byte
// (0 = programmed), the clock-select bits, the bits a compare looks at, and how a fuse write
// ends (a 2 ms write strobe, or the device's ready output).
struct ATtinyFuseBit {
    uint8_t option;
    uint8_t mask;
};
struct ATtinyLayout {
    std::array<ATtinyFuseBit, 4> fuses; // option 0: unused
    uint8_t clockMask;
    uint8_t compareMask;
    bool combined; // lock bits 1 and 2 in bits 7 and 6 of the fuse byte
    bool readyWait;
};

class ATtiny : public Q3AVR {
public:
    using Q3AVR::Q3AVR;

    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void PowerOn() override;
    void PowerOff() override;
    void ReadSetup() override { Setup(pCfg->Voltage0, pCfg->Voltage2); }
    void ProgramSetup() override { Setup(pCfg->Voltage0, pCfg->Voltage2); }
    void VerifySetup() override { Setup(pCfg->Voltage0, pCfg->Voltage2); }
    void EraseSetup() override { Setup(pCfg->Voltage0, pCfg->Voltage2); }
    void BCheckSetup() override { Setup(pCfg->Voltage0, pCfg->Voltage2); }
    void wait_4_Ready() override;
    void ExtraInit_ReadFLASH() override { LoadInstruction(0x4C, 0x02); }
    void ExtraInit_ProgrFLASH() override { LoadInstruction(0x4C, 0x10); }
    void ExtraInit_ReadEEPROM() override { LoadInstruction(0x4C, 0x03); }
    void ExtraInit_ProgrEEPROM() override { LoadInstruction(0x4C, 0x11); }
    void EraseChip() override;
    void CheckSignature() override;

    virtual void PulseXTAL1(long n);
    void LoadInstruction(unsigned char instruction, unsigned char data);
    void WriteData(unsigned char instruction, unsigned char data);
    unsigned char ReadData(unsigned char instruction, unsigned char data);

protected:
    // One frame; with sample set, the byte the device shifts out during it.
    unsigned char Frame(unsigned char instruction, unsigned char data, bool sample);
    void LoadFlashAddress(unsigned long a);
    // The write strobes of the loaded byte (0x64 then 0x6C).
    void WriteLoaded();
    // The fuse and lock steps over a device's layout; defaults selects the default-options
    // word and code in place of the selected ones.
    void ReadFuses(const ATtinyLayout& layout);
    void WriteFuse(const ATtinyLayout& layout, bool defaults);
    void WriteLock();
    void CompareFuses(const ATtinyLayout& layout, bool defaults);

    uint16_t FlashCache = 0xFFFF;
};

// With the calibration byte.
class ATtinyE : public ATtiny {
public:
    using ATtiny::ATtiny;

    void GetCalibrationByte(unsigned char* buffer) override;
};

// A device class: the five fuse and lock steps over its layout.
template <const ATtinyLayout& Layout, class Base>
class ATtinyDevice : public Base {
public:
    using Base::Base;

    void ReadLFBits() override { this->ReadFuses(Layout); }
    void ProgrLFBits() override
    {
        this->WriteFuse(Layout, false);
        if (this->Status == 0)
            this->WriteLock();
    }
    void VerifyLFBits() override { this->CompareFuses(Layout, false); }
    void BCheckLFBits() override { this->CompareFuses(Layout, true); }
    void EraseFBits() override { this->WriteFuse(Layout, true); }
};

// clang-format off
inline constexpr ATtinyLayout kATtiny10Layout{{{{11, 0x10}, {15, 0x08}, {0, 0}, {0, 0}}}, 0x07, 0x1F, false, false};
inline constexpr ATtinyLayout kATtiny12Layout{{{{13, 0x80}, {14, 0x40}, {12, 0x20}, {15, 0x10}}}, 0x0F, 0xFF, false, true};
inline constexpr ATtinyLayout kATtiny15Layout{{{{13, 0x80}, {14, 0x40}, {12, 0x20}, {15, 0x10}}}, 0x03, 0xF3, false, true};
inline constexpr ATtinyLayout kATtiny22Layout{{{{12, 0x20}, {10, 0x01}, {0, 0}, {0, 0}}}, 0x00, 0xE1, true, false};
inline constexpr ATtinyLayout kAT90S2323Layout{{{{12, 0x20}, {11, 0x01}, {0, 0}, {0, 0}}}, 0x00, 0xE1, true, false};
// clang-format on

class ATtiny10 : public ATtinyDevice<kATtiny10Layout, ATtinyE> {
public:
    using ATtinyDevice::ATtinyDevice;
};

class ATtiny12 : public ATtinyDevice<kATtiny12Layout, ATtinyE> {
public:
    using ATtinyDevice::ATtinyDevice;
};

// Sixteen clock pulses for every serial clock, no clocks before the entry.
class ATtiny15 : public ATtinyDevice<kATtiny15Layout, ATtinyE> {
public:
    using ATtinyDevice::ATtinyDevice;

    void PowerOn() override;
    void PowerOff() override;
    void EraseChip() override;
    void PulseXTAL1(long n) override;
};

class ATtiny22 : public ATtinyDevice<kATtiny22Layout, ATtiny> {
public:
    using ATtinyDevice::ATtinyDevice;
};

class AT90S2323 : public ATtinyDevice<kAT90S2323Layout, ATtiny> {
public:
    using ATtinyDevice::ATtinyDevice;
};

class AT90S2343 : public ATtinyDevice<kATtiny22Layout, ATtiny> {
public:
    using ATtinyDevice::ATtinyDevice;
};
