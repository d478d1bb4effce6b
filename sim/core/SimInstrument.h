// The simulated instrument on the parallel port: the FPGA configuration handshake, the 7-bit
// command protocol decoded on each toggle of data bit 7, latch outputs, registers, the program
// pulse timer, readback channels and serial chains, with a trace of decoded events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "SimClock.h"

inline constexpr int kSimImageSize = 3854;
inline constexpr int kSimImageBits = kSimImageSize * 8;

struct SimEvent {
    enum Kind : uint8_t {
        ModeSwitch,     // value = new mode
        Latch,          // latch 1-3, cell, q0, q1
        DataNibble,     // value = data register after the load
        AddressNibble,  // value = address register after the load
        AddressCount,   // value = address register after the step
        Capture,        // value = data register after the capture
        Shift,          // serial readback shift (byte 0x00 with M1 set)
        PulseStart,     // value = timer value
        TimerBit,       // value = bit
        ModeRegNibble,  // value = mode register after the load
        ReadbackSelect, // value = channel
        ChainBit,       // value = bit
        Unknown,        // a byte without meaning in the present mode
        ConfigReset,    // FPGA held in reset
        ConfigStart,    // reset released: configuration bits expected
        ConfigDone,     // value = image bits received
        ConfigFailed,   // value = image bits received
    };
    Kind kind;
    uint8_t byte = 0; // the 7-bit command byte (protocol events)
    uint8_t mode = 0; // interface mode the byte was decoded in
    uint8_t latch = 0;
    uint8_t cell = 0;
    uint8_t q0 = 0;
    uint8_t q1 = 0;
    uint32_t value = 0;
    uint64_t timeNs = 0;
};

class SimInstrument;

// A hold on one read-back channel (or on the socket's data pins): while it lives the channel
// shows its source, over what the channel showed before. Letting it go takes away that source
// only, so a model that goes after another one took the line over leaves the other's line alone.
class SimReadbackClaim {
public:
    SimReadbackClaim() = default;
    SimReadbackClaim(SimReadbackClaim&& other) noexcept;
    SimReadbackClaim& operator=(SimReadbackClaim&& other) noexcept;
    SimReadbackClaim(const SimReadbackClaim&) = delete;
    SimReadbackClaim& operator=(const SimReadbackClaim&) = delete;
    ~SimReadbackClaim() { Release(); }

    void Release();
    explicit operator bool() const { return mInst != nullptr; }

private:
    friend class SimInstrument;
    SimReadbackClaim(SimInstrument& instrument, uint8_t channel, uint64_t ticket)
        : mInst(&instrument), mChannel(channel), mTicket(ticket)
    {
    }

    SimInstrument* mInst = nullptr;
    uint8_t mChannel = 0;
    uint64_t mTicket = 0;
};

class SimInstrument {
public:
    enum class State { Reset, Configuring, Startup, Active, ConfigFailed };

    explicit SimInstrument(SimClock& clock);

    // Port side.
    void OnDataWrite(uint8_t value);
    void OnControlWrite(uint8_t value);
    // The BUSY pin as the next status read sees it (true = high).
    bool ReadBusyForStatus();
    // The BUSY pin level now, without the read-timing model.
    bool BusyLevel() const;

    // Set-up.
    void SetProgrammerType(uint8_t type) { mType = type & 7; }
    void SetChargeBit(bool on) { mCharge = on; }
    // Data transfers need at least this LPT delay (extra writes before the clock edge); below it
    // data-register loads latch the previous data lines.
    void SetMinLptDelay(unsigned delay) { mMinLptDelay = delay; }
    // BUSY samples need at least this busy delay (extra status reads after a clock edge); below it
    // they show the level from before the edge.
    void SetMinBusyDelay(unsigned delay) { mMinBusyDelay = delay; }
    // Forces the BUSY pin itself whatever channel is selected (an instrument that no longer
    // answers), or releases it with std::nullopt.
    void SetBusyStuck(std::optional<bool> level) { mBusyStuck = level; }
    // Forces one read-back channel (a stuck ready or pulse line); the other channels, the
    // data comparator among them, keep showing what they show.
    void SetChannelStuck(uint8_t channel, std::optional<bool> level);
    // Sets what a readback channel shows (the boards' own lines, test benches), in place of
    // every claim on it.
    void SetReadbackSource(uint8_t channel, std::function<bool()> source);
    // A chip model's line: the channel shows source while the claim lives, then again what it
    // showed below it (an older claim still held, or the source set).
    [[nodiscard]] SimReadbackClaim ClaimReadback(uint8_t channel, std::function<bool()> source);
    // What overrides a channel now (empty: nothing).
    const std::function<bool()>& ReadbackSource(uint8_t channel) const { return mSources[channel & 15]; }
    // What a capture reads from the socket: device data pins and pins 1-40 (bit 0 = pin 1).
    // Setting the data pins replaces every claim on them (test benches).
    void SetSocketData(std::function<uint16_t()> data);
    void SetSocketPins(std::function<uint64_t()> pins) { mSocketPins = std::move(pins); }
    // A model's or socket's data pins: a capture reads data while the claim lives, then again
    // what it read below it (an older claim still held, or the data set).
    [[nodiscard]] SimReadbackClaim ClaimSocketData(std::function<uint16_t()> data);
    // Data-register width after a capture, when the loaded image does not state one. After a
    // load, the register reads back as wide as the run of nibbles that loaded it.
    void SetDataWidth(uint8_t bits) { mDataWidth = bits; }
    void SetTimerTickNs(uint64_t ns) { mTimerTickNs = ns; }
    uint64_t TimerTickNs() const { return mTimerTickNs; }

