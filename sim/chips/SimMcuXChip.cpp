#include "SimMcuXChip.h"

#include <algorithm>
#include <cmath>

#include "SimInstrument.h"

namespace {

constexpr int kProgOutput = 1;
constexpr uint8_t kReadyChannel = 14;
constexpr uint8_t kOptionChannel = 2;
constexpr uint32_t kOptionAddress = 0xFC;

using R = SimMcuXRole;

bool Reads(SimMcuXRole r)
{
    return r == R::ReadCode || r == R::ReadCodeLock3 || r == R::ReadSignature || r == R::ReadLocks ||
           r == R::EraseVerify;
}

// The crystal lines all three sockets share.
void Crystal(SimMcuXConfig& c)
{
    c.enx1 = SimLine{2, 3, 1};
    c.slx1 = SimLine{2, 5, 1};
}

} // namespace

SimMcuXConfig SimAt89C51RcConfig(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.modeLines = {SimLine{1, 2, 0}, SimLine{1, 2, 1}, SimLine{1, 7, 1}, SimLine{1, 5, 1}, SimLine{1, 6, 0}};
    c.rst = SimLine{2, 6, 1};
    Crystal(c);
    // Mode codes as P2.6 P2.7 P3.3 P3.6 P3.7.
    c.roles[0b00000] = R::ReadSignature;
    c.roles[0b00011] = R::ReadCode;
    c.roles[0b01111] = R::WriteCode;
    c.roles[0b10100] = R::Erase;
    c.roles[0b11010] = R::ReadLocks;
    c.roles[0b11111] = R::Lock1;
    c.roles[0b11100] = R::Lock2;
    c.roles[0b10110] = R::Lock3;
    return c;
}

SimMcuXConfig SimAt89SxxConfig(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcuXConfig c = SimAt89C51RcConfig(codeSize, signature);
    c.enx1 = c.slx1 = SimLine{2, 3, 1};
    return c;
}

SimMcuXConfig SimDs89C420Config(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.signatureAt = {0x30, 0x31, 0x60};
    c.modeLines = {SimLine{1, 2, 0}, SimLine{1, 2, 1}, SimLine{1, 5, 1}, SimLine{1, 6, 0}};
    c.modeLineCount = 4;
    c.rst = SimLine{1, 7, 1};
    Crystal(c);
    c.heldPulse = true;
    c.vppMin = 4.5;
    c.vppMax = 5.5;
    c.lockShift = 3;
    c.lockProgrammedZero = true;
    c.lockLevels = true;
    c.tableSize = 64;
    c.writeCycleNs = 100'000;
    // Mode codes as P2.6 P2.7 P3.6 P3.7.
    c.roles[0b0000] = R::ReadSignature;
    c.roles[0b0011] = R::ReadCode;
    c.roles[0b0111] = R::WriteCode;
    c.roles[0b1000] = R::Erase;
    c.roles[0b1001] = R::EraseConfirm;
    c.roles[0b0100] = R::WriteOption;
    c.roles[0b1111] = R::Lock1;
    c.roles[0b1100] = R::Lock2;
    c.roles[0b1010] = R::Lock3;
    c.roles[0b0001] = R::ReadLocks;
    c.roles[0b0101] = R::WriteTable;
    return c;
}

SimMcuXConfig SimIs89C54Config(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcuXConfig c = SimDs89C420Config(codeSize, signature);
    c.signatureAt = {0x30, 0x31, 0x32};
    c.needsRst = false;
    // The third signature byte 0xFF marks the part that programs at 12 V.
    if (signature[2] == 0xFF) {
        c.vppMin = 11.5;
        c.vppMax = 12.5;
    }
    c.lockShift = 1;
    c.lockProgrammedZero = false;
    c.lockLevels = false;
    c.tableSize = 0;
    c.roles = {};
    c.roles[0b0000] = R::ReadSignature;
    c.roles[0b0011] = R::ReadCode;
    c.roles[0b0111] = R::WriteCode;
    c.roles[0b1000] = R::Erase;
    c.roles[0b1001] = R::ReadLocks;
    c.roles[0b1111] = R::Lock1;
    c.roles[0b1100] = R::Lock2;
    c.roles[0b1010] = R::Lock3;
    return c;
}

