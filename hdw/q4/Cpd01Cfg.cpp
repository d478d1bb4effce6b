#include "Cpd01Cfg.h"

namespace {

// Each nibble of the status word: its bits in the order they are examined
// by Set (the last one present in the mask wins).
struct NibbleRule {
    uint16_t nibbleMask;
    std::array<uint16_t, 4> order;
};
constexpr std::array<NibbleRule, 4> kNibbleRules{{
    {0x000F, {0x4, 0x1, 0x2, 0x8}},
    {0x00F0, {0x40, 0x10, 0x20, 0}},
    {0x0F00, {0x400, 0x100, 0x200, 0}},
    {0xF000, {0x1000, 0x2000, 0x4000, 0}},
}};

// One field of a pin opcode word and the command bits that write it.
struct FieldRule {
    unsigned shift;
    uint16_t fieldMask;
    std::array<uint32_t, 7> bits;
    std::array<uint8_t, 7> values;
};
constexpr FieldRule kBits01{0, 0x003, {0x1, 0x2, 0x4, 0x8}, {0, 1, 2, 3}};
constexpr FieldRule kBits23{2, 0x00C, {0x10, 0x20, 0x40, 0x80}, {0, 1, 2, 3}};
constexpr FieldRule kBits45{4, 0x030, {0x100, 0x200, 0x400, 0x800}, {0, 1, 2, 3}};
constexpr FieldRule kBits67{6, 0x0C0, {0x1000, 0x2000, 0x4000, 0x8000}, {0, 1, 2, 3}};
constexpr FieldRule kBits911{
    9, 0xE00, {0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000}, {0, 1, 2, 3, 5, 6, 7}};

// Conditional release of the supply switch: command bit and the bits 4-7 it needs.
struct ReleaseRule {
    uint32_t bit;
    uint16_t connected;
};
constexpr std::array<ReleaseRule, 3> kReleases{{{0x1000000, 0xC}, {0x2000000, 0xD}, {0x4000000, 0xE}}};

void ApplyField(uint16_t& word, const FieldRule& f, unsigned long cmd)
{
    for (size_t i = 0; i < f.bits.size(); ++i) {
        if (f.bits[i] != 0 && (cmd & f.bits[i]))
            word = static_cast<uint16_t>((word & ~f.fieldMask) | ((f.values[i] << f.shift) & f.fieldMask));
    }
}

} // namespace

void Cpd01CfgAndStatusCtrl::Reset()
{
    m_set0 = 0;
    m_set1 = 0;
    m_work = 0;
    m_active = 0;
    m_status = 0x448;
}

void Cpd01CfgAndStatusCtrl::Set(unsigned short mask)
{
    for (const auto& rule : kNibbleRules) {
        for (uint16_t bit : rule.order) {
            if (bit != 0 && (mask & bit))
                m_status = static_cast<uint16_t>((m_status & ~rule.nibbleMask) | bit);
        }
    }
}

short Cpd01CfgAndStatusCtrl::CalcOpcPinIndex(unsigned short pin)
{
    const int p = pin - 1;
    return static_cast<short>(10 * (p / 10) + 9 - p % 10);
}

void Cpd01CfgAndStatusCtrl::SetOpcCommandToArray(short pin, unsigned long cmd)
{
    if ((m_status & (kCpdSet0Chosen | kCpdSet1Chosen)) || pin < 1 || pin > 40)
        return;
    uint16_t& word = m_work[CalcOpcPinIndex(static_cast<unsigned short>(pin))];
    if (cmd == 0) {
        word = 0;
        return;
    }
    ApplyField(word, kBits01, cmd);
    ApplyField(word, kBits23, cmd);
    ApplyField(word, kBits45, cmd);
    for (const auto& r : kReleases) {
        if ((cmd & r.bit) && ((word >> 4) & 0xF) == r.connected)
            word &= static_cast<uint16_t>(~0x0C0);
    }
    ApplyField(word, kBits67, cmd);
    ApplyField(word, kBits911, cmd);
}

void Cpd01CfgAndStatusCtrl::SetOpcCommandToArrayAllPins(unsigned long cmd)
{
    for (short pin = 1; pin <= 40; ++pin)
        SetOpcCommandToArray(pin, cmd);
}

short Cpd01CfgAndStatusCtrl::GetCfgRegInUse() const
{
    if (m_status & kCpdActiveByCopy)
        return 2;
    if (m_status & kCpdActiveSet0)
        return 0;
    if (m_status & kCpdActiveSet1)
        return 1;
    return 8;
}

short Cpd01CfgAndStatusCtrl::CheckForCONTINUE_CFG_Mode(short reg) const
{
    switch (reg) {
    case 0:
        return (m_status & (kCpdSet0Empty | kCpdSet0Chosen)) ? 0 : 1;
    case 1:
        return (m_status & (kCpdSet1Empty | kCpdSet1Chosen)) ? 0 : 1;
    case 2:
        return (m_status & kCpdNoneActive) ? 0 : 1;
    default:
        return 0;
    }
}

short Cpd01CfgAndStatusCtrl::CheckMode(short mode, short reg) const
{
    switch (mode) {
    case kCpdContinueCfg:
        return CheckForCONTINUE_CFG_Mode(reg);
    case kCpdNewCfg:
        return CheckForNEW_CFG_Mode();
    case kCpdNewCfgOnlyPins:
        return CheckForNEW_CFG_ONLY_PINS_Mode(reg);
    default:
        return 0;
    }
}

short Cpd01CfgAndStatusCtrl::InitNewCrs(short mode, short reg)
{
    if (reg == -1)
        reg = GetCfgRegInUse();
    if (!CheckMode(mode, reg))
        return 0;
    if (mode == kCpdNewCfg) {
        m_work = 0;
    } else {
        switch (reg) {
        case 0:
            m_work = m_set0;
            break;
        case 1:
            m_work = m_set1;
            break;
        case 2:
            m_work = m_active;
            break;
        default:
            break;
        }
    }
    return 1;
}

short Cpd01CfgAndStatusCtrl::DesideRegisterToUse()
{
    constexpr uint16_t kPristine = kCpdNoneActive | kCpdSet0Empty | kCpdSet1Empty;
    if ((m_status & kPristine) == kPristine) {
        Set(0x1020);
        return 1;
    }
    const bool eq0 = CheckForEQUAL_TEST(0) && m_work == m_set0;
    const bool eq1 = CheckForEQUAL_TEST(1) && m_work == m_set1;
    const bool eqActive = CheckForEQUAL_TEST(2) && m_work == m_active;
    const short inUse = GetCfgRegInUse();

    if (!eq0 && !eq1 && !eqActive) {
        Set(inUse == 0 ? 0x2200 : 0x1020);
    } else if (eqActive) {
        // already active
    } else if (eq0) {
        if (inUse != 0)
            Set(kCpdActivateSet0);
    } else if (inUse != 1) {
        Set(kCpdActivateSet1);
    }
    return 1;
}
