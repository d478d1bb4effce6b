// Microwire serial EEPROMs of the 93Cxx kind: St93 with coded command frames, and St93_Seq,
// which runs its compiled command sets through batches and serves the protect register of
// the 93CSxx kind. St93_Seq is also the base of the SPI and AT59Cxx classes.
#pragma once

#include <array>

#include "StdSeriel.h"

extern const SerialCommandSet St93CS_Commands[2];

class St93 : public StdSeriel {
public:
    using Record = St93_CFG_STRUCT;

    St93(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using StdSeriel::Program;
    using StdSeriel::Read;
    using StdSeriel::Verify;

    void SetClk() override;
    void ResetClk() override;
    void SetDI() override;
    void ResetDI() override;
    void SetORG() override;
    void ResetORG() override;
    void SetCS() override;
    void ResetCS() override;
    void SetPRE() override;
    void ResetPRE() override;
    unsigned char GetD0() override;

    virtual void Setup();
    void ReadSetup() override;
    void AfterReadSetup() override;

    unsigned short ReadSData(unsigned long address, unsigned short width);
    void WriteSData(unsigned long address, unsigned short data, unsigned short width);
    void WriteEWEN(unsigned short width);
    void WriteERALL(unsigned short width);

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;

protected:
    St93_CFG_STRUCT* Cfg93() const { return CfgRecordAs<St93_CFG_STRUCT>(pCfg); }
    // Connects VCP1 and ground (the driver enabled when groundOn) to the device, sets Vcc and
    // switches it on.
    void PowerUp(uint32_t groundMask = 0x400, bool groundOn = false);
    // One command frame: start and opcode bits, the address field, then data bits out, or
    // words in when read is set; returns the word read.
    unsigned short Frame(unsigned opcode, unsigned long address, int addressBits, unsigned long data, int dataBits,
                         bool read);
    // Compares the device with expected words (null buffer: the blank value): -1 on a
    // difference or cancel, else the device number.
    short CompareWalk(unsigned char* buffer, bool blank);

    St93_CFG_STRUCT* mpCfg93 = nullptr;
};

class St93_Seq : public St93 {
public:
    St93_Seq(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St93::Program;
    using St93::Read;
    using St93::Verify;

    int Config() override;
    void ReadSetup() override;
    void ProgramSetup() override;

    virtual short ReadDataMem(unsigned char* buffer, unsigned short argument);
    virtual short ReadProtectReg(unsigned char* buffer, unsigned short argument);
    virtual short VerifyDataMem(unsigned char* buffer, unsigned short argument);
    virtual short VerifyProtectReg(unsigned char* buffer, unsigned short argument);
    virtual short EraseDataMem(unsigned char* buffer, unsigned short argument);
    virtual short EraseProtectReg(unsigned char* buffer, unsigned short argument);
    virtual short BlankCheckDataMem(unsigned char* buffer, unsigned short argument);
    virtual short BlankCheckProtectReg(unsigned char* buffer, unsigned short argument);
    virtual short ProgramDataMem(unsigned char* buffer, unsigned short argument);
    virtual short ProgramProtectReg(unsigned char* buffer, unsigned short argument);
    virtual short LockProtectReg(unsigned char* buffer, unsigned short argument);

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;

protected:
    // Pin word of a PinLevels byte (bit 0 CS, 1 CLK, 2 DI, 5 ORG, 6 PRE).
    static unsigned short LevelWord(unsigned levels);
    // The protect register's buffer bytes: its byte, and the flag byte when the record has one.
    unsigned char* ProtectBytes(unsigned char* buffer) const;

    // Positions of the data read, program and erase sequences in a command set.
    int mDataReadPos = sercmd::DataRead;
    int mDataProgramPos = sercmd::DataProgram;
    int mDataErasePos = sercmd::DataErase;
};
