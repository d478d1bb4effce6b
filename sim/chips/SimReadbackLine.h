// A chip model's output on a read-back channel of the instrument. The line is taken at the
// chip's first event, not at construction: a chip that replaces another is made before the old
// one goes, and the old one releases the line as it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "SimInstrument.h"

template <class Model>
class SimReadbackLine {
public:
    SimReadbackLine(SimInstrument& instrument, uint8_t channel) : mInst(instrument), mChannel(channel) {}
    ~SimReadbackLine()
    {
        if (mConnected)
            mInst.SetReadbackSource(mChannel, nullptr);
    }
    SimReadbackLine(const SimReadbackLine&) = delete;
    SimReadbackLine& operator=(const SimReadbackLine&) = delete;

    // Puts model's Line() on the channel (high once the model is gone); once.
    void Connect(const std::shared_ptr<Model>& model)
    {
        if (mConnected)
            return;
        std::weak_ptr<Model> weak = model;
        mInst.SetReadbackSource(mChannel, [weak]() {
            auto m = weak.lock();
            return m ? m->Line() : true;
        });
        mConnected = true;
    }

private:
    SimInstrument& mInst;
    uint8_t mChannel;
    bool mConnected = false;
};
