// I2C EEPROMs whose protocol is the compiled command table X24F_Commands run through batches,
// with the write-protect register (WPEN, BP1, BP0) of the devices that carry one.
#pragma once

#include "St24_25.h"

extern const SerialCommandSet X24F_Commands[8];

class St24_25_Seq2 : public St24_25 {
public:
    St24_25_Seq2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St24_25::Program;
    using St24_25::Read;
    using St24_25::Verify;

    int Config() override;

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;

    short ReadDataMem(unsigned char* buffer, unsigned short argument);
    short ReadProtectReg(unsigned char* buffer, unsigned short argument);
    short VerifyDataMem(unsigned char* buffer, unsigned short argument);
    short VerifyProtectReg(unsigned char* buffer, unsigned short argument);
    short EraseDataMem(unsigned char* buffer, unsigned short argument);
    short EraseProtectReg(unsigned char* buffer, unsigned short argument);
    short BlankCheckDataMem(unsigned char* buffer, unsigned short argument);
    short BlankCheckProtectReg(unsigned char* buffer, unsigned short argument);
    short ProgramDataMem(unsigned char* buffer, unsigned short argument);
    short ProgramProtectReg(unsigned char* buffer, unsigned short argument);

private:
    // Reads the protect register into register slot 0 (after bounding the walk to it).
    bool ReadProtect();
};
