#include "SimInstrument.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kStartupClocks = 8;

// Bit order of one header byte reversed (bit 0 becomes bit 7).
uint8_t Reverse(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>((r << 1) | ((b >> i) & 1));
    return r;
}

} // namespace

SimInstrument::SimInstrument(SimClock& clock) : mClock(clock) {}

void SimInstrument::SetReadbackSource(uint8_t channel, std::function<bool()> source)
{
    channel &= 15;
    mHolds[channel].clear();
    mSetSources[channel] = source;
    mSources[channel] = std::move(source);
}

SimReadbackClaim SimInstrument::ClaimReadback(uint8_t channel, std::function<bool()> source)
{
    channel &= 15;
    const uint64_t ticket = mNextTicket++;
    mHolds[channel].push_back({ticket, source});
    mSources[channel] = std::move(source);
    return SimReadbackClaim(*this, channel, ticket);
}

void SimInstrument::SetSocketData(std::function<uint16_t()> data)
{
    mSocketDataHolds.clear();
    mSetSocketData = data;
    mSocketData = std::move(data);
}

SimReadbackClaim SimInstrument::ClaimSocketData(std::function<uint16_t()> data)
{
    const uint64_t ticket = mNextTicket++;
    mSocketDataHolds.push_back({ticket, data});
    mSocketData = std::move(data);
    return SimReadbackClaim(*this, kSocketDataLine, ticket);
}

void SimInstrument::ReleaseReadback(uint8_t channel, uint64_t ticket)
{
    if (channel == kSocketDataLine) {
        std::erase_if(mSocketDataHolds, [ticket](const SocketDataHold& h) { return h.ticket == ticket; });
        mSocketData = mSocketDataHolds.empty() ? mSetSocketData : mSocketDataHolds.back().data;
        return;
    }
    std::vector<ReadbackHold>& holds = mHolds[channel];
    std::erase_if(holds, [ticket](const ReadbackHold& h) { return h.ticket == ticket; });
    mSources[channel] = holds.empty() ? mSetSources[channel] : holds.back().source;
}

SimReadbackClaim::SimReadbackClaim(SimReadbackClaim&& other) noexcept
    : mInst(std::exchange(other.mInst, nullptr)), mChannel(other.mChannel), mTicket(other.mTicket)
{
}

SimReadbackClaim& SimReadbackClaim::operator=(SimReadbackClaim&& other) noexcept
{
    if (this != &other) {
        Release();
        mInst = std::exchange(other.mInst, nullptr);
        mChannel = other.mChannel;
        mTicket = other.mTicket;
    }
    return *this;
}

void SimReadbackClaim::Release()
{
    if (mInst != nullptr)
        std::exchange(mInst, nullptr)->ReleaseReadback(mChannel, mTicket);
}

SimEvent SimInstrument::Ev(SimEvent::Kind kind, uint8_t byte, uint32_t value) const
{
    SimEvent e{kind};
    e.byte = byte;
    e.mode = mMode;
    e.value = value;
    e.timeNs = mClock.NowNs();
    return e;
}

void SimInstrument::Emit(SimEvent e)
{
    if (mTraceOn)
        mTrace.push_back(e);
    for (const Listener& l : mListeners)
        l(e);
}

std::vector<uint8_t> SimInstrument::TraceBytes() const
{
    std::vector<uint8_t> bytes;
    for (const SimEvent& e : mTrace)
        if (e.kind < SimEvent::ConfigReset)
            bytes.push_back(e.byte);
    return bytes;
}

void SimInstrument::OnDataWrite(uint8_t value)
{
    const uint8_t bits = value & 0x7F;
    if ((value ^ mLastData) & 0x80) {
        // The data lines must have been stable for some writes before the edge.
        const bool setupOk = mMinLptDelay == 0 || (bits == mHeldBits && mHold >= mMinLptDelay + 1);
        const uint8_t held = bits == mHeldBits ? mPrevBits : mHeldBits;
        mStaleBusy = BusyLevel();
        mReadsSinceEdge = 0;
        ClockEdge(bits, setupOk ? bits : held, setupOk);
    }
    if (bits == mHeldBits) {
        ++mHold;
    } else {
        mPrevBits = mHeldBits;
        mHeldBits = bits;
        mHold = 1;
    }
    mLastData = value;
}

void SimInstrument::OnControlWrite(uint8_t value)
{
    const bool released = value & 1;
    const bool wasReleased = mControl & 1;
    mControl = value;
    if (!released) {
        if (mState != State::Reset) {
            mState = State::Reset;
            Emit(Ev(SimEvent::ConfigReset, 0));
        }
        mConfigBits = 0;
        return;
    }
    if (!wasReleased && mState == State::Reset) {
        mState = State::Configuring;
        mConfigBits = 0;
        mImage.fill(0);
        Emit(Ev(SimEvent::ConfigStart, 0));
    }
}

