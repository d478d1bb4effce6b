// Universal PIC16F flash algorithm (388): every difference between the parts comes from the
// record: the address ranges of program memory, user IDs, configuration words and data EEPROM,
// the words latched per programming cycle, the programming commands, the erase method, the
// device ID, the supply order at entry, and erase before, blank check after and verify after.
#pragma once

#include "Pic16Variants.h"

// Bits of the area flag word of this class, beyond the areas.
inline constexpr uint32_t kUnivVerifyAfterProgram = 0x100000;
inline constexpr uint32_t kUnivBlankAfterErase = 0x200000;
inline constexpr uint32_t kUnivEraseBeforeProgram = 0x400000;
inline constexpr uint32_t kUnivCheckDeviceId = 0x800000;
// Configuration words the record's masks cover.
inline constexpr uint32_t kUnivConfigWords = 4;

class Pic16F_Univ : public Pic16C8x {
public:
    using Record = Pic16F_Univ_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }

    Pic16F_Univ(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using Pic16C8x::Program;
    using Pic16C8x::ProgramProgMem;
    using Pic16C8x::Read;
    using Pic16C8x::ReadDataMem;
    using Pic16C8x::ReadProgMem;
    using Pic16C8x::Verify;

    // 0 also for a record whose ranges the algorithm cannot serve: more configuration words
    // than masks, a row of 0 words, a range that ends before it starts.
    int Init() override;
    // The extra areas from the record's ranges: IDs and configuration words, data EEPROM.
    int Config() override;
    // 1 blank, -1 not blank or a device ID that does not match.
    short BlankCheck() override;
    // 1 erased (or the blank check after it), -1 on a device ID that does not match.
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void EnterProgMode(float vcc);
    void ExitProgMode();
    short ReportError(unsigned long address, short read, short expected);
    short GetBufferWord(unsigned char* buffer, unsigned long address);
    void StoreBufferWord(unsigned char* buffer, unsigned long address, short word);
    short CheckDeviceID();
    unsigned short ReadDeviceID();
    // Mode 1 read, 2 blank check, 3 verify: 0 all matched, else nonzero.
    short ReadProgMem(unsigned char* buffer, short mode);
    short ReadUserId(unsigned char* buffer, short mode);
    short ReadConfig(unsigned char* buffer, short mode);
    short ReadDataMem(unsigned char* buffer, short mode);
    short ProgramProgMem(unsigned char* buffer);
    short ProgramUserId(unsigned char* buffer);
    short ProgramConfig(unsigned char* buffer);
    short ProgramDataMem(unsigned char* buffer);

private:
    // One scheme of the user ID, configuration and data EEPROM reads.
    struct Area {
        uint32_t bit;
        uint32_t first;
        uint32_t last;
        bool data;
    };
    short ReadArea(unsigned char* buffer, short mode, const Area& area);
    unsigned short AreaMask(const Area& area, uint32_t address) const;
    // Load, programming cycle (begin command, wait, optional end) and optional read-back.
    void ProgrammingCycle(bool data, unsigned short value);
    // The cycle for the words latched: begin command, wait, optional end, optional read-back.
    void RunCycle(bool data);
    void SetPhase(int id);
    bool BufferWordInside(unsigned long address);
    // a resume address inside [first, last], else first.
    uint32_t ResumeIn(uint32_t first, uint32_t last)
    {
        return ResumeOffset() >= first && ResumeOffset() <= last ? ResumeOffset() : first;
    }
    // Runs the areas with their phase texts in mode; Verify and BlankCheck stop at a failure.
    short ReadAreas(unsigned char* buffer, short mode);

    Record* pUniv;
    uint32_t Phase = 0;
    bool OutsideBuffer = false;
};