    // Observers of decoded events (the Q4 parts of the model hang here).
    using Listener = std::function<void(const SimEvent&)>;
    void AddListener(Listener listener) { mListeners.push_back(std::move(listener)); }

    // Trace of decoded events.
    void SetTraceEnabled(bool on) { mTraceOn = on; }
    const std::vector<SimEvent>& Trace() const { return mTrace; }
    void ClearTrace() { mTrace.clear(); }
    // The command bytes decoded while configured, in order.
    std::vector<uint8_t> TraceBytes() const;

    // State.
    State GetState() const { return mState; }
    bool Configured() const { return mState == State::Active; }
    int ConfigBits() const { return mConfigBits; }
    const std::array<uint8_t, kSimImageSize>& LoadedImage() const { return mImage; }
    int ConfigCount() const { return mConfigCount; }
    uint8_t InterfaceMode() const { return mMode; }
    // Latch output level: latch 1-3, cell 0-7, output 0-1.
    bool LatchOutput(int latch, int cell, int output) const
    {
        if (latch < 1 || latch > 3 || cell < 0 || cell > 7 || output < 0 || output > 1)
            return false;
        return mLatch[latch - 1][cell][output];
    }
    uint32_t DataRegister() const { return mData; }
    uint8_t DataWidth() const { return mDataWidth; }
    // Bits the serial readback of channel 2 shifts out from (most significant first).
    uint8_t ReadWidth() const { return mReadWidth; }
    uint32_t AddressRegister() const { return mAddress; }
    uint16_t TimerValue() const { return mTimer; }
    uint16_t ModeRegister() const { return mModeReg; }
    uint8_t ReadbackChannel() const { return mChannel; }
    uint32_t PinsOut1_20() const { return mPinOut1; }
    uint32_t PinsOut21_40() const { return mPinOut2; }
    const std::vector<uint8_t>& ChainBits() const { return mChain; }
    void ClearChainBits() { mChain.clear(); }
    bool PulseRunning() const { return mClock.NowNs() < mPulseEndNs; }
    // When the last program pulse ends (at its start event: now plus its width).
    uint64_t PulseEndNs() const { return mPulseEndNs; }
    // When BUSY shows the running program pulse and nothing else: the time the pulse ends.
    std::optional<uint64_t> PulseHoldsBusyUntil() const;
    uint64_t Now() const { return mClock.NowNs(); }

private:
    void ClockEdge(uint8_t bits, uint8_t heldBits, bool setupOk);
    void ConfigBit(uint8_t bit);
    void FinishConfig();
    void Decode(uint8_t bits, uint8_t heldBits, bool setupOk);
    void DecodeClockMode(uint8_t bits, uint8_t heldBits, bool setupOk);
    void ResetLogic();
    bool ChannelLevel(uint8_t channel) const;
    void Emit(SimEvent e);
    friend class SimReadbackClaim;
    void ReleaseReadback(uint8_t channel, uint64_t ticket);
    SimEvent Ev(SimEvent::Kind kind, uint8_t byte, uint32_t value = 0) const;
    bool M0() const { return mLatch[0][1][0]; }
    bool M1() const { return mLatch[0][1][1]; }
    bool AcoLd() const { return mLatch[0][0][1]; }

    SimClock& mClock;
    State mState = State::Reset;
    std::array<uint8_t, kSimImageSize> mImage{};
    int mConfigBits = 0;
    int mStartupClocks = 0;
    int mConfigCount = 0;

    // Port lines.
    uint8_t mLastData = 0;
    uint8_t mHeldBits = 0;
    uint8_t mPrevBits = 0;
    unsigned mHold = 0;
    uint8_t mControl = 0;
    unsigned mReadsSinceEdge = 0;
    bool mStaleBusy = false;

    // Logic.
    uint8_t mMode = 0;
    bool mLatch[3][8][2]{};
    uint32_t mData = 0;
    uint8_t mDataWidth = 16;
    uint8_t mImageDataWidth = 0;
    uint8_t mReadWidth = 16;
    uint8_t mLoadRun = 0;
    bool mLastWasLoad = false;
    uint32_t mAddress = 0;
    uint32_t mPinOut1 = 0;
    uint32_t mPinOut2 = 0;
    uint32_t mPinIn1 = 0;
    uint32_t mPinIn2 = 0;
    uint8_t mTypeReg = 0;
    uint16_t mTimer = 0;
    uint16_t mModeReg = 0;
    uint8_t mChannel = 0;
    uint64_t mPulseEndNs = 0;
    uint64_t mTimerTickNs = 2000;
    std::vector<uint8_t> mChain;

    // Set-up and faults.
    uint8_t mType = 2;
    bool mCharge = false;
    unsigned mMinLptDelay = 0;
    unsigned mMinBusyDelay = 0;
    std::optional<bool> mBusyStuck;
    std::array<std::optional<bool>, 16> mChannelStuck{};
    std::array<std::function<bool()>, 16> mSources; // what each channel shows
    struct ReadbackHold {
        uint64_t ticket;
        std::function<bool()> source;
    };
    std::array<std::function<bool()>, 16> mSetSources;
    std::array<std::vector<ReadbackHold>, 16> mHolds; // live claims, oldest first
    uint64_t mNextTicket = 1;
    // The claims on the data pins are released through the channel number past the 16 lines.
    static constexpr uint8_t kSocketDataLine = 16;
    struct SocketDataHold {
        uint64_t ticket;
        std::function<uint16_t()> data;
    };
    std::vector<SocketDataHold> mSocketDataHolds; // live claims, oldest first
    std::function<uint16_t()> mSetSocketData;
    std::function<uint16_t()> mSocketData;
    std::function<uint64_t()> mSocketPins;

    std::vector<Listener> mListeners;
    bool mTraceOn = true;
    std::vector<SimEvent> mTrace;
};
