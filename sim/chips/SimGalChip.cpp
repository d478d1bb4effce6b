#include "SimGalChip.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "SimSocket.h"

namespace simgal {
// name, protocol, fuses, inputs, terms, row bits, UES row/fuse/bits/reversed, arch bits, PES bits,
// edit/Vcc/GND socket pins, bit before clock, Std row-60 order.
const SimGalGeometry kGal16v8{
    "GAL16V8", SimGalProtocol::ParallelRow, 2194, 32, 64, 64, 32, 2056, 64, false, 82, 64, 12, 30, 20, false, false};
const SimGalGeometry kGal16v8Std{
    "GAL16V8 Std", SimGalProtocol::ParallelRow, 2194, 32, 64, 64, 32, 2056, 64, false, 82, 64, 12, 30, 20, false, true};
const SimGalGeometry kGal20v8{
    "GAL20V8", SimGalProtocol::ParallelRow, 2706, 40, 64, 64, 40, 2568, 64, false, 82, 64, 10, 32, 20, false, false};
const SimGalGeometry kGal20v8Std{
    "GAL20V8 Std", SimGalProtocol::ParallelRow, 2706, 40, 64, 64, 40, 2568, 64, false, 82, 64, 10, 32, 20, false, true};
const SimGalGeometry kGal22v10{
    "GAL22V10", SimGalProtocol::SerialRow, 5892, 44, 132, 132, 44, 5828, 64, false, 20, 132, 10, 32, 20, false, false};
const SimGalGeometry kAtf16v8{
    "ATF16V8", SimGalProtocol::ParallelRow, 2194, 32, 64, 64, 32, 2056, 64, false, 82, 64, 12, 30, 20, true, false};
const SimGalGeometry kAtf22v10{
    "ATF22V10", SimGalProtocol::SerialRow, 5892, 44, 132, 132, 44, 5828, 64, true, 20, 132, 10, 32, 20, false, false};

const SimGalGeometry kGal6001{
    "GAL6001", SimGalProtocol::Register6000, 8294, 78, 64, 119, 97, 8222, 72, false, 68, 119, 10, 32, 20, false, false};
const SimGalGeometry kAtf16v8cz{"ATF16V8CZ",
                                SimGalProtocol::ParallelRow,
                                2195,
                                32,
                                64,
                                64,
                                32,
                                2056,
                                64,
                                false,
                                82,
                                64,
                                12,
                                30,
                                20,
                                false,
                                false,
                                true,
                                59,
                                2194,
                                0};
const SimGalGeometry kAtf22v10cz{"ATF22V10CZ",
                                 SimGalProtocol::SerialRowCz,
                                 5893,
                                 44,
                                 132,
                                 132,
                                 44,
                                 5828,
                                 64,
                                 true,
                                 20,
                                 132,
                                 10,
                                 32,
                                 20,
                                 true,
                                 false,
                                 true,
                                 59,
                                 5892,
                                 46};

namespace {

// Architecture rows that are not pairs of swapped fuses: the 20RA10 from fuse 3209 down, the
// 20XV10 (fuse 1630, three runs of five up from 1620, 1610, 1600, three down from 1629, 1619,
// 1609), the 26V12 (four fuses 12 apart per output, from 7836 down to 7800).
std::vector<int> Arch20ra10()
{
    std::vector<int> f;
    for (int i = 0; i < 10; ++i)
        f.push_back(3209 - i);
    return f;
}

// The later 20RA10 (device code 0x61) shifts the same ten fuses from 3200 up.
std::vector<int> Arch20ra10Up()
{
    std::vector<int> f;
    for (int i = 0; i < 10; ++i)
        f.push_back(3200 + i);
    return f;
}

std::vector<int> Arch20xv10()
{
    std::vector<int> f = {1630};
    for (int base : {1620, 1610, 1600})
        for (int k = 0; k < 5; ++k)
            f.push_back(base + k);
    for (int top : {1629, 1619, 1609})
        for (int k = 0; k < 5; ++k)
            f.push_back(top - k);
    return f;
}

std::vector<int> Arch26v12()
{
    std::vector<int> f;
    for (int q = 0; q < 12; ++q)
        for (int base : {7836, 7824, 7812, 7800})
            f.push_back(base + q);
    return f;
}

} // namespace

// clang-format off
const SimGalGeometry kGal18v10{
    "GAL18V10", SimGalProtocol::SerialRow, 3540, 36, 96, 96, 44, 3476, 64, false, 20, 96, 12, 30, 20, false, false};
const SimGalGeometry kGal20ra10{
    "GAL20RA10", SimGalProtocol::SerialRow, 3274, 40, 80, 80, 40, 3210, 64, false, 10, 80, 10, 32, 20, false, false,
    false, 0, 0, 0, &Arch20ra10};
const SimGalGeometry kGal20ra10Up{
    "GAL20RA10 0x61", SimGalProtocol::SerialRow, 3274, 40, 80, 80, 40, 3210, 64, false, 10, 80, 10, 32, 20, false, false,
    false, 0, 0, 0, &Arch20ra10Up};
const SimGalGeometry kGal20xv10{
    "GAL20XV10", SimGalProtocol::SerialRow, 1671, 40, 40, 40, 44, 1631, 40, false, 31, 40, 10, 32, 20, false, false,
    false, 0, 0, 0, &Arch20xv10};
const SimGalGeometry kGal26cv12{
    "GAL26CV12", SimGalProtocol::SerialRow, 6432, 52, 122, 122, 52, 6368, 64, false, 24, 122, 8, 13, 27, false, false};
const SimGalGeometry kGal26v12{
    "GAL26V12", SimGalProtocol::SerialRow, 7912, 52, 150, 150, 52, 7848, 64, false, 48, 150, 8, 13, 27, false, false,
    false, 0, 0, 0, &Arch26v12};
// clang-format on

const SimGalGeometry* FindGeometry(std::string_view name)
{
    for (const SimGalGeometry* g :
         {&kGal16v8, &kGal16v8Std, &kGal20v8, &kGal20v8Std, &kGal22v10, &kAtf16v8, &kAtf22v10, &kGal6001, &kAtf16v8cz,
          &kAtf22v10cz, &kGal18v10, &kGal20ra10, &kGal20ra10Up, &kGal20xv10, &kGal26cv12, &kGal26v12})
        if (name == g->Name)
            return g;
    return nullptr;
}
} // namespace simgal

