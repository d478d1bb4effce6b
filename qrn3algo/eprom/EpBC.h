// EPROM and OTP size bases (8- and 16-bit): each wiring is an EpMember record of address OR
// values, programming loop, program flow and power set-up sequences; the classes EpBC16 ...
// EpBC4002 bind one record each. Read, verify, blank check and program follow the record.
#pragma once

#include <cstdint>
#include <span>

#include "AlgoBaseEp.h"
#include "EpromSteps.h"

// How a word is programmed.
enum class EpLoop : uint8_t {
    Framework,     // AlgoBaseEp::AB_ProgramLoop
    PulseVcp2,     // own loop, VCP2 on the pin only during each pulse
    PulseVcp2Over, // as PulseVcp2, a pulse count of 0 passes, overprogram pulses
};

// The frame around the programming loop.
enum class EpFlow : uint8_t {
    OutputHigh, // output enable high before the loop (8-bit bases on the framework loop)
    Plain,      // nothing before the loop (8-bit bases with their own loop)
    ChipEnable, // chip enable low before the loop (16-bit bases)
    PowerCycle, // 16-bit: power down after the loop, then up again for the verify
};

struct EpMember {
    const char* Name;
    uint32_t ProgramOr;
    uint32_t ReadOr;
    EpLoop Loop;
    EpFlow Flow;
    std::span<const EpStep> ProgramSetup;
    std::span<const EpStep> AfterProgramSetup;
    std::span<const EpStep> ReadSetup;
    std::span<const EpStep> AfterReadSetup;
    std::span<const EpStep> VerifySetup; // after action text 2373, before the verify loop
    std::span<const EpStep> AfterVerify; // after the verify loop, before AfterReadSetup
};

// Message id of the verify after programming.
inline constexpr int kMsgVerifyAfterProgram = 2373;

class EpBC : public AlgoBaseEp {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = EP_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    EpBC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const EpMember& member);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    short BlankCheck() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void AfterReadSetup() override;
    short AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;

    virtual void ProgramSetup();
    virtual short VerifyAfterProgram(unsigned char* buffer);
    virtual void AfterProgramSetup();
    virtual void ReadSetup();

    const EpMember& Member() const { return mMember; }

protected:
    // OR values of the program loop and of read, verify, blank check and the verify after
    // programming.
    virtual uint32_t ProgramOr() const { return mMember.ProgramOr; }
    virtual uint32_t ReadOr() const { return mMember.ReadOr; }
    void Run(std::span<const EpStep> steps) { RunEpSteps(mHdw, EpCfg(), steps); }
    bool ProgrammingEnabled() const { return EpCfg() != nullptr && (EpCfg()->SelectedOptions & 1) != 0; }
    // The own loop with VCP2 switched per pulse: `over` adds EpBC512's overprogram pulses and
    // lets a pulse count of 0 pass; progress every `step` (Part-0 granularity).
    short PulseVcp2Loop(unsigned char* buffer, Hdw* hdw, unsigned long mask, bool over, unsigned short step);

    Hdw* mHdw;
    const EpMember& mMember;
};

// The members.
extern const EpMember kEpBC16, kEpBC32, kEpBC64, kEpBC128, kEpBC256, kEpBC512, kEpBC1001, kEpBC2001, kEpBC4001,
    kEpBC8001, kEpBC1024, kEpBC2048, kEpBC4002;

#define QRN_EP_BASE(Class, member) \
    class Class : public EpBC { \
    public: \
        Class(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : EpBC(hdw, devicePara, ui, member) {} \
    }

QRN_EP_BASE(EpBC16, kEpBC16);
QRN_EP_BASE(EpBC32, kEpBC32);
QRN_EP_BASE(EpBC64, kEpBC64);
QRN_EP_BASE(EpBC128, kEpBC128);
QRN_EP_BASE(EpBC256, kEpBC256);
QRN_EP_BASE(EpBC512, kEpBC512);
QRN_EP_BASE(EpBC1001, kEpBC1001);
QRN_EP_BASE(EpBC2001, kEpBC2001);
QRN_EP_BASE(EpBC4001, kEpBC4001);
QRN_EP_BASE(EpBC8001, kEpBC8001);
QRN_EP_BASE(EpBC1024, kEpBC1024);
QRN_EP_BASE(EpBC2048, kEpBC2048);
QRN_EP_BASE(EpBC4002, kEpBC4002);

#undef QRN_EP_BASE
