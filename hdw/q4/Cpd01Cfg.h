// Bookkeeping of the CPD01 pin-driver chip: per-pin opcode words, the two
// register sets, the active configuration and what must be sent next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 40 pin opcode words of one configuration (12 bits used per word).
class OpcCfgStatusArray {
public:
    static constexpr int kPins = 40;

    OpcCfgStatusArray() = default;
    OpcCfgStatusArray(const OpcCfgStatusArray& other) = default;
    OpcCfgStatusArray& operator=(const OpcCfgStatusArray& other) = default;
    OpcCfgStatusArray& operator=(unsigned short w)
    {
        m_words.fill(w);
        return *this;
    }
    int operator==(const OpcCfgStatusArray& other) const { return m_words == other.m_words ? 1 : 0; }
    int operator!=(const OpcCfgStatusArray& other) const { return m_words == other.m_words ? 0 : 1; }

    uint16_t& operator[](int index) { return m_words[static_cast<std::size_t>(index)]; }
    uint16_t operator[](int index) const { return m_words[static_cast<std::size_t>(index)]; }

private:
    std::array<uint16_t, kPins> m_words{};
};

// Status word bits, one one-hot value per nibble.
enum : uint16_t {
    kCpdActiveSet0 = 0x1,
    kCpdActiveSet1 = 0x2,
    kCpdActiveByCopy = 0x4,
    kCpdNoneActive = 0x8,
    kCpdSet0Loaded = 0x10,
    kCpdSet0Chosen = 0x20,
    kCpdSet0Empty = 0x40,
    kCpdSet1Loaded = 0x100,
    kCpdSet1Chosen = 0x200,
    kCpdSet1Empty = 0x400,
    kCpdActivateSet0 = 0x1000,
    kCpdActivateSet1 = 0x2000,
    kCpdActivationDone = 0x4000,
};

// Modes of InitNewCrs and SetCpdPinsActive.
enum : short { kCpdContinueCfg = 1, kCpdNewCfg = 2, kCpdNewCfgOnlyPins = 3 };

class Cpd01CfgAndStatusCtrl {
public:
    Cpd01CfgAndStatusCtrl() { Reset(); }

    void Reset();
    void Set(unsigned short mask);
    short operator=(unsigned short mask)
    {
        Set(mask);
        return static_cast<short>(m_status);
    }
    unsigned short operator&(unsigned short mask) const { return m_status & mask; }
    unsigned short GetStatus() const { return m_status; }

    static short CalcOpcPinIndex(unsigned short pin);
    void SetOpcCommandToArray(short pin, unsigned long cmd);
    void SetOpcCommandToArrayAllPins(unsigned long cmd);

    short GetCfgRegInUse() const;
    short CheckForCONTINUE_CFG_Mode(short reg) const;
    short CheckForNEW_CFG_Mode() const { return 1; }
    short CheckForNEW_CFG_ONLY_PINS_Mode(short reg) const { return CheckForCONTINUE_CFG_Mode(reg); }
    short CheckForEQUAL_TEST(short reg) const { return CheckForCONTINUE_CFG_Mode(reg); }
    short CheckMode(short mode, short reg) const;
    short InitNewCrs(short mode, short reg);
    short DesideRegisterToUse();

    OpcCfgStatusArray& WorkingArray() { return m_work; }
    OpcCfgStatusArray& RegisterSetCopy(int reg) { return reg == 0 ? m_set0 : m_set1; }
    OpcCfgStatusArray& ActiveCopy() { return m_active; }

private:
    uint16_t m_status = 0;
    OpcCfgStatusArray m_work;
    OpcCfgStatusArray m_set0;
    OpcCfgStatusArray m_set1;
    OpcCfgStatusArray m_active;
};
