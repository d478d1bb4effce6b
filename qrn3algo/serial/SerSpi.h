// SPI serial EEPROMs of the 25xxx kind (Ser_SPI, with the status register as its protect
// register), the small ones that carry address bits 8-10 in the instruction (At250xx, coded
// page loops) and the AT59Cxx Microwire-like EEPROMs (At59Cxx); all on St93_Seq's pins, batches
// and area operations with command tables of their own.
#pragma once

#include "St93.h"

extern const SerialCommandSet X250_Commands[3];
extern const SerialCommandSet At250_Commands[1];
extern const SerialCommandSet At59Cxx_Commands[3];

class Ser_SPI : public St93_Seq {
public:
    Ser_SPI(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St93_Seq::Program;
    using St93_Seq::Read;
    using St93_Seq::Verify;

    bool RecordFits() const override;

    void ReadSetup() override;
    void ProgramSetup() override;

    short ReadDataMem(unsigned char* buffer, unsigned short argument) override;
    short ReadProtectReg(unsigned char* buffer, unsigned short argument) override;
    short VerifyProtectReg(unsigned char* buffer, unsigned short argument) override;
    short BlankCheckProtectReg(unsigned char* buffer, unsigned short argument) override;
    short ProgramProtectReg(unsigned char* buffer, unsigned short argument) override;

protected:
    // Pin word of the PinLevels high byte (bit 0 CS, 2 ORG, 5 CLK, 6 PRE).
    static unsigned short SpiLevelWord(unsigned levels);
    // Reads the status register with the status read of X250_Commands into register slot 0.
    bool ReadStatus();
};

class At250xx : public Ser_SPI {
public:
    At250xx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using Ser_SPI::Program;
    using Ser_SPI::Read;
    using Ser_SPI::Verify;

    bool RecordFits() const override;

    short ProgramDataMem(unsigned char* buffer, unsigned short argument) override;
    short ProgramProtectReg(unsigned char* buffer, unsigned short argument) override;
};

class At59Cxx : public St93_Seq {
public:
    At59Cxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St93_Seq::Program;
    using St93_Seq::Read;
    using St93_Seq::Verify;

    void ReadSetup() override;
    void ProgramSetup() override;

    short VerifyDataMem(unsigned char* buffer, unsigned short argument) override;
};
