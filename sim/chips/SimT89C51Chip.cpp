#include "SimT89C51Chip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr uint16_t kP3_5Bit = 0x2000;
// Shortest pulse that programs a page or the HSB, or erases an area.
constexpr uint32_t kProgramPulseUs = 10000;

} // namespace

SimT89C51Core::SimT89C51Core(SimT89C51Options options)
    : mOpt(options), mFlash(options.flashSize, 0xFF), mEeprom(options.eepromSize, 0xFF), mBoot(options.bootSize, 0xFF),
      mHsb(options.hsb), mLatch(std::max<uint32_t>(options.pageSize, 1))
{
    mXaf.fill(0xFF);
}

std::vector<uint8_t>* SimT89C51Core::Memory(Target t)
{
    switch (t) {
    case Target::Flash:
        return &mFlash;
    case Target::Eeprom:
        return &mEeprom;
    case Target::Boot:
        return &mBoot;
    case Target::None:
    case Target::Xaf:
    default:
        return nullptr;
    }
}

uint8_t SimT89C51Core::ReadArea(Target t, uint32_t address)
{
    if (t == Target::Xaf)
        return mXaf[address & 0x7F];
    const std::vector<uint8_t>* m = Memory(t);
    return m != nullptr && address < m->size() ? (*m)[address] : 0xFF;
}

uint8_t SimT89C51Core::SignatureByte(uint32_t address) const
{
    switch (address) {
    case 0x30:
        return static_cast<uint8_t>(mOpt.signature >> 24);
    case 0x31:
        return static_cast<uint8_t>(mOpt.signature >> 16);
    case 0x60:
        return static_cast<uint8_t>(mOpt.signature >> 8);
    case 0x61:
        return static_cast<uint8_t>(mOpt.signature);
    default:
        return 0xFF;
    }
}

void SimT89C51Core::Load(uint32_t address, uint8_t data, bool xafToo)
{
    const uint32_t size = static_cast<uint32_t>(mLatch.size());
    mLatch[address % size] = data;
    mLatchPage = address - address % size;
    if (xafToo)
        mXafLatch[address & 0x7F] = data;
    mLatchUsed = true;
}

void SimT89C51Core::ClearLatches()
{
    std::fill(mLatch.begin(), mLatch.end(), std::nullopt);
    mXafLatch.fill(std::nullopt);
    mLatchUsed = false;
}

void SimT89C51Core::ProgramPage(Target target, uint64_t now)
{
    if (!mLatchUsed)
        return;
    if (mLocked) {
        ++mRefused;
    } else {
        if (target == Target::Xaf) {
            for (size_t i = 0; i < mXafLatch.size(); ++i)
                if (mXafLatch[i])
                    mXaf[i] = *mXafLatch[i];
        } else {
            std::vector<uint8_t>* m = Memory(target);
            const uint32_t size = static_cast<uint32_t>(mLatch.size());
            for (uint32_t off = 0; off < size; ++off) {
                const uint32_t a = mLatchPage + off;
                if (mLatch[off] && a < m->size())
                    (*m)[a] = *mLatch[off];
            }
        }
        ++mPagePrograms;
        mBusyUntil = now + mOpt.pageProgramNs;
    }
    ClearLatches();
}

void SimT89C51Core::EraseArea(Target t, uint64_t now)
{
    if (mLocked) {
        ++mRefused;
        return;
    }
    std::vector<uint8_t>* m = Memory(t);
    std::fill(m->begin(), m->end(), 0xFF);
    (t == Target::Flash ? mFlashErases : mEepromErases) += 1;
    mBusyUntil = now + mOpt.eraseNs;
}

void SimT89C51Core::WriteHsb(uint8_t value, uint64_t now)
{
    if (mLocked) {
        ++mRefused;
        return;
    }
    mHsb = value;
    ++mHsbWrites;
    mBusyUntil = now + mOpt.hsbProgramNs;
}

SimT89C51Chip::SimT89C51Chip(SimT89C51Options options) : SimT89C51Core(options) {}

bool SimT89C51Chip::Powered(const SimSocket& s) const
{
    return s.PinVolts(mOpt.vccPin) >= 4.5 && s.PinGrounded(mOpt.gndPin) && s.Line(mOpt.lines.rst) &&
           (!mOpt.lines.logicVcc || s.Line(*mOpt.lines.logicVcc));
}

namespace {

// Mode words the device knows. P3.5 is address line 15 as well: it only selects the EEPROM
// words and is a don't-care for the others.
// clang-format off
constexpr uint16_t kKnownWords[] = {0x0000, 0x0180, 0x0880, 0x8980, 0x01C0, 0x89C0, 0x4840, 0x4040, 0x4100,
                                    0x0140, 0x4000, 0x0040, 0x08C0, 0x48C0, 0x8180, 0xC180, 0xC980, 0xA080,
                                    0xE080, 0xE880, 0x8080, 0xC080, 0xC880, 0x81C0};
// clang-format on

bool Known(uint16_t w) { return std::find(std::begin(kKnownWords), std::end(kKnownWords), w) != std::end(kKnownWords); }

} // namespace

