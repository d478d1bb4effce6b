#include "SimCyPalceChip.h"

#include <algorithm>
#include <cmath>

#include "SimSocket.h"

namespace simcypalce {
// clang-format off
// name, inputs, fuses, XOR, signature, AC1, product-term disable, SYN, AC0, device rows of the
// inputs, Vcc/Vpp/GND pins.
const SimCyPalceGeometry kPalce16v8{"PALCE16V8", 32, 2194, 2048, 2056, 2120, 2128, 2192, 2193,
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
     30, 31},
    30, 14, 20};
const SimCyPalceGeometry kPalce20v8{"PALCE20V8", 40, 2706, 2560, 2568, 2632, 2640, 2704, 2705,
    {0, 1, 38, 39, 4, 5, 2, 3, 8, 9, 6, 7, 12, 13, 10, 11, 16, 17, 14, 15, 20, 21, 18, 19, 24, 25, 22, 23, 28, 29,
     26, 27, 34, 35, 30, 31, 36, 37, 32, 33},
    32, 12, 20};
// clang-format on
} // namespace simcypalce

namespace {
constexpr SimLine kSclk{1, 2, 0};
constexpr SimLine kSdin{1, 2, 1};
constexpr SimLine kRselOff{1, 0, 1}; // high: register select disabled
constexpr SimLine kRagClk{1, 7, 0};
constexpr int kUesRow = 40, kPtdRow = 42;
constexpr double kVoltTolerance = 0.35;
constexpr uint8_t kModeErase = 1, kModeProgram = 2, kModeRead = 3;
constexpr std::array<uint8_t, 8> kFixedRowBytes = {0x5A, 0xA5, 0x3C, 0xC3, 0x0F, 0xF0, 0x69, 0x96};

uint8_t Reverse8(uint8_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r | (((v >> i) & 1) << (7 - i)));
    return r;
}
} // namespace

struct SimCyPalceChip::Model {
    SimInstrument& inst;
    SimReadbackClaim readback; // the chip's output line
    const SimCyPalceGeometry& g;
    SimCyPalceParams p;
    std::array<std::array<uint8_t, 8>, 64> rows{};
    int selected = 0;
    uint8_t mode = 0, rowReg = 0, columnReg = 0, dataReg = 0;
    bool sclk = false, ragClk = false, activeLow = false;
    int outBit = -2; // -2: not reading; -1: byte latched, no clock yet
    uint8_t outByte = 0;
    unsigned erases = 0, bytes = 0, refused = 0;

    Model(SimInstrument& instrument, const SimCyPalceGeometry& geo, SimCyPalceParams params)
        : inst(instrument), g(geo), p(params)
    {
        auto& counter = rows[kCounterRow];
        counter = {static_cast<uint8_t>(p.Counter),
                   static_cast<uint8_t>(p.Counter >> 8),
                   static_cast<uint8_t>(p.Limit),
                   static_cast<uint8_t>(p.Limit >> 8),
                   0,
                   0,
                   0,
                   static_cast<uint8_t>(p.CfgBits << 4)};
        if (p.ReversedCounter) {
            for (int i = 0; i < 7; ++i)
                counter[static_cast<size_t>(i)] = Reverse8(counter[static_cast<size_t>(i)]);
            counter[2] = 0x26;
        }
        rows[kSignatureRow] = {'S', 'I', 'M', 'P', 'A', 'L', 'C', 'E'};
        rows[kArchRow][3] = static_cast<uint8_t>((p.CfgBits & 1) << 6 | ((p.CfgBits >> 1) & 1) << 7);
        rows[kArchRow][4] = static_cast<uint8_t>(((p.CfgBits >> 2) & 1) << 6 | ((p.CfgBits >> 3) & 1) << 7);
        rows[kFixedRow] = kFixedRowBytes;
    }

    bool Line() const { return outBit >= 0 ? ((outByte >> outBit) & 1) != 0 : true; }
    bool Powered(const SimSocket& s) const
    {
        const double vcc = s.PinVolts(g.VccPin);
        return vcc > 4.0 && vcc < 6.0 && s.PinGrounded(g.GndPin);
    }
    bool EditMode(const SimSocket& s) const
    {
        return Powered(s) && !s.Line(kRselOff) && s.PinVolts(g.VppPin) >= p.EditMin;
    }

    // Calls f(device row, byte, bit, fuse) for every fuse of the map.
    template <class F>
    void ForEachFuse(F f) const
    {
        for (int j = 0; j < 8; ++j) {
            for (int b = 0; b < 8; ++b) {
                const int term = 8 * (7 - b) + j;
                for (int i = 0; i < g.Inputs; ++i)
                    f(g.ArrayRow[static_cast<size_t>(i)], j, b, i + g.Inputs * term);
                f(kUesRow, j, b, g.UesFuse + 8 * j + (7 - b));
                f(kPtdRow, j, b, g.PtdFuse + term);
            }
        }
        for (int b = 0; b < 8; ++b) {
            f(kArchRow, 0, b, g.XorFuse + 7 - b);
            f(kArchRow, 1, b, g.Ac1Fuse + 7 - b);
        }
        f(kArchRow, 2, 6, g.SynFuse);
        f(kArchRow, 2, 7, g.Ac0Fuse);
    }

