// The older AVR line: Q3AVR runs the five actions over FLASH, EEPROM, fuse and lock bits and
// the calibration byte on the pin-list base, with power sequencing, the walk, progress,
// messages, cancel and errors; AT fills its hooks with the high-voltage parallel protocol on
// the microcontroller-socket lines, and AT90S adds the byte-wise FLASH, fuse and lock writes.
#pragma once

#include <cstdint>

#include "Algostrc.h"
#include "Bclass.h"

class Q3AVR : public I_BaseClass {
public:
    using Record = AVR_CFG_STRUCT;

    Q3AVR(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Q3AVR() override;
    Q3AVR(const Q3AVR&) = delete;
    Q3AVR& operator=(const Q3AVR&) = delete;

    using I_BaseClass::Program;
    using I_BaseClass::Read;
    using I_BaseClass::Verify;

    int Init() override { return I_BaseClass::Init(); }
    bool RecordFits() const override { return pCfg != nullptr; }
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual unsigned char ReadDataByteEEPROM(unsigned long) { return 0; }
    virtual unsigned char ReadDataByteFLASH(unsigned long) { return 0; }
    virtual void WriteDataByteEEPROM(unsigned long, unsigned char) {}
    virtual void WriteDataByteFLASH(unsigned long, unsigned char) {}
    virtual void PowerOn() {}
    virtual void PowerOff() {}
    virtual void ReadSetup() {}
    virtual void ProgramSetup() {}
    virtual void VerifySetup() {}
    virtual void EraseSetup() {}
    virtual void BCheckSetup() {}
    virtual void ReadLFBits() {}
    virtual void ProgrLFBits() {}
    virtual void VerifyLFBits() {}
    virtual void EraseFBits() {}
    virtual void BCheckLFBits() {}
    virtual void wait_4_Ready() {}
    virtual void ExtraInit_ReadFLASH() {}
    virtual void ExtraInit_ProgrFLASH() {}
    virtual void ExtraInit_VerifyFLASH() {}
    virtual void ExtraInit_BChekFLASH() {}
    virtual void ExtraInit_ReadEEPROM() {}
    virtual void ExtraInit_ProgrEEPROM() {}
    virtual void ExtraInit_VerifyEEPROM() {}
    virtual void ExtraInit_BChekEEPROM() {}
    virtual void EraseChip() {}
    virtual void CheckSignature() {}
    virtual void WritePageFLASH(unsigned long) {}
    virtual void GetCalibrationByte(unsigned char*) {}

    void Setup(float vcc, float vpp);
    void ShutDown();

    void ReadLoopFLASH(unsigned char* buffer);
    void ReadLoopEEPROM(unsigned char* buffer);
    void ProgramLoopFLASH(unsigned char* buffer);
    void ProgramLoopEEPROM(unsigned char* buffer);
    void VerifyLoopFLASH(unsigned char* buffer);
    void VerifyLoopEEPROM(unsigned char* buffer);
    void BCheckLoopFLASH();
    void BCheckLoopEEPROM();
    void NullLoopFlash();
    void NullLoopEEPROM();

    short GetStatus() const { return Status; }
    uint8_t GetCalibration() const { return CalibrationByte; }

protected:
    enum class Work { Read, Program, Verify, Blank };
    // One FLASH or EEPROM loop of the walk.
    void MemoryLoop(bool flash, Work work, unsigned char* buffer);
    // The frame of an action around its steps: setup, signature, steps, shut-down, result.
    short RunAction(void (Q3AVR::*setup)(), void (Q3AVR::*steps)(unsigned char*), unsigned char* buffer);
    // The end of every action: shut-down, the walk closed on success, a message status made
    // the error code.
    short EndAction();
    void ProgramSteps(unsigned char* buffer);
    void ReadSteps(unsigned char* buffer);
    void VerifySteps(unsigned char* buffer);
    void BlankSteps(unsigned char* buffer);
    // Verify and BlankCheck: the memories by the option word, then the fuse step.
    void CompareSteps(unsigned char* buffer, uint32_t options, bool blank);
    // Shows the signature read and, while the check is on, compares it with expected: a
    // difference fills the error block, turns the check off and fails the action.
    void CompareSignature(uint32_t read, uint32_t expected);
    // Compares a fuse or lock byte with the one the options ask for: a difference fills the
    // error block with the fuse step's address and both bytes (error kind 10) and fails the
    // action. True when they match.
    bool FuseMatches(uint32_t expected, uint32_t read);
    uint32_t FlashEnd() const { return pCfg->LastAddr - pCfg->EepromLastAddr; }
    uint32_t EepromBase() const { return FlashEnd() + 1; }
    TAG_ALGO_ERRORINFO& Err() { return ErrorInfo; }

    AVR_CFG_STRUCT* pCfg = nullptr;
    uint32_t Powered = 0;
    uint32_t SignatureCheck = 1;
    int16_t Status = 0;
    uint8_t CalibrationByte = 0;
};

// The high-voltage parallel protocol on the programmer's microcontroller-socket lines.
class AT : public Q3AVR {
public:
    using Q3AVR::Q3AVR;

    unsigned char ReadDataByteEEPROM(unsigned long a) override;
    unsigned char ReadDataByteFLASH(unsigned long a) override;
    void WriteDataByteEEPROM(unsigned long a, unsigned char d) override;
    void PowerOn() override;
    void PowerOff() override;
    void ReadSetup() override;
    void ProgramSetup() override;
    void VerifySetup() override;
    void EraseSetup() override;
    void BCheckSetup() override;
    void wait_4_Ready() override;
    void ExtraInit_ReadFLASH() override { LoadCommand(0x02); }
    void ExtraInit_ProgrFLASH() override { LoadCommand(0x10); }
    void ExtraInit_ReadEEPROM() override { LoadCommand(0x03); }
    void ExtraInit_ProgrEEPROM() override { LoadCommand(0x11); }
    void CheckSignature() override;

    virtual void LoadCommand(unsigned char c);
    virtual void SetXA(unsigned char xa1, unsigned char xa0);
    virtual void SetBS(unsigned char b);
    virtual void SetBS2(unsigned char b);
    virtual void PulseXTAL1();
    virtual void PulseWR();
    virtual void PulseWR(float ms);
    virtual void PulseWRLong();
    virtual unsigned char ReadDataByte();
    virtual void LoadAddress(unsigned long a);
    void SetOE(unsigned char level);

protected:
    // Reset and Vpp onto the device, the control lines to their rest levels; and back.
    void EnterMode();
    void LeaveMode();

    struct {
        uint16_t addr = 0;
        uint32_t valid = 0;
    } CacheAddr;
};

class AT90S : public AT {
public:
    using AT::AT;

    void WriteDataByteFLASH(unsigned long a, unsigned char d) override;
    void WriteFuseBits(unsigned char v);
    void WriteLockBits(unsigned char v);
};