namespace {

constexpr SimLine kSclk{1, 2, 0};
constexpr SimLine kSdin{1, 2, 1};
constexpr SimLine kPv{1, 5, 1};
constexpr SimLine kRagClk{1, 7, 0};
constexpr SimLine kArch{2, 3, 1};
constexpr SimLine kPessave{1, 0, 0};
constexpr SimLine kClr{1, 0, 1};
constexpr SimLine kBe{1, 7, 1};
constexpr SimLine kAndBe{2, 4, 0}; // the AND line of the 6001/6002
constexpr SimLine kOr{2, 4, 1};
constexpr int kPesRow = 58;
constexpr int kArchRow = 60;
constexpr int kSecurityRow = 61;
constexpr int kEraseRow = 63;
constexpr double kVoltTolerance = 0.35;

// 6001/6002: the register's length, its AND-row marker and address, the rows beyond the array.
constexpr int kReg6000 = 119;
constexpr int kMarker6000 = 23;
constexpr int kPesRow6000 = 96;
constexpr int kSecurityRow6000 = 98;
constexpr int kOrRowBase = 1000; // OR row k is row kOrRowBase + k

// The 68 architecture fuses of the 6001/6002 in register order, built from their runs.
std::vector<int> Arch6000Fuses()
{
    std::vector<int> f = {8219, 8218};
    for (int v = 8155; v <= 8176; v += 3)
        f.push_back(v);
    for (int v = 8175; v >= 8154; v -= 3)
        f.push_back(v);
    for (int v = 8177; v >= 8156; v -= 3)
        f.push_back(v);
    for (int v = 8181; v <= 8217; v += 4) {
        f.push_back(v);
        f.push_back(v - 1);
    }
    for (int v = 8178; v <= 8214; v += 4)
        f.push_back(v);
    for (int v = 8215; v >= 8179; v -= 4)
        f.push_back(v);
    f.push_back(8220);
    f.push_back(8221);
    return f;
}

// The 82 bits of the 16V8/20V8 architecture row as the device shifts them: each entry the fuse
// offset from the first output XOR fuse (XOR n = +n, AC1 n = +72+n, PTD t = +80+t, SYN = +144,
// AC0 = +145).
std::vector<int> Row60Fuses(bool orderB)
{
    constexpr int kXor = 0, kAc1 = 72, kPtd = 80, kSyn = 144, kAc0 = 145;
    std::vector<int> f;
    auto run = [&](int base, int from, int n) {
        for (int i = 0; i < n; ++i)
            f.push_back(base + from + i);
    };
    if (!orderB) {
        run(kXor, 0, 4);
        f.push_back(kAc0);
        run(kAc1, 0, 4);
        run(kPtd, 0, 64);
        run(kAc1, 4, 4);
        f.push_back(kSyn);
        run(kXor, 4, 4);
    } else {
        run(kPtd, 0, 32);
        run(kXor, 0, 4);
        f.push_back(kAc0);
        run(kAc1, 0, 4);
        run(kAc1, 4, 4);
        f.push_back(kSyn);
        run(kXor, 4, 4);
        run(kPtd, 32, 32);
    }
    return f;
}

} // namespace

