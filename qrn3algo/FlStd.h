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
};

class Fl_CAT28F010 : public FlStd328 {
public:
    using FlStd328::FlStd328;
    short ProgramLoop(unsigned char *buffer) override;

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
    short ProgramLoop(unsigned char *buffer) override;
};
