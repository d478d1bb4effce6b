#include "SimT89C51xx2Chip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr uint64_t kTimerTickUs = 2;
constexpr uint64_t kLoadPulseUs = 14;
constexpr uint64_t kWritePulseUs = 10000;
constexpr uint32_t kPageBytes = 128;
constexpr uint32_t kSignatureAddresses[] = {0x30, 0x31, 0x60, 0x61};

uint64_t PulseUs(uint32_t timerValue) { return (65536u - (timerValue & 0xFFFF)) * kTimerTickUs; }

} // namespace

SimT89C51xx2Chip::SimT89C51xx2Chip(SimT89C51xx2Options options)
    : mOptions(options), mCode(options.codeBytes == 0 ? 1 : options.codeBytes, 0xFF), mHsb(options.hsb)
{
    mRow.fill(0xFF);
    for (uint32_t a : kSignatureAddresses)
        mRow[a] = SignatureByte(a);
}

uint8_t SimT89C51xx2Chip::SignatureByte(uint32_t a) const
{
    for (int i = 0; i < 4; ++i)
        if (kSignatureAddresses[i] == a)
            return static_cast<uint8_t>(mOptions.signature >> (24 - 8 * i));
    return 0xFF;
}

bool SimT89C51xx2Chip::Powered(const SimSocket& s) const
{
    return s.PinVolts(kVccPin) >= 4.5 && s.PinGrounded(kGndPin);
}

int SimT89C51xx2Chip::Mode(const SimSocket& s) const
{
    if (!s.Line(kRst) || !s.Line(kP3_0) || !s.Line(kP3_1) || !s.Line(kSlx1) || !s.Line(kEnx1))
        return -1;
    return (s.Line(kP3_7) ? 8 : 0) | (s.Line(kP3_6) ? 4 : 0) | (s.Line(kP3_3) ? 2 : 0) | (s.Line(kP2_6) ? 1 : 0);
}

void SimT89C51xx2Chip::PowerLost()
{
    mUnlocked = false;
    mUnlockFirst.reset();
    mOscFirst.reset();
    mLatch.clear();
    mLatchUsed = mLatchErased = false;
    mHsbLatch.reset();
    mMode = -1;
}

void SimT89C51xx2Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (!Powered(s)) {
        if (mPowered)
            PowerLost();
        mPowered = false;
        if (e.kind == SimEvent::PulseStart)
            ++mIgnored;
        return;
    }
    mPowered = true;
    if (e.kind == SimEvent::Latch) {
        const int mode = Mode(s);
        if (mode != mMode && mode >= 0)
            ++mModeEntries[static_cast<size_t>(mode)];
        mMode = mode;
    } else if (e.kind == SimEvent::PulseStart) {
        Pulse(e, s);
    }
}

bool SimT89C51xx2Chip::Writable(const SimEvent& e)
{
    if (!mUnlocked || PulseUs(e.value) != kWritePulseUs) {
        ++mIgnored;
        return false;
    }
    return true;
}

bool SimT89C51xx2Chip::LoadPulse(const SimEvent& e)
{
    if (PulseUs(e.value) != kLoadPulseUs) {
        ++mIgnored;
        return false;
    }
    return true;
}

void SimT89C51xx2Chip::Pulse(const SimEvent& e, const SimSocket& s)
{
    const bool driven = s.DataDriven();
    const bool oeLow = !s.Line(kOe);
    const auto data = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    const uint32_t a = s.Address() & 0xFFFF;
    const bool page = mOptions.form == SimT89Form::Page;
    const int mode = Mode(s);
    switch (mode) {
    case 1:
        if (driven && !oeLow) {
            if (page) {
                if (LoadPulse(e))
                    mHsbLatch = data;
            } else if (Writable(e)) {
                WriteHsb(data);
            }
        } else if (!driven && oeLow && Writable(e)) {
            std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
            mRow.fill(0xFF);
            ++mChipErases;
        }
        break;
    case 3:
        if (page && driven && LoadPulse(e)) {
            if (data == 0x96 && mOscFirst == 0x69)
                mOscillatorOff = true;
            mOscFirst = data;
        }
        break;
    case 4:
        if (oeLow && !driven && LoadPulse(e))
            ++mPageLoadTests;
        break;
    case 5:
        if (driven && oeLow && LoadPulse(e)) {
            if (data == 0xAA && mUnlockFirst == 0x55) {
                mUnlocked = true;
                ++mUnlocks;
            }
            mUnlockFirst = data;
        }
        break;
    case 7:
        if (driven && !oeLow && page) {
            if (!LoadPulse(e))
                break;
            if (mUnlocked)
                mShadowHsb = data;
            else
                ++mIgnored;
        } else if (!driven && oeLow && LoadPulse(e)) {
            mUnlocked = false;
            ++mLocks;
        }
        break;
    case 8:
        if (driven && LoadPulse(e))
            Load(mode, a, data);
        break;
    case 11:
        if (!page && driven) {
            if (LoadPulse(e))
                Load(mode, a, data);
        } else if (page && !driven && mHsbLatch && Writable(e)) {
            WriteHsb(*mHsbLatch);
            mHsbLatch.reset();
        }
        break;
    case 9:
    case 12:
        if (!driven && Writable(e))
            ProgramLoaded(static_cast<uint8_t>(mode));
        break;
    default:
        break;
    }
}

void SimT89C51xx2Chip::WriteHsb(uint8_t value)
{
    if (!mOptions.hsbStuck)
        mHsb = value;
    ++mHsbWrites;
}

void SimT89C51xx2Chip::Load(int mode, uint32_t address, uint8_t data)
{
    if (mLatchUsed) {
        mLatch.clear();
        mLatchUsed = mLatchErased = false;
    }
    // The latch holds bytes of one page, loaded in one mode.
    if (!mLatch.empty() && (mode != mLatchMode || address / kPageBytes != mLatch.begin()->first / kPageBytes)) {
        ++mIgnored;
        return;
    }
    mLatchMode = mode;
    mLatch[address] = data;
}

void SimT89C51xx2Chip::ProgramLoaded(uint8_t mode)
{
    // The single-step parts load code bytes in mode 8 and extra-row bytes in mode 11.
    const int loadMode = mode == 12 ? 8 : 11;
    if (mOptions.form == SimT89Form::SingleStep && !mLatch.empty() && mLatchMode != loadMode) {
        ++mIgnored;
        return;
    }
    ProgramOp op;
    op.mode = mode;
    op.erased = mOptions.form == SimT89Form::Page && !mLatchErased;
    for (const auto& [address, data] : mLatch) {
        uint8_t& cell = mode == 12 ? mCode[address % mCode.size()] : mRow[address % kRowBytes];
        cell = op.erased ? uint8_t{0xFF} : static_cast<uint8_t>(cell & data);
        op.addresses.push_back(address);
    }
    if (op.erased)
        mLatchErased = true;
    mLatchUsed = true;
    mOps.push_back(std::move(op));
}

std::optional<uint16_t> SimT89C51xx2Chip::Output(const SimSocket& s)
{
    if (!Powered(s) || s.Line(kOe))
        return std::nullopt;
    const uint32_t a = s.Address() & 0xFFFF;
    switch (Mode(s)) {
    case 0:
        return mRow[a % kRowBytes];
    case 2:
        return SignatureByte(a);
    case 10:
        return mHsb;
    case 14:
        return mCode[a % mCode.size()];
    default:
        return std::nullopt;
    }
}
