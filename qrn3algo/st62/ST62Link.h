// The ST62 serial programming link shared by the two ST62 algorithm classes: 13-clock
// cycles on SCLK/SDIN with the answer on the read-back line, and the transactions built
// from them (register write, data read, checked, fast and EEPROM writes), each checked
// against the transaction counter the device echoes.
#pragma once

#include <cstdint>

// What the link drives: supplied by each algorithm class for its pin interface.
class St62LinkPort {
public:
    virtual ~St62LinkPort() = default;
    virtual void Sclk(bool high) = 0;
    virtual void Sdin(bool high) = 0;
    virtual unsigned char Sdout() = 0;
    virtual void VppOutput(bool on) = 0;
    virtual unsigned short Invert() = 0;
    virtual unsigned char EepromControlRegister() = 0;
    virtual bool Cancelled() = 0;
};

namespace st62link {
inline constexpr uint8_t kCmdWrite = 0x0D;
inline constexpr uint8_t kCmdRead = 0x1F;
inline constexpr uint8_t kRegRomWindow = 0xC9;
} // namespace st62link

// Message ids of the ST62 algorithms.
namespace st62msg {
inline constexpr short kOptionBytes = 2044;
inline constexpr short kOptionComplement = 2045;
inline constexpr short kProtectedOptions = 2204;
inline constexpr short kEeprom = 2240;
inline constexpr short kProgramRom = 2242;
inline constexpr short kRead = 2342;
inline constexpr short kProgram = 2343;
inline constexpr short kVerify = 2346;
inline constexpr short kBlankCheck = 2349;
inline constexpr short kSetupFailed = 2366;
inline constexpr short kNoCounterEcho = 2367;
inline constexpr short kNoRegisterEcho = 2368;
inline constexpr short kOptionMismatch = 2409;
} // namespace st62msg

// 1 for the program-ROM addresses never compared or programmed (0xFA0-0xFEF, 0xFF8-0xFFB,
// 0x1000-0x100F, 0x1800-0x180F), else 0.
int St62ProtectedAddr(unsigned long address);

class St62Link {
public:
    // received and counter are where the link keeps the received word and the transaction
    // counter; wordCycles: all 13 clocks carry and sample bits (else 8 data clocks and 5
    // without data).
    St62Link(St62LinkPort& port, uint16_t& received, uint16_t& counter, bool wordCycles)
        : mPort(port), mReceived(received), mCounter(counter), mWordCycles(wordCycles)
    {
    }

    void Cycle(unsigned char value);
    // The low byte of the received word against the counter's; the counter steps on a match.
    bool CounterEchoed(uint16_t step);
    short WriteRegister(unsigned char reg, unsigned char value);
    // Register write that the device must echo: 0, 2367 or 2368.
    short WriteEchoedRegister(unsigned char reg, unsigned char value);
    short ReadDataByte(unsigned char address, unsigned char& value);
    short ReadByte(unsigned char address, unsigned char& value);
    short ProgrByte(unsigned char address, unsigned char value);
    short ProgrDataByte(unsigned char address, unsigned char value);
    short ProgrDataByteTurbo(unsigned char address, unsigned char value);
    short ProgrDataByteEEPROM(unsigned char offset, unsigned char value);

    uint8_t ReceivedByte() const { return static_cast<uint8_t>(mReceived); }

private:
    St62LinkPort& mPort;
    uint16_t& mReceived;
    uint16_t& mCounter;
    bool mWordCycles;
};
