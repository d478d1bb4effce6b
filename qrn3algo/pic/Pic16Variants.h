// PIC16 variants on the serial base: data EEPROM parts (310), flash parts with eight-word rows
// (377), bulk-erase flash parts (362), Vpp-before-Vcc entry (361), the calibration word at the
// top of program memory (363) and data frames with two check bits (315).
#pragma once

#include "Pic16C6x.h"

// Check-bit error codes and detail values of the parity parts.
inline constexpr uint16_t kErrKindCheckBits = 5;
inline constexpr uint16_t kMsgPicParityRead = 2363;
inline constexpr uint16_t kMsgPicParityBlank = 2364;
inline constexpr uint16_t kMsgPicParityProgram = 2365;
inline constexpr uint16_t kPicParityDetailProgram = 108;
inline constexpr uint16_t kPicParityDetailRead = 109;

class Pic16C8x : public Pic16C6x {
public:
    using Record = Pic16C8x_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }

    Pic16C8x(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using Pic16C6x::Program;
    using Pic16C6x::Read;
    using Pic16C6x::Verify;

    short BlankCheck() override;
    // The result of the blank check it ends with: 1 blank, -1 otherwise.
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    short ProgramConfigurationWord(unsigned short word, unsigned short mask) override;
    short ProgramDataWord(unsigned short word, unsigned short mask) override;

    short ReadDataMem(unsigned char* buffer, unsigned short);
    short ProgramDataMem(unsigned char* buffer, unsigned short);
    // Mode 1 verify, 2 blank; 0 passed, 1 failed.
    short VerifyDMemLoop(unsigned char* buffer, unsigned short mode);
    short AfterProgVerifyDMem(unsigned char* buffer, float vcc);

protected:
    short CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode) override;
    // Bytes of data EEPROM (field 12 + 1), 0 without one.
    uint32_t DataBytes() const { return pC8Cfg->DataLastAddr + 1; }

    Record* pC8Cfg;
};

class Pic16F87xA : public Pic16C8x {
public:
    using Pic16C8x::Pic16C8x;
    using Pic16C8x::Program;
    using Pic16C8x::ProgramProgMem;

    short Erase() override;
    short Program(unsigned char* buffer) override;
    short ProgramProgMem(unsigned char* buffer);
    short ProgramIDs(unsigned char* buffer);
    short ProgramConfig(unsigned char* buffer);
};

class Pic16F7x : public Pic16C6x {
public:
    using Pic16C6x::Pic16C6x;
    short Erase() override;
    // A flash cell: one programming cycle of the programming time, as a program word (the OTP
    // train of short pulses does not program it).
    short ProgramConfigurationWord(unsigned short word, unsigned short mask) override
    {
        return ProgramDataWord(word, mask);
    }
};

class Pic16C717 : public Pic16C6x {
public:
    using Pic16C6x::Pic16C6x;
    // Vpp before Vcc.
    void AccessSetup(float vcc) override;
};

class Pic16C433 : public Pic16C717 {
public:
    using Pic16C717::Pic16C717;
    using Pic16C717::Verify;
    using Pic16C717::ProgramProgMem;

    short BlankCheck() override;
    short Verify(unsigned char* buffer) override;
    short ProgramProgMem(unsigned char* buffer);

protected:
    short CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode) override;
    // Whether the word at the walk's device address is handled under the area flag word.
    bool WordHandled() override;
    uint32_t ProgramAreas() const override { return kPicAreaProgram | kPicAreaCalibration; }
};

class Pic16C66x : public Pic16C6x {
public:
    using Pic16C6x::Pic16C6x;

    int Config() override;
    short ReadProgMem(unsigned char* buffer, unsigned short) override;
    short ProgramProgMem(unsigned char* buffer, unsigned short) override;
    unsigned short GetIdMask() override { return 0xFE00; }
    short ProgramIDLocations(unsigned char* buffer) override;
    short ProgramConfigurationWord(unsigned short frame, unsigned short mask) override;
    unsigned short ReadDataCommand(unsigned short command) override;
    void SendDataCommand(unsigned short command, unsigned short data) override;
    short VerifyLoop(unsigned char* buffer, unsigned short mode) override;
    short ProgramDataWord(unsigned short frame, unsigned short mask) override;
    virtual unsigned short CalcParity(unsigned short word);

    short CheckParity(unsigned short frame)
    {
        return CalcParity(static_cast<unsigned short>(frame >> 2)) == frame ? 1 : 0;
    }
    short ProgramIdDataWord(unsigned short word, unsigned short mask);

protected:
    IdAreaMasks IdMasks() override;
    unsigned short ReadWord() override { return ReadDataCommand(kPicReadProgram) >> 2; }

private:
    void CheckBitError(uint16_t code, uint16_t detail);
};
