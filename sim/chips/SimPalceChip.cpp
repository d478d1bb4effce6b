#include "SimPalceChip.h"

#include <algorithm>
#include <cmath>

#include "SimBulkProgram.h"
#include "SimSocket.h"

namespace simpalce {
// name, inputs, fuses, XOR, signature, AC1, product-term disable, SYN, AC0, Vcc/Vpp/id/GND pins.
const SimPalceGeometry kPalce16v8{"PALCE16V8", 32, 2194, 2048, 2056, 2120, 2128, 2192, 2193, 30, 13, 0, 20};
const SimPalceGeometry kPalce20v8{"PALCE20V8", 40, 2706, 2560, 2568, 2632, 2640, 2704, 2705, 32, 11, 10, 20};
// Rows 0-47 the array (fuse = 48 × product term + input), row 48 80 fuses from 3862, row 49 no
// fuses; rows 60-63 the macrocell bits 3840-3849, 3850-3859, 3860 and 3861.
const SimPalceGeometry kPalce24v10{"PALCE24V10", 48, 3942, 3840, 3862, 3850, 0,         3860,     3861,
                                   13,           9,  8,    27,   10,   80,   {2, 3, 1}, {2, 4, 0}};
} // namespace simpalce

namespace {
constexpr SimLine kClk{1, 0, 0};
constexpr SimLine kSdin{1, 0, 1};
constexpr SimLine kMode4{1, 6, 0};
constexpr SimLine kMode5{1, 6, 1};
constexpr SimLine kMode6{1, 7, 0};
constexpr SimLine kMode7{1, 7, 1};
constexpr int kIdRow = 58, kSecurityRow = 59, kExtraRow = 57;
constexpr double kVoltTolerance = 0.35;
} // namespace

struct SimPalceChip::Model {
    const SimPalceGeometry& g;
    SimPalceParams p;
    std::vector<uint8_t> fuses;
    bool secured = false;
    int stuckRow = -1, weakRow = -1;
    int mode = 0;
    bool clk = false;
    int rowReg = 0;
    std::vector<uint8_t> column; // bits shifted in, the last at position 0
    int readStep = 0;
    SimBulkProgram bulk;
    std::vector<uint8_t> extraRow;
    unsigned erases = 0, rows = 0, refused = 0, badReads = 0;

    Model(const SimPalceGeometry& geo, SimPalceParams params) : g(geo), p(params) { fuses.assign(g.Fuses, 1); }

    static bool Line(const SimSocket& s, SimLine l) { return s.Line(l); }
    bool Powered(const SimSocket& s) const
    {
        const double vcc = s.PinVolts(g.VccPin);
        const bool released = g.Lvcc.latch == 0 || s.Line(g.Lvcc);
        return released && vcc > 4.0 && vcc < 6.0 && s.PinGrounded(g.GndPin);
    }
    bool EditMode(const SimSocket& s) const { return Powered(s) && s.PinVolts(g.VppPin) >= p.EditMin; }
    uint8_t Position(int q) const
    {
        return q < static_cast<int>(column.size()) ? column[column.size() - 1 - static_cast<size_t>(q)] : 0;
    }
    // Fuse of product term t of an array, signature or disable row (-1: none).
    int TermFuse(int r, int t) const
    {
        if (r < g.Inputs)
            return g.Inputs * t + r;
        if (r == g.Inputs)
            return g.UesFuse + t;
        if (r == g.Inputs + 1 && g.PtdFuse != 0)
            return g.PtdFuse + t;
        return -1;
    }
    // Fuse of bit n of rows 60-63 (-1: none).
    int ByteFuse(int r, int n) const
    {
        switch (r) {
        case 60:
            return n < g.Outputs ? g.XorFuse + n : -1;
        case 61:
            return n < g.Outputs ? g.Ac1Fuse + n : -1;
        case 62:
            return n == 0 ? g.SynFuse : -1;
        case 63:
            return n == 0 ? g.Ac0Fuse : -1;
        default:
            return -1;
        }
    }
    uint8_t Cell(int f, int r, const SimSocket& s) const
    {
        if (f < 0)
            return 1;
        if (r == weakRow && s.PinVolts(g.VccPin) > 5.25)
            return 1;
        return fuses[static_cast<size_t>(f)];
    }

    std::optional<uint16_t> Output(const SimSocket& s)
    {
        if (!Powered(s))
            return std::nullopt;
        if (g.IdPin != 0 && s.PinVolts(g.IdPin) >= p.IdMin)
            return p.Id;
        if (mode != 4 || !EditMode(s))
            return std::nullopt;
        if (rowReg == kIdRow && g.IdPin == 0)
            return s.PinVolts(g.VppPin) >= p.IdMin ? std::optional<uint16_t>(p.Id) : std::nullopt;
        const int top = g.Outputs - 1;
        auto byte = static_cast<uint16_t>((1u << g.Outputs) - 1);
        if (rowReg < g.Inputs + 2) {
            for (int q = 0; q < g.Terms; ++q) {
                if (Position(q) != (q % 8 == 0 ? 1 : 0)) {
                    ++badReads;
                    return 0x00;
                }
            }
            if (secured)
                return byte;
            byte = 0;
            for (int b = 0; b < g.Outputs; ++b)
                byte = static_cast<uint16_t>(byte | Cell(TermFuse(rowReg, 8 * (top - b) + (readStep & 7)), rowReg, s)
                                                        << b);
        } else if (rowReg >= 60) {
            for (int n = 0; n < g.Outputs; ++n)
                if (Cell(ByteFuse(rowReg, n), rowReg, s) == 0)
                    byte = static_cast<uint16_t>(byte & ~(1u << (top - n)));
        }
        return byte;
    }