SimMcuXConfig SimP87C51Ra2Config(uint32_t codeSize, std::array<uint8_t, 3> signature, uint32_t tableSize)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.signatureAt = {0x30, 0x31, 0x60};
    c.modeLines = {SimLine{1, 2, 0}, SimLine{1, 2, 1}, SimLine{2, 5, 0}, SimLine{1, 5, 1}, SimLine{1, 6, 0}};
    c.rst = SimLine{1, 7, 1};
    c.enx1 = c.slx1 = SimLine{2, 5, 1};
    c.vppMin = 12.5;
    c.vppMax = 13.0;
    c.writeMinNs = 90'000;
    c.writeMaxNs = 110'000;
    c.lockMinNs = 90'000;
    c.writeCycleNs = 0;
    c.pulsesNeeded = 25;
    c.tableSize = tableSize;
    c.readThroughTable = true;
    // Mode codes as P2.6 P2.7 P3.3 P3.6 P3.7.
    c.roles[0b00000] = R::ReadSignature;
    c.roles[0b00011] = R::ReadCode;
    c.roles[0b01011] = R::WriteCode;
    c.roles[0b01001] = R::WriteTable;
    c.roles[0b11011] = R::Lock1;
    c.roles[0b11000] = R::Lock2;
    c.roles[0b10010] = R::Lock3;
    c.roles[0b11111] = R::SetOption;
    return c;
}

SimMcuXConfig SimMx10FmaxdConfig(uint32_t codeSize, std::array<uint8_t, 2> signature)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = {signature[0], signature[1], 0xFF};
    c.signatureAt = {0x0, 0x1, 0xFFFF};
    c.modeLines = {SimLine{1, 2, 0}, SimLine{2, 4, 0}, SimLine{2, 4, 1}, SimLine{1, 6, 0}};
    c.modeLineCount = 4;
    c.rst = SimLine{1, 7, 1};
    c.enx1 = c.slx1 = SimLine{2, 5, 1};
    c.gated = true;
    c.ce = SimLine{2, 5, 0};
    c.oe = SimLine{1, 2, 1};
    c.vppMin = 11.5;
    c.vppMax = 12.5;
    c.writeMinNs = 10'000;
    c.writeMaxNs = 1'000'000;
    c.lockMinNs = 10'000;
    c.writeCycleNs = 0;
    // Mode codes as P2.6 P3.0 P3.1 P3.7.
    c.roles[0b1000] = R::ReadSignature;
    c.roles[0b1001] = R::ReadCodeLock3;
    c.roles[0b1110] = R::WriteCode;
    c.roles[0b1111] = R::Lock1;
    c.roles[0b1011] = R::Lock2;
    return c;
}

SimMcuXConfig SimP89C5xBConfig(uint32_t codeSize, std::array<uint8_t, 3> signature, bool withOption)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.signatureAt = {0x5, 0x6, 0x4};
    c.modeLines = {SimLine{1, 2, 0}, SimLine{2, 5, 0}, SimLine{2, 6, 1}, SimLine{1, 6, 0}};
    c.modeLineCount = 4;
    c.rst = SimLine{1, 6, 1};
    Crystal(c);
    c.gated = true;
    c.ce = SimLine{1, 7, 1};
    c.oe = SimLine{1, 2, 1};
    c.writeMinNs = 5'000;
    c.writeMaxNs = 200'000;
    c.lockMinNs = 5'000;
    c.eraseMinNs = 10'000'000;
    c.writeCycleNs = 0;
    c.eraseCycleNs = 0;
    c.outputsWhileWriting = true;
    c.configInSignature = true;
    c.lockShift = 0;
    c.optionOnChannel2 = withOption;
    c.extraSize = 4096;
    c.preprogramBeforeErase = true;
    c.levelErase = true;
    // Mode codes as P2.6 P3.0 P3.1 P3.7.
    c.roles[0b0000] = R::ReadCode;
    c.roles[0b0001] = R::ReadCode;
    c.roles[0b0110] = R::WriteCode;
    c.roles[0b1110] = R::WriteExtra;
    c.roles[0b0100] = R::Erase;
    c.roles[0b1100] = R::EraseCheck;
    c.roles[0b0111] = R::EraseConfirm;
    c.roles[0b1111] = R::ReadSignature;
    c.roles[0b0011] = R::WriteLocks;
    if (withOption)
        c.roles[0b1010] = R::SetOption;
    return c;
}

