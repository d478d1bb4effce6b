#include "SimPalce22Chip.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "SimBulkProgram.h"
#include "SimSocket.h"

namespace simpalce {
// clang-format off
// The PALCE22V10: 44 inputs, macrocells with 8 to 16 product terms plus the output enable, the
// reset term before the first and the preset term after the last (132 terms, fuse = 44 × term +
// input); S0 and S1 of each macrocell at 5808 + 2n and 5809 + 2n. Pins of the 24-pin part at
// the bottom of the socket: Vcc 32, GND 20, edit 11, programming 12.
const SimPalce22Geometry kPalce22v10{
    "PALCE22V10", 44, 10,
    {10, 11, 13, 15, 17, 17, 15, 13, 11, 10},
    2, {5808, 5809}, 2,
    {6, 14, 22, 46, 54, 70, 86, 102, 110, 126},
    5828, 6, 32, 20, 11, 12};
// The PALCE26V12: 52 inputs, twelve macrocells with 8 to 16 product terms (150 terms, fuse =
// 52 × term + input), four macrocell rows of twelve bits from 7800, 7812, 7824 and 7836. Vcc
// on 13 behind its clamp, GND 27, edit 9, programming 10.
const SimPalce22Geometry kPalce26v12{
    "PALCE26V12", 52, 12,
    {10, 9, 11, 13, 15, 17, 17, 15, 13, 11, 9, 10},
    4, {7800, 7812, 7824, 7836}, 1,
    {0, 11, 23, 36, 49, 62, 75, 88, 101, 114, 127, 139},
    7848, 8, 13, 27, 9, 10, {1, 7, 1}};
// clang-format on
} // namespace simpalce

namespace {
constexpr SimLine kClk{1, 0, 0};
constexpr SimLine kSdin{1, 0, 1};
constexpr SimLine kEdt{1, 5, 1};
constexpr SimLine kVp{1, 6, 0};
constexpr SimLine kRsr{2, 3, 1};
constexpr SimLine kBe{2, 4, 0};
constexpr SimLine kPv{2, 4, 1};
constexpr SimLine kBp{2, 5, 0};
constexpr int kExtraRow = 57, kIdRow = 58, kSecurityRow = 59, kMacroRow = 60;
constexpr double kVoltTolerance = 0.35;
} // namespace

struct SimPalce22Chip::Model {
    const SimPalce22Geometry& g;
    SimPalce22Params p;
    int terms = 0;
    std::vector<uint8_t> fuses;
    std::vector<int> firstTerm; // by output b
    bool secured = false;
    int stuckRow = -1, weakRow = -1, stuckFuse = -1;
    bool clk = false;
    int rowReg = 0;
    std::vector<uint8_t> column;
    SimBulkProgram bulk;
    std::vector<uint8_t> extraRow;
    unsigned spare = 0, erases = 0, rows = 0, refused = 0, badReads = 0;

    Model(const SimPalce22Geometry& geo, SimPalce22Params params) : g(geo), p(params)
    {
        terms = std::accumulate(g.TermsOf.begin(), g.TermsOf.begin() + g.Outputs, 0);
        fuses.assign(g.Fuses, 1);
        column.assign(static_cast<size_t>(terms), 0);
        firstTerm.assign(g.Outputs, 0);
        int t = 0;
        for (int i = 0; i < g.Outputs; ++i) {
            firstTerm[static_cast<size_t>(g.Outputs - 1 - i)] = t;
            t += g.TermsOf[static_cast<size_t>(i)];
        }
    }

    bool Powered(const SimSocket& s) const
    {
        const double vcc = s.PinVolts(g.VccPin);
        const bool released = g.Lvcc.latch == 0 || s.Line(g.Lvcc);
        return released && vcc > 4.0 && vcc < 6.0 && s.PinGrounded(g.GndPin);
    }
    bool EditMode(const SimSocket& s) const { return Powered(s) && s.Line(kEdt) && s.PinVolts(g.EditPin) >= p.EditMin; }
    bool AtVpp(const SimSocket& s, int pin) const { return std::fabs(s.PinVolts(pin) - p.Vpp) <= kVoltTolerance; }
    int MacroFuse(int m, int b) const
    {
        return g.MacroFirst[static_cast<size_t>(m)] + g.MacroStride * (g.Outputs - 1 - b);
    }
    uint8_t Cell(int f, int r, const SimSocket& s) const
    {
        if (r == weakRow && s.PinVolts(g.VccPin) > 5.25)
            return 1;
        return fuses[static_cast<size_t>(f)];
    }
    // Column bit of product term t.
    uint8_t TermBit(int t) const { return column[static_cast<size_t>(terms - 1 - t)]; }

    std::optional<uint16_t> Output(const SimSocket& s)
    {
        if (!EditMode(s) || s.Line(kPv) || s.Line(kVp))
            return std::nullopt;
        const auto all = static_cast<uint16_t>((1u << g.Outputs) - 1);
        if (rowReg == kIdRow)
            return static_cast<uint16_t>((all & ~(0xFu << g.IdShift)) | (p.IdCode & 0xFu) << g.IdShift);
        if (rowReg >= kMacroRow && rowReg < kMacroRow + g.MacroRows) {
            uint16_t word = 0;
            for (int b = 0; b < g.Outputs; ++b)
                word = static_cast<uint16_t>(word | Cell(MacroFuse(rowReg - kMacroRow, b), rowReg, s) << b);
            return word;
        }
        if (rowReg >= g.Inputs || secured)
            return all;
        uint16_t word = 0;
        for (int b = 0; b < g.Outputs; ++b) {
            const int first = firstTerm[static_cast<size_t>(b)];
            const int count = g.TermsOf[static_cast<size_t>(g.Outputs - 1 - b)];
            int selected = -1, hits = 0;
            for (int t = first; t < first + count; ++t) {
                if (TermBit(t) != 0) {
                    selected = t;
                    ++hits;
                }
            }
            uint8_t bit = 1;
            if (hits > 1) {
                ++badReads;
                bit = 0;
            } else if (hits == 1) {
                bit = Cell(g.Inputs * selected + rowReg, rowReg, s);
            }
            word = static_cast<uint16_t>(word | bit << b);
        }
        return word;
    }

