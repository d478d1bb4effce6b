#include "SimDriver.h"

#include <algorithm>

using namespace quarndrv;

SimDriver::SimDriver(SimClock& clock, SimPort& port) : mClock(clock), mPort(port), mBase(port.Base()) {}

bool SimDriver::Open()
{
    if (mRefuseOpen)
        return false;
    ++mOpenCount;
    return true;
}

void SimDriver::Close()
{
    if (mOpenCount > 0)
        --mOpenCount;
}

void SimDriver::InjectFault(Fault fault, int count)
{
    mFault = fault;
    mFaultCount = count;
}

std::vector<CmdPair> SimDriver::ExecutedPairs() const
{
    std::vector<CmdPair> all;
    for (const Execution& e : mExecutions)
        all.insert(all.end(), e.pairs.begin(), e.pairs.end());
    return all;
}

int SimDriver::Ioctl(unsigned long request, void* argument)
{
    if (!argument)
        return -1;
    switch (request) {
    case kSetBasePort:
        mBase = static_cast<uint16_t>(static_cast<int*>(argument)[0]);
        return 0;
    case kGetBasePort: {
        int* ports = static_cast<int*>(argument);
        ports[0] = mBase;
        ports[1] = mBase + 1;
        ports[2] = mBase + 2;
        return 0;
    }
    case kExecute:
        return Execute(*static_cast<CmdBlock*>(argument));
    default:
        return -1;
    }
}

int SimDriver::Execute(CmdBlock& block)
{
    const bool faulty = mFaultCount != 0;
    if (faulty && mFaultCount > 0)
        --mFaultCount;
    if (faulty && mFault == Fault::FailExecute) {
        if (mRecording)
            mExecutions.push_back(Execution{{}, 0, false});
        return -1;
    }

    // The block's own state area is worked on in place: no copy in and out per execution.
    mState = &block.state;
    block.errorFlag = 0;
    Execution record;
    for (int i = 0; i < kPairCount; ++i) {
        const CmdPair pair = block.pairs[i];
        if (mRecording)
            record.pairs.push_back(pair);
        if (!Run(block, pair))
            break;
    }
    mState = &mIdleState;
    if (faulty)
        block.errorFlag = mFault == Fault::ErrorFlag1 ? 1 : 2;
    record.errorFlag = block.errorFlag;
    if (mRecording)
        mExecutions.push_back(std::move(record));
    return 0;
}

void SimDriver::WriteData(uint8_t value)
{
    mData = value;
    mPort.Out(mBase, value);
}

void SimDriver::WriteControl(uint8_t value)
{
    mControl = value;
    mPort.Out(static_cast<uint16_t>(mBase + 2), value);
}

bool SimDriver::BusyHigh() { return (mPort.In(static_cast<uint16_t>(mBase + 1)) & 0x80) == 0; }

bool SimDriver::BusySample()
{
    for (uint32_t i = 0; i < mState->busyDelay; ++i)
        mPort.In(static_cast<uint16_t>(mBase + 1));
    return BusyHigh();
}

// A poll that finds BUSY held by the program pulse would be repeated, each repeat taking as long
// as this one, until one samples the pulse's end: the repeats that would still find it held are
// skipped, so the next poll samples at the time it would have. At most a millisecond of them at
// a time: a poll loop that checks for cancel between polls still sees it within that.
bool SimDriver::BusyPoll(uint64_t startNs, bool high)
{
    constexpr uint64_t kMaxSkipNs = 1'000'000;
    const std::optional<uint64_t> end = mPort.Instrument().PulseHoldsBusyUntil();
    const uint64_t now = mClock.NowNs(), period = now - startNs;
    if (high && end && *end > now && period > 0)
        mClock.AdvanceNs(std::min(*end - now - 1, kMaxSkipNs) / period * period);
    return high;
}

void SimDriver::DataOut(uint8_t byte)
{
    const uint32_t d = mState->lptDelay;
    if (d > 0) {
        for (uint32_t i = 0; i <= d; ++i)
            WriteData(static_cast<uint8_t>((mData & 0x80) | byte));
        WriteData(mData ^ 0x80);
    } else {
        WriteData(static_cast<uint8_t>(((mData ^ 0x80) & 0x80) | byte));
    }
}