struct SimGalChip::Model {
    SimInstrument& inst;
    SimReadbackClaim readback; // the chip's output line
    const SimGalGeometry& g;
    SimGalParams p;
    std::vector<uint8_t> fuses;
    std::vector<int> archFuse; // fuse of each architecture-row bit
    bool secured = false;
    int stuckRow = -1;
    bool attached = true;

    // Pins and lines as last seen.
    bool sclk = false, ragClk = false, pv = false;
    int row = 0;
    std::vector<uint8_t> in;  // bits clocked in since the last strobe
    std::vector<uint8_t> out; // the row loaded for SDOUT
    int clocksOut = 0;
    bool outValid = false;
    bool outBeforeClock = false;
    std::vector<uint8_t> pes6000; // the 6001's PES row by register position
    uint64_t accumNs = 0;         // strobe time on the present write
    bool opDone = false;

    bool hostLow = false;     // the pulse output held active by the polarity line
    uint64_t hostStartNs = 0; // since when

    std::map<int, std::vector<uint8_t>> extraRows;  // bits last written to rows outside the array
    std::map<int, std::vector<uint8_t>> extraCells; // their cells where they hold no fuse
    unsigned erases = 0, rowsProgrammed = 0, refused = 0, overstressed = 0, readStrobes = 0;

    Model(SimInstrument& i, const SimGalGeometry& geo, SimGalParams params) : inst(i), g(geo), p(std::move(params))
    {
        fuses.assign(g.Fuses, 1);
        if (g.Protocol == SimGalProtocol::Register6000) {
            archFuse = Arch6000Fuses();
            SetPes6000(p.Pes);
        } else if (g.ArchOrder != nullptr) {
            archFuse = g.ArchOrder();
        } else if (g.Protocol == SimGalProtocol::ParallelRow) {
            const int archBase = g.UesFuse - 8;
            for (int off : Row60Fuses(g.Row60OrderB))
                archFuse.push_back(archBase + off);
        } else {
            const int archBase = g.Inputs * g.Terms;
            for (int j = 0; j < g.ArchBits / 2; ++j) {
                archFuse.push_back(archBase + 2 * j + 1);
                archFuse.push_back(archBase + 2 * j);
            }
        }
    }

    bool Line(SimLine l) const { return inst.LatchOutput(l.latch, l.cell, l.output); }
    bool Powered(const SimSocket& s) const
    {
        const double vcc = s.PinVolts(g.VccPin);
        return vcc >= p.VccMin && vcc <= p.VccMax && s.PinGrounded(g.GndPin);
    }
    bool EditMode(const SimSocket& s) const { return Powered(s) && s.PinVolts(g.EditPin) >= p.EditMin; }
    bool AtVolts(const SimSocket& s, double v) const { return std::fabs(s.PinVolts(g.EditPin) - v) <= kVoltTolerance; }

