// Socket pin interfaces of the AVR programming modes: every control line of the parallel
// (high-voltage) and serial modes named and mapped to one output of the programmer's
// latches, one socket class per adapter. Data bus, write pulse, read-back and supplies come
// from the microcontroller pin-interface base.
#pragma once

#include <cstdint>
#include <memory>

#include "McuGeneration.h"
#include "WriteImpulsePin.h"

class GenericInterfaceHdw;

QRN_MCU_NAMESPACE_BEGIN

// The named lines; each map drives one latch output per line, or nothing.
enum class AvrLine : uint8_t { LVcc, RST, EnAVCC, XTAL1, OE, XA0, XA1, BS1, BS2, PAGEL, SDIN, SCK, EnXTAL1, Count };

// One latch output as its set and reset operations on the hardware object (null: no line).
struct AvrLatchOutput {
    void (GenericInterfaceHdw::*set)() = nullptr;
    void (GenericInterfaceHdw::*reset)() = nullptr;
};

struct AvrLineMap {
    AvrLatchOutput line[static_cast<int>(AvrLine::Count)];
};

class AVR_HDWInterface : public MCUxHDWInterface {
public:
    using MCUxHDWInterface::MCUxHDWInterface;

    // Binds the power-pin block, enables the socket's logic lines, loads the supply
    // drivers, then waits 100 ms.
    void Initialize(HDW_CFG_STRUCT* block) override;

    virtual void SetLVcc() { Drive(AvrLine::LVcc, true); }
    virtual void ResetLVcc() { Drive(AvrLine::LVcc, false); }
    virtual void SetRST() { Drive(AvrLine::RST, true); }
    virtual void ResetRST() { Drive(AvrLine::RST, false); }
    virtual void SetEnAVCC() { Drive(AvrLine::EnAVCC, true); }
    virtual void ResetEnAVCC() { Drive(AvrLine::EnAVCC, false); }
    virtual void SetXTAL1() { Drive(AvrLine::XTAL1, true); }
    virtual void ResetXTAL1() { Drive(AvrLine::XTAL1, false); }
    virtual void SetOE() { Drive(AvrLine::OE, true); }
    virtual void ResetOE() { Drive(AvrLine::OE, false); }
    virtual void SetXA0() { Drive(AvrLine::XA0, true); }
    virtual void ResetXA0() { Drive(AvrLine::XA0, false); }
    virtual void SetXA1() { Drive(AvrLine::XA1, true); }
    virtual void ResetXA1() { Drive(AvrLine::XA1, false); }
    virtual void SetBS1() { Drive(AvrLine::BS1, true); }
    virtual void ResetBS1() { Drive(AvrLine::BS1, false); }
    virtual void SetBS2() { Drive(AvrLine::BS2, true); }
    virtual void ResetBS2() { Drive(AvrLine::BS2, false); }
    virtual void SetPAGEL() { Drive(AvrLine::PAGEL, true); }
    virtual void ResetPAGEL() { Drive(AvrLine::PAGEL, false); }
    virtual void SetSDIN() { Drive(AvrLine::SDIN, true); }
    virtual void ResetSDIN() { Drive(AvrLine::SDIN, false); }
    virtual void SetSCK() { Drive(AvrLine::SCK, true); }
    virtual void ResetSCK() { Drive(AvrLine::SCK, false); }
    virtual void SetEnXTAL1() { Drive(AvrLine::EnXTAL1, true); }
    virtual void ResetEnXTAL1() { Drive(AvrLine::EnXTAL1, false); }

    // The pulse timer's write line (WR of the parallel mode).
    WriteImpulsePin& WritePin() { return mWritePin; }

protected:
    // The mode's line map; the base drives nothing.
    virtual const AvrLineMap& Map() const;
    void Drive(AvrLine line, bool high);
};

class AVR_ParallelHDWInterface : public AVR_HDWInterface {
public:
    using AVR_HDWInterface::AVR_HDWInterface;
    void SetEnBS2();
    void SetEnPAGEL();

protected:
    const AvrLineMap& Map() const override;
};

class AVR_SerialHDWInterface : public AVR_HDWInterface {
public:
    using AVR_HDWInterface::AVR_HDWInterface;

protected:
    const AvrLineMap& Map() const override;
};

