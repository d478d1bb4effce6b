// A low-pin-count T89C51 in its serial programming mode. It samples Test0 and Test1 at every
// rising edge of XTAL1 (L1_Q20; Test0 L1_Q61 with its driver enable L1_Q60, Test1 L1_Q71 with
// L1_Q70; an undriven line reads high): a frame is a low start bit, eight bits least
// significant first and a high stop bit, a command frame when Test1 is low at its start bit;
// Test1 low while Test0 stays high is a programming strobe. Frames 0x55, 0xAA enter the mode and
// 0x00, 0xFF leave it, each answered by an acknowledge on read-back channel 14 (nine low clocks,
// then high). Read commands answer with a frame on channel 12 (start bit, eight bits most
// significant first, stop bit). Loads take effect with their strobe; commits, erases and the
// HSB write need their long strobes. RST is on L1_Q21 unless the package has none.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "SimT89C51Chip.h"

class SimInstrument;

class SimT89C51ChipLpc : public SimT89C51Core {
public:
    struct Frame {
        uint8_t value;
        bool command;
    };

    // withRst: the device needs RST high (the T89C51CC02 sockets).
    explicit SimT89C51ChipLpc(SimT89C51Options options = {}, bool withRst = true);

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    // The device answers on its serial line only, never on the data pins.
    std::optional<uint16_t> Output(const SimSocket&) override { return std::nullopt; }

    // Read-back channels 12 (serial data out) and 14 (acknowledge).
    bool DataLine() const { return mOutLevel; }
    bool AckLine() const { return mAckLevel; }
    // Puts both lines on read-back channels 12 and 14 of the instrument while the chip lives.
    void Connect(SimInstrument& instrument);

    // Faults: no acknowledge; no answer frames.
    void SetNoAcknowledge(bool on) { mNoAck = on; }
    void SetMute(bool on) { mMute = on; }

    bool InProgrammingMode() const { return mProgramming; }
    const std::vector<Frame>& Frames() const { return mFrames; }
    // Clocks of each programming strobe, in order.
    const std::vector<unsigned>& Strobes() const { return mStrobes; }
    int FramingErrors() const { return mFramingErrors; }
    int UnknownCommands() const { return mUnknown; }
    void ClearLog()
    {
        mFrames.clear();
        mStrobes.clear();
    }

private:
    enum class Rx { Idle, Bits, Stop };

    bool Powered(const SimSocket& s) const;
    void OnClock(const SimSocket& s);
    void OnFrame(uint8_t value, bool command, uint64_t now);
    void OnStrobe(unsigned clocks, uint64_t now);
    void Answer(uint8_t value);
    void StartAck();
    void Reset();
    // Area of a read or load command, None for others.
    Target AreaOf(uint8_t command) const;

    bool mWithRst;
    bool mPrevClock = false;
    bool mPowered = false;
    bool mProgramming = false;
    uint8_t mPrevCommandFrame = 0;
    // Receiver.
    Rx mRx = Rx::Idle;
    bool mFrameIsCommand = false;
    int mBit = 0;
    uint8_t mShift = 0;
    unsigned mStrobeClocks = 0;
    // Command in progress and its data frames.
    uint8_t mCommand = 0;
    std::vector<uint8_t> mArgs;
    bool mLoadPending = false;
    Target mEraseArmed = Target::None;
    bool mEraseData = false;
    unsigned mCommitClocks = 0;
    std::optional<uint8_t> mHsbLatch;
    // Answer and acknowledge sequencers, counted in clocks.
    std::optional<uint8_t> mAnswer;
    int mAnswerClock = 0;
    bool mOutLevel = true;
    bool mAckActive = false;
    int mAckClock = 0;
    bool mAckLevel = true;
    bool mNoAck = false;
    bool mMute = false;
    std::vector<Frame> mFrames;
    std::vector<unsigned> mStrobes;
    int mFramingErrors = 0;
    int mUnknown = 0;
    SimReadbackClaim mDataClaim, mAckClaim;
};