    // Fuse of shifted bit k of a row (-1: none); arch selects the architecture row.
    int FuseOf(int r, int k, bool arch) const
    {
        if (g.Protocol == SimGalProtocol::Register6000)
            return Fuse6000(r, BitsOf(arch) - 1 - k, arch);
        if (arch)
            return k < static_cast<int>(archFuse.size()) ? archFuse[static_cast<size_t>(k)] : -1;
        if (r >= 0 && r < g.Inputs && k < g.Terms)
            return k * g.Inputs + r;
        if (r == g.UesRow) {
            const int m = g.UesReversed ? g.RowBits - 1 - k : k;
            return m >= 0 && m < g.UesBits ? g.UesFuse + m : -1;
        }
        if (g.PowerDownRow != 0 && r == g.PowerDownRow && k == 0)
            return g.PowerDownFuse;
        return -1;
    }

    // 6001/6002: fuse of register position q of a row (AND rows 0-77 and 97, OR rows
    // kOrRowBase + 0-63, the architecture row), -1 for a position without one.
    int Fuse6000(int r, int q, bool arch) const
    {
        if (arch)
            return q >= 0 && q < static_cast<int>(archFuse.size()) ? archFuse[static_cast<size_t>(q)] : -1;
        if (r >= 0 && r < g.Inputs) {
            if (q >= 24 && q <= 87)
                return 114 * (87 - q) + r; // product term 87 - q
            if (q == 88)
                return 8076 + r;
            if (q >= 89 && q <= 98)
                return 7296 + r + 78 * (98 - q);
            return -1;
        }
        if (r == g.UesRow)
            return q >= 27 && q <= 98 ? g.UesFuse + (98 - q) : -1;
        if (r >= kOrRowBase && r < kOrRowBase + 64) {
            const int base = 7260 - 114 * (r - kOrRowBase);
            if (q >= 99 && q <= 118)
                return base + (118 - q);
            if (q >= 0 && q <= 15)
                return base + (35 - q);
        }
        return -1;
    }
    // Register position q: the bit clocked in q clocks before the last (0 when never clocked).
    uint8_t Reg(int q) const
    {
        return q < static_cast<int>(in.size()) ? in[in.size() - 1 - static_cast<size_t>(q)] : 0;
    }
    // The row the register selects: the marker with a 7-bit AND-row address, or an OR select
    // vector with exactly one 0; -1 for neither.
    int Decode6000() const
    {
        if (Reg(kMarker6000) != 0) {
            int a = 0;
            for (int b = 0; b < 7; ++b)
                a |= Reg(kMarker6000 - 1 - b) << b;
            return a;
        }
        int selected = -1;
        for (int k = 0; k < 64; ++k) {
            if (Reg(24 + k) == 0) {
                if (selected >= 0)
                    return -1;
                selected = kOrRowBase + k;
            }
        }
        return selected;
    }
    void SetPes6000(const std::vector<uint8_t>& bytes)
    {
        // PES bit 20 + i sits at position 98 - i (bit i of the given bytes); the rest reads 1.
        pes6000.assign(kReg6000, 1);
        for (int i = 0; i < 75; ++i) {
            const size_t byte = static_cast<size_t>(i / 8);
            pes6000[static_cast<size_t>(98 - i)] = byte < bytes.size() ? (bytes[byte] >> (i % 8)) & 1 : 0;
        }
    }

    int BitsOf(bool arch) const { return arch ? g.ArchBits : g.RowBits; }
    // Bits a write of the row takes.
    int WriteBits(int r, bool arch) const
    {
        return !arch && g.PowerDownRow != 0 && r == g.PowerDownRow ? 1 : BitsOf(arch);
    }
    // Address bits clocked in after the data of a write.
    int AddressTail(bool arch) const
    {
        if (arch)
            return 0;
        return g.Protocol == SimGalProtocol::SerialRow ? 6 : g.Protocol == SimGalProtocol::SerialRowCz ? 5 : 0;
    }
    int PesRow() const { return g.Protocol == SimGalProtocol::Register6000 ? kPesRow6000 : kPesRow; }
    int SecurityRow() const { return g.Protocol == SimGalProtocol::Register6000 ? kSecurityRow6000 : kSecurityRow; }