SimMcuXConfig SimIs89C51Config(uint32_t codeSize, std::array<uint8_t, 3> signature)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = signature;
    c.signatureAt = {0x30, 0x31, 0x32};
    c.modeLineCount = 0;
    c.needsRst = false;
    Crystal(c);
    c.gated = true;
    c.ceGated = false;
    c.oe = SimLine{1, 2, 1};
    // Vcc 5.5 V to run; margin reads from 4 V to 6 V.
    c.vccMin = 4.0;
    c.vccMax = 6.0;
    if (signature[2] == 0xAA) {
        c.vppMin = 11.5;
        c.vppMax = 12.5;
    } else {
        c.vppMin = 4.5;
        c.vppMax = 5.5;
    }
    c.writeMinNs = 20'000;
    c.writeMaxNs = 1'000'000;
    c.lockMinNs = 0;
    c.eraseMinNs = 100'000'000;
    c.writeCycleNs = 0;
    c.eraseCycleNs = 0;
    c.levelErase = true;
    c.levelLocks = true;
    c.commandLatch = true;
    c.commandLine = SimLine{1, 2, 0};
    c.confirmByte = 0xD0;
    c.commands = {SimMcuXConfig::Command{0x00, R::ReadCode},
                  {0x40, R::WriteCode},
                  {0x90, R::ReadSignature},
                  {0x20, R::Erase},
                  {0xA0, R::EraseVerify},
                  {0x60, R::Lock1},
                  {0x70, R::Lock2},
                  {0x80, R::Lock3}};
    c.commandCount = 8;
    return c;
}

SimMcuXConfig SimGms97C1051Config(uint32_t codeSize, std::array<uint8_t, 2> signature)
{
    SimMcuXConfig c;
    c.codeSize = codeSize;
    c.signature = {signature[0], signature[1], 0xFF};
    c.signatureAt = {0x0, 0x1, 0xFFFF};
    // P3.3 P3.4 P3.5 P3.7.
    c.modeLines = {SimLine{1, 2, 0}, SimLine{1, 2, 1}, SimLine{1, 5, 1}, SimLine{1, 6, 0}};
    c.modeLineCount = 4;
    c.rst = SimLine{2, 6, 1};
    Crystal(c);
    c.vccPin = 30;
    c.gndPin = 20;
    c.vppPin = 11;
    c.countedAddress = true;
    c.countLine = SimLine{1, 7, 1};
    c.writeMinNs = 50'000;
    c.writeMaxNs = 150'000;
    c.lockMinNs = 50'000;
    c.writeCycleNs = 0;
    c.pulsesNeeded = 10;
    c.tableSize = 32;
    c.readThroughTable = true;
    c.roles[0b0000] = R::ReadSignature;
    c.roles[0b0011] = R::ReadCode;
    c.roles[0b0111] = R::WriteCode;
    c.roles[0b0101] = R::WriteTable;
    c.roles[0b1100] = R::Lock1;
    c.roles[0b1111] = R::Lock2;
    return c;
}

SimMcuXChip::SimMcuXChip(SimInstrument& instrument, const SimMcuXConfig& config)
    : mInstrument(instrument), mCfg(config), mCode(config.codeSize, 0xFF), mTable(config.tableSize, 0xFF),
      mExtra(config.extraSize, 0xFF)
{
}

SimMcuXChip::~SimMcuXChip()
{
    mReadyLine.Release();
    mOptionLine.Release();
}

uint8_t SimMcuXChip::ModeCode(const SimSocket& s) const
{
    uint8_t m = 0;
    for (int i = 0; i < mCfg.modeLineCount; ++i)
        m = static_cast<uint8_t>(m << 1 | (s.Line(mCfg.modeLines[static_cast<size_t>(i)]) ? 1 : 0));
    return m;
}

uint32_t SimMcuXChip::Address(const SimSocket& s) const
{
    if (mCfg.countedAddress)
        return mCounter;
    const uint32_t a = s.Address();
    return mCfg.a15Enable && !s.Line(*mCfg.a15Enable) ? a & ~0x8000u : a;
}

