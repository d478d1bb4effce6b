// PIC serial programming base: the PIC16 serial command protocol over the clock (RB6) and
// data (RB7) lines, the socket power pins and supply routing, program-mode entry and exit,
// word programming with retries and over-programming, and the program memory, ID and
// configuration areas. Algorithm 309 (one-time-programmable PIC16C6x) and the base of the
// serial PIC classes.
#pragma once

#include <cstdint>
#include <functional>

#include "AlgoBaseEp.h"
#include "Algostrc.h"

// Bits of the PIC records' area flag word (SelectedOptions); the same bits mark the areas a
// Verify or BlankCheck has finished in the error block's first continuation word.
inline constexpr uint32_t kPicAreaUserIds = 0x8;
inline constexpr uint32_t kPicAreaIdConfig = 0x200;
inline constexpr uint32_t kPicAreaProgram = 0x400;
inline constexpr uint32_t kPicAreaData = 0x800;
inline constexpr uint32_t kPicAreaCalibration = 0x10000;
inline constexpr uint32_t kPicAreaParity = 0x100000;

// Buffer layout of the PIC16 parts: two bytes a word, low byte first.
inline constexpr uint32_t kPicIdByte = 0x4000;      // four ID words
inline constexpr uint32_t kPicConfigByte = 0x400E;  // configuration word
inline constexpr uint32_t kPicDataByte = 0x4200;    // data EEPROM byte k at + 2k
inline constexpr uint32_t kPicConfigSpace = 0x2000; // device address of the first ID word
inline constexpr uint32_t kPicConfigWordAddr = 0x2007;
// What a Read gives for a buffer word no memory of the part stands behind: the erased 14-bit word.
inline constexpr uint16_t kPicErasedWord = 0x3FFF;

// Serial protocol commands.
inline constexpr uint16_t kPicLoadConfig = 0;
inline constexpr uint16_t kPicLoadProgram = 2;
inline constexpr uint16_t kPicLoadData = 3;
inline constexpr uint16_t kPicReadProgram = 4;
inline constexpr uint16_t kPicReadData = 5;
inline constexpr uint16_t kPicIncrement = 6;
inline constexpr uint16_t kPicBeginProgramming = 8;
inline constexpr uint16_t kPicBulkEraseProgram = 9;
inline constexpr uint16_t kPicBulkEraseData = 11;
inline constexpr uint16_t kPicEndProgramming = 14;
inline constexpr uint16_t kPicEndProgrammingFlash = 23;
inline constexpr uint16_t kPicBeginProgrammingOnly = 24;
inline constexpr uint16_t kPicChipErase = 31;

// Message ids.
inline constexpr int kMsgPicVerifyLow = 2323;
inline constexpr int kMsgPicVerifyHigh = 2324;
inline constexpr int kMsgPicVerifyVcc = 2386;
inline constexpr int kMsgPicProgramMemory = 2242;
inline constexpr int kMsgPicDataMemory = 2243;
inline constexpr int kMsgPicErase = 2536;
inline constexpr int kMsgPicBlankAfterErase = 2537;
inline constexpr int kMsgPicProgramming = 2538;
inline constexpr int kMsgPicVerifyAfterProgramming = 2539;
inline constexpr int kMsgPicCalibrationRestored = 2632;
inline constexpr int kMsgPicIdWords = 2942;
inline constexpr int kMsgPicConfigWord = 2943;