    void Program(int r, bool over)
    {
        ++rows;
        if (r == kSecurityRow) {
            secured = true;
            return;
        }
        if (r == kExtraRow) {
            extraRow.assign(static_cast<size_t>(terms), 0);
            for (int t = 0; t < terms; ++t)
                extraRow[static_cast<size_t>(t)] = TermBit(t);
            return;
        }
        if (r == stuckRow)
            return;
        if (r < g.Inputs) {
            for (int t = 0; t < terms; ++t)
                if (over || TermBit(t) == 0)
                    fuses[static_cast<size_t>(g.Inputs * t + r)] = 0;
            return;
        }
        if (r >= kMacroRow && r < kMacroRow + g.MacroRows) {
            std::vector<bool> macro(static_cast<size_t>(terms), false);
            for (int b = 0; b < g.Outputs; ++b) {
                const uint8_t k = g.MacroPos[static_cast<size_t>(b)];
                macro[k] = true;
                if (over || column[k] == 0)
                    fuses[static_cast<size_t>(MacroFuse(r - kMacroRow, b))] = 0;
            }
            for (int k = 0; k < terms; ++k)
                if (!macro[static_cast<size_t>(k)] && (over || column[static_cast<size_t>(k)] == 0))
                    ++spare;
            return;
        }
        --rows;
        ++refused;
    }

    void Pulse(const SimSocket& s)
    {
        if (s.PulseOutput() != 1 || s.PulseActiveLow())
            return;
        const bool ok = EditMode(s) && AtVpp(s, g.EditPin) && AtVpp(s, g.ProgramPin) && s.Line(kVp) && s.Line(kPv);
        if (!ok) {
            ++refused;
            return;
        }
        const uint64_t width = s.PulseWidthNs();
        if (s.Line(kBe)) {
            if (width >= uint64_t{p.EraseUs} * 1000) {
                const uint8_t held = stuckFuse >= 0 ? fuses[static_cast<size_t>(stuckFuse)] : 1;
                std::fill(fuses.begin(), fuses.end(), uint8_t{1});
                if (stuckFuse >= 0)
                    fuses[static_cast<size_t>(stuckFuse)] = held;
                secured = false;
                ++erases;
            }
            return;
        }
        if (width >= uint64_t{p.ProgramUs} * 1000)
            Program(rowReg, width > uint64_t{p.ProgramUs} * 1000 * p.MaxPulseFactor);
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (e.kind == SimEvent::PulseStart) {
            Pulse(s);
            return;
        }
        if (e.kind != SimEvent::Latch)
            return;
        const bool nowClk = s.Line(kClk);
        if (nowClk && !clk && Powered(s)) {
            const uint8_t bit = s.Line(kSdin) ? 1 : 0;
            if (s.Line(kRsr)) {
                rowReg = (rowReg >> 1) | (bit << 5);
            } else {
                column.erase(column.begin());
                column.push_back(bit);
            }
        }
        clk = nowClk;
        bulk.Follow(s, s.Line(kBp), EditMode(s) && AtVpp(s, g.ProgramPin) && s.Line(kVp), fuses);
    }
};

SimPalce22Chip::SimPalce22Chip(const SimPalce22Geometry& geometry, SimPalce22Params params)
    : m(std::make_unique<Model>(geometry, params))
{
}
SimPalce22Chip::~SimPalce22Chip() = default;

void SimPalce22Chip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }
std::optional<uint16_t> SimPalce22Chip::Output(const SimSocket& socket) { return m->Output(socket); }
const SimPalce22Geometry& SimPalce22Chip::Geometry() const { return m->g; }
std::span<const uint8_t> SimPalce22Chip::Fuses() const { return m->fuses; }
void SimPalce22Chip::SetFuses(std::span<const uint8_t> fuses)
{
    std::copy_n(fuses.begin(), std::min(fuses.size(), m->fuses.size()), m->fuses.begin());
}
bool SimPalce22Chip::Secured() const { return m->secured; }
void SimPalce22Chip::SetStuckRow(int row) { m->stuckRow = row; }
void SimPalce22Chip::SetWeakRow(int row) { m->weakRow = row; }
void SimPalce22Chip::SetStuckFuse(int fuse)
{
    m->stuckFuse = fuse >= 0 && static_cast<size_t>(fuse) < m->fuses.size() ? fuse : -1;
}
std::vector<uint8_t> SimPalce22Chip::ExtraRowWritten() const { return m->extraRow; }
unsigned SimPalce22Chip::SpareCellsProgrammed() const { return m->spare; }
unsigned SimPalce22Chip::Erases() const { return m->erases; }
unsigned SimPalce22Chip::BulkPrograms() const { return m->bulk.Done(); }
unsigned SimPalce22Chip::RowsProgrammed() const { return m->rows; }
unsigned SimPalce22Chip::RefusedPulses() const { return m->refused + m->bulk.Refused(); }
unsigned SimPalce22Chip::BadReads() const { return m->badReads; }
