#include "SimT87C5101Chip.h"

#include "SimSocket.h"

namespace {
constexpr SimLine kRst{1, 6, 0};
constexpr SimLine kTest{1, 5, 1};
constexpr SimLine kLvpp{1, 7, 1};
constexpr SimLine kCrystal{2, 5, 1};
constexpr uint8_t kModeSignature = 0x00;
constexpr uint8_t kModeRead = 0xC0;
constexpr uint8_t kModeLockRead = 0x80;
constexpr uint8_t kModeProgram = 0xCC;
constexpr uint8_t kModeKey = 0x8C;
constexpr uint8_t kModeLevel1 = 0xCE;
constexpr uint8_t kModeLevel2 = 0x0E;
} // namespace

SimT87C5101Chip::SimT87C5101Chip(SimT87C5101Options options)
    : mOptions(options), mArray(options.size, 0xFF), mKey(options.keySize, 0xFF)
{
}

bool SimT87C5101Chip::Powered(const SimSocket& s) const
{
    return s.PinVolts(mOptions.vccPin) >= mOptions.vccMin && s.PinGrounded(mOptions.gndPin) && s.Line(kRst) &&
           s.Line(kCrystal);
}

uint16_t SimT87C5101Chip::DeviceAddress(const SimSocket& s) const
{
    return static_cast<uint16_t>(mHigh << 8 | (s.Address() & 0xFF));
}

void SimT87C5101Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (!Powered(s)) {
        mMode.reset();
        mLvpp = mTest = false;
        return;
    }
    const bool lvpp = s.Line(kLvpp);
    const bool test = s.Line(kTest);
    if (lvpp && !mLvpp)
        mMode = static_cast<uint8_t>(s.Address() & 0xFF);
    else if (!lvpp && mLvpp)
        mMode.reset();
    if (test && !mTest) {
        mHigh = static_cast<uint8_t>(s.Address() & 0xFF);
        ++mHighLatches;
    }
    mLvpp = lvpp;
    mTest = test;
    if (e.kind == SimEvent::PulseStart)
        OnPulse(s);
}

void SimT87C5101Chip::OnPulse(const SimSocket& s)
{
    if (s.PulseOutput() != 1 || !s.PulseActiveLow())
        return;
    const bool programMode =
        mMode && (*mMode == kModeProgram || *mMode == kModeKey || *mMode == kModeLevel1 || *mMode == kModeLevel2);
    const uint64_t width = s.PulseWidthNs();
    // The lock bits take the pulse alone; array and key bytes need their data on the port.
    const bool needsData = mMode == kModeProgram || mMode == kModeKey;
    if (!programMode || s.PinVolts(mOptions.vppPin) < mOptions.vppMin || (needsData && !s.DataDriven()) ||
        width < mOptions.minPulseNs || width > mOptions.maxPulseNs) {
        ++mRefused;
        return;
    }
    ++mProgrammed;
    const uint8_t data = static_cast<uint8_t>(s.DataRegister() & 0xFF);
    const uint16_t a = DeviceAddress(s);
    switch (*mMode) {
    case kModeProgram:
        if (a < mArray.size() && mStuck.count(a) == 0)
            mArray[a] &= data;
        break;
    case kModeKey:
        if (mStuckKey.count(a % mKey.size()) == 0)
            mKey[a % mKey.size()] &= data;
        break;
    case kModeLevel1:
        mLock &= 0x7F;
        break;
    default:
        mLock &= 0xBF;
        break;
    }
}

std::optional<uint16_t> SimT87C5101Chip::Output(const SimSocket& s)
{
    if (!Powered(s) || !mMode || s.DataDriven())
        return std::nullopt;
    const uint16_t a = DeviceAddress(s);
    switch (*mMode) {
    case kModeRead: {
        const bool protectedRead = (mLock & 0x60) != 0x60;
        if (protectedRead || a >= mArray.size())
            return 0xFF;
        return static_cast<uint8_t>(~(mArray[a] ^ mKey[a % mKey.size()]));
    }
    case kModeSignature:
        switch (a) {
        case 0x30:
            return mOptions.signature[0];
        case 0x31:
            return mOptions.signature[1];
        case 0x60:
            return mOptions.signature[2];
        case 0x61:
            return mOptions.signature[3];
        default:
            return 0xFF;
        }
    case kModeLockRead:
        return mLock;
    default:
        return std::nullopt;
    }
}
