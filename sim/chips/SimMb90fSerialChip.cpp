#include "SimMb90fSerialChip.h"

#include "SimInstrument.h"
#include "SimSocket.h"

namespace {
constexpr SimLine kSclk{1, 2, 0};
constexpr SimLine kWrite{1, 6, 1};
constexpr SimLine kSerStart{1, 7, 1};
constexpr SimLine kP01{1, 0, 1};
constexpr SimLine kReset{2, 6, 0};
constexpr SimLine kModeQ40{2, 4, 0};

uint16_t Crc16Arc(const uint8_t* data, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}
} // namespace

SimMb90fSerialChip::SimMb90fSerialChip(SimMb90fSerialOptions options)
    : mOptions(std::move(options)), mFlash(mOptions.size, 0xFF)
{
}

void SimMb90fSerialChip::OnEvent(const SimEvent&, const SimSocket& s)
{
    // Reset: held low, released with the serial boot mode pins set.
    const bool reset = !s.Line(kReset);
    if (mReset && !reset) {
        ++mResets;
        const bool bootMode = s.Line(kP01) && s.Line(kModeQ40);
        mPhase = bootMode ? Phase::BootRom : Phase::Off;
        mFrame.clear();
        mReply.clear();
        mRam.clear();
        mStartedAt.reset();
        mChecks = 0;
    }
    mReset = reset;

    mSending = s.Line(kWrite) && s.Line(kSerStart);

    // A reply bit for each falling clock edge while the programmer reads.
    const bool sclk = s.Line(kSclk);
    if (mSclk && !sclk && !s.Line(kWrite) && !s.Line(kSerStart)) {
        if (mOutBit == 0) {
            mOutByte = 0xFF;
            if (!mReply.empty()) {
                mOutByte = mReply.front();
                mReply.pop_front();
            }
        }
        mBit = ((mOutByte >> mOutBit) & 1) != 0;
        mOutBit = (mOutBit + 1) % 8;
    }
    mSclk = sclk;
}

void SimMb90fSerialChip::Listen(SimInstrument& instrument)
{
    instrument.AddListener([tap = std::weak_ptr<SimMb90fSerialChip*>(mSelf)](const SimEvent& e) {
        if (const auto chip = tap.lock())
            (*chip)->OnInstrumentEvent(e);
    });
}

void SimMb90fSerialChip::OnInstrumentEvent(const SimEvent& e)
{
    // The two nibbles of one data-register write, while the serial engine sends.
    if (e.kind != SimEvent::DataNibble || !mSending) {
        mNibbles = 0;
        return;
    }
    if (++mNibbles == 2) {
        mNibbles = 0;
        OnByte(static_cast<uint8_t>(e.value & 0xFF));
    }
}

void SimMb90fSerialChip::Reply(std::initializer_list<uint8_t> bytes) { mReply.insert(mReply.end(), bytes); }

void SimMb90fSerialChip::OnByte(uint8_t b)
{
    mReceived.push_back(b);
    mOutBit = 0;
    if (mPhase == Phase::Off)
        return;
    mFrame.push_back(b);
    if (Missing() != 0)
        return;
    if (mPhase == Phase::BootRom)
        BootFrame();
    else
        KernelFrame();
    mFrame.clear();
}

size_t SimMb90fSerialChip::Missing() const
{
    const size_t have = mFrame.size();
    size_t need = 1;
    if (mPhase == Phase::BootRom) {
        switch (mFrame[0]) {
        case 0x00:
            need = have < 5 ? 5 : 6 + (static_cast<size_t>(mFrame[3]) << 8 | mFrame[4]);
            break;
        case 0x40:
            need = 5;
            break;
        default:
            break;
        }
    } else {
        switch (mFrame[0]) {
        case 0xF2:
        case 0xF0:
            need = 6;
            break;
        case 0xEC:
            need = 7;
            break;
        case 0xED:
            need = have < 6 ? 6 : 6 + Count(4);
            break;
        case 0xEE:
        case 0xEF:
            need = 4;
            break;
        default:
            break;
        }
    }
    return have >= need ? 0 : need - have;
}

uint32_t SimMb90fSerialChip::Address(size_t at) const
{
    return static_cast<uint32_t>(mFrame[at] | mFrame[at + 1] << 8 | mFrame[at + 2] << 16);
}

