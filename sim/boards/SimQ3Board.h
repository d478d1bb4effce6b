// The original Q3 programmer's board around the FPGA as the simulated instrument sees it: the
// 8-bit serial DAC of VCP1 and VCP2, the window comparator on read-back channel 8 that
// calibration uses, and the supply-limit comparator on channel 4. Attach it to an instrument
// whose Q4 board is detached.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "SimInstrument.h"

class SimQ3Board {
public:
    explicit SimQ3Board(SimInstrument& instrument);
    ~SimQ3Board();
    SimQ3Board(const SimQ3Board&) = delete;
    SimQ3Board& operator=(const SimQ3Board&) = delete;

    // Last 8-bit value written to DAC channel 1 (VCP1) or 2 (VCP2); -1 before any.
    int DacValue(int channel) const;
    // The supply's output: the nominal volts of its DAC step shifted by the board's error.
    double VcpVolts(int channel) const;
    // How many DAC steps this board's supply is off (calibration finds it).
    void SetDacErrorSteps(int channel, int steps);
    // Channel 8 is high while both VCPs exceed this.
    void SetCompareVolts(double v);
    // Channel 4 is high while VCP1 asks for at least this (the supply's regulation limit).
    void SetSupplyVolts(double v);
    // Forces the window comparator (a comparator that never switches), or releases it.
    void SetComparatorStuck(std::optional<bool> level);

private:
    struct Model;
    std::shared_ptr<Model> m;
    SimInstrument& mInst;
};
