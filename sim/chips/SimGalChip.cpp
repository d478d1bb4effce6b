#include "SimGalChip.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "SimSocket.h"

namespace simgal {
// name, protocol, fuses, inputs, terms, row bits, UES row/fuse/bits/reversed, arch bits, PES bits,
// edit/Vcc/GND socket pins, bit before clock, Std row-60 order.
const SimGalGeometry kGal16v8{"GAL16V8", SimGalProtocol::ParallelRow, 2194, 32, 64, 64, 32, 2056, 64, false, 82, 64,
                              12, 30, 20, false, false};
const SimGalGeometry kGal16v8Std{"GAL16V8 Std", SimGalProtocol::ParallelRow, 2194, 32, 64, 64, 32, 2056, 64, false,
                                 82, 64, 12, 30, 20, false, true};
const SimGalGeometry kGal20v8{"GAL20V8", SimGalProtocol::ParallelRow, 2706, 40, 64, 64, 40, 2568, 64, false, 82, 64,
                              10, 32, 20, false, false};
const SimGalGeometry kGal20v8Std{"GAL20V8 Std", SimGalProtocol::ParallelRow, 2706, 40, 64, 64, 40, 2568, 64, false,
                                 82, 64, 10, 32, 20, false, true};
const SimGalGeometry kGal22v10{"GAL22V10", SimGalProtocol::SerialRow, 5892, 44, 132, 132, 44, 5828, 64, false, 20, 132,
                               10, 32, 20, false, false};
const SimGalGeometry kAtf16v8{"ATF16V8", SimGalProtocol::ParallelRow, 2194, 32, 64, 64, 32, 2056, 64, false, 82, 64,
                              12, 30, 20, true, false};
const SimGalGeometry kAtf22v10{"ATF22V10", SimGalProtocol::SerialRow, 5892, 44, 132, 132, 44, 5828, 64, true, 20, 132,
                               10, 32, 20, false, false};

const SimGalGeometry *FindGeometry(std::string_view name)
{
    for (const SimGalGeometry *g : {&kGal16v8, &kGal16v8Std, &kGal20v8, &kGal20v8Std, &kGal22v10, &kAtf16v8, &kAtf22v10})
        if (name == g->Name)
            return g;
    return nullptr;
}
}  // namespace simgal

namespace {

constexpr SimLine kSclk{1, 2, 0};
constexpr SimLine kSdin{1, 2, 1};
constexpr SimLine kPv{1, 5, 1};
constexpr SimLine kRagClk{1, 7, 0};
constexpr SimLine kArch{2, 3, 1};
constexpr SimLine kPessave{1, 0, 0};
constexpr SimLine kClr{1, 0, 1};
constexpr SimLine kBe{1, 7, 1};
constexpr SimLine kAndBe{2, 4, 0};
constexpr int kPesRow = 58;
constexpr int kArchRow = 60;
constexpr int kSecurityRow = 61;
constexpr int kEraseRow = 63;
constexpr double kVoltTolerance = 0.35;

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

}  // namespace

struct SimGalChip::Model {
    SimInstrument &inst;
    const SimGalGeometry &g;
    SimGalParams p;
    std::vector<uint8_t> fuses;
    std::vector<int> archFuse;  // fuse of each architecture-row bit
    bool secured = false;
    int stuckRow = -1;
    bool attached = true;

    // Pins and lines as last seen.
    bool sclk = false, ragClk = false, pv = false;
    int row = 0;
    std::vector<uint8_t> in;   // bits clocked in since the last strobe
    std::vector<uint8_t> out;  // the row loaded for SDOUT
    int clocksOut = 0;
    bool outValid = false;
    uint64_t accumNs = 0;      // strobe time on the present write
    bool opDone = false;

    std::map<int, std::vector<uint8_t>> extraRows;  // rows written that hold no fuse
    unsigned erases = 0, rowsProgrammed = 0, refused = 0, overstressed = 0, readStrobes = 0;

