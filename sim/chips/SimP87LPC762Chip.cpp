#include "SimP87LPC762Chip.h"

#include "SimInstrument.h"
#include "SimSocket.h"

namespace {

constexpr SimLine kSclk{1, 6, 1};
constexpr SimLine kEnSclk{1, 6, 0};
constexpr SimLine kEnData{1, 7, 0};
constexpr SimLine kData{1, 7, 1};
constexpr double kVccMin = 4.5, kVccMax = 6.5;

} // namespace

SimP87LPC762Chip::SimP87LPC762Chip(SimInstrument& instrument, const SimP87LPC762Config& config)
    : mInstrument(instrument), mCfg(config), mCode(config.codeSize, 0xFF)
{
    for (uint32_t a = 0xFCE0; a <= 0xFD01; ++a)
        mHigh[static_cast<uint16_t>(a)] = 0xFF;
    mLine = mInstrument.ClaimReadback(10, [this] { return mReadBits >= 0 && ((mReadByte >> mReadBits) & 1) != 0; });
}

SimP87LPC762Chip::~SimP87LPC762Chip() { mLine.Release(); }

uint8_t* SimP87LPC762Chip::Cell(uint16_t address)
{
    if (address < mCode.size())
        return &mCode[address];
    const auto it = mHigh.find(address);
    return it == mHigh.end() ? nullptr : &it->second;
}

uint8_t SimP87LPC762Chip::Byte(uint16_t address) const
{
    if (address < mCode.size())
        return mCode[address];
    const auto it = mHigh.find(address);
    if (it == mHigh.end())
        return 0xFF;
    return address == 0xFD01 ? static_cast<uint8_t>(it->second | 0x3F) : it->second;
}

void SimP87LPC762Chip::SetByte(uint16_t address, uint8_t value)
{
    if (uint8_t* c = Cell(address))
        *c = value;
}

void SimP87LPC762Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (e.kind != SimEvent::Latch)
        return;
    const double vcc = s.PinVolts(mCfg.vccPin);
    const double vpp = s.PinVolts(mCfg.vppPin);
    const bool programming = vcc >= kVccMin && vcc <= kVccMax && s.PinGrounded(mCfg.gndPin) && vpp >= mCfg.vppMin &&
                             vpp <= mCfg.vppMax && s.Line(kEnSclk);
    if (!programming) {
        mNext = Next::Command;
        mBits = 0;
        mReadBits = -1;
        mClock = s.Line(kSclk);
        return;
    }
    const bool clock = s.Line(kSclk);
    const bool rising = clock && !mClock;
    mClock = clock;
    if (!rising)
        return;
    if (mReadBits >= 0) {
        if (++mReadBits >= 8)
            mReadBits = -1;
        return;
    }
    if (!s.Line(kEnData))
        return;
    mShift = static_cast<uint8_t>(mShift | ((s.Line(kData) ? 1 : 0) << mBits));
    if (++mBits < 8)
        return;
    const uint8_t byte = mShift;
    mShift = 0;
    mBits = 0;
    Received(byte);
}

void SimP87LPC762Chip::Received(uint8_t byte)
{
    switch (mNext) {
    case Next::AddrLow:
        mAddr = static_cast<uint16_t>((mAddr & 0xFF00) | byte);
        mNext = Next::Command;
        return;
    case Next::AddrHigh:
        mAddr = static_cast<uint16_t>((mAddr & 0x00FF) | byte << 8);
        mNext = Next::Command;
        return;
    case Next::Data:
        mData = byte;
        mNext = Next::Command;
        return;
    case Next::Command:
    default:
        break;
    }
    mCommands.push_back(byte);
    switch (byte) {
    case 2:
        mNext = Next::Data;
        break;
    case 4:
        mReadByte = Byte(mAddr);
        mReadBits = 0;
        break;
    case 6:
        ++mAddr;
        break;
    case 8:
        mNext = Next::AddrLow;
        break;
    case 10:
        mNext = Next::AddrHigh;
        break;
    case 12:
        if (uint8_t* c = Cell(mAddr)) {
            *c &= mData;
            ++mPrograms;
        } else {
            ++mRefused;
        }
        break;
    default:
        break;
    }
}
