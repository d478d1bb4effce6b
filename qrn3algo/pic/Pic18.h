// PIC18 over its serial programming interface: 4-bit commands with 16-bit operands or 8-bit
// reads, core instructions for the table pointer and the EEPROM registers. One-time-programmable
// parts written word by word with a programming hold (372), and flash parts written in 8-byte
// panels, configuration bytes one by one, data EEPROM through EECON1/EECON2, with a bulk erase
// (378).
#pragma once

#include "Pic16C6x.h"

// Area flag of the PIC18 user IDs is kPicAreaUserIds; device addresses of the fixed spaces.
inline constexpr uint32_t kPic18UserIds = 0x200000;
inline constexpr uint32_t kPic18Config = 0x300000;
inline constexpr uint32_t kPic18DeviceId = 0x3FFFFE;
inline constexpr unsigned kPic18MaxConfigWords = 8;

class Pic18xxx : public Pic16C6x {
public:
    using Pic16C6x::Pic16C6x;
    using Pic16C6x::Program;
    using Pic16C6x::Read;
    using Pic16C6x::Verify;

    // The base's pin lists; 0 also for more configuration words than the record has masks.
    int Init() override;
    // Extra areas: the user IDs and the configuration words.
    int Config() override;
    // 1 blank, -1 otherwise.
    short BlankCheck() override;
    // 0 success, 1 on a device-ID mismatch or a failed word.
    short Program(unsigned char* buffer) override;
    // 0 success, 1 on a device-ID mismatch or a difference.
    short Verify(unsigned char* buffer) override;
    // 0, or 1 on a device-ID mismatch.
    short Read(unsigned char* buffer) override;
    // Modes 1 verify, 2 blank, 3 read; 0 matched, 1 a difference, a buffer error or cancel.
    short ReadProgMem(unsigned char* buffer, unsigned short mode) override;
    // The base's Config: 1 when it succeeded and the algorithm holds a configuration record.
    virtual int CfgAlgoParam();
    // ORs the pins of a pin list into the record's ground ('G'), Vcc ('C') or Vpp ('P') mask,
    // through the record's supply wiring; 0 for a non-digit, another kind or no record.
    virtual int MakePinMask(Pic18xxx_CFG_STRUCT* record, char* text, char kind);

    unsigned short Send4Bit(unsigned short value, unsigned short flags);
    void Send16Bit(unsigned short word);
    unsigned short Receive8Bit();
    unsigned short TableRead(unsigned short n);
    // With the programming hold and the discharge.
    virtual void TableWrite(unsigned short n, unsigned short word);
    void AnyCommand(unsigned short opcode, unsigned short operand);
    void SetTablePointer(unsigned long address);
    short ReadNextDataWord();
    short ReadBackDataWord();
    short ReportError(unsigned long address, short read, short expected);
    short ProgramCycle(short word, short tries, short factor, short mask);
    short ReadDeviceID();
    short CheckDeviceId();
    virtual short ReadUserIDs(unsigned char* buffer, unsigned short mode);
    virtual short ReadConfig(unsigned char* buffer, unsigned short mode);
    virtual short ProgramProgMem(unsigned char* buffer);
    virtual short ProgramUserIDs(unsigned char* buffer);
    virtual short ProgramConfig(unsigned char* buffer);

    void EnterProgramMode(float vcc);
    void ExitProgramMode();

protected:
    using Pic16C6x::ProgramCycle;
    using Pic16C6x::ProgramProgMem;
    Pic18xxx_CFG_STRUCT* P18() const { return static_cast<Pic18xxx_CFG_STRUCT*>(Pic()); }
    // The buffer bytes no memory stands behind (0xFF, the erased byte) from the end of program
    // memory to the data EEPROM or the buffer's end, and the device ID the last check read.
    void DefineGaps(unsigned char* buffer) override;
    // Buffer addresses of the user IDs, the configuration bytes and the data EEPROM (0: none).
    virtual uint32_t UserIdBuffer() const { return kPic18UserIds; }
    virtual uint32_t ConfigBuffer() const { return kPic18Config; }
    virtual uint32_t DataBuffer() const { return 0; }
    uint16_t DeviceIdRead = 0xFFFF;
    unsigned ConfigWords() const { return P18()->ConfigMask; }
    unsigned short Mask(unsigned i) const { return i < kPic18MaxConfigWords ? P18()->P18Masks[i] : 0; }
    // Program mode at the Vcc of field 4.
    void EnterAreaMode() { EnterProgramMode(P18()->Voltage3); }
    // On the walk's first address: the table pointer set there once, and the address posted.
    void PointAtFirst(uint32_t address, bool& first);
    // A buffer check that leaves program mode when it fails.
    bool InBuffer(uint32_t offset, uint32_t bytes);
    // The expected value of an area compare: the buffer word (mode 1) or the blank value.
    unsigned short Expected(const unsigned char* buffer, uint32_t offset, unsigned short mode, unsigned short mask)
    {
        return mode == 1 ? static_cast<unsigned short>(mask & Word(buffer, offset)) : mask & DataMask();
    }
};

class Pic18Fxxx : public Pic18xxx {
public:
    using Pic18xxx::Pic18xxx;
    using Pic18xxx::Program;
    using Pic18xxx::Read;
    using Pic18xxx::Verify;

    int Config() override;
    short BlankCheck() override;
    // 1 when the part is blank afterwards, -1 otherwise.
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    // Without the programming hold.
    void TableWrite(unsigned short n, unsigned short word) override;
    short ReadUserIDs(unsigned char* buffer, unsigned short mode) override;
    short ReadConfig(unsigned char* buffer, unsigned short mode) override;
    short ProgramProgMem(unsigned char* buffer) override;
    short ProgramUserIDs(unsigned char* buffer) override;
    short ProgramConfig(unsigned char* buffer) override;

    unsigned short GetTabLat();
    short ReadDataMem(unsigned char* buffer, unsigned short mode);
    short ProgramDataMem(unsigned char* buffer);
    void ProgramProg8Byte(const unsigned char* block, unsigned long address);
    void WriteConfigWord(const unsigned char* p, unsigned long address, unsigned short i);

protected:
    using Pic16C6x::ProgramProgMem;

protected:
    uint32_t UserIdBuffer() const override { return P18F()->P18UserIdEnd; }
    uint32_t ConfigBuffer() const override { return P18F()->P18ConfigEnd; }
    uint32_t DataBuffer() const override { return Pic()->DataLastAddr != 0 ? P18F()->P18DataEnd : 0; }

private:
    Pic18Fxxx_CFG_STRUCT* P18F() const { return static_cast<Pic18Fxxx_CFG_STRUCT*>(Pic()); }
    bool Pending(uint32_t area) { return Selected(area) && (FinishedAreas() & area) == 0; }
    // Modes 1-3 over the four areas; stops at the first failure unless reading.
    short Walk(unsigned char* buffer, unsigned short mode);
    // Points EEADR/EEADRH at a data EEPROM byte.
    void DataAddress(unsigned long address);
    void ReadBlockTail(unsigned char* block, unsigned long from, unsigned long to);
};