uint16_t SimT89C51Chip::ModeWord(const SimSocket& s, bool outputEnabled) const
{
    uint16_t w = outputEnabled ? 0x0080 : 0;
    w |= s.Line(mOpt.lines.p3_7) ? 0x8000 : 0;
    w |= s.Line(mOpt.lines.p3_6) ? 0x4000 : 0;
    w |= (s.Address() & 0x8000) ? kP3_5Bit : 0;
    w |= s.Line(mOpt.lines.p3_3) ? 0x0800 : 0;
    w |= s.Line(mOpt.lines.p3_0) ? 0x0100 : 0;
    w |= s.Line(mOpt.lines.p2_7) ? 0x0080 : 0;
    w |= s.Line(mOpt.lines.p2_6) ? 0x0040 : 0;
    if (!Known(w) && Known(static_cast<uint16_t>(w & ~kP3_5Bit)))
        w = static_cast<uint16_t>(w & ~kP3_5Bit);
    return w;
}

uint16_t SimT89C51Chip::AddressLines(const SimSocket& s) const
{
    // The address register's low 16 bits; A15 carries P3.5 and is no address bit then.
    return static_cast<uint16_t>(s.Address() & 0x7FFF);
}

void SimT89C51Chip::PowerLost()
{
    mLocked = true;
    mUnlockStep = 0;
    mOscStep = 0;
    mEraseArmed = Target::None;
    mHsbLoaded = false;
    ClearLatches();
}

void SimT89C51Chip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool active = Powered(s);
    if (mActive && !active)
        PowerLost();
    mActive = active;
    if (e.kind == SimEvent::PulseStart && active && s.Line(mOpt.lines.lvpp) && s.Line(mOpt.lines.clock))
        OnPulse(s, static_cast<uint16_t>(e.value));
}

void SimT89C51Chip::OnPulse(const SimSocket& s, uint16_t timer)
{
    const uint64_t now = s.NowNs();
    const uint32_t lengthUs = (timer == 0 ? 0x10000u : 0x10000u - timer) * 2;
    const uint16_t word = ModeWord(s);
    const uint16_t address = (word & kP3_5Bit) ? AddressLines(s) : static_cast<uint16_t>(s.Address() & 0xFFFF);
    const bool driven = s.DataDriven();
    const uint8_t data = driven ? static_cast<uint8_t>(s.DataRegister() & 0xFF) : 0xFF;
    mPulses.push_back({word, address, data, driven, lengthUs});
    // A running operation takes no further pulse.
    if (!Ready(now) && !mStuckBusy)
        return;
    switch (word) {
    case 0x89C0:
    case 0x0140:
    case 0x0040:
    case 0xC180:
    case 0xE080:
    case 0xC080:
    case 0x81C0:
        if (lengthUs < kProgramPulseUs) {
            ++mShort;
            return;
        }
        break;
    default:
        break;
    }

    const auto erase = [&](Target t) {
        if (mEraseArmed == t)
            EraseArea(t, now);
        mEraseArmed = Target::None;
    };

    switch (word) {
    case 0x4040: // unlock: 0x55 then 0xAA, both at address 0
        if (driven && address == 0 && data == 0x55)
            mUnlockStep = 1;
        else if (driven && address == 0 && data == 0xAA && mUnlockStep == 1)
            mLocked = false, mUnlockStep = 0;
        else
            mUnlockStep = 0;
        break;
    case 0x4840:
        mLocked = true;
        break;
    case 0x4100:
        mEraseArmed = driven && data == 0xFF ? Target::Flash : Target::None;
        break;
    case 0x4000:
        mEraseArmed = driven && data == 0xFF ? Target::Eeprom : Target::None;
        break;
    case 0x0140:
        erase(Target::Flash);
        break;
    case 0x0040:
        erase(Target::Eeprom);
        break;
    case 0x08C0: // oscillator off: 0x69 then 0x96
        if (driven && data == 0x69)
            mOscStep = 1;
        else if (driven && data == 0x96 && mOscStep == 1)
            mOscOff = true, mOscStep = 0;
        else
            mOscStep = 0;
        break;
    case 0x48C0:
        if (mLocked) {
            ++mRefused;
        } else if (driven) {
            mShadowHsb = data;
            mShadowWritten = true;
        }
        break;
    case 0x01C0:
        mHsbLatch = data;
        mHsbLoaded = driven;
        break;
    case 0x89C0:
        if (!mHsbLoaded)
            break;
        mHsbLoaded = false;
        WriteHsb(mHsbLatch, now);
        break;
    case 0x8180: // FLASH and XAF load
    case 0xA080: // EEPROM load
    case 0x8080: // boot load
        if (driven)
            Load(address, data, word == 0x8180);
        break;
    case 0xC180:
        ProgramPage(Target::Flash, now);
        break;
    case 0xE080:
        ProgramPage(Target::Eeprom, now);
        break;
    case 0xC080:
        ProgramPage(Target::Boot, now);
        break;
    case 0x81C0:
        ProgramPage(Target::Xaf, now);
        break;
    default:
        ++mUnknown;
        break;
    }
}

std::optional<uint16_t> SimT89C51Chip::Output(const SimSocket& s)
{
    // Output enable is P2.7 low; the read modes are those words with P2.7 high.
    if (!Powered(s) || s.Line(mOpt.lines.p2_7) || s.DataDriven())
        return std::nullopt;
    const uint16_t word = ModeWord(s, true);
    const uint16_t a = (word & kP3_5Bit) ? AddressLines(s) : static_cast<uint16_t>(s.Address() & 0xFFFF);
    switch (word) {
    case 0x0180:
        return ReadArea(Target::Xaf, a);
    case 0x0880:
        return SignatureByte(a);
    case 0x8980:
        return mHsb;
    case 0xC980:
        return ReadArea(Target::Flash, a);
    case 0xE880:
        return ReadArea(Target::Eeprom, a);
    case 0xC880:
        return ReadArea(Target::Boot, a);
    default:
        return std::nullopt;
    }
}