bool SimMcuXChip::Powered(const SimSocket& s, double vccMax) const
{
    const double vcc = s.PinVolts(mCfg.vccPin);
    return vcc >= mCfg.vccMin && vcc <= vccMax && s.PinGrounded(mCfg.gndPin) && (!mCfg.needsRst || s.Line(mCfg.rst)) &&
           s.Line(mCfg.enx1) && s.Line(mCfg.slx1);
}

bool SimMcuXChip::OutputRole(SimMcuXRole r) const
{
    return Reads(r) || r == R::EraseCheck || (mCfg.outputsWhileWriting && (r == R::WriteCode || r == R::WriteLocks));
}

bool SimMcuXChip::OutputsOn(const SimSocket& s) const
{
    const bool enabled = !mCfg.gated || ((!mCfg.ceGated || !s.Line(mCfg.ce)) && !s.Line(mCfg.oe));
    return Powered(s, mCfg.vccMax) && OutputRole(Role(s)) && enabled;
}

bool SimMcuXChip::Blank() const
{
    return std::all_of(mCode.begin(), mCode.end(), [](uint8_t b) { return b == 0xFF; });
}

bool SimMcuXChip::Preprogrammed() const
{
    const auto zero = [](uint8_t b) { return b == 0; };
    return std::all_of(mCode.begin(), mCode.end(), zero) && std::all_of(mExtra.begin(), mExtra.end(), zero);
}

void SimMcuXChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    if (!mReadyLine) {
        // The ready line is taken at the first event.
        mReadyLine = mInstrument.ClaimReadback(kReadyChannel, [this] {
            if (mReadyToggles)
                return mToggle = !mToggle;
            return Ready(mInstrument.Now());
        });
    }
    // The option bit shows on read-back channel 2 in its program mode only; elsewhere the
    // channel is the instrument's own.
    const bool optionShown = mCfg.optionOnChannel2 && Role(s) == R::SetOption;
    if (optionShown != mOptionShown) {
        mOptionShown = optionShown;
        mOptionLine = optionShown ? mInstrument.ClaimReadback(kOptionChannel, [this] { return mOption; })
                                  : SimReadbackClaim();
    }
    if (mCfg.commandLatch)
        LatchCommand(s);
    if (mCfg.countedAddress) {
        // Reset clears the counter; once the count line has been brought low after it, each
        // edge of the line moves it on.
        const bool level = s.Line(mCfg.countLine);
        if (!s.Line(mCfg.rst)) {
            mCounter = 0;
            mCountArmed = false;
        } else if (level != mCountLevel) {
            if (mCountArmed)
                ++mCounter;
            else if (!level)
                mCountArmed = true;
        }
        mCountLevel = level;
    }
    const bool contending = OutputsOn(s) && s.DataDriven();
    if (contending && !mContending)
        ++mContentions;
    mContending = contending;
    if (s.PulseOutput() != kProgOutput)
        return;
    if (mCfg.levelErase)
        Level(s);
    if (mCfg.heldPulse)
        Held(s);
    else if (e.kind == SimEvent::PulseStart && s.PulseActiveLow())
        Pulse(s);
}

bool SimMcuXChip::Accepts(const SimSocket& s, SimMcuXRole role, uint64_t width)
{
    const double vpp = s.PinVolts(mCfg.vppPin);
    const bool raisedVcc =
        role != R::WriteCode && role != R::WriteTable && role != R::WriteOption && role != R::SetOption;
    const bool supplies =
        Powered(s, raisedVcc ? mCfg.pulseVccMax : mCfg.vccMax) && vpp >= mCfg.vppMin && vpp <= mCfg.vppMax;
    const bool write = role == R::WriteCode || role == R::WriteExtra;
    const uint64_t minNs = role == R::Erase && mCfg.eraseMinNs != 0 ? mCfg.eraseMinNs : mCfg.lockMinNs;
    const bool widthOk =
        mCfg.heldPulse || (write ? width >= mCfg.writeMinNs && width <= mCfg.writeMaxNs : width >= minNs);
    if (supplies && widthOk && Ready(s.NowNs()))
        return true;
    ++mRefused;
    return false;
}

