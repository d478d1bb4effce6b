// Base of the serial EEPROM algorithms: named pin operations that each family maps onto its
// hardware object, one pin word with SImpuls to move the pins to a new word, bit-serial write
// and read of a value, buffer word access, and the command-sequence interpreter.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "AlgoBaseEp.h"
#include "Algostrc.h"

class Hdw;

// Bits of the pin word.
namespace serpin {
inline constexpr uint16_t CS = 0x0001;
inline constexpr uint16_t CLK = 0x0002;
inline constexpr uint16_t DI = 0x0004;
inline constexpr uint16_t ORG = 0x0010;
inline constexpr uint16_t A0 = 0x0020;
inline constexpr uint16_t A1 = 0x0040;
inline constexpr uint16_t A2 = 0x0080;
inline constexpr uint16_t PRE = 0x0100;
} // namespace serpin

// One bit of a PinLevels byte and the pin it sets.
struct SerLevelBit {
    uint8_t Level;
    uint16_t Pin;
};

// One command set: seven framed sequences (protect write, erase, read, lock; data read,
// program, erase).
using SerialCommandSet = std::array<const char*, 7>;
namespace sercmd {
inline constexpr int ProtectWrite = 0;
inline constexpr int ProtectErase = 1;
inline constexpr int ProtectRead = 2;
inline constexpr int ProtectLock = 3;
inline constexpr int DataRead = 4;
inline constexpr int DataProgram = 5;
inline constexpr int DataErase = 6;
} // namespace sercmd

// Result codes of the serial area operations.
inline constexpr short kSerStepOk = 0;
inline constexpr short kSerStepFailed = 1;

class StdSeriel : public AlgoBaseEp {
public:
    StdSeriel(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~StdSeriel() override;
    StdSeriel(const StdSeriel&) = delete;
    StdSeriel& operator=(const StdSeriel&) = delete;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    void AfterReadSetup() override;
    bool RecordFits() const override { return SerCfg() != nullptr; }

    virtual unsigned short GetDataWord(unsigned char* buffer);
    virtual void SetDataWord(unsigned char* buffer, unsigned short value);
    virtual void SetA0() {}
    virtual void SetA1() {}
    virtual void SetA2() {}
    virtual void SetClk() {}
    virtual void SetDI() {}
    virtual void SetD0() {}
    virtual void SetORG() {}
    virtual void SetCS() {}
    virtual void SetPRE() {}
    virtual void ResetA0() {}
    virtual void ResetA1() {}
    virtual void ResetA2() {}
    virtual void ResetClk() {}
    virtual void ResetDI() {}
    virtual void ResetD0() {}
    virtual void ResetORG() {}
    virtual void ResetCS() {}
    virtual void ResetPRE() {}
    virtual unsigned char GetD0() { return 0xFF; }
    virtual void SImpuls(unsigned short word);
    virtual void WriteDATA_SEQ(unsigned long value, unsigned short firstMask, unsigned short lastMask);
    virtual void WriteBackwardDATA_SEQ(unsigned long, unsigned short, unsigned short) {}
    virtual unsigned short ReadDATA_SEQ(unsigned short firstMask);
    virtual void ProgramSetup();
    virtual void AfterProgramSetup();
    virtual void ReadSetup();

    void SetPStatus(unsigned short word) { mPinState = word; }
    unsigned short GetPStatus() const { return mPinState; }

    // Runs one token string: 1 when every token ran, 0 on a failure.
    int Commander(unsigned char* buffer, const unsigned char* text, unsigned char length, unsigned char mode);
    // Runs a framed sequence around the address walk: 1 on success, -1 on failure.
    int Sequencor(unsigned char* buffer, const char* framed, unsigned char mode);
    int Sequencor(unsigned char* buffer, std::string_view framed, unsigned char mode);

    unsigned short Register(int slot) const { return mReg[static_cast<std::size_t>(slot)]; }
    void SetRegister(int slot, unsigned short value) { mReg[static_cast<std::size_t>(slot)] = value; }

protected:
    StdSeriel_CFG_STRUCT* SerCfg() const { return CfgRecordAs<StdSeriel_CFG_STRUCT>(pCfg); }
    // The command set the record's CommandSet picks; null outside the table.
    const SerialCommandSet* Commands() const;
    // Runs position pos of the command set: 0 success, 1 failure (a position without a
    // sequence fails).
    short RunCommand(unsigned char* buffer, int pos, unsigned char mode);
    // Runs the data read at pos in compare mode (the buffer, or the blank buffer) and ends the
    // walk's device on success; 0 success, 1 failure.
    short CompareDataMem(unsigned char* buffer, int pos);
    // The actions of the batch-driven families: read or verify (0 after the steps ran, else the
    // device number or -1), program with its verify, erase with its blank check, and the blank
    // check of the data memory and the protect register whatever the area mask selects.
    short ReadBatchAction(const TagBatch* batch, unsigned char* buffer);
    short ProgramBatchAction(unsigned char* buffer);
    short EraseBatchAction();
    short BlankCheckBatchAction();
    // The protect register: the device word after the memory, its first buffer byte (null when
    // the buffer cannot hold count bytes there), the walk bounded to it and reported, and
    // whether this batch step already ran for it (which marks it).
    uint32_t ProtectAddress() const;
    unsigned char* ProtectRegBytes(unsigned char* buffer, unsigned count) const;
    void EnterProtectStep();
    bool ProtectStepDone();
    // Pin word of a PinLevels byte read through a family's table.
    static unsigned short LevelWordOf(unsigned levels, std::span<const SerLevelBit> bits);
    // Applies the word to the pins, then queues one step.
    void Apply(unsigned short word);
    // One zero-length delay in the command buffer.
    static void Step();
    // Waits ms milliseconds in the command buffer.
    static void WaitMs(unsigned long ms);
    // Fills this object's region descriptor for an area of length bytes at start and points the
    // record's region table at it (or clears it when wanted is false).
    void SetRegion(uint32_t start, bool wanted, uint32_t length = 1, uint32_t areaBit = 4096);
    // Whether the word at the buffer address (two bytes when wide) lies inside the buffer: a
    // sequence may name the data word before the walk starts or after it ends.
    bool InBuffer(bool wide);
    // The buffer of all ones that stands for "every word blank".
    static unsigned char* BlankBuffer() { return reinterpret_cast<unsigned char*>(~uintptr_t{0}); }

    Hdw* mpHdw = nullptr;
    void* mpCfg = nullptr;
    unsigned short mPinState = 0;
    std::array<unsigned short, 5> mReg{};
    int mHoldClock = 0;
    const SerialCommandSet* mpCommands = nullptr;
    std::size_t mCommandCount = 0;

private:
    std::array<uint32_t, 6> mRegion{};
    uint32_t mRegionHandle = 0;
};
