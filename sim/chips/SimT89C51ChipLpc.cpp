#include "SimT89C51ChipLpc.h"

#include "SimInstrument.h"
#include "SimSocket.h"

namespace {

constexpr SimLine kXtal1{1, 2, 0};
constexpr SimLine kRst{1, 2, 1};
constexpr SimLine kEnTest0{1, 6, 0};
constexpr SimLine kTest0{1, 6, 1};
constexpr SimLine kEnTest1{1, 7, 0};
constexpr SimLine kTest1{1, 7, 1};

// Clocks of the long strobes: a commit takes two of 2500, an erase one.
constexpr unsigned kCommitClocks = 5000;
constexpr unsigned kEraseClocks = 2500;
// The answer frame starts at this clock after the request.
constexpr int kAnswerStart = 5;
// The acknowledge is low from this clock on for nine clocks.
constexpr int kAckStart = 4;

} // namespace

SimT89C51ChipLpc::SimT89C51ChipLpc(SimT89C51Options options, bool withRst) : SimT89C51Core(options), mWithRst(withRst)
{
    mLocked = false; // these devices have no lock sequence
}

void SimT89C51ChipLpc::Connect(SimInstrument& instrument)
{
    mDataClaim = instrument.ClaimReadback(12, [this] { return mOutLevel; });
    mAckClaim = instrument.ClaimReadback(14, [this] { return mAckLevel; });
}

bool SimT89C51ChipLpc::Powered(const SimSocket& s) const
{
    return s.PinVolts(mOpt.vccPin) >= 4.5 && s.PinGrounded(mOpt.gndPin) && (!mWithRst || s.Line(kRst));
}

void SimT89C51ChipLpc::Reset()
{
    mProgramming = false;
    mPrevCommandFrame = 0;
    mRx = Rx::Idle;
    mStrobeClocks = 0;
    mCommand = 0;
    mArgs.clear();
    mLoadPending = false;
    mEraseArmed = Target::None;
    mCommitClocks = 0;
    mHsbLatch.reset();
    mAnswer.reset();
    mOutLevel = true;
    mAckActive = false;
    mAckLevel = true;
    ClearLatches();
}

void SimT89C51ChipLpc::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (e.kind != SimEvent::Latch)
        return;
    const bool powered = Powered(s);
    if (mPowered && !powered)
        Reset();
    mPowered = powered;
    const bool clock = s.Line(kXtal1);
    if (clock && !mPrevClock && powered)
        OnClock(s);
    mPrevClock = clock;
}

void SimT89C51ChipLpc::Answer(uint8_t value)
{
    if (mMute)
        return;
    mAnswer = value;
    mAnswerClock = 0;
}

void SimT89C51ChipLpc::StartAck()
{
    if (mNoAck)
        return;
    mAckActive = true;
    mAckClock = 0;
}

void SimT89C51ChipLpc::OnClock(const SimSocket& s)
{
    const uint64_t now = s.NowNs();
    // Outputs move on at each clock after the one that asked for them.
    if (mAnswer) {
        ++mAnswerClock;
        if (mAnswerClock < kAnswerStart)
            mOutLevel = true;
        else if (mAnswerClock == kAnswerStart)
            mOutLevel = false;
        else if (mAnswerClock <= kAnswerStart + 8)
            mOutLevel = ((*mAnswer >> (7 - (mAnswerClock - kAnswerStart - 1))) & 1) != 0;
        else {
            mOutLevel = true;
            mAnswer.reset();
        }
    }
    if (mAckActive) {
        ++mAckClock;
        mAckLevel = mAckClock < kAckStart || mAckClock >= kAckStart + 9;
        if (mAckClock > kAckStart + 9)
            mAckActive = false;
    }

    const bool t0 = !s.Line(kEnTest0) || s.Line(kTest0);
    const bool t1 = !s.Line(kEnTest1) || s.Line(kTest1);
    switch (mRx) {
    case Rx::Idle:
        if (!t0) {
            if (mStrobeClocks > 0)
                OnStrobe(mStrobeClocks, now);
            mStrobeClocks = 0;
            mFrameIsCommand = !t1;
            mBit = 0;
            mShift = 0;
            mRx = Rx::Bits;
        } else if (!t1) {
            ++mStrobeClocks;
        } else if (mStrobeClocks > 0) {
            OnStrobe(mStrobeClocks, now);
            mStrobeClocks = 0;
        }
        break;
    case Rx::Bits:
        mShift = static_cast<uint8_t>(mShift | ((t0 ? 1 : 0) << mBit));
        if (++mBit == 8)
            mRx = Rx::Stop;
        break;
    case Rx::Stop:
        mRx = Rx::Idle;
        if (!t0) {
            ++mFramingErrors;
            break;
        }
        OnFrame(mShift, mFrameIsCommand, now);
        break;
    }
}