void SimMcuXChip::Pulse(const SimSocket& s)
{
    SimMcuXRole role = Role(s);
    if (role == R::ReadCodeLock3)
        role = R::Lock3;
    if (role == R::None || Reads(role))
        return;
    const uint64_t width = s.PulseWidthNs();
    if (role == R::Erase) {
        ErasePulse(s, role, width);
        return;
    }
    if (!Accepts(s, role, width))
        return;
    // An EPROM cell holds its charge only after the stated number of pulses.
    const bool lock = role == R::Lock1 || role == R::Lock2 || role == R::Lock3 || role == R::SetOption;
    uint16_t& charge = mCharge[static_cast<uint32_t>(role) << 24 | (lock ? 0u : Address(s) & 0xFFFFFF)];
    if (charge < mCfg.pulsesNeeded)
        ++charge;
    if (charge < mCfg.pulsesNeeded && role != R::Erase)
        return;
    Apply(role, Address(s), s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : 0xFF);
    mBusyUntil = s.NowNs() + width + (role == R::Erase ? mCfg.eraseCycleNs : mCfg.writeCycleNs);
}

void SimMcuXChip::ErasePulse(const SimSocket& s, SimMcuXRole role, uint64_t width)
{
    if (!Accepts(s, role, width))
        return;
    // A flash array erased without its pre-programming would be over-erased: refused.
    if (mCfg.preprogramBeforeErase && mErasePulsesSinceBlank == 0 && !Preprogrammed()) {
        ++mRefused;
        return;
    }
    Apply(role, Address(s), 0xFF);
    mBusyUntil = s.NowNs() + mCfg.eraseCycleNs;
}

void SimMcuXChip::LatchCommand(const SimSocket& s)
{
    const bool level = s.Line(mCfg.commandLine);
    if (!Powered(s, mCfg.vccMax)) {
        // A power-off forgets the command.
        mCommandRole = R::None;
    } else if (level && !mCommandLevel && s.DataDriven()) {
        mCommandRole = R::None;
        const auto byte = static_cast<uint8_t>(s.DataRegister());
        for (int i = 0; i < mCfg.commandCount; ++i)
            if (mCfg.commands[static_cast<size_t>(i)].byte == byte)
                mCommandRole = mCfg.commands[static_cast<size_t>(i)].role;
    }
    mCommandLevel = level;
}

void SimMcuXChip::Level(const SimSocket& s)
{
    const bool low = !s.PulseActiveLow();
    if (low == mLevelLow)
        return;
    mLevelLow = low;
    if (low) {
        mLevelSince = s.NowNs();
        return;
    }
    const SimMcuXRole role = Role(s);
    const bool lock = role == R::Lock1 || role == R::Lock2 || role == R::Lock3;
    if (role != R::Erase && !(lock && mCfg.levelLocks))
        return;
    // These pulses take only with the confirm byte on the data lines.
    if (mCfg.confirmByte != 0 && !(s.DataDriven() && (s.DataRegister() & 0xFF) == mCfg.confirmByte)) {
        ++mRefused;
        return;
    }
    const uint64_t width = s.NowNs() - mLevelSince;
    if (role == R::Erase)
        ErasePulse(s, role, width);
    else if (Accepts(s, role, width))
        Apply(role, Address(s), 0xFF);
}

void SimMcuXChip::Held(const SimSocket& s)
{
    // PROG is low while the pulse output is active high (its idle level).
    const bool low = !s.PulseActiveLow();
    if (low == mProgLow)
        return;
    mProgLow = low;
    const SimMcuXRole role = Role(s);
    if (low) {
        if (role == R::None || Reads(role) || !Accepts(s, role, 0))
            return;
        mPending = Pending{role, s.Address(), s.DataDriven() ? static_cast<uint8_t>(s.DataRegister()) : uint8_t{0xFF}};
        mBusyUntil = s.NowNs() + (role == R::Erase ? mCfg.eraseCycleNs : mCfg.writeCycleNs);
        return;
    }
    if (!mPending)
        return;
    // The write holds only when PROG stayed low until the device was ready.
    if (Ready(s.NowNs()))
        Apply(mPending->role, mPending->address, mPending->data);
    else
        ++mInterrupted;
    mPending.reset();
}

