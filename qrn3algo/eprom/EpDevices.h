// The EPROM device classes that the factory creates: leaves of the size bases, the classes on
// the flag-driven programming loop, the _GT classes with their ground-cycling loops, the
// margin-mode classes, the two-pass TMS classes and the CY7C2xx PROM reader.
#pragma once

#include "EpBC.h"

// A leaf that adds nothing to its size base.
#define QRN_EP_LEAF(Class, Base) \
    class Class : public Base { \
    public: \
        using Base::Base; \
    }

QRN_EP_LEAF(EpM2716, EpBC16);
QRN_EP_LEAF(EpM2732A, EpBC32);
QRN_EP_LEAF(EpM27C64A, EpBC64);
QRN_EP_LEAF(EpM27128A, EpBC128);
QRN_EP_LEAF(EpM27C256B, EpBC256);
QRN_EP_LEAF(EpAM27C512, EpBC512);
QRN_EP_LEAF(EpM27C1001, EpBC1001);
QRN_EP_LEAF(EpM27C2001, EpBC2001);
QRN_EP_LEAF(EpM27C4001, EpBC4001);
QRN_EP_LEAF(EpAM27C080, EpBC8001);
QRN_EP_LEAF(EpM27C1024, EpBC1024);
QRN_EP_LEAF(EpAM27C2048, EpBC2048);
QRN_EP_LEAF(EpM27C4002, EpBC4002);

#undef QRN_EP_LEAF

// A size base on AlgoBaseEp::AB_ProgramLoop1, whose steps the record's flag word chooses.
template <class Base>
class NewEp : public Base {
public:
    using Base::Base;
    short AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override
    {
        return AlgoBaseEp::AB_ProgramLoop1(buffer, hdw, mask);
    }
};

using NewEp32 = NewEp<EpBC32>;
using NewEp64 = NewEp<EpBC64>;
using NewEp256 = NewEp<EpBC256>;
using NewEp512 = NewEp<EpBC512>;
using NewEp1024 = NewEp<EpBC1001>;
using NewEp4096 = NewEp<EpBC4001>;
using NewEp1024W = NewEp<EpBC1024>;
using NewEp2048W = NewEp<EpBC2048>;
using NewEp4096W = NewEp<EpBC4002>;

// Holds A15 and A17 high only above the device's own address range.
class NewEp128 : public NewEp<EpBC128> {
public:
    using NewEp<EpBC128>::NewEp;

protected:
    uint32_t ProgramOr() const override { return ~RecordLastAddr() & 0x28000u; }
    uint32_t ReadOr() const override { return ~RecordLastAddr() & 0x28000u; }
};

// Read, verify and blank check that switch the ground drivers off and on again between
// setting the address and sampling each word.
template <class Base>
class GroundCycling : public Base {
public:
    using Base::Base;
    short AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short AB_BlankCheckLoop(Hdw* hdw, unsigned long mask) override;

private:
    void Address(Hdw* hdw, unsigned long mask);
};

using EpM27C1001_GT = GroundCycling<EpBC1001>;
using EpM27C2001_GT = GroundCycling<EpBC2001>;
using EpM27C4001_GT = GroundCycling<EpBC4001>;

// 512-Kbit parts with a margin mode run around programming when the record's margin voltage
// is above 0 V.
class EpM27C512 : public EpBC512 {
public:
    using EpBC512::EpBC512;
    using EpBC512::Program;
    void ProgramSetup() override;
    short AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short Program(unsigned char* buffer) override;
    virtual void MarginMode(short mode);

protected:
    float MarginVolts() const;
    // The programming set-up: A17 held high or not, VCP1's pin, address 0 after the margin mode.
    void MarginProgramSetup(bool holdA17, unsigned long vcp1Mask, bool addressZero);
    // One pulse of MarginMode, waited for until 2000 ms after the mode's start or a cancel.
    void MarginPulse();
};

// 8-Mbit parts: every address line in use, so no line is forced.
class EpM27C801 : public EpM27C512 {
public:
    using EpM27C512::EpM27C512;
    void ProgramSetup() override { MarginProgramSetup(false, 0x400, true); }
    void ReadSetup() override;
    short AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long) override
    {
        return EpM27C512::AB_ProgramLoop(buffer, hdw, 0);
    }
    short AB_ReadLoop(unsigned char* buffer, Hdw* hdw, unsigned long) override
    {
        return AlgoBaseEp::AB_ReadLoop(buffer, hdw, 0);
    }
    short AB_VerifyLoop(unsigned char* buffer, Hdw* hdw, unsigned long) override
    {
        return AlgoBaseEp::AB_VerifyLoop(buffer, hdw, 0);
    }
    short AB_BlankCheckLoop(Hdw* hdw, unsigned long) override { return AlgoBaseEp::AB_BlankCheckLoop(hdw, 0); }
};

// Two-pass programming: one pulse per word, then pulses until each word compares equal.
template <class Base, bool ShortDelays>
class TwoPassEp : public Base {
public:
    using Base::Base;
    using Base::Program;
    short Program(unsigned char* buffer) override;
    short AB_ProgramLoop(unsigned char* buffer, Hdw* hdw, unsigned long mask) override;
    short IntacProgramMode(unsigned char* buffer);

private:
    void ShortDelay();
};

using EpTMS27C210A = TwoPassEp<EpBC1024, false>;
using EpTMS27C240 = TwoPassEp<EpBC4002, true>;

// Byte-wide PROMs that can only be read.
class PromBCCY7C2 : public AlgoBaseEp {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = EP_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    PromBCCY7C2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;
    short BlankCheck() override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    void AfterReadSetup() override;
    virtual void ReadSetup();

private:
    Hdw* mHdw;
};