class Pic16C6x : public AlgoBaseEp {
public:
    using Record = Pic16C6x_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }

    Pic16C6x(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Pic16C6x() override;
    Pic16C6x(const Pic16C6x&) = delete;
    Pic16C6x& operator=(const Pic16C6x&) = delete;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    // 1, or 0 without a record or when a pin list holds a non-digit.
    int Init() override;
    // 1 with the extra-area list installed, 0 without a record.
    int Config() override;
    // 1 blank, -1 otherwise.
    short BlankCheck() override;
    // 0 success, -1 failure or cancel.
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual void SelectGndPins();
    virtual void SelectVccPins();
    virtual void SelectVppPin(short on);
    virtual void AccessSetup(float vcc);
    virtual void AfterAccessCleanup();
    virtual short ReadProgMem(unsigned char* buffer, unsigned short);
    // Mode 0 reads into the buffer, 1 verifies, 2 checks blank.
    virtual short ReadIDLocations(unsigned char* buffer, unsigned short mode);
    virtual short ProgramProgMem(unsigned char* buffer, unsigned short);
    virtual unsigned short GetIdMask() { return 0x3F80; }
    virtual short ProgramIDLocations(unsigned char* buffer);
    virtual short ProgramConfigurationWord(unsigned short word, unsigned short mask);
    virtual unsigned short ReadDataCommand(unsigned short command);
    virtual void SendDataCommand(unsigned short command, unsigned short data);
    virtual short AfterProgVerify(unsigned char* buffer, float vcc);
    // Mode 1 verifies against the buffer, 2 checks blank; 0 all matched, 1 mismatch or cancel.
    virtual short VerifyLoop(unsigned char* buffer, unsigned short mode);
    // 0 when the word verified, 1 when it failed.
    virtual short ProgramDataWord(unsigned short word, unsigned short mask);
    virtual void ProgramCycle(unsigned short word);
    virtual void SetVcc(float v);
    virtual void SetVpp(float v);
    virtual void SetVccOe();
    virtual void SetVppOe();
    virtual void ResetVccOe();
    virtual void ResetVppOe();

    void SendCommand(unsigned short command);
    void DriveData();
    void FloatData();
    void Delay();
    unsigned char GetBit();

protected:
    // Masks of the ID area pass: ID words stored on read, the configuration word stored on
    // read, and the configuration compare of a verify (buffer side, read side).
    struct IdAreaMasks {
        unsigned short IdStore;
        unsigned short ConfigStore;
        unsigned short ConfigVerifyBuffer;
        unsigned short ConfigVerifyRead;
    };
    virtual IdAreaMasks IdMasks();
    // The program word at the device counter.
    virtual unsigned short ReadWord() { return ReadDataCommand(kPicReadProgram); }
    // Whether the program loops program and compare the word at the walk's position.
    virtual bool WordHandled() { return true; }
    // The error address of a program memory difference: the word address in a verify, the
    // buffer byte in a blank check.
    virtual uint32_t MismatchAddress(uint32_t offset, unsigned short mode) { return mode == 1 ? offset / 2 : offset; }
    // The area flags that make Program run its program memory pass.
    virtual uint32_t ProgramAreas() const { return kPicAreaProgram; }
    // Program-mode entry of a program memory pass, the counter on word 0.
    virtual void EnterProgramMemory(float vcc) { AccessSetup(vcc); }
    // The two verify passes after programming (messages 2323 and 2324): 0 or -1.
    short VerifyAfterProgramming(unsigned char* buffer);
    // One area of a Verify or BlankCheck walk: mode 1 verify, 2 blank; 0 when it passed.
    virtual short CheckArea(uint32_t area, unsigned char* buffer, unsigned short mode);
    // Walks the areas not finished and selected; the first failing one ends the walk.
    short CheckAreas(const uint32_t* areas, std::size_t count, unsigned char* buffer, unsigned short mode);

    Record* Pic() const { return pPicCfg; }
    uint32_t AreaFlags() const { return pPicCfg ? pPicCfg->SelectedOptions : 0; }
    bool Selected(uint32_t area) const { return (AreaFlags() & area) != 0; }
    uint32_t& FinishedAreas() { return ErrorInfo.BatchStep; }
    uint32_t& ResumeOffset() { return ErrorInfo.BatchSub; }
    unsigned short DataMask() const { return pPicCfg->DataMask; }
    // Field 7, at least one cycle.
    unsigned MaxCycles() const { return pPicCfg->MaxPulses == 0 ? 1u : pPicCfg->MaxPulses; }
    // Positions the device counter at the first address of the range.
    void PositionAtRangeStart();
    // The compare walk of the verify loops: from the range's first address, compare(offset) for
    // each word (true: the walk stops failed), then the increment, the cancel check and the
    // progress. 0 all compared, 1 stopped.
    short CompareWalk(const std::function<bool(uint32_t offset)>& compare);
    // Gives the buffer words no memory of the part stands behind their stated value, so that a
    // Read defines every byte of its layout: from the end of program memory to the ID words, and
    // from the configuration word to the data EEPROM on a part with one (the erased word 0x3FFF).
    virtual void DefineGaps(unsigned char* buffer);
    // Buffer bytes [from, to) as the word w, low byte first, as far as the buffer reaches.
    void FillWords(unsigned char* buffer, uint32_t from, uint32_t to, unsigned short w);
    // Whether buffer bytes [offset, offset + bytes) lie inside the buffer; when not, the error
    // block names the offset (error kind 9, code "buffer outside range").
    bool BufferHas(uint32_t offset, uint32_t bytes);
    static unsigned short Word(const unsigned char* buffer, uint32_t offset)
    {
        return static_cast<unsigned short>(buffer[offset] | (buffer[offset + 1] << 8));
    }
    static void StoreWord(unsigned char* buffer, uint32_t offset, unsigned short w)
    {
        buffer[offset] = static_cast<unsigned char>(w);
        buffer[offset + 1] = static_cast<unsigned char>(w >> 8);
    }
    // Program-mode entry up to the supplies' outputs: lamp, pins, levels (0.0: field 1), clock
    // and data low and driven, MCLR released.
    void PrepareEntry(float vcc);
    void SetShortCount(unsigned long n);
    // The configuration word's train of 100 program cycles, without checks between them.
    void ConfigPulseTrain(unsigned short word);
    void StoreMismatch(uint32_t address, uint32_t expected, uint32_t read);
    // A difference between read and expected: stored and its address posted; false when equal.
    bool RecordDifference(unsigned long address, short read, short expected);

    Hdw* pPicHdw;
    Record* pPicCfg;
    // Extra-area list installed by Config: {byte start, byte length, area flag} triples.
    uint32_t AreaList[12] = {};
    uint32_t AreaListHandle = 0;
};