uint32_t SimMb90fSerialChip::Count(size_t at) const { return static_cast<uint32_t>(mFrame[at] | mFrame[at + 1] << 8); }

bool SimMb90fSerialChip::InFlash(uint32_t wire, uint32_t n) const
{
    return wire >= mOptions.base && wire - mOptions.base + n <= mFlash.size();
}

void SimMb90fSerialChip::BootFrame()
{
    switch (mFrame[0]) {
    case 0x18:
        Reply({++mChecks > mOptions.silentChecks ? uint8_t{0x11} : uint8_t{0x12}});
        break;
    case 0x00: {
        const size_t n = mFrame.size() - 6;
        uint8_t sum = 0;
        for (size_t i = 0; i + 1 < mFrame.size(); ++i)
            sum = static_cast<uint8_t>(sum + mFrame[i]);
        if (sum != mFrame.back()) {
            ++mBadFrames;
            Reply({0x00});
            break;
        }
        const auto address = static_cast<uint16_t>(mFrame[1] << 8 | mFrame[2]);
        for (size_t i = 0; i < n; ++i)
            mRam[static_cast<uint16_t>(address + i)] = mFrame[5 + i];
        Reply({0x01});
        break;
    }
    case 0x40: {
        const auto address = static_cast<uint16_t>(mFrame[1] << 8 | mFrame[2]);
        if (mRam.count(address) != 0) {
            mStartedAt = address;
            mPhase = Phase::Kernel;
        } else {
            ++mBadFrames;
        }
        break;
    }
    default:
        ++mBadFrames;
        break;
    }
}

void SimMb90fSerialChip::EraseSectorAt(uint32_t offset)
{
    for (size_t i = 0; i < mOptions.sectors.size(); ++i) {
        const uint32_t start = mOptions.sectors[i];
        const uint32_t end = i + 1 < mOptions.sectors.size() ? mOptions.sectors[i + 1] : mOptions.size;
        if (offset >= start && offset < end)
            std::fill(mFlash.begin() + start, mFlash.begin() + end, 0xFF);
    }
}

void SimMb90fSerialChip::KernelFrame()
{
    const uint8_t code = mFrame[0];
    mCommands.push_back(code);
    switch (code) {
    case 0xFE:
        Reply({0xFE, mOptions.blockSize});
        break;
    case 0xF2: {
        const uint32_t a = Address(1), n = Count(4);
        Reply({0xF2});
        for (uint32_t i = 0; i < n; ++i)
            mReply.push_back(InFlash(a + i, 1) ? mFlash[a + i - mOptions.base] : 0xFF);
        break;
    }
    case 0xF0: {
        const uint32_t a = Address(1), n = Count(4);
        const uint16_t crc = InFlash(a, n) ? Crc16Arc(mFlash.data() + (a - mOptions.base), n) : 0;
        Reply({0xF0, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)});
        break;
    }
    case 0xEC: {
        const uint32_t a = Address(1), end = Address(4);
        bool blank = end >= a && InFlash(a, end - a + 2);
        for (uint32_t i = a; blank && i <= end + 1; ++i)
            blank = mFlash[i - mOptions.base] == 0xFF;
        Reply({0xEC, 0xEC, static_cast<uint8_t>(blank ? 1 : 0)});
        break;
    }
    case 0xED: {
        const uint32_t a = Address(1), n = Count(4);
        uint8_t status = 0;
        if (!InFlash(a, n)) {
            status = 1;
        } else {
            // Only zeros take; a one over a programmed zero stays zero.
            for (uint32_t i = 0; i < n; ++i)
                mFlash[a - mOptions.base + i] &= mFrame[6 + i];
        }
        Reply({0xED, status});
        break;
    }
    case 0xEE:
    case 0xEF: {
        const uint32_t a = Address(1);
        const bool ok = InFlash(a, 1);
        if (ok && code == 0xEE)
            EraseSectorAt(a - mOptions.base);
        if (ok && code == 0xEF)
            std::fill(mFlash.begin(), mFlash.end(), 0xFF);
        Reply({code, code, static_cast<uint8_t>(ok ? 0 : 1)});
        break;
    }
    default:
        ++mBadFrames;
        break;
    }
}