    void Shift(uint8_t bit)
    {
        switch (selected) {
        case 0:
            mode = static_cast<uint8_t>(((mode << 1) | bit) & 0x0F);
            break;
        case 1:
            rowReg = static_cast<uint8_t>(((rowReg << 1) | bit) & 0x3F);
            break;
        case 2:
            columnReg = static_cast<uint8_t>(((columnReg << 1) | bit) & 0x07);
            break;
        default:
            dataReg = static_cast<uint8_t>((dataReg >> 1) | bit << 7);
            break;
        }
    }

    void Pulse(const SimSocket& s)
    {
        if (s.PulseOutput() != 1 || s.PulseActiveLow())
            return;
        const bool vppOk = EditMode(s) && std::fabs(s.PinVolts(g.VppPin) - p.Vpp) <= kVoltTolerance;
        const uint64_t width = s.PulseWidthNs();
        if (!vppOk) {
            ++refused;
            return;
        }
        if (mode == kModeErase) {
            if (width >= uint64_t{p.EraseUs} * 1000) {
                for (int r = 0; r < 64; ++r)
                    if (r != kFixedRow)
                        rows[static_cast<size_t>(r)].fill(0);
                ++erases;
            }
            return;
        }
        if (mode != kModeProgram || rowReg == kFixedRow || width < uint64_t{p.ProgramUs} * 1000) {
            ++refused;
            return;
        }
        const bool over = width > uint64_t{p.ProgramUs} * 1000 * p.MaxPulseFactor;
        uint8_t& cell = rows[rowReg][columnReg];
        cell = static_cast<uint8_t>(cell | (over ? 0xFF : dataReg));
        ++bytes;
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (e.kind == SimEvent::PulseStart) {
            Pulse(s);
            return;
        }
        if (e.kind != SimEvent::Latch)
            return;
        const bool nowRag = s.Line(kRagClk);
        if (nowRag && !ragClk) {
            selected = s.DataRegister() & 3;
            outBit = -2;
        }
        ragClk = nowRag;
        // A read strobe latches the addressed byte for SDO.
        const bool low = s.PulseActiveLow();
        if (low && !activeLow && EditMode(s) && mode == kModeRead && selected == 3) {
            // A secured device shows its fuse rows erased.
            const bool hidden = (rows[kSecurityRow][0] & 1) != 0 && rowReg <= kPtdRow;
            outByte = hidden ? 0 : rows[rowReg][columnReg];
            outBit = -1;
        }
        activeLow = low;
        const bool nowSclk = s.Line(kSclk);
        if (nowSclk && !sclk && EditMode(s)) {
            if (outBit >= -1)
                outBit = std::min(outBit + 1, 7);
            else
                Shift(s.Line(kSdin) ? 1 : 0);
        }
        sclk = nowSclk;
    }
};

SimCyPalceChip::SimCyPalceChip(SimInstrument& instrument, const SimCyPalceGeometry& geometry, SimCyPalceParams params)
    : m(std::make_shared<Model>(instrument, geometry, params))
{
    std::weak_ptr<Model> weak = m;
    m->readback = instrument.ClaimReadback(10, [weak]() {
        auto model = weak.lock();
        return model ? model->Line() : true;
    });
}

SimCyPalceChip::~SimCyPalceChip() { m->readback.Release(); }

void SimCyPalceChip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }
const SimCyPalceGeometry& SimCyPalceChip::Geometry() const { return m->g; }

std::vector<uint8_t> SimCyPalceChip::Fuses() const
{
    std::vector<uint8_t> f(m->g.Fuses, 0);
    m->ForEachFuse([&](int row, int j, int b, int fuse) {
        f[static_cast<size_t>(fuse)] = (m->rows[static_cast<size_t>(row)][static_cast<size_t>(j)] >> b) & 1;
    });
    return f;
}

void SimCyPalceChip::SetFuses(const std::vector<uint8_t>& fuses)
{
    m->ForEachFuse([&](int row, int j, int b, int fuse) {
        uint8_t& byte = m->rows[static_cast<size_t>(row)][static_cast<size_t>(j)];
        const bool on = static_cast<size_t>(fuse) < fuses.size() && fuses[static_cast<size_t>(fuse)] != 0;
        byte = static_cast<uint8_t>(on ? byte | 1u << b : byte & ~(1u << b));
    });
}

std::array<uint8_t, 8> SimCyPalceChip::Row(int deviceRow) const { return m->rows[static_cast<size_t>(deviceRow)]; }
void SimCyPalceChip::SetRow(int deviceRow, const std::array<uint8_t, 8>& bytes)
{
    m->rows[static_cast<size_t>(deviceRow)] = bytes;
}
uint16_t SimCyPalceChip::Counter() const
{
    const auto& r = m->rows[kCounterRow];
    return static_cast<uint16_t>(r[0] | r[1] << 8);
}
bool SimCyPalceChip::Secured() const { return (m->rows[kSecurityRow][0] & 1) != 0; }
unsigned SimCyPalceChip::Erases() const { return m->erases; }
unsigned SimCyPalceChip::BytesProgrammed() const { return m->bytes; }
unsigned SimCyPalceChip::RefusedPulses() const { return m->refused; }
