// PIC17 one-time-programmable parts (algorithm 311) in their test-mode parallel programming:
// 16-bit words over the programmer's data register, an address latched once per pass and
// advanced by pulses on RA1, program pulses from the pulse timer, the mode set with TEST, MCLR
// and RA0-RA4. The actions run as batch tables; record, pins and supplies come from the serial
// PIC base.
#pragma once

#include <cstdint>

#include "Pic16C6x.h"

// Buffer byte and device address of the configuration word; bit i lives at device address
// 0xFE00 + i in data bit (i mod 8).
inline constexpr uint32_t kPic17ConfigByte = 0x1FC00;
inline constexpr uint32_t kPic17ConfigAddr = 0xFE00;
// What a Read gives for the words between program memory and the configuration word.
inline constexpr uint16_t kPic17ErasedWord = 0xFFFF;
// The word on the port while Vpp rises: selects the programming mode.
inline constexpr uint16_t kPic17ModeWord = 0xE100;

class Pic17Cxx : public Pic16C6x {
public:
    Pic17Cxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Pic17Cxx() override;

    using Pic16C6x::Program;
    using Pic16C6x::ProgramConfigurationWord;
    using Pic16C6x::Read;
    using Pic16C6x::Verify;

    // 1, or 0 without a record, with a pin list holding a non-digit, or with program memory
    // reaching the configuration locations.
    int Init() override;
    // 1 with the configuration word's area published, 0 without a record.
    int Config() override;
    // 1 blank, -1 otherwise.
    short BlankCheck() override;
    // 0 when the steps ran and passed; the device number when the record selects no area;
    // -1 when a step failed; 2 when no step matched.
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void AccessSetup(float vcc) override;
    void AfterAccessCleanup() override;
    // Mode 0 reads, 3 verifies, 4 checks blank: 0, or 1 on a difference, cancel or a buffer
    // too small.
    short ReadProgMem(unsigned char* buffer, unsigned short mode) override;
    // 0, or -1 on a word that is not blank or will not program, a pulse that does not end,
    // cancel or a buffer too small.
    short ProgramProgMem(unsigned char* buffer, unsigned short mode) override;
    // Mode 0 reads, 3 verifies, 4 checks blank: 0 or 1.
    virtual short ReadConfigurationWord(unsigned char* buffer, unsigned short mode);
    // 0 or -1.
    virtual short ProgramConfigurationWord(unsigned char* buffer, unsigned short mode);

    // Verifies program memory at the low (5) or high (6) verify Vcc.
    short VerifyAtVdd(unsigned char* buffer, unsigned short which);
    void PulseRA1();

protected:
    // The words between program memory and the configuration word: 0xFFFF.
    void DefineGaps(unsigned char* buffer) override;

private:
    // Enters the programming mode with the address latched.
    void EnterAt(uint32_t address);
    // The same at the walk's next address; false, with the mode entered, when the walk is over.
    bool EnterAtWalkStart();
    // Waits while the program pulse runs; false when it has not ended after the pulse time-out
    // or the user cancelled.
    bool PulseEnded();
    // One pulse of the pulse timer with the wait for its end.
    bool FreePulse();
    // The pulse with RA0 held and the RA1 strobe around it.
    bool StrobedPulse();
    // The low byte of the port at the next location: pulse, read, pulse.
    unsigned short ReadLocation();
    short ActionResult(short batchResult);

    Hdw* pHdw17;
};