SimT89C51Core::Target SimT89C51ChipLpc::AreaOf(uint8_t command) const
{
    switch (command) {
    case 0x10:
    case 0x11:
    case 0x13:
        return Target::Flash;
    case 0x90:
    case 0x91:
    case 0x93:
        return Target::Eeprom;
    case 0x50:
    case 0x51:
    case 0x53:
        return Target::Boot;
    case 0x14:
    case 0xD1:
    case 0xDE:
        return Target::Xaf;
    default:
        return Target::None;
    }
}

void SimT89C51ChipLpc::OnFrame(uint8_t value, bool command, uint64_t)
{
    mFrames.push_back({value, command});
    if (command) {
        const uint8_t previous = mPrevCommandFrame;
        mPrevCommandFrame = value;
        if (!mProgramming) {
            if (previous == 0x55 && value == 0xAA) {
                mProgramming = true;
                StartAck();
            }
            return;
        }
        if (previous == 0x00 && value == 0xFF) {
            mProgramming = false;
            StartAck();
            return;
        }
        mCommand = value;
        mArgs.clear();
        mLoadPending = false;
        mCommitClocks = 0;
        mEraseData = false;
        switch (value) {
        case 0x10:
        case 0x90:
        case 0x50:
        case 0x14: // reads: two address frames follow
        case 0x11:
        case 0x91:
        case 0x51:
        case 0xD1: // loads: address and data frames
        case 0x13:
        case 0x93:
        case 0x53:
        case 0xDE: // commits
        case 0x17:
        case 0x18: // HSB load and commit
        case 0x0B:
        case 0x19:
        case 0x1B:
        case 0x99:
        case 0x9B:
        case 0x00:
            break;
        case 0x16:
            Answer(mHsb);
            break;
        default:
            ++mUnknown;
            break;
        }
        return;
    }
    if (!mProgramming)
        return;
    mArgs.push_back(value);
    const Target area = AreaOf(mCommand);
    switch (mCommand) {
    case 0x10:
    case 0x90:
    case 0x50:
    case 0x14:
        if (mArgs.size() == 2)
            Answer(ReadArea(area, static_cast<uint32_t>(mArgs[0] << 8 | mArgs[1])));
        break;
    case 0x0B:
        Answer(SignatureByte(value));
        mArgs.clear();
        break;
    case 0x11:
    case 0x91:
    case 0x51:
    case 0xD1:
        mLoadPending = mArgs.size() == 3;
        break;
    case 0x17:
        mLoadPending = mArgs.size() == 1;
        break;
    case 0x19:
    case 0x99:
        mEraseData = value == 0xFF;
        break;
    default:
        break;
    }
}

void SimT89C51ChipLpc::OnStrobe(unsigned clocks, uint64_t now)
{
    mStrobes.push_back(clocks);
    if (!mProgramming)
        return;
    switch (mCommand) {
    case 0x11:
    case 0x91:
    case 0x51:
    case 0xD1:
        if (mLoadPending)
            Load(static_cast<uint32_t>(mArgs[0] << 8 | mArgs[1]), mArgs[2], mCommand == 0xD1);
        mLoadPending = false;
        break;
    case 0x17:
        if (mLoadPending)
            mHsbLatch = mArgs[0];
        mLoadPending = false;
        break;
    case 0x19:
    case 0x99:
        mEraseArmed = mEraseData ? (mCommand == 0x19 ? Target::Flash : Target::Eeprom) : Target::None;
        break;
    case 0x1B:
    case 0x9B: {
        const Target t = mCommand == 0x1B ? Target::Flash : Target::Eeprom;
        if (mEraseArmed == t && clocks >= kEraseClocks)
            EraseArea(t, now);
        mEraseArmed = Target::None;
        break;
    }
    case 0x13:
    case 0x93:
    case 0x53:
    case 0xDE:
    case 0x18:
        mCommitClocks += clocks;
        if (mCommitClocks < kCommitClocks)
            break;
        mCommitClocks = 0;
        if (mCommand == 0x18) {
            if (mHsbLatch)
                WriteHsb(*mHsbLatch, now);
            mHsbLatch.reset();
        } else {
            ProgramPage(AreaOf(mCommand), now);
        }
        mCommand = 0;
        break;
    default:
        break;
    }
}
