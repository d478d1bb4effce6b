// A bipolar fuse PROM: every cell reads 0 until its fuses are blown, and a blown fuse reads 1
// for good (0 -> 1 only). A fuse blows under a program pulse while the supply pin carries the
// fusing level and the data drivers push a 1 into its output; the outputs read only at the
// normal supply level.
#pragma once

#include "SimParallelChip.h"

struct SimBipolarPromOptions {
    double fuseVolts = 9.5;    // supply level that blows fuses
    double readMaxVolts = 5.5; // highest supply level the outputs answer at
    // Program pulse width in microseconds the fuses need, within 5 % (0: any).
    uint32_t pulseUs = 0;
};

class SimBipolarPromChip : public SimParallelChip {
public:
    SimBipolarPromChip(uint32_t words, SimPackage package, SimBipolarPromOptions options = {});

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;

    // Pulses that blew nothing: the supply not at the fusing level, no data driven, a wrong width.
    int IgnoredPulses() const { return mIgnored; }
    // Fault: fuses of a cell that will not blow.
    void SetTough(uint32_t a, uint8_t bits) { mTough[a] = bits; }

private:
    double SupplyVolts(const SimSocket& s) const { return s.PinVolts(SocketPin(mPackage.vccPin)); }

    SimBipolarPromOptions mOptions;
    std::map<uint32_t, uint8_t> mTough;
    int mIgnored = 0;
};