bool SimInstrument::BusyLevel() const
{
    if (mBusyStuck)
        return *mBusyStuck;
    switch (mState) {
    case State::Reset:
        return false;
    case State::Configuring:
    case State::Startup:
    case State::ConfigFailed:
        return true;
    case State::Active:
        return ChannelLevel(mChannel);
    }
    return false;
}

bool SimInstrument::ReadBusyForStatus()
{
    ++mReadsSinceEdge;
    if (mMinBusyDelay > 0 && mReadsSinceEdge <= mMinBusyDelay && !mBusyStuck)
        return mStaleBusy;
    return BusyLevel();
}

std::optional<uint64_t> SimInstrument::PulseHoldsBusyUntil() const
{
    constexpr uint8_t kPulseChannel = 6;
    if (mBusyStuck || mState != State::Active || mChannel != kPulseChannel || mChannelStuck[kPulseChannel] ||
        mSources[kPulseChannel] || !PulseRunning())
        return std::nullopt;
    return mPulseEndNs;
}

void SimInstrument::SetChannelStuck(uint8_t channel, std::optional<bool> level)
{
    if (channel < mChannelStuck.size())
        mChannelStuck[channel] = level;
}

bool SimInstrument::ChannelLevel(uint8_t channel) const
{
    if (channel < mChannelStuck.size() && mChannelStuck[channel])
        return *mChannelStuck[channel];
    if (mSources[channel])
        return mSources[channel]();
    switch (channel) {
    case 2:
        return (mData >> (mReadWidth - 1)) & 1;
    case 6:
        return PulseRunning();
    case 10:
        return (mPinIn1 >> 19) & 1;
    case 12:
        return (mPinIn2 >> 19) & 1;
    case 14:
        return (mTypeReg >> 3) & 1;
    default:
        return false;
    }
}

void SimInstrument::ClockEdge(uint8_t bits, uint8_t heldBits, bool setupOk)
{
    switch (mState) {
    case State::Reset:
    case State::ConfigFailed:
        return;
    case State::Configuring:
        ConfigBit(bits & 1);
        return;
    case State::Startup:
        if (++mStartupClocks >= kStartupClocks) {
            mState = State::Active;
            ResetLogic();
            ++mConfigCount;
            Emit(Ev(SimEvent::ConfigDone, 0, static_cast<uint32_t>(mConfigBits)));
        }
        return;
    case State::Active:
        Decode(bits, heldBits, setupOk);
        return;
    }
}

void SimInstrument::ConfigBit(uint8_t bit)
{
    if (bit)
        mImage[mConfigBits / 8] |= static_cast<uint8_t>(1u << (mConfigBits % 8));
    if (++mConfigBits == kSimImageBits)
        FinishConfig();
}

void SimInstrument::FinishConfig()
{
    uint32_t header = 0;
    for (int i = 1; i <= 4; ++i)
        header = (header << 8) | Reverse(mImage[i]);
    if (mImage[0] != 0xFF || (header != 0x200786CF && header != 0x2007869F)) {
        mState = State::ConfigFailed;
        Emit(Ev(SimEvent::ConfigFailed, 0, static_cast<uint32_t>(mConfigBits)));
        return;
    }
    // Our own images state their data-register width after the header.
    mImageDataWidth = 0;
    if (std::memcmp(&mImage[5], "QSIM", 4) == 0 && (mImage[9] == 8 || mImage[9] == 16))
        mImageDataWidth = mImage[9];
    mState = State::Startup;
    mStartupClocks = 0;
}

void SimInstrument::ResetLogic()
{
    mMode = 0;
    std::memset(mLatch, 0, sizeof(mLatch));
    mData = mAddress = mPinOut1 = mPinOut2 = mPinIn1 = mPinIn2 = 0;
    mTypeReg = 0;
    mTimer = mModeReg = 0;
    mChannel = 0;
    mPulseEndNs = 0;
    mChain.clear();
    if (mImageDataWidth)
        mDataWidth = mImageDataWidth;
    mReadWidth = mDataWidth;
    mLoadRun = 0;
    mLastWasLoad = false;
}

