// Write-pulse pins: a pulse length per pulse kind, loaded into the programmer's pulse
// timer and fired through one class-wide pin interface; MCUxHDWInterface, the base of the
// microcontroller socket interfaces, owns one and makes itself that interface.
#pragma once

#include <cstdint>

#include "McuGeneration.h"

#if QRN_MCU_GENERATION == 4
#include "Q4HDWInterface.h"
#else
#include "HDWInterface.h"
#endif

QRN_MCU_NAMESPACE_BEGIN

class xWriteImpulsePin {
public:
    // Length and settle count 0; clears the class-wide interface (SetHDW must follow).
    xWriteImpulsePin();
    virtual ~xWriteImpulsePin() = default;

    static void SetHDW(HDWInterface* hdw) { _hdw = hdw; }
    static HDWInterface* GetHDW() { return _hdw; }
    // Routes the pulse to output pin (0-3) with level 0 active low, 1 active high.
    void Select(unsigned short pin, unsigned short level = 0);
    // One timer-timed pulse, then the settle wait.
    void Pulse();
    uint32_t GetImpulseLength() const { return Length; }
    uint32_t GetSettleCount() const { return SettleCount; }

protected:
    uint32_t Length = 0;
    uint32_t SettleCount = 0;
    static HDWInterface* _hdw;
};

// Pulses in 2-microsecond timer ticks; lengths in microseconds.
class WriteImpulsePin2mcs : public xWriteImpulsePin {
public:
    void SetImpulseLength(unsigned long us);
    static unsigned short CalcTimerWert(unsigned long us);
    // A software-timed pulse for lengths the timer cannot reach.
    void PulseLong();
};

class WriteImpulsePin : public WriteImpulsePin2mcs {};

// Pulses in 250-nanosecond timer ticks; lengths in nanoseconds.
class WriteImpulsePin250ns : public xWriteImpulsePin {
public:
    void SetImpulseLength(unsigned long ns);
    static unsigned short CalcTimerWert(unsigned long ns);
};

class MCUxHDWInterface : public xHDWInterface {
public:
    explicit MCUxHDWInterface(McuHdw* hdw);
    // A destroyed interface no longer serves the pins.
    ~MCUxHDWInterface() override;
    virtual void ConfigLogicPins() {}
    // The socket interfaces' Initialize: the power-pin block, the logic pins, the power pins,
    // then 100 ms for the supplies to settle.
    void InitializeSocket(HDW_CFG_STRUCT* block);

    WriteImpulsePin& GetWritePin() { return mWritePin; }

protected:
    WriteImpulsePin mWritePin;
};

QRN_MCU_NAMESPACE_END
