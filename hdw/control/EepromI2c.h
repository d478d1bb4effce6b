// I2C access to the Q4 programmer's own serial EEPROM: a bit-level I2C
// master, its mapping onto the programmer's EEPROM lines, the EEPROM
// protocol, and the reader of the configuration and calibration records.
#pragma once

#include <cstdint>

class GCQ4InternEeprom;
class Q4Hdw;
class TCalibData;
class TConfigData;

// I2C master on four line operations and one line read; the bus idles with both lines high.
class TI2CInterface {
public:
    virtual ~TI2CInterface() = default;
    virtual void I2CInit();
    virtual void I2CSckHi() = 0;
    virtual void I2CSckLo() = 0;
    virtual void I2CSdaHi() = 0;
    virtual void I2CSdaLo() = 0;
    virtual unsigned char I2CGetSda() = 0;

    void I2CStart();
    void I2CStop();
    void I2CPutAck();
    void I2CPutNak();
    int I2CGetAck();
    int I2CPutChar(unsigned char b);
    unsigned char I2CGetChar(unsigned char ack);
};

// The I2C lines of the Q4 programmer's EEPROM.
class TI2CQuarn4 : public TI2CInterface {
public:
    void I2CInit() override;
    void I2CSckHi() override;
    void I2CSckLo() override;
    void I2CSdaHi() override;
    void I2CSdaLo() override;
    unsigned char I2CGetSda() override;
    virtual void SetQuarn4Ptr(Q4Hdw* q);

protected:
    GCQ4InternEeprom* m_lines = nullptr;
};

// Serial EEPROM protocol: device address with block number, word address
// bytes, byte and block transfers with retries.
class TEEpI2cQrn4 : public TI2CQuarn4 {
public:
    // Acknowledge polls allowed after a page write before a block write gives up.
    static constexpr unsigned kPageWritePolls = 31 * 256;

    virtual int Open(Q4Hdw* q);
    virtual int WriteByte(unsigned int address, unsigned char value);
    virtual int ReadByte(unsigned char* value, unsigned int address);
    virtual void Close();
    virtual void EEPInit(unsigned char addressBytes);
    virtual int EEPSetup(unsigned char device, unsigned int address);
    virtual int EEPWrite(unsigned char device, unsigned int address, unsigned char value);
    virtual unsigned int EEPRead(unsigned char device, unsigned int address);
    virtual unsigned int EEPBlockWrite(unsigned char device, unsigned int address, const unsigned char* data,
                                       unsigned short count);
    virtual int EEPBlockRead(unsigned char device, unsigned int address, unsigned char* data, unsigned short count);

    unsigned char AddressBytes() const { return m_addressBytes; }
    bool IsOpen() const { return m_open != 0; }

protected:
    uint8_t m_addressBytes = 2;
    uint8_t m_open = 0;
};

// Reads the programmer EEPROM's records into the programmer control's record objects.
class Q4EepromManager {
public:
    Q4EepromManager(TConfigData* cfg, TCalibData* calib, Q4Hdw* q) : m_q4(q), m_cfg(cfg), m_calib(calib) {}
    Q4EepromManager(TConfigData* cfg, Q4Hdw* q) : m_q4(q), m_cfg(cfg) {}
    Q4EepromManager(TCalibData* calib, Q4Hdw* q) : m_q4(q), m_calib(calib) {}
    virtual ~Q4EepromManager() = default;

    int ReadEepromCalibData();
    int ReadEepromCfgData();

    TEEpI2cQrn4& Access() { return m_eep; }

private:
    Q4Hdw* m_q4 = nullptr;
    TConfigData* m_cfg = nullptr;
    TCalibData* m_calib = nullptr;
    TEEpI2cQrn4 m_eep;
};
