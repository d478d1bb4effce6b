// Drives the simulated port by hand, as a port back-end would.
#pragma once

#include <cstdint>
#include <vector>

#include "SimImages.h"
#include "SimProgrammer.h"

class PortHand {
public:
    explicit PortHand(SimProgrammer& sim) : mSim(sim) {}

    // Writes a 7-bit byte with bit 7 toggled (one write, no extra hold).
    void Send(uint8_t byte)
    {
        mData = static_cast<uint8_t>(((mSim.Port().Data() ^ 0x80) & 0x80) | byte);
        mSim.Port().Out(0x378, mData);
    }
    // Holds the byte for extra writes before the clock edge.
    void SendHeld(uint8_t byte, int extraWrites)
    {
        for (int i = 0; i <= extraWrites; ++i) {
            mData = static_cast<uint8_t>((mSim.Port().Data() & 0x80) | byte);
            mSim.Port().Out(0x378, mData);
        }
        mData ^= 0x80;
        mSim.Port().Out(0x378, mData);
    }
    bool Busy() { return (mSim.Port().In(0x379) & 0x80) == 0; }
    void Strobe(uint8_t bit) { mSim.Port().Out(0x37A, bit); }

    // Reset, release and the image bits, least significant first, then 8 startup clocks.
    void Configure(const std::vector<uint8_t>& image)
    {
        Strobe(0);
        Strobe(1);
        for (uint8_t b : image)
            for (int bit = 0; bit < 8; ++bit)
                Send((b >> bit) & 1);
        for (int i = 0; i < 8; ++i)
            Send(0);
    }
    void Configure(uint8_t dataWidth = 16) { Configure(MakeSimImage("TEST.HDW", dataWidth)); }

    // A serial readback of n bits on the selected channel (M1 must be set).
    uint32_t Read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = (v << 1) | (Busy() ? 1u : 0u);
            Send(0x00);
        }
        return v;
    }

private:
    SimProgrammer& mSim;
    uint8_t mData = 0;
};