void SimMcuXChip::Apply(SimMcuXRole role, uint32_t address, uint8_t data)
{
    switch (role) {
    case R::WriteCode: {
        const uint32_t a = address & (mCfg.codeSize - 1);
        ++mWrites;
        // Lock bit 1 disables further programming.
        if ((mLocks & 1) == 0 && !mStuck.contains(a))
            mCode[a] &= data;
        break;
    }
    case R::WriteExtra:
        if (!mExtra.empty() && (mLocks & 1) == 0)
            mExtra[address % mExtra.size()] &= data;
        break;
    case R::WriteLocks:
        if ((address & 0xFFFF) < 3) {
            ++mLockPulses[address & 3];
            mLocks = static_cast<uint8_t>(mLocks | 1u << (address & 3));
        }
        break;
    case R::WriteTable:
        if (!mTable.empty() && (mLocks & 1) == 0)
            mTable[address % mTable.size()] &= data;
        break;
    case R::WriteOption:
        // The option mode writes the option byte whatever the address.
        if ((data & 0x08) == 0)
            mOption = true;
        break;
    case R::SetOption:
        mOption = true;
        break;
    case R::Erase:
        ++mErasePulses;
        if (++mErasePulsesSinceBlank >= mErasePulsesNeeded) {
            std::fill(mCode.begin(), mCode.end(), uint8_t{0xFF});
            std::fill(mTable.begin(), mTable.end(), uint8_t{0xFF});
            std::fill(mExtra.begin(), mExtra.end(), uint8_t{0xFF});
            mLocks = 0;
            mOption = false;
            mErasePulsesSinceBlank = 0;
            mCharge.clear();
        }
        break;
    case R::Lock1:
    case R::Lock2:
    case R::Lock3: {
        const int n = role == R::Lock1 ? 0 : role == R::Lock2 ? 1 : 2;
        ++mLockPulses[static_cast<size_t>(n)];
        mLocks = static_cast<uint8_t>(mLocks | (mCfg.lockLevels ? (2 << n) - 1 : 1 << n));
        break;
    }
    case R::None:
    case R::ReadCode:
    case R::ReadCodeLock3:
    case R::ReadSignature:
    case R::ReadLocks:
    case R::EraseConfirm:
    case R::EraseCheck:
    case R::EraseVerify:
        break;
    }
}

uint8_t SimMcuXChip::LockByte() const
{
    const uint8_t field = static_cast<uint8_t>(7 << mCfg.lockShift);
    const uint8_t bits = static_cast<uint8_t>((mCfg.lockProgrammedZero ? ~mLocks & 7 : mLocks & 7) << mCfg.lockShift);
    return static_cast<uint8_t>((0xFF & ~field) | bits);
}

std::optional<uint16_t> SimMcuXChip::Output(const SimSocket& s)
{
    if (!OutputsOn(s))
        return std::nullopt;
    const uint32_t a = Address(s) & 0xFFFF;
    switch (Role(s)) {
    case R::ReadSignature:
        if (mCfg.configInSignature && a == 0)
            return LockByte();
        if (mCfg.configInSignature && a == 3)
            return mOption ? 0xFF : 0x7F;
        for (size_t i = 0; i < 3; ++i)
            if (a == mCfg.signatureAt[i])
                return mCfg.signature[i];
        return a == kOptionAddress && mOption ? 0xF7 : 0xFF;
    case R::ReadLocks:
        return LockByte();
    case R::EraseVerify:
        return Code(a);
    case R::ReadCode:
    case R::ReadCodeLock3:
        mReadDecivolts.insert(static_cast<int>(std::lround(s.PinVolts(mCfg.vccPin) * 10)));
        // Lock bit 2 disables the verify.
        if ((mLocks & 2) != 0)
            return 0xFF;
        if (mCfg.readThroughTable && !mTable.empty())
            return static_cast<uint8_t>(~(Code(a) ^ mTable[a % mTable.size()]));
        return Code(a);
    case R::EraseCheck:
        return Blank() ? 0x00 : 0xFF;
    case R::WriteCode:
        return Code(a);
    case R::WriteLocks:
        return static_cast<uint8_t>(mLocks & 7);
    case R::None:
    case R::WriteExtra:
    case R::WriteTable:
    case R::WriteOption:
    case R::SetOption:
    case R::Erase:
    case R::EraseConfirm:
    case R::Lock1:
    case R::Lock2:
    case R::Lock3:
        break;
    }
    return std::nullopt;
}
