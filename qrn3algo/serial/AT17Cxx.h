// Two-wire serial configuration EEPROMs (AT17Cxx): the I2C EEPROM wiring with the data line
// always on the ground driver register, data bytes least significant bit first, the bus
// protocol as command sequences, the actions as batches, and a programmable reset option
// shown as one byte behind the data.
#pragma once

#include "St24_25.h"

class AT17Cxx : public St24_25 {
public:
    using Record = St24_25_CFG_STRUCT;

    AT17Cxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using St24_25::Program;
    using St24_25::Read;
    using St24_25::Verify;

    // A byte-wide record with a page length.
    bool RecordFits() const override;
    int Config() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void AfterReadSetup() override;
    void SetDI() override;
    void ResetDI() override;
    void WriteDATA_SEQ(unsigned long value, unsigned short firstMask, unsigned short lastMask) override;
    void WriteBackwardDATA_SEQ(unsigned long value, unsigned short topMask, unsigned short firstMask) override;
    unsigned short ReadDATA_SEQ(unsigned short topMask) override;
    void ProgramSetup() override;
    void AfterProgramSetup() override;
    void ReadSetup() override;

    void AccessSetup();
    void AfterAccessCleanup();
    unsigned long ReadId();

    // Batch steps: 0 for success, 1 for failure.
    short VerifyDeviceId(unsigned char* buffer, unsigned short argument);
    short ReadDataMem(unsigned char* buffer, unsigned short argument);
    short VerifyDataMem(unsigned char* buffer, unsigned short argument);
    short BlankCheckDataMem(unsigned char* buffer, unsigned short argument);
    short ProgramDataMem(unsigned char* buffer, unsigned short mode);
    short ProgramResetOption(unsigned char* buffer, unsigned short mode);
    short ReadResetOption(unsigned char* buffer, unsigned short mode);

private:
    uint32_t DeviceIdent() const { return mpCfg24->SerDeviceId; }
    uint32_t AreaMask() const { return mpCfg24->SelectedOptions; }
    uint16_t PageLength() const { return mpCfg24->ProgramBlock; }
    uint32_t OptionAddress() const { return mpCfg24->LastAddr + 1; }
    // Sends the bits of value from mask from to mask to, with the clock on the hardware object;
    // up runs from the low mask to the high one.
    void SendBits(unsigned long value, unsigned from, unsigned to, bool up);
    // Runs a batch with AreaMask set to mask for its length.
    short BatchWithMask(const TagBatch* table, uint32_t mask);
    // Starts a page write, again while the device is busy; false when it never answers or on
    // cancel.
    bool StartPage(unsigned char* buffer);

    // 1 until the object's first identification mismatch, which alone is described.
    uint8_t mReportIdError = 1;
};
