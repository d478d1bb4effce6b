// The 40-pin socket of a Q4 programmer running a Q3 image's latch and register protocol: the
// address, data, control lines and pulses reach the chip as in the Q3 socket, but each pin's
// supply is the Q4's: its active CPD01 pin word connects it to ground or to one of the VCP1-3
// outputs of the DAC (while the pin drivers, the VCP supplies and that supply's output enable
// are on). A chip sits in the socket directly (DIP packages, A16-A19 on their latch lines) or in
// a TSOP48 adapter, whose extension register takes address bits 16-23 from the programmer's
// 24-bit address register at every edge of the XLDE line (L1 Q60).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "SimInstrument.h"
#include "SimQ3Socket.h"
#include "SimQ4Board.h"
#include "SimSocket.h"

enum class SimQ4Adapter { Dip, Tsop48 };

class SimQ4Socket final : public SimSocket {
public:
    SimQ4Socket(SimInstrument& instrument, const SimQ4Board& board);
    // Leaves read-back channel 0 to the board's EEPROM line.
    ~SimQ4Socket() override;
    SimQ4Socket(const SimQ4Socket&) = delete;
    SimQ4Socket& operator=(const SimQ4Socket&) = delete;

    // Puts a chip into the socket (null empties it). The chip must outlive its place here.
    // Read-back channel 0 stays the EEPROM's data line while the test image is loaded.
    void Insert(SimChip* chip);
    // The adapter the chip sits in (the direct socket at first).
    void SetAdapter(SimQ4Adapter adapter);
    SimQ4Adapter Adapter() const;

    uint32_t Address() const override;
    uint16_t DataRegister() const override { return mLines->DataRegister(); }
    bool DataDriven() const override { return mLines->DataDriven(); }
    bool Line(SimLine l) const override { return mLines->Line(l); }
    uint64_t NowNs() const override { return mLines->NowNs(); }
    uint64_t PulseWidthNs() const override { return mLines->PulseWidthNs(); }
    int PulseOutput() const override { return mLines->PulseOutput(); }
    bool PulseActiveLow() const override { return mLines->PulseActiveLow(); }
    double PinVolts(int pin) const override;
    bool PinGrounded(int pin) const override;
    // Levels on the data pins now (as in the Q3 socket).
    uint16_t DataPins() { return mLines->DataPins(); }

    // What a CPD01 pin word connects: the supply selector (0 ground, 1-3 VCP1-3) when the
    // supply switch is closed, else nullopt.
    static std::optional<int> ConnectedSupply(uint16_t pinWord);

private:
    SimInstrument& mInstrument;
    const SimQ4Board& mBoard;
    std::unique_ptr<SimQ3Socket> mLines;
    SimChip* mChip = nullptr;
    struct Extension;
    std::shared_ptr<Extension> mExt;
};