    void LoadRow(int r, bool arch)
    {
        out.clear();
        const bool pesOrPd = !arch && (r == PesRow() || (g.PowerDownRow != 0 && r == g.PowerDownRow));
        outBeforeClock = g.BitBeforeClock || (pesOrPd && g.PesBeforeClock);
        if (r == PesRow() && !arch) {
            for (int i = 0; i < g.PesBits; ++i) {
                if (g.Protocol == SimGalProtocol::Register6000) {
                    out.push_back(pes6000[static_cast<size_t>(kReg6000 - 1 - i)]);
                    continue;
                }
                const size_t byte = static_cast<size_t>(i / 8);
                out.push_back(byte < p.Pes.size() ? (p.Pes[byte] >> (i % 8)) & 1 : 0);
            }
        } else if (g.SecurityReadRow != 0 && r == g.SecurityReadRow && !arch) {
            out.assign(static_cast<size_t>(g.RowBits), secured ? 0 : 1);
        } else {
            const bool hidden = secured && r != g.UesRow;
            const auto cells = arch ? extraCells.end() : extraCells.find(r);
            for (int k = 0; k < BitsOf(arch); ++k) {
                const int f = FuseOf(r, k, arch);
                // A bit without a fuse reads as an erased cell unless it was programmed.
                uint8_t bit = 1;
                if (hidden)
                    bit = 1;
                else if (f >= 0)
                    bit = fuses[static_cast<size_t>(f)];
                else if (cells != extraCells.end() && k < static_cast<int>(cells->second.size()))
                    bit = cells->second[static_cast<size_t>(k)];
                out.push_back(bit);
            }
        }
        clocksOut = 0;
        outValid = true;
    }

    bool Sdout() const
    {
        if (!attached || !outValid)
            return true;
        const int index = outBeforeClock ? clocksOut : clocksOut - 1;
        if (index < 0 || index >= static_cast<int>(out.size()))
            return true;
        return out[static_cast<size_t>(index)] != 0;
    }

    // Row address of a serial device: the last six bits clocked in, least significant first.
    int SerialAddress() const
    {
        if (in.size() < 6)
            return -1;
        int a = 0;
        for (int b = 0; b < 6; ++b)
            a |= in[in.size() - 6 + static_cast<size_t>(b)] << b;
        return a;
    }
    // Row address of a 22V10CZ: five bits clocked in, bit 5 first; bit 0 stays on SDIN.
    int SerialCzAddress() const
    {
        if (in.size() < 5)
            return -1;
        int a = Line(kSdin) ? 1 : 0;
        for (int b = 0; b < 5; ++b)
            a |= in[in.size() - 1 - static_cast<size_t>(b)] << (b + 1);
        return a;
    }
    // The addressed row and whether it is the architecture row.
    std::pair<int, bool> Addressed() const
    {
        switch (g.Protocol) {
        case SimGalProtocol::ParallelRow:
            return {row, row == kArchRow};
        case SimGalProtocol::SerialRow:
            return Line(kArch) ? std::pair{-1, true} : std::pair{SerialAddress(), false};
        case SimGalProtocol::SerialRowCz:
            return Line(kArch) ? std::pair{-1, true} : std::pair{SerialCzAddress(), false};
        case SimGalProtocol::Register6000:
            return Line(kArch) ? std::pair{-1, true} : std::pair{Decode6000(), false};
        }
        return {-1, false};
    }

    // A 6001/6002 write: every position of the register that holds a cell of the row.
    void Program6000(int r, bool arch, uint64_t widthNs)
    {
        const uint64_t least = uint64_t{p.ProgramUs} * 1000;
        const bool over = widthNs > least * p.MaxPulseFactor;
        const int n = BitsOf(arch);
        ++rowsProgrammed;
        if (over)
            ++overstressed;
        if (r == stuckRow && !arch)
            return;
        for (int q = 0; q < n; ++q) {
            if (r == kPesRow6000 && !arch) {
                if (q >= 24 && q <= 98 && (over || Reg(q) == 0))
                    pes6000[static_cast<size_t>(q)] = 0;
                continue;
            }
            const int f = Fuse6000(r, q, arch);
            if (f >= 0 && (over || Reg(q) == 0))
                fuses[static_cast<size_t>(f)] = 0;
        }
    }