    Model(SimInstrument &i, const SimGalGeometry &geo, SimGalParams params) : inst(i), g(geo), p(std::move(params))
    {
        fuses.assign(g.Fuses, 1);
        if (g.Protocol == SimGalProtocol::ParallelRow) {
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
    bool Powered(const SimSocket &s) const
    {
        return std::fabs(s.PinVolts(g.VccPin) - 5.0) < 0.6 && s.PinGrounded(g.GndPin);
    }
    bool EditMode(const SimSocket &s) const { return Powered(s) && s.PinVolts(g.EditPin) >= p.EditMin; }
    bool AtVolts(const SimSocket &s, double v) const { return std::fabs(s.PinVolts(g.EditPin) - v) <= kVoltTolerance; }

    // Fuse of shifted bit k of a row (-1: none); arch selects the architecture row.
    int FuseOf(int r, int k, bool arch) const
    {
        if (arch)
            return k < static_cast<int>(archFuse.size()) ? archFuse[static_cast<size_t>(k)] : -1;
        if (r >= 0 && r < g.Inputs && k < g.Terms)
            return k * g.Inputs + r;
        if (r == g.UesRow) {
            const int m = g.UesReversed ? g.RowBits - 1 - k : k;
            return m >= 0 && m < g.UesBits ? g.UesFuse + m : -1;
        }
        return -1;
    }
    int BitsOf(bool arch) const { return arch ? g.ArchBits : g.RowBits; }
    bool IsArch(int r) const
    {
        return g.Protocol == SimGalProtocol::ParallelRow ? r == kArchRow : Line(kArch);
    }

    void LoadRow(int r, bool arch)
    {
        out.clear();
        if (r == kPesRow && !arch) {
            for (int i = 0; i < g.PesBits; ++i) {
                const size_t byte = static_cast<size_t>(i / 8);
                out.push_back(byte < p.Pes.size() ? (p.Pes[byte] >> (i % 8)) & 1 : 0);
            }
        } else {
            const bool hidden = secured && r != g.UesRow;
            for (int k = 0; k < BitsOf(arch); ++k) {
                const int f = FuseOf(r, k, arch);
                // A bit without a fuse reads as an erased cell.
                out.push_back(f < 0 || hidden ? 1 : fuses[static_cast<size_t>(f)]);
            }
        }
        clocksOut = 0;
        outValid = true;
    }

    bool Sdout() const
    {
        if (!attached || !outValid)
            return true;
        const int index = g.BitBeforeClock ? clocksOut : clocksOut - 1;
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

    void Program(int r, bool arch, const std::vector<uint8_t> &bits, uint64_t widthNs)
    {
        const uint64_t least = uint64_t{p.ProgramUs} * 1000;
        if (r == stuckRow && !arch)
            return;
        if (!arch && FuseOf(r, 0, false) < 0)
            extraRows[r] = bits;
        for (int k = 0; k < static_cast<int>(bits.size()); ++k) {
            const int f = FuseOf(r, k, arch);
            if (f < 0)
                continue;
            if (widthNs > least * p.MaxPulseFactor)
                fuses[static_cast<size_t>(f)] = 0;  // overstressed: the row is lost
            else if (bits[static_cast<size_t>(k)] == 0)
                fuses[static_cast<size_t>(f)] = 0;
        }
        if (widthNs > least * p.MaxPulseFactor)
            ++overstressed;
        ++rowsProgrammed;
    }

    void Strobe(const SimSocket &s)
    {
        if (s.PulseOutput() != 1 || !s.PulseActiveLow() || !EditMode(s)) {
            if (pv)
                ++refused;
            return;
        }
        const uint64_t width = s.PulseWidthNs();
        const bool arch = g.Protocol == SimGalProtocol::SerialRow ? Line(kArch) : false;
        const int r = g.Protocol == SimGalProtocol::ParallelRow ? row : arch ? -1 : SerialAddress();
        if (!pv) {
            ++readStrobes;
            LoadRow(r, g.Protocol == SimGalProtocol::ParallelRow ? r == kArchRow : arch);
            in.clear();
            return;
        }
        outValid = false;
        accumNs += width;
        if (opDone)
            return;
        const bool serialErase = g.Protocol == SimGalProtocol::SerialRow && Line(kPessave) && Line(kAndBe) &&
                                 Line(kArch) && Line(kBe) && Line(kClr);
        const bool erase = serialErase || (g.Protocol == SimGalProtocol::ParallelRow && row == kEraseRow);
        if (erase) {
            if (!AtVolts(s, p.EraseVpp > 0 ? p.EraseVpp : p.Vpp)) {
                ++refused;
                return;
            }
            if (accumNs >= uint64_t{p.EraseUs} * 1000) {
                std::fill(fuses.begin(), fuses.end(), uint8_t{1});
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
        if (r == kSecurityRow && !arch) {
            secured = true;
            return;
        }
        const bool archRow = g.Protocol == SimGalProtocol::ParallelRow ? r == kArchRow : arch;
        const int n = BitsOf(archRow);
        // Data: the last n bits clocked in (the serial address follows the data).
        const size_t tail = g.Protocol == SimGalProtocol::SerialRow && !arch ? 6 : 0;
        if (in.size() < static_cast<size_t>(n) + tail) {
            ++refused;
            return;
        }
        std::vector<uint8_t> bits(in.end() - static_cast<long>(tail) - n, in.end() - static_cast<long>(tail));
        Program(r, archRow, bits, accumNs);
        in.clear();
    }

    // A new write operation starts: the strobe time counts afresh.
    void NewOperation()
    {
        accumNs = 0;
        opDone = false;
    }

    void OnEvent(const SimEvent &e, const SimSocket &s)
    {
        if (!attached)
            return;
        if (e.kind == SimEvent::PulseStart) {
            Strobe(s);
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
    }
};

SimGalChip::SimGalChip(SimInstrument &instrument, const SimGalGeometry &geometry, SimGalParams params)
    : m(std::make_shared<Model>(instrument, geometry, std::move(params)))
{
    std::weak_ptr<Model> weak = m;
    instrument.SetReadbackSource(10, [weak]() {
        auto model = weak.lock();
        return model ? model->Sdout() : true;
    });
}

SimGalChip::~SimGalChip()
{
    m->attached = false;
    m->inst.SetReadbackSource(10, nullptr);
}

void SimGalChip::OnEvent(const SimEvent &e, const SimSocket &socket) { m->OnEvent(e, socket); }
const SimGalGeometry &SimGalChip::Geometry() const { return m->g; }
std::span<const uint8_t> SimGalChip::Fuses() const { return m->fuses; }
void SimGalChip::SetFuses(std::span<const uint8_t> fuses)
{
    std::copy_n(fuses.begin(), std::min(fuses.size(), m->fuses.size()), m->fuses.begin());
}
bool SimGalChip::Secured() const { return m->secured; }
void SimGalChip::SetSecured(bool on) { m->secured = on; }
void SimGalChip::SetStuckRow(int row) { m->stuckRow = row; }
void SimGalChip::SetPes(std::vector<uint8_t> pes) { m->p.Pes = std::move(pes); }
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
void SimGalChip::ClearCounts()
{
    m->erases = m->rowsProgrammed = m->refused = m->overstressed = m->readStrobes = 0;
}
