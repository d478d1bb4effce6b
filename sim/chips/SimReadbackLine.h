// A chip model's output on a read-back channel of the instrument, taken at the chip's first
// event and let go with the chip.
#pragma once

#include <cstdint>
#include <memory>

#include "SimInstrument.h"

template <class Model>
class SimReadbackLine {
public:
    SimReadbackLine(SimInstrument& instrument, uint8_t channel) : mInst(instrument), mChannel(channel) {}
    SimReadbackLine(const SimReadbackLine&) = delete;
    SimReadbackLine& operator=(const SimReadbackLine&) = delete;

    // Puts model's Line() on the channel (high once the model is gone); once.
    void Connect(const std::shared_ptr<Model>& model)
    {
        if (mClaim)
            return;
        std::weak_ptr<Model> weak = model;
        mClaim = mInst.ClaimReadback(mChannel, [weak]() {
            auto m = weak.lock();
            return m ? m->Line() : true;
        });
    }

private:
    SimInstrument& mInst;
    uint8_t mChannel;
    SimReadbackClaim mClaim;
};
