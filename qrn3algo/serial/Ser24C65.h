// The 24C65-type I2C EEPROM: a data memory written in pages with two address bytes, and the
// security (write-protected blocks) and high-endurance block settings reached through special
// address bytes; every byte sent is checked for the device's acknowledge.
#pragma once

#include "St24_25.h"

class Ser24C65 : public St24_25 {
public:
    using Record = Ser24C65_CFG_STRUCT;

    Ser24C65(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St24_25::Program;
    using St24_25::Read;
    using St24_25::Verify;

    bool RecordFits() const override { return Cfg65() != nullptr; }

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;

    virtual short ReadAction(unsigned char* buffer, short mode);
    virtual short ProgramAction(unsigned char* buffer, short mode);
    virtual short ReadMemory(unsigned char* buffer, short mode);
    virtual short ReadSecurity(unsigned char* buffer, short mode);
    virtual short ReadHighEndurance(unsigned char* buffer, short mode);
    virtual short ProgramMemory(unsigned char* buffer, short mode);
    virtual short ProgramSecurity(unsigned char* buffer, short mode);
    virtual short ProgramHighEndurance(unsigned char* buffer, short mode);

    void I2C_Start();
    void I2C_Stop();
    void I2C_PutNoAck();
    void I2C_PutAck();
    int I2C_GetAck();
    unsigned short I2C_GetByte();
    void I2C_PutByte(short value);
    void SetText(short mode);
    short ReturnMinus1();

private:
    // One area of an action: its AreaMask bit, its operation, the record field naming its
    // device address (set before it runs), and whether the device number is kept around it.
    struct AreaStep {
        uint32_t Area;
        short (Ser24C65::*Operation)(unsigned char*, short);
        uint32_t Ser24C65_CFG_STRUCT::*Address;
        bool KeepDevice;
    };
    short RunAreas(const AreaStep (&steps)[3], unsigned char* buffer, short mode);

    Ser24C65_CFG_STRUCT* Cfg65() const { return CfgRecordAs<Ser24C65_CFG_STRUCT>(pCfg); }
    // Sends the bytes, each followed by its acknowledge; false at the first one missing.
    bool SendAcked(std::initializer_list<unsigned> bytes);
    // The buffer byte at a setting's offset; null when the buffer does not reach it.
    unsigned char* SettingByte(unsigned char* buffer, uint32_t offset) const;
    // Compares a setting read with the expected value by mode; stores it in mode 0.
    short CheckSetting(unsigned char* buffer, uint32_t offset, unsigned read, unsigned mask, unsigned blank,
                       short mode);
    // Writes a setting: the two address bytes and the command byte, then the write time.
    short WriteSetting(unsigned high, unsigned command);

    Ser24C65_CFG_STRUCT* mpCfg65 = nullptr;
    unsigned short mTextState = 0;
};
