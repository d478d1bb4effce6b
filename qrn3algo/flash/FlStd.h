// Pulse-programmed flash on the 32-pin (FlStd328, Fl_CAT28F010) and 16-bit 40-pin (FlStd4016)
// sockets: package hooks, power set-ups and electronic identification; program and erase are
// FlBC's, the CAT28F010 times its program by short delays, FlStd4016 has its own 16-bit loop.
#pragma once

#include "FlBC.h"

inline constexpr uint32_t kSelectorIdentify = 0x2000;

class FlStd328 : public FlBC {
public:
    using FlBC::FlBC;
    unsigned long Signature() override;
    void AfterReadSetup() override;
    void Rd_SetAdress(unsigned long a) override { SetAddressOr(a, 0xC0000); }
    void Wr_SetAdress(unsigned long a) override { SetAddressOr(a, 0xC0000); }
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0x40000); }
    void WE_Set() override;
    void WE_Reset() override;
    void OE_Set() override;
    void OE_Reset() override;
    void ProgramSetup() override;
    void AfterProgramSetup() override;
    void ReadSetup() override;

protected:
    // Signature with the ID voltage on the given VCP2 pin mask.
    unsigned long SignatureOn(unsigned long idPinMask);
    void ResetWriteLines();
    // Read mode up to VCP1 at Voltage0: busy LED, ground pins, OE tri-stated, CE high at address 0.
    void ReadPowerUp(unsigned short gndMask);
    // ReadPowerUp, then VCP1 driven on vcp1Mask, the given wait, data cleared and CE low.
    void ReadSetupPins(unsigned short gndMask, unsigned long vcp1Mask, unsigned long waitMs = 0);
};

class Fl_CAT28F010 : public FlStd328 {
public:
    using FlStd328::FlStd328;
    short ProgramLoop(unsigned char* buffer) override;

private:
    void Cycle(unsigned char data);
};

class FlStd4016 : public FlStd328 {
public:
    using FlStd328::FlStd328;
    unsigned long Signature() override { return SignatureOn(0x10); }
    void Rd_SetAdress(unsigned long a) override { SetAddressOr(a, 0x60000); }
    void Wr_SetAdress(unsigned long a) override { SetAddressOr(a, 0x40000); }
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0x60000); }
    void WE_Set() override;
    void WE_Reset() override;
    void ProgramSetup() override;
    void ReadSetup() override;
    short ProgramLoop(unsigned char* buffer) override;
};

// Four-block device with a status register: block-wise erase with a boot block (block 4)
// guarded by bit 15 of the second action flag word, byte program polled on the status byte.
class FlStd328_2 : public FlStd328 {
public:
    using FlStd328::FlStd328;
    using FlStd328::Program;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short AB_BlankCheckLoop(Hdw* hdw, unsigned long mask) override;
    void Rd_SetAdress(unsigned long a) override { SetAddressOr(a, 0xE0000); }
    void Wr_SetAdress(unsigned long a) override { SetAddressOr(a, 0xE0000); }
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0x60000); }

    short EraseBlock(unsigned long adr, unsigned long time, short vpp);
    short ProgramByte(unsigned long adr, unsigned short data, short vpp);
    short Erase1(unsigned long mask, unsigned long adr, unsigned short text, unsigned long time);

    struct Block {
        uint32_t Start;
        uint32_t Last;
    };
    // Block 1-4 of the record's block words.
    Block BlockOf(int n) const;

private:
    bool BootIncluded() const { return (FlCfg()->SelectedOptions & 0x8000) != 0; }
    // Status after a command: polls "read status" until ready, the time-out or (erase) cancel.
    short PollStatus(uint64_t timeOutMs, bool erase);
};