void SimDriver::SetLatch(int cell, int output, bool level)
{
    uint8_t* c = mState->l1.cell[cell];
    const uint8_t v = level ? (output ? 16 : 8) : 0;
    if (c[output] == v)
        return;
    c[output] = v;
    if (mState->interfaceMode != 1) {
        mState->interfaceMode = 1;
        DataOut(0x71);
    }
    DataOut(static_cast<uint8_t>(c[0] | c[1] | cell));
}

void SimDriver::SelectChannel(uint8_t channel)
{
    if (mState->interfaceMode != 0) {
        mState->interfaceMode = 0;
        DataOut(0x70);
    }
    DataOut(static_cast<uint8_t>(0x50 | channel));
}

uint32_t SimDriver::SerialRead(int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
        value = (value << 1) | (BusySample() ? 1u : 0u);
        DataOut(0x00);
    }
    return value;
}

bool SimDriver::Run(CmdBlock& block, const CmdPair& pair)
{
    const uint8_t arg = static_cast<uint8_t>(pair.argument);
    uint32_t* words = block.returnWords;
    switch (pair.command) {
    case kOut:
        WriteData(arg);
        return true;
    case kMove:
        WriteData(static_cast<uint8_t>((mData & 0x80) | arg));
        return true;
    case kIn:
        words[0] = mPort.In(mBase);
        return true;
    case kClock:
        WriteData(mData ^ 0x80);
        return true;
    case kFastOut:
        WriteData(static_cast<uint8_t>(((mData ^ 0x80) & 0x80) | arg));
        return true;
    case kStrobe:
        WriteControl(static_cast<uint8_t>(arg | (mControl & 0xDE)));
        return true;
    case kQuickBusy: {
        const uint64_t start = mClock.NowNs();
        const bool high = BusyHigh();
        words[0] = BusyPoll(start, high) ? 0x80 : 0;
        return true;
    }
    case kSetIni:
        WriteControl(static_cast<uint8_t>((mControl | 4) & 0xDF));
        return true;
    case kBusy: {
        const uint64_t start = mClock.NowNs();
        const bool high = BusySample();
        words[0] = BusyPoll(start, high) ? 0x80 : 0;
        return true;
    }
    case kDataOut:
        DataOut(arg & 0x7F);
        return true;
    case kReadData8:
    case kReadData16:
        SetLatch(1, 1, true);  // M1: shift out
        SetLatch(0, 0, false); // Endo off
        SelectChannel(2);
        words[0] = SerialRead(pair.command == kReadData8 ? 8 : 16);
        return true;
    case kReadPins1_20:
    case kReadPins21_40:
        SetLatch(1, 1, true);
        SelectChannel(pair.command == kReadPins1_20 ? 10 : 12);
        words[0] = SerialRead(20);
        return true;
    case kDelay:
        mClock.AdvanceUs(pair.argument);
        return true;
    case kShortDelay:
        mClock.AdvanceNs(uint64_t{pair.argument} * mShortUnitNs);
        return true;
    case kEnable:
    case kDisable:
        return true;
    case kSetPortAddress:
        mBase = static_cast<uint16_t>(pair.argument);
        return true;
    case kMeasureBusySpeed: {
        // A program pulse of 100 microseconds (timer 0xFFCE), polls counted while it runs.
        if (mState->interfaceMode != 0) {
            mState->interfaceMode = 0;
            DataOut(0x70);
        }
        const uint16_t timer = 0xFFCE;
        for (int bit = 15; bit >= 0; --bit)
            DataOut(static_cast<uint8_t>(0x30 | ((timer >> bit) & 1)));
        DataOut(0x20);
        SelectChannel(6);
        uint32_t n = 0;
        while (n < mMeasureLimit && BusyHigh())
            ++n;
        const bool ok = n > 0 && n < mMeasureLimit;
        words[0] = ok ? 1 : 0;
        words[1] = n;
        return true;
    }
    case kWaitForNotBusy: {
        words[0] = 0;
        for (uint32_t i = 0; i < mState->busyTimeOutCount; ++i) {
            if (!BusyHigh()) {
                words[0] = 1;
                break;
            }
        }
        return true;
    }
    case kEnd:
        return false;
    default:
        // A code the driver does not know stops the block with an error.
        block.errorFlag = 1;
        return false;
    }
}
