// Embedded-algorithm flash (FlBC29: byte program by command list with data polling, chip erase
// with DQ7/DQ5 polling) and its page-write line: FlP24A (24-pin), FlP28A, FlP28B and AT29C256
// (28-pin), FlP32A and FlP32B (32-pin), FlP4016 and FlP4016B (16-bit). The command lists come from the record's selector word.
#pragma once

#include <functional>

#include "FlStd.h"

inline constexpr uint64_t kChipEraseTimeOutMs = 120000;
inline constexpr uint32_t kSelectorDataProtect = 0x8000;
inline constexpr uint32_t kSelectorEraseReadBack = 0x4000;

class FlBC29 : public FlStd328 {
public:
    FlBC29(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    short Erase() override;
    void Wr_SetAdress(unsigned long a) override { SetAddressOr(a, 0x40000); }
    void ProgramSetup() override;
    void AfterProgramSetup() override;
    short ProgramLoop(unsigned char* buffer) override;
    // One look at DQ7 and DQ5: 1 done, 0 still busy, -1 the device reports a failure.
    virtual short EnhancedDataPolling(unsigned long adr, unsigned short data);

protected:
    const unsigned char* ReadList() const { return Commands[0]; }
    const unsigned char* ProgramList() const { return Commands[5]; }
    const unsigned char* ResetList() const { return Commands[7]; }
};

class FlP24A : public FlBC29 {
public:
    FlP24A(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    int Config() override;
    short Erase() override;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0xFFF800); }
    void WE_Set() override {}
    void WE_Reset() override {}
    unsigned short DataPolling(unsigned long adr, unsigned short data) override;
    void ReadSetup() override;
    short ProgramLoop(unsigned char* buffer) override;
    short PageProgramLoop(unsigned char* page, unsigned long base, short protect);

    uint32_t PageBytes() const { return PageBytesValue; }

protected:
    // VCP1 pin mask of the read set-up and the wait after it.
    virtual unsigned long Vcp1Mask() const { return 0x1000; }
    virtual unsigned long ReadSetupWait() const { return 0; }
    // Writes the page's bytes: through the address counter with set 0's plain write list,
    // else by the program list per byte.
    void WritePage(const unsigned char* page, unsigned long base, bool sameByte, unsigned char byte);
    bool PlainWrite() const { return ProgramList() == GetComSeq(5, 0); }
    void ReadBack(unsigned char* page, unsigned long base, uint32_t from, uint32_t to);
    // Unprotect, the wait, chip erase, each finished by the toggle bit, then a blank check:
    // 1 blank, -1 when a wait failed or a cell stayed filled.
    short ToggleBitChipErase(const std::function<void(bool chipErase)>& write, unsigned long unprotectWaitMs);

    // Page size in bytes as the record gives it (32 bits: a 64 KiB page stays 64 KiB).
    uint32_t PageBytesValue = 128;
};

class FlP28A : public FlP24A {
public:
    using FlP24A::FlP24A;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override;

protected:
    unsigned long Vcp1Mask() const override { return 0x800; }
};

class FlP28B : public FlP28A {
public:
    using FlP28A::FlP28A;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0xFFFF8000u); }
};

class AT29C256 : public FlP28B {
public:
    using FlP28B::FlP28B;
    void Wr_SetAdress(unsigned long a) override;
    void WE_Set() override;
    void WE_Reset() override;
};

class FlP32A : public FlP24A {
public:
    using FlP24A::FlP24A;
    void Rd_SetAdress(unsigned long a) override;
    void Wr_SetAdress(unsigned long a) override;
    void RdOnly_SetAdress(unsigned long a) override { Rd_SetAdress(a); }
    void WE_Set() override;
    void WE_Reset() override;

protected:
    unsigned long Vcp1Mask() const override { return 0x400; }
    unsigned long ReadSetupWait() const override { return 30; }
};

class FlP32B : public FlP32A {
public:
    using FlP32A::FlP32A;
    short Erase() override;
};

// 16-bit 40-pin member of the page line: its own 16-bit command lists (5-byte write records),
// 16-bit page program, erase by writing the empty value page by page, polling within one
// programming pulse width.
class FlP4016 : public FlP24A {
public:
    FlP4016(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    short Erase() override;
    unsigned long Signature() override { return SignatureOn(0x10); }
    void Rd_SetAdress(unsigned long a) override { SetAddressOr(a, 0x60000); }
    void Wr_SetAdress(unsigned long a) override { SetAddressOr(a, 0x40000); }
    void RdOnly_SetAdress(unsigned long a) override { SetAddressOr(a, 0x60000); }
    void WE_Set() override;
    void WE_Reset() override;
    unsigned short DataPolling(unsigned long adr, unsigned short data) override;
    void ProgramSetup() override;
    void ReadSetup() override;
    short ProgramLoop(unsigned char* buffer) override;
    virtual short PageProgramLoop16(const unsigned short* page, unsigned long base, short protect);
    // The 16-bit list format; the last word read, 0 without a read or for a null list.
    virtual unsigned short WriteCommand16(const unsigned char* seq, unsigned long adr, unsigned short data);
};

// FlP4016 with a chip-erase command: unprotect, chip erase, each finished by the toggle bit.
class FlP4016B : public FlP4016 {
public:
    using FlP4016::FlP4016;
    // 1 when the device reads blank afterwards; -1 when a wait failed or a cell stayed filled.
    short Erase() override;
};