void SimInstrument::Decode(uint8_t bits, uint8_t heldBits, bool setupOk)
{
    if (bits >= 0x70) {
        const uint8_t m = bits & 0x0F;
        if (m > 1) {
            Emit(Ev(SimEvent::Unknown, bits));
            return;
        }
        SimEvent e = Ev(SimEvent::ModeSwitch, bits, m);
        mMode = m;
        Emit(e);
        return;
    }
    if (mMode == 1) {
        if (bits >= 0x60) {
            Emit(Ev(SimEvent::Unknown, bits));
            return;
        }
        SimEvent e = Ev(SimEvent::Latch, bits);
        e.latch = static_cast<uint8_t>((bits >> 5) + 1);
        e.cell = bits & 7;
        e.q0 = (bits >> 3) & 1;
        e.q1 = (bits >> 4) & 1;
        mLatch[e.latch - 1][e.cell][0] = e.q0;
        mLatch[e.latch - 1][e.cell][1] = e.q1;
        Emit(e);
        return;
    }
    DecodeClockMode(bits, heldBits, setupOk);
}

void SimInstrument::DecodeClockMode(uint8_t bits, uint8_t heldBits, bool setupOk)
{
    const uint8_t n = bits & 0x0F;
    const bool lastWasLoad = mLastWasLoad;
    mLastWasLoad = false;
    switch (bits >> 4) {
    case 0:
        if (M1()) {
            mData <<= 1;
            mPinIn1 = (mPinIn1 << 1) & 0xFFFFF;
            mPinIn2 = (mPinIn2 << 1) & 0xFFFFF;
            mTypeReg = static_cast<uint8_t>((mTypeReg << 1) & 0x0F);
            Emit(Ev(SimEvent::Shift, bits, mData));
        } else if (M0()) {
            mData = mSocketData ? mSocketData() : 0xFFFF;
            const uint64_t pins = mSocketPins ? mSocketPins() : 0;
            mPinIn1 = static_cast<uint32_t>(pins & 0xFFFFF);
            mPinIn2 = static_cast<uint32_t>((pins >> 20) & 0xFFFFF);
            mTypeReg = static_cast<uint8_t>((mCharge ? 8 : 0) | mType);
            mData &= (1u << mDataWidth) - 1;
            mReadWidth = mDataWidth;
            Emit(Ev(SimEvent::Capture, bits, mData));
        } else {
            // A load whose data lines were not held long enough latches the previous lines.
            const uint8_t nibble = setupOk ? n : (heldBits & 0x0F);
            mData = ((mData << 4) | nibble) & 0xFFFFF;
            mPinOut1 = ((mPinOut1 << 4) | nibble) & 0xFFFFF;
            mLoadRun = lastWasLoad ? static_cast<uint8_t>(std::min(mLoadRun + 1, 5)) : 1;
            mReadWidth = static_cast<uint8_t>(4 * mLoadRun);
            mLastWasLoad = true;
            Emit(Ev(SimEvent::DataNibble, bits, mData));
        }
        return;
    case 1:
        if (AcoLd()) {
            mAddress = (mAddress + 1) & 0xFFFFFF;
            Emit(Ev(SimEvent::AddressCount, bits, mAddress));
        } else if (M0() && !M1()) {
            const uint64_t pins = mSocketPins ? mSocketPins() : 0;
            mPinIn2 = static_cast<uint32_t>((pins >> 20) & 0xFFFFF);
            Emit(Ev(SimEvent::Capture, bits, mPinIn2));
        } else {
            mAddress = ((mAddress << 4) | n) & 0xFFFFFF;
            mPinOut2 = ((mPinOut2 << 4) | n) & 0xFFFFF;
            Emit(Ev(SimEvent::AddressNibble, bits, mAddress));
        }
        return;
    case 2:
        if (bits != 0x20) {
            Emit(Ev(SimEvent::Unknown, bits));
            return;
        }
        {
            const uint64_t counts = mTimer == 0 ? 0x10000 : 0x10000 - mTimer;
            mPulseEndNs = mClock.NowNs() + counts * mTimerTickNs;
            Emit(Ev(SimEvent::PulseStart, bits, mTimer));
        }
        return;
    case 3:
        if (n > 1) {
            Emit(Ev(SimEvent::Unknown, bits));
            return;
        }
        mTimer = static_cast<uint16_t>((mTimer << 1) | n);
        Emit(Ev(SimEvent::TimerBit, bits, n));
        return;
    case 4:
        mModeReg = static_cast<uint16_t>((mModeReg << 4) | n);
        Emit(Ev(SimEvent::ModeRegNibble, bits, mModeReg));
        return;
    case 5:
        mChannel = n;
        Emit(Ev(SimEvent::ReadbackSelect, bits, n));
        return;
    case 6:
        if (n > 1) {
            Emit(Ev(SimEvent::Unknown, bits));
            return;
        }
        mChain.push_back(n);
        Emit(Ev(SimEvent::ChainBit, bits, n));
        return;
    default:
        Emit(Ev(SimEvent::Unknown, bits));
        return;
    }
}
