// Embedded-algorithm flash with software data protection and a user identification area
// (FlB24A, FlB28A, FlB32A, FlB32B, FlB32C, FlB32C1) and the AT28C256 parallel EEPROM on that line.
#pragma once

#include <initializer_list>
#include <span>
#include <utility>

#include "FlEmbedded.h"

inline constexpr int kMsgAllSectorsProtected = 2309;

class FlB24A : public FlBC29 {
public:
    FlB24A(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    int Config() override;
    short Erase() override;
    short ReadUserIdentification(char* buf, short n) override;
    short WriteUserIdentification(char* buf, short n) override;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0xFFF800); }
    void WE_Set() override {}
    void WE_Reset() override {}
    unsigned short DataPolling(unsigned long adr, unsigned short data) override;
    void ReadSetup() override;
    short ProgramLoop(unsigned char* buffer) override;
    virtual short SetProtection();
    virtual short ResetProtection();

protected:
    virtual unsigned long Vcp1Mask() const { return 0x1000; }
    // Rewrites the bytes at 0 and at the last address after a protect or unprotect list.
    short RewriteEnds(unsigned char first, unsigned char last);
    // Identification voltage on VCP2 around the read or program set-up, first byte of the area
    // selected; returns the address after the area.
    uint32_t UserIdAreaOn(const FlBC_CFG_STRUCT* cfg, bool program);
    void UserIdAreaOff(const FlBC_CFG_STRUCT* cfg);
};

class FlB28A : public FlB24A {
public:
    using FlB24A::FlB24A;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override;

protected:
    unsigned long Vcp1Mask() const override { return 0x800; }
};

class FlB32A : public FlB24A {
public:
    using FlB24A::FlB24A;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override { Rd_SetAdress(a); }
    void ReadSetup() override;
    virtual short GetBlankCheckSectorOmitMsg() { return 0; }
    virtual short GetSPM() { return 0; }
    virtual void DisplaySectorName(short) {}

    // Blank check of the sectors that GetSPM reports unprotected (a batch step: 1 stops).
    short SPM_BlankCheck(unsigned char*, unsigned short);
    // The record's sector table: sector i runs from word i to word i+1 - 1; the
    // identification-length field counts the sectors.
    unsigned SectorCount() const;
    uint32_t SectorStart(unsigned i) const;
    static constexpr unsigned kMaxSectors = 10;

protected:
    void SetSectorTable(std::span<const uint32_t> words);
};

// FlB32A with FlB32C's configuration: no high-voltage erase, no wait after an unprotect.
class FlB32B : public FlB32A {
public:
    using FlB32A::FlB32A;
    int Config() override;
};

class FlB32C : public FlB32A {
public:
    using FlB32A::FlB32A;
    int Config() override;
    void ProgramSetup() override;
    void AfterProgramSetup() override { FlStd328::AfterProgramSetup(); }
    void Rd_SetAdress(unsigned long a) override { SetAddressOr(a, 0xC0000); }
    void Wr_SetAdress(unsigned long a) override { SetAddressOr(a, 0xC0000); }
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0x40000); }
    void WE_Set() override;
    void WE_Reset() override;
};

class FlB32C1 : public FlB32C {
public:
    using FlB32C::FlB32C;
    void ProgramSetup() override;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override { Rd_SetAdress(a); }
    short EnhancedDataPolling(unsigned long adr, unsigned short data) override;
};

// Parallel EEPROM with 64-byte pages: each byte written by one write-enable pulse, a page
// finished by D7 polling; software data protection by fixed sequences.
class AT28C256 : public FlB28A {
public:
    using FlB28A::FlB28A;
    using FlB28A::Program;
    short Program(unsigned char* buffer) override;
    void ProgramSetup() override;
    short ProgramLoop(unsigned char* buffer) override;
    short SetProtection() override;
    short ResetProtection() override;

    void SetAddr(unsigned long a);
    void SetData(unsigned short d) { LoadDataRegister(d); }
    unsigned char ReadDataByte(unsigned long a);
    void WriteDataByte(unsigned long a, unsigned short d);
    // Waits out the page's byte-load window, then polls the last byte written at a: 0 when it
    // reads d, -1 on cancel or after 1000 ms (the error block then names a, d and the byte read).
    short DataPollingD7(unsigned long a, unsigned char d);

private:
    void LoadDataRegister(unsigned short d);
    short ProtectionSequence(std::initializer_list<std::pair<unsigned long, unsigned char>> writes);
};
