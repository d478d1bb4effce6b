// Serial register access of the Q4 hardware objects: the device address
// register, the data and pin data registers, and the lines of the
// programmer's own I2C EEPROM.
#pragma once

#include <cstdint>

#include "quarndrv/QuarnDriver.h"

class GenericInterfaceHdw;

// Device address register: loaded nibble by nibble or stepped by one.
class GCQ4AdrReg {
public:
    explicit GCQ4AdrReg(GenericInterfaceHdw* hdw) : m_hdw(hdw) {}
    virtual ~GCQ4AdrReg() = default;

    void SetAco_Ld();
    void ResetAco_Ld();
    void LoadAddrReg(unsigned short a);
    void LoadAddr20Reg(unsigned long a);
    void LoadAddr24Reg(unsigned long a);
    virtual void IncAddrReg();
    void LoadAddrReg(unsigned long a, int kind);

private:
    void SendNibbles(unsigned long a, int nibbles);
    GenericInterfaceHdw* m_hdw;
};

// Device data register and the pin data registers of pins 1-20 and 21-40.
class GCQ4DataReg {
public:
    explicit GCQ4DataReg(GenericInterfaceHdw* hdw);
    virtual ~GCQ4DataReg() = default;

    void SetM0();
    void ResetM0();
    void SetM1();
    void ResetM1();
    void SetEndo();
    void ResetEndo();

    void LoadDataReg_16Bit(unsigned short v);
    void LoadDataReg_8Bit(unsigned short v);
    void LoadDataRegPin01_20(unsigned long v);
    void LoadDataRegPin21_40(unsigned long v);
    void LoadDataReg(unsigned long v, int kind);

    unsigned short ReadDataReg_16Bit() { return (this->*m_read16)(); }
    unsigned short ReadDataReg_8Bit() { return (this->*m_read8)(); }
    uint32_t ReadDataRegPin1_20() { return (this->*m_readPins1)(); }
    uint32_t ReadDataRegPin21_40() { return (this->*m_readPins21)(); }
    uint32_t ReadDataReg(int kind);
    uint32_t ReadPinData1_20();
    uint32_t ReadPinData21_40();
    uint32_t ReadPinData(int kind);

    unsigned short ReadDataRegClassic_16Bit();
    unsigned short ReadDataRegKernel_16Bit();
    unsigned short ReadDataRegClassic_8Bit();
    unsigned short ReadDataRegKernel_8Bit();
    uint32_t ReadDataRegPin1_20_Classic();
    uint32_t ReadDataRegPin1_20_Kernel();
    uint32_t ReadDataRegPin21_40_Classic();
    uint32_t ReadDataRegPin21_40_Kernel();

private:
    void Prepare();
    void SendNibbles(unsigned long v, int nibbles, unsigned char base);
    uint32_t ReadBits(unsigned char channel, int bits);
    uint32_t ReadKernel(quarndrv::Code code);
    void Capture(unsigned char byte);

    unsigned short (GCQ4DataReg::*m_read16)();
    unsigned short (GCQ4DataReg::*m_read8)();
    uint32_t (GCQ4DataReg::*m_readPins1)();
    uint32_t (GCQ4DataReg::*m_readPins21)();
    GenericInterfaceHdw* m_hdw;
};

// The clock and open-drain data lines of the programmer's I2C EEPROM.
class GCQ4InternEeprom {
public:
    explicit GCQ4InternEeprom(GenericInterfaceHdw* hdw) : m_hdw(hdw) {}
    virtual ~GCQ4InternEeprom() = default;

    virtual unsigned char ReadSda();
    virtual void ResetSclk_EEP();
    virtual void SetSclk_EEP();
    virtual void DisableSdaOut();
    virtual void EnableSdaOut();
    virtual void ResetSdaOut();
    virtual void SetSdaOut();

private:
    GenericInterfaceHdw* m_hdw;
};
