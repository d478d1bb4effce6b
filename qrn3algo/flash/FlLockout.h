// Flash with boot blocks that lock for ever: FlP32B1 (page line with a lower and an upper boot
// block: detection, conflict check, lockout) and FlB32E (protection line with one lockable boot
// block and a sector-wise blank check); FlB32D protects sectors with raised voltages and FlB32X
// has no tables. Each action runs as a batch of steps.
#pragma once

#include "FlEmbedded.h"
#include "FlProtect.h"

// Option bits of the batch steps.
inline constexpr uint32_t kOptLockBootFlB32E = 0x4000;
inline constexpr uint32_t kOptLockLowerBoot = 0x200000;
inline constexpr uint32_t kOptLockUpperBoot = 0x400000;

// Lock state bits of DetectBBLockout.
inline constexpr unsigned short kLowerBootLocked = 0x1;
inline constexpr unsigned short kUpperBootLocked = 0x4;

inline constexpr int kMsgBootBlockLockout = 2233;
inline constexpr int kMsgBootBlockLocked = 2320;
inline constexpr int kMsgFlB32EBootLocked = 2611;

// The identification list of a device identifier: 5555 addressing for 0x2001, else 555.
const unsigned char* GetASCommandSequence(unsigned long id);

class FlP32B1 : public FlP32B {
public:
    using FlP32B::FlP32B;
    using FlP32B::Program;
    using FlP32B::Read;

    int Config() override;
    short Program(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    short Erase() override;
    short BlankCheck() override;

    virtual short DetectBBLockout(unsigned char*, unsigned short);
    virtual short DisplayDetectBBLockout(unsigned char*, unsigned short);
    virtual short PauseIfBBLockout(unsigned char*, unsigned short mask);
    virtual short CheckBBLockoutConflict(unsigned char*, unsigned short);
    virtual short BootBlockLockout(unsigned char*, unsigned short which);

    short OrgProgram(unsigned char* buffer, unsigned short);
    short OrgRead(unsigned char* buffer, unsigned short);
    short OrgErase(unsigned char*, unsigned short);
    short OrgBlankCheck(unsigned char*, unsigned short);

private:
    void ShowLockedBlocks(unsigned short state);
};

class FlB32E : public FlB32A {
public:
    using FlB32A::FlB32A;
    using FlB32A::Program;
    using FlB32A::Read;

    int Config() override;
    short Program(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    short BlankCheck() override;
    short GetBlankCheckSectorOmitMsg() override { return 2315; }
    short GetSPM() override;
    void DisplaySectorName(short n) override;
    virtual short DisplayDetectBBLockout(unsigned char*, unsigned short);

    short BootBlockLockout(unsigned char*, unsigned short);
    short OrgProgram(unsigned char* buffer, unsigned short);
    short OrgRead(unsigned char* buffer, unsigned short);
    short OrgBlankCheck(unsigned char*, unsigned short);
};

// Option bits of FlB32D's batch steps.
inline constexpr uint32_t kOptUnprotectBeforeProgram = 0x100000;
inline constexpr uint32_t kOptProtectAfterProgram = 0x200000;
inline constexpr uint32_t kOptUnprotectBeforeErase = 0x400000;

inline constexpr int kProtectTries = 25;
inline constexpr int kUnprotectRounds = 1000;

// Sector protection with raised voltages: protect after programming, unprotect before
// programming or erasing, a sector-wise blank check. The tables depend on the batch version
// word of the algorithm data (older tables up to 1).
class FlB32D : public FlB32A {
public:
    using FlB32A::FlB32A;
    using FlB32A::Program;
    using FlB32A::Read;

    int Config() override;
    short Program(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    short Erase() override;
    short BlankCheck() override;
    void WE_Set() override;
    void WE_Reset() override;
    void ProgramSetup() override;
    short GetBlankCheckSectorOmitMsg() override { return 2310; }
    short GetSPM() override;
    void DisplaySectorName(short n) override;
    virtual void SetupSectorUnprotectMode();
    virtual short SetupSectorUnprotectVerify();

    void CfgBatch();
    short RdProtect(unsigned char*, unsigned short);
    // 0 when every sector came out unprotected, 1 when one stayed protected, -1 on cancel.
    short Unprotect(unsigned char*, unsigned short);
    // 1 when a sector of the mask did not read protected after its tries, else 0.
    short ProtectSectors(unsigned short mask);
    short Protect(unsigned char*, unsigned short);
    short OrgProgram(unsigned char* buffer, unsigned short);
    short OrgRead(unsigned char* buffer, unsigned short);
    short OrgErase(unsigned char*, unsigned short);
    short OrgBlankCheck(unsigned char*, unsigned short);

private:
    void Vcp2Pins(unsigned long mask);
};

// Batch-driven actions without tables of their own: every action is refused.
class FlB32X : public FlB32A {
public:
    using FlB32A::FlB32A;
    using FlB32A::Program;
    using FlB32A::Read;

    short Program(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    short Erase() override;
    short BlankCheck() override;
};
