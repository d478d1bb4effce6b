// Root of the Q3 flash family: the flash command sequence table, the sequence interpreter,
// the completion waits, the read, verify and blank-check loops over the package hooks, and
// the pulse-driven program (0x40 / 0xC0) and erase (0x20 / 0xA0) of the oldest devices.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"

// The command list of a command (0-10) in a command set (0-6), or null.
const unsigned char* GetComSeq(short command, short set);
// The list the character table pairs with c, or null ('0' and unknown characters).
const unsigned char* GetComSeqChar(char c);

inline constexpr int kFlashCommands = 11;
inline constexpr int kMsgFlashVerify = 2346;
// GetDataWord's buffer meaning "the record's empty value everywhere".
inline unsigned char* const kEmptyValueBuffer = reinterpret_cast<unsigned char*>(~uintptr_t{0});

class FlBC : public AlgoBaseEp {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = FlBC_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    FlBC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Erase() override;
    void AfterReadSetup() override {}
    short AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short AB_BlankCheckLoop(Hdw* hdw, unsigned long mask) override;
    void SetDataProtectMode(short m) override { DataProtect = m != 0 ? 1 : 0; }

    virtual unsigned short GetDataWord(unsigned char* buffer);
    virtual void Rd_SetAdress(unsigned long a);
    virtual void Wr_SetAdress(unsigned long a);
    virtual void RdOnly_SetAdress(unsigned long a);
    virtual void WE_Set() {}
    virtual void WE_Reset() {}
    virtual void OE_Set() {}
    virtual void OE_Reset() {}
    virtual unsigned short ReadCommand(unsigned char c);
    virtual unsigned short WriteCommand(const unsigned char* seq, unsigned long adr, unsigned char data);
    // Completion by the toggle bit: `limit` when DQ6 stopped toggling, 0 when it still
    // toggled after the 2000 ms bound or the user cancelled.
    virtual short WaitToggleBit(Hdw* hdw, FlBC* flash, short limit);
    // Polls until the device shows data: the number of polls (1-10,000), 0 when it never did.
    virtual unsigned short DataPolling(unsigned long adr, unsigned short data);
    virtual void ProgramSetup() {}
    virtual void AfterProgramSetup() {}
    virtual void ReadSetup() {}
    virtual short EraseLoop();
    virtual short ProgramLoop(unsigned char* buffer);

protected:
    FlBC_CFG_STRUCT* FlCfg() const { return CfgRecordAs<FlBC_CFG_STRUCT>(pCfg); }
    bool ProgrammingEnabled() const { return FlCfg() != nullptr && (FlCfg()->SelectedOptions & 1) != 0; }
    // A bus write of data at the address set last: WE low, drivers on, WE high, drivers off.
    void WritePulse(unsigned char data);
    void LoadPulseTimer(uint32_t microseconds);
    // SetAdress(a | bits) on the hardware object.
    void SetAddressOr(unsigned long a, unsigned long bits);
    // A poll that never saw its data: the error block gets the address, the data and the word
    // the device shows.
    void RecordPollFailure(unsigned long adr, unsigned short data);

    Hdw* mHdw;
    const unsigned char* Commands[kFlashCommands]{};
    uint16_t PageSize = 128;
    uint32_t PageMask = 0xFFFFFF80u;
    uint32_t OffsetMask = 127;
    int16_t DataProtect = 0;
    uint8_t PollDelay = 1;
    uint8_t ProgressStep = 1;
};
