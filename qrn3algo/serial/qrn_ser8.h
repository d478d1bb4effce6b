// AT90S-type AVR controllers in serial programming mode on the serial memory base: a command
// table of framed sequences for FLASH, EEPROM, signature and lock bits run through batches,
// the identity check, the EEPROM kept in the buffer behind the FLASH, and a supply pin list
// given as text in the record.
#pragma once

#include "St93.h"

extern const SerialCommandSet AT90SxxSCommands[1];
// Reset pulse and the programming-enable instruction, run directly by Commander.
extern const char AT90SxxSProgramEnableSeq[];

class AT90SxxS : public St93_Seq {
public:
    AT90SxxS(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St93_Seq::Program;
    using St93_Seq::Read;
    using St93_Seq::Verify;

    int Init() override;
    int Config() override;
    void ReadSetup() override;
    void AfterReadSetup() override;
    void ProgramSetup() override { ReadSetup(); }
    void AfterProgramSetup() override { AfterReadSetup(); }

    virtual short VerifyDeviceId(unsigned char* buffer, unsigned short argument);
    virtual short ProgramLockBits(unsigned char* buffer, unsigned short argument);
    virtual short ResetEpNumber(unsigned char* buffer, unsigned short argument);
    short ExtraMemAction(unsigned char* buffer, unsigned short argument);
    // Driver-register bit of a socket pin for the supply driver (0 VCP1, else VCP2); 0 above
    // pin 40.
    static uint32_t GetLogPinVcc(unsigned short driver, unsigned short pin);

    short Program(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    short Erase() override;
    short BlankCheck() override;

protected:
    TAG_DEVICE_PARA* mpDevPara = nullptr;
};