// Parallel sockets.
class AVR20P1HDWInterface : public AVR_ParallelHDWInterface {
public:
    using AVR_ParallelHDWInterface::AVR_ParallelHDWInterface;
};
class AVR28P1HDWInterface : public AVR_ParallelHDWInterface {
public:
    using AVR_ParallelHDWInterface::AVR_ParallelHDWInterface;
};
class AVR40P1HDWInterface : public AVR_ParallelHDWInterface {
public:
    using AVR_ParallelHDWInterface::AVR_ParallelHDWInterface;
};
class AVR40P2HDWInterface : public AVR_ParallelHDWInterface {
public:
    using AVR_ParallelHDWInterface::AVR_ParallelHDWInterface;
};
class AVR44P2HDWInterface : public AVR_ParallelHDWInterface {
public:
    using AVR_ParallelHDWInterface::AVR_ParallelHDWInterface;
};
// Sockets that feed AVcc through their own switch.
template <class Base>
class AvrAVccSocket : public Base {
public:
    using Base::Base;
    void ConfigLogicPins() override
    {
        Base::ConfigLogicPins();
        this->SetEnAVCC();
    }
};
class AVR28P1AVccHDWInterface : public AvrAVccSocket<AVR_ParallelHDWInterface> {
public:
    using AvrAVccSocket::AvrAVccSocket;
};
class AVR40P2AVccHDWInterface : public AvrAVccSocket<AVR_ParallelHDWInterface> {
public:
    using AvrAVccSocket::AvrAVccSocket;
};
class AVR44P2AVccHDWInterface : public AvrAVccSocket<AVR_ParallelHDWInterface> {
public:
    using AvrAVccSocket::AvrAVccSocket;
};

// Extended sockets: BS2 and PAGEL reach the device through enabled drivers.
template <class Base>
class AvrExtSocket : public Base {
public:
    using Base::Base;
    void ConfigLogicPins() override
    {
        Base::ConfigLogicPins();
        this->SetEnBS2();
        this->SetEnPAGEL();
    }
};
// The 20-pin extended socket has no BS2 and PAGEL drivers: BS2 shares the XA1 output and
// PAGEL the BS1 output.
class AVR20P1ExtHDWInterface : public AVR20P1HDWInterface {
public:
    using AVR20P1HDWInterface::AVR20P1HDWInterface;
    void SetBS2() override { Drive(AvrLine::XA1, true); }
    void ResetBS2() override { Drive(AvrLine::XA1, false); }
    void SetPAGEL() override { Drive(AvrLine::BS1, true); }
    void ResetPAGEL() override { Drive(AvrLine::BS1, false); }
};
class AVR28P1ExtHDWInterface : public AvrExtSocket<AVR28P1HDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};
class AVR40P1ExtHDWInterface : public AvrExtSocket<AVR40P1HDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};
class AVR40P2ExtHDWInterface : public AvrExtSocket<AVR40P2HDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};
class AVR44P2ExtHDWInterface : public AvrExtSocket<AVR44P2HDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};
class AVR28P1AVccExtHDWInterface : public AvrExtSocket<AVR28P1AVccHDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};
class AVR40P2AVccExtHDWInterface : public AvrExtSocket<AVR40P2AVccHDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};
class AVR44P2AVccExtHDWInterface : public AvrExtSocket<AVR44P2AVccHDWInterface> {
public:
    using AvrExtSocket::AvrExtSocket;
};

// Serial sockets.
class AVR28S1HDWInterface : public AVR_SerialHDWInterface {
public:
    using AVR_SerialHDWInterface::AVR_SerialHDWInterface;
};
class AVR40S1HDWInterface : public AVR_SerialHDWInterface {
public:
    using AVR_SerialHDWInterface::AVR_SerialHDWInterface;
};
class AVR40S2HDWInterface : public AVR_SerialHDWInterface {
public:
    using AVR_SerialHDWInterface::AVR_SerialHDWInterface;
};
class AVR40S2AVccHDWInterface : public AvrAVccSocket<AVR_SerialHDWInterface> {
public:
    using AvrAVccSocket::AvrAVccSocket;
};

// Which algorithm line asks: the first line knows codes 1-5, 11-15, 17, 19, 20 and 103,
// the second line also 102 and 109.
enum class AvrAlgoLine : uint8_t { First, Second };

// The socket class of an adapter code, or null for a code the line does not know.
std::unique_ptr<AVR_HDWInterface> CreateAvrHdwInterface(uint16_t adapterCode, McuHdw* hdw, AvrAlgoLine algoLine);

QRN_MCU_NAMESPACE_END