    void Program(int r, bool arch, const std::vector<uint8_t>& bits, uint64_t widthNs)
    {
        const uint64_t least = uint64_t{p.ProgramUs} * 1000;
        if (r == stuckRow && !arch)
            return;
        const bool outside = !arch && (r < 0 || r >= g.Inputs);
        if (outside)
            extraRows[r] = bits;
        for (int k = 0; k < static_cast<int>(bits.size()); ++k) {
            const int f = FuseOf(r, k, arch);
            if (f < 0) {
                if (outside && (bits[static_cast<size_t>(k)] == 0 || widthNs > least * p.MaxPulseFactor)) {
                    std::vector<uint8_t>& cells = extraCells[r];
                    cells.resize(std::max(cells.size(), bits.size()), 1);
                    cells[static_cast<size_t>(k)] = 0;
                }
                continue;
            }
            if (widthNs > least * p.MaxPulseFactor)
                fuses[static_cast<size_t>(f)] = 0; // overstressed: the row is lost
            else if (bits[static_cast<size_t>(k)] == 0)
                fuses[static_cast<size_t>(f)] = 0;
        }
        if (widthNs > least * p.MaxPulseFactor)
            ++overstressed;
        ++rowsProgrammed;
    }

    bool EraseLines() const
    {
        switch (g.Protocol) {
        case SimGalProtocol::ParallelRow:
            return row == kEraseRow;
        case SimGalProtocol::Register6000:
            return Line(kPessave) && Line(kArch) && Line(kBe) && Line(kClr) && Line(kAndBe) && Line(kOr);
        case SimGalProtocol::SerialRow:
        case SimGalProtocol::SerialRowCz:
            return Line(kPessave) && Line(kAndBe) && Line(kArch) && Line(kBe) && Line(kClr);
        }
        return false;
    }

    void Strobe(const SimSocket& s, uint64_t widthNs)
    {
        if (s.PulseOutput() != 1 || !s.PulseActiveLow() || !EditMode(s)) {
            if (pv)
                ++refused;
            return;
        }
        const auto [r, arch] = Addressed();
        if (!pv) {
            ++readStrobes;
            LoadRow(r, arch);
            in.clear();
            return;
        }
        outValid = false;
        accumNs += widthNs;
        if (opDone)
            return;
        if (EraseLines()) {
            if (!AtVolts(s, p.EraseVpp > 0 ? p.EraseVpp : p.Vpp)) {
                ++refused;
                return;
            }
            if (accumNs >= uint64_t{p.EraseUs} * 1000) {
                std::fill(fuses.begin(), fuses.end(), uint8_t{1});
                extraCells.clear();
                if (g.Protocol == SimGalProtocol::Register6000)
                    pes6000.assign(kReg6000, 1); // the PES goes with the array
                secured = false;
                ++erases;
                opDone = true;
            }
            return;
        }
        if (!AtVolts(s, p.Vpp)) {
            ++refused;
            return;
        }
        if (accumNs < uint64_t{p.ProgramUs} * 1000)
            return;
        opDone = true;
        if (r == SecurityRow() && !arch) {
            secured = true;
            return;
        }
        if (g.Protocol == SimGalProtocol::Register6000) {
            if ((!arch && r < 0) || in.size() < static_cast<size_t>(BitsOf(arch))) {
                ++refused;
                return;
            }
            Program6000(r, arch, accumNs);
            in.clear();
            return;
        }
        const int n = WriteBits(r, arch);
        // Data: the last n bits clocked in before the address bits that follow it.
        const size_t tail = static_cast<size_t>(AddressTail(arch));
        if (in.size() < static_cast<size_t>(n) + tail) {
            ++refused;
            return;
        }
        std::vector<uint8_t> bits(in.end() - static_cast<long>(tail) - n, in.end() - static_cast<long>(tail));
        Program(r, arch, bits, accumNs);
        in.clear();
    }