    void Program(int r, uint64_t widthNs)
    {
        ++rows;
        const bool over = widthNs > uint64_t{p.ProgramUs} * 1000 * p.MaxPulseFactor;
        if (r == kSecurityRow) {
            secured = true;
            return;
        }
        if (r == kExtraRow) {
            extraRow.assign(g.Terms, 0);
            for (int q = 0; q < g.Terms; ++q)
                extraRow[static_cast<size_t>(q)] = Position(q);
            return;
        }
        if (r == stuckRow)
            return;
        for (int q = 0; q < g.Terms; ++q) {
            int f = -1;
            if (r < g.Inputs + 2)
                f = TermFuse(r, q);
            else if (r >= 60 && q % 8 == 7)
                f = ByteFuse(r, (q - 7) / 8);
            if (f >= 0 && (over || Position(q) == 0))
                fuses[static_cast<size_t>(f)] = 0;
        }
    }

    void Pulse(const SimSocket& s)
    {
        if (s.PulseOutput() != 1 || s.PulseActiveLow())
            return;
        const bool vppOk = EditMode(s) && std::fabs(s.PinVolts(g.VppPin) - p.Vpp) <= kVoltTolerance && Line(s, g.Vppl);
        const uint64_t width = s.PulseWidthNs();
        if (mode == 3) {
            if (!vppOk) {
                ++refused;
                return;
            }
            if (width >= uint64_t{p.ProgramUs} * 1000)
                Program(rowReg, width);
        } else if (mode == 0) {
            if (!vppOk) {
                ++refused;
                return;
            }
            if (width >= uint64_t{p.EraseUs} * 1000) {
                std::fill(fuses.begin(), fuses.end(), uint8_t{1});
                secured = false;
                ++erases;
            }
        }
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (e.kind == SimEvent::PulseStart) {
            Pulse(s);
            return;
        }
        if (e.kind != SimEvent::Latch)
            return;
        const int now = (Line(s, kMode4) ? 1 : 0) | (Line(s, kMode5) ? 2 : 0) | (Line(s, kMode6) ? 4 : 0) |
                        (Line(s, kMode7) ? 8 : 0);
        if (now != mode) {
            if (now == 4)
                readStep = 0;
            if (now == 2)
                column.clear();
            mode = now;
        }
        const bool nowClk = Line(s, kClk);
        if (nowClk && !clk && Powered(s)) {
            const uint8_t bit = Line(s, kSdin) ? 1 : 0;
            if (mode == 1)
                rowReg = ((rowReg << 1) | bit) & 0x3F;
            else if (mode == 2)
                column.push_back(bit);
            else if (mode == 4)
                ++readStep;
        }
        clk = nowClk;
        // Bulk program: mode 14.
        bulk.Follow(s, mode == 14, EditMode(s) && std::fabs(s.PinVolts(g.VppPin) - p.Vpp) <= kVoltTolerance, fuses);
    }
};

SimPalceChip::SimPalceChip(const SimPalceGeometry& geometry, SimPalceParams params)
    : m(std::make_unique<Model>(geometry, params))
{
}
SimPalceChip::~SimPalceChip() = default;

void SimPalceChip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }
std::optional<uint16_t> SimPalceChip::Output(const SimSocket& socket) { return m->Output(socket); }
int SimPalceChip::Width() const { return m->g.Outputs > 8 ? 16 : 8; }
const SimPalceGeometry& SimPalceChip::Geometry() const { return m->g; }
std::span<const uint8_t> SimPalceChip::Fuses() const { return m->fuses; }
void SimPalceChip::SetFuses(std::span<const uint8_t> fuses)
{
    std::copy_n(fuses.begin(), std::min(fuses.size(), m->fuses.size()), m->fuses.begin());
}
bool SimPalceChip::Secured() const { return m->secured; }
void SimPalceChip::SetStuckRow(int row) { m->stuckRow = row; }
void SimPalceChip::SetWeakRow(int row) { m->weakRow = row; }
std::vector<uint8_t> SimPalceChip::ExtraRowWritten() const { return m->extraRow; }
unsigned SimPalceChip::Erases() const { return m->erases; }
unsigned SimPalceChip::BulkPrograms() const { return m->bulk.Done(); }
unsigned SimPalceChip::RowsProgrammed() const { return m->rows; }
unsigned SimPalceChip::RefusedPulses() const { return m->refused + m->bulk.Refused(); }
unsigned SimPalceChip::BadReads() const { return m->badReads; }
