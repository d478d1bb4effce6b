// PIC16C5x in its parallel programming mode (algorithm 500): whole 12-bit words over the
// programmer's data bus, the device counter advanced by pulses on its clock input, program
// pulses from the programmer's pulse timer judged by the data comparator. Program memory, four
// ID words behind it and the configuration word the counter starts on.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "Algostrc.h"
#include "FileIdPowerRouting.h"
#include "Hdw.h"

// Action flag bits of the record's action word.
inline constexpr uint32_t kPic5xProgramCode = 0x01;
inline constexpr uint32_t kPic5xProgramFuse = 0x02;
inline constexpr uint32_t kPic5xProgramIds = 0x04;
inline constexpr uint32_t kPic5xVerifyCode = 0x08;
inline constexpr uint32_t kPic5xVerifyFuse = 0x10;
inline constexpr uint32_t kPic5xVerifyIds = 0x20;
inline constexpr uint32_t kPic5xBlankCode = 0x40;
inline constexpr uint32_t kPic5xBlankFuse = 0x80;
inline constexpr uint32_t kPic5xBlankIds = 0x100;

class Pic16C5x : public AlgoBaseEp {
public:
    using Record = PIC16C5X_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }

    Pic16C5x(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    // 1 with a record, else 0.
    int Config() override;
    // 1 blank, -1 otherwise.
    short BlankCheck() override;
    // 0 success, -1 failure.
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    // Walks program memory only: past field 9 the walk ends.
    int SetNextAdr() override;
    void AfterReadSetup() override;

    virtual void ProgramSetup();
    virtual void AfterProgramSetup();
    virtual void ReadSetup(float vcc);

    // 0 after one pulse, -1 when the pulse did not end in time (the programming state left).
    short ProgramKrnl();
    // Mode 1 programs the code, 3 walks it and programs the IDs; both end with the verify passes.
    short ProgramData(unsigned char* buffer, short mode);
    short ProgramIDs(unsigned char* buffer);
    short ProgramFuse(unsigned char* buffer);
    // Mode 1 code, 2 configuration word, 3 IDs, 4 all three.
    short VerifyMinMax(unsigned char* buffer, float vcc, short mode);
    // Records a difference (kinds 1 ID verify, 2 configuration verify, 3 code verify, 4 ID
    // blank check, 5 configuration blank check, 6 code blank check) with the word's buffer
    // address; -1. A code word's address is the walk's buffer position.
    short Fail(short kind, short index, unsigned short expected, unsigned short read);

    unsigned short FuseWord() const { return Fuse; }

private:
    // Supplies and drivers of the socket variant (hardware-file id 3 or 4).
    void ConfigGndDriverReg() { Power.ConfigGndDriverReg(); }
    void ConfigVccDriverReg() { Power.ConfigDriverReg(true); }
    void ConfigVppDriverReg() { Power.ConfigDriverReg(false); }
    void SetVcc(float v) { Power.SetLevel(true, v); }
    void SetVpp(float v) { Power.SetLevel(false, v); }
    void SetVcc_OE() { Power.SetOutput(true, true); }
    void ResetVcc_OE() { Power.SetOutput(true, false); }
    void SetVpp_OE() { Power.SetOutput(false, true); }
    void ResetVpp_OE() { Power.SetOutput(false, false); }
    void ClockStep();
    void ZeroWait();
    // Pulses until the comparator matches, then the over-programming; -1 when a pulse hangs, 1
    // when the word did not match within field 7 pulses, else 0.
    short ProgramWord(bool code);
    unsigned short FuseMask() const { return pRec->AlgoOptions2 != 0 ? 0xFFF : 0xF; }
    uint32_t Actions() const { return pRec->PicActions; }
    uint32_t LastCode() const { return pRec->FuseAddr; }
    uint32_t ConfigAddr() const { return pRec->LastAddr; }
    // A word that differs: its buffer byte address, the word expected and the word read.
    void RecordWord(uint32_t byteAddress, unsigned short expected, unsigned short read);
    // The word the device shows in the programming state (read after a failed word).
    unsigned short ProgrammedWord();
    // Buffer word of device word a, or nothing past the buffer (the error block names it).
    bool BufferWord(const unsigned char* buffer, uint32_t a, unsigned short& word);

    Hdw* pHdw5x;
    Record* pRec;
    unsigned short Fuse = 0;
    FileIdPowerRouting Power;
};