    // A new write operation starts: the strobe time counts afresh.
    void NewOperation()
    {
        accumNs = 0;
        opDone = false;
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (!attached)
            return;
        if (e.kind == SimEvent::PulseStart) {
            Strobe(s, s.PulseWidthNs());
            return;
        }
        if (e.kind != SimEvent::Latch)
            return;
        if (!Powered(s)) {
            outValid = false;
            in.clear();
        }
        const bool nowSclk = Line(kSclk), nowRag = Line(kRagClk), nowPv = Line(kPv);
        if (nowRag && !ragClk && g.Protocol == SimGalProtocol::ParallelRow) {
            row = s.DataRegister() & 0x3F;
            in.clear();
            outValid = false;
            NewOperation();
        }
        if (nowSclk && !sclk) {
            in.push_back(Line(kSdin) ? 1 : 0);
            ++clocksOut;
            NewOperation();
        }
        if (nowPv != pv)
            NewOperation();
        sclk = nowSclk;
        ragClk = nowRag;
        pv = nowPv;
        // Pulse output 1 idles at its active (low) level while the polarity line says active
        // high: the host times the strobe and it acts when the polarity returns.
        const bool nowHostLow = s.PulseOutput() == 1 && !s.PulseActiveLow() && !inst.PulseRunning();
        if (nowHostLow && !hostLow)
            hostStartNs = s.NowNs();
        else if (!nowHostLow && hostLow && s.PulseOutput() == 1)
            Strobe(s, s.NowNs() - hostStartNs);
        hostLow = nowHostLow;
    }
};

SimGalChip::SimGalChip(SimInstrument& instrument, const SimGalGeometry& geometry, SimGalParams params)
    : m(std::make_shared<Model>(instrument, geometry, std::move(params)))
{
    std::weak_ptr<Model> weak = m;
    m->readback = instrument.ClaimReadback(10, [weak]() {
        auto model = weak.lock();
        return model ? model->Sdout() : true;
    });
}

SimGalChip::~SimGalChip()
{
    m->attached = false;
    m->readback.Release();
}

void SimGalChip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }
const SimGalGeometry& SimGalChip::Geometry() const { return m->g; }
std::span<const uint8_t> SimGalChip::Fuses() const { return m->fuses; }
void SimGalChip::SetFuses(std::span<const uint8_t> fuses)
{
    std::copy_n(fuses.begin(), std::min(fuses.size(), m->fuses.size()), m->fuses.begin());
}
bool SimGalChip::Secured() const { return m->secured; }
std::vector<uint8_t> SimGalChip::PesNow() const
{
    std::vector<uint8_t> bytes(10, 0);
    for (int i = 0; i < 75 && !m->pes6000.empty(); ++i)
        bytes[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(m->pes6000[static_cast<size_t>(98 - i)] << (i % 8));
    return bytes;
}
void SimGalChip::SetSecured(bool on) { m->secured = on; }
void SimGalChip::SetStuckRow(int row) { m->stuckRow = row; }
void SimGalChip::SetPes(std::vector<uint8_t> pes)
{
    m->p.Pes = std::move(pes);
    if (m->g.Protocol == SimGalProtocol::Register6000)
        m->SetPes6000(m->p.Pes);
}
std::vector<uint8_t> SimGalChip::RowWritten(int row) const
{
    const auto it = m->extraRows.find(row);
    return it != m->extraRows.end() ? it->second : std::vector<uint8_t>{};
}
unsigned SimGalChip::Erases() const { return m->erases; }
unsigned SimGalChip::RowsProgrammed() const { return m->rowsProgrammed; }
unsigned SimGalChip::RefusedPulses() const { return m->refused; }
unsigned SimGalChip::OverstressedRows() const { return m->overstressed; }
unsigned SimGalChip::ReadStrobes() const { return m->readStrobes; }
void SimGalChip::ClearCounts() { m->erases = m->rowsProgrammed = m->refused = m->overstressed = m->readStrobes = 0; }
