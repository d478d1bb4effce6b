// The small 87C748/87C749 EPROM controllers: programmed through the programmer's 16-bit mode
// register and an address latched in two bytes, on the action flow of the direct-pin line.
#pragma once

#include <cstdint>

#include "MicCntrl.h"

class Mic87C748 : public Mic8751 {
public:
    using Mic8751::Mic8751;
    using Mic8751::AB_BlankCheckLoop;
    using Mic8751::AB_ReadLoop;
    using Mic8751::AB_VerifyLoop;
    using Mic8751::Program;
    using Mic8751::Read;
    using Mic8751::Verify;

    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    unsigned long Signature() override;
    void AfterReadSetup() override;
    short ProgByte(short compareOnly) override;
    void ProgramSetup() override;
    void AfterProgramSetup() override;
    void ReadSetup() override;
    short AB_ReadLoop(unsigned char* buffer, Hdw* hdw) override;
    short AB_VerifyLoop(unsigned char* buffer, Hdw* hdw) override;
    short AB_BlankCheckLoop(Hdw* hdw) override;
    short ProgramLoop(unsigned char* buffer) override;
    short ProgSecBit(short n) override;

    void Setup();
    void SetMode(uint16_t word);
    void SetAdress(uint32_t address);
    short ProgEncryTab(unsigned char* buffer);
    short ProgramKrnl(unsigned char* buffer);

    static constexpr uint16_t kIdle = 0xFFFF;
    static constexpr uint16_t kCode = 0xF694;
    static constexpr uint16_t kTable = 0xF494;
    static constexpr uint16_t kLock1 = 0xF594;
    static constexpr uint16_t kLock2 = 0xF194;

protected:
    // The set-up before each action: 306's own; 308 adds its pins.
    virtual void ActionSetup() { Setup(); }

private:
    void Short(unsigned long n);
};

class Mic87C749 : public Mic87C748 {
public:
    using Mic87C748::Mic87C748;
    void Setup();

protected:
    void ActionSetup() override;
};
