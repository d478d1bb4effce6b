#include "SimIsp22v10Chip.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "SimQ4Board.h"
#include "SimSocket.h"

namespace {

constexpr SimLine kSclk{1, 2, 0};
constexpr SimLine kSdin{1, 2, 1};
constexpr SimLine kMode{1, 0, 1};

constexpr int kRows = 44;
constexpr int kRowBits = 132;
constexpr int kUesRow = 44;
constexpr int kUesFuse = 5828;
constexpr int kUesBits = 64;
constexpr int kPesRow = 58;
constexpr int kPesBits = 64;
constexpr int kSecurityRow = 61;
constexpr int kArchBits = 20;
constexpr int kArchFuse = 5808;
constexpr int kArchRow = -2; // a pending write's row when it is the architecture row
constexpr std::size_t kAddressBits = 6;

enum class Phase { Command, Sense, Row, Arch, Armed };

// The commands as the bits arrive, first bit first.
constexpr std::string_view kReadStart = "01010";
constexpr std::string_view kRowData = "00010";
constexpr std::string_view kArchData = "10100";
constexpr std::string_view kProgram = "00111";

} // namespace

struct SimIsp22v10Chip::Model {
    SimInstrument& inst;
    SimReadbackClaim readback; // the chip's output line
    const SimQ4Board& board;
    SimIspParams p;
    std::vector<uint8_t> fuses = std::vector<uint8_t>(kFuses, 1);
    std::vector<uint8_t> uesTail = std::vector<uint8_t>(kRowBits - kUesBits, 1);
    bool secured = false;
    int stuckRow = -1;
    bool attached = true;

    bool sclk = false;
    Phase phase = Phase::Command;
    std::vector<uint8_t> shifted; // bits clocked in with the mode line low in this phase
    bool readArmed = false;       // the last read start had its two clocks
    bool reading = false;         // this row or architecture phase shifts bits out
    std::vector<uint8_t> out;
    std::size_t outClocks = 0;
    int senseClocks = 0;
    struct Pending {
        int row; // kArchRow: the architecture row
        std::vector<uint8_t> bits;
    };
    std::optional<Pending> pending;
    unsigned erases = 0, rowsProgrammed = 0, wrongCommands = 0, refusedRows = 0, refusedPulses = 0, shortPulses = 0,
             overstressed = 0;

    Model(SimInstrument& instrument, const SimQ4Board& b, SimIspParams params)
        : inst(instrument), board(b), p(std::move(params))
    {
    }

    bool Powered(const SimSocket& s) const
    {
        const double vcc = board.VcpOutput(SimQ4Board::Vcp2);
        return s.Line(simlines::Vcp2Oe) && s.Line(simlines::GndOe) && vcc >= p.VccMin && vcc <= p.VccMax;
    }

    void Reset()
    {
        phase = Phase::Command;
        shifted.clear();
        readArmed = reading = false;
        out.clear();
        pending.reset();
    }

    // The fuse of bit k of a row (-1: a cell outside the JEDEC map).
    static int FuseOf(int row, int k)
    {
        if (row >= 0 && row < kRows)
            return row + kRows * k;
        if (row == kUesRow)
            return k < kUesBits ? kUesFuse + k : -1;
        return -1;
    }
    static int ArchFuseOf(int bit) { return kArchFuse + (bit ^ 1); }

    std::vector<uint8_t> RowNow(int row) const
    {
        std::vector<uint8_t> bits;
        if (row == kPesRow) {
            for (int i = 0; i < kPesBits; ++i) {
                const auto byte = static_cast<std::size_t>(i / 8);
                bits.push_back(byte < p.Pes.size() ? (p.Pes[byte] >> (i % 8)) & 1 : 0);
            }
            return bits;
        }
        const bool hidden = secured && row != kUesRow;
        for (int k = 0; k < kRowBits; ++k) {
            const int f = FuseOf(row, k);
            if (row == kUesRow && f < 0)
                bits.push_back(uesTail[static_cast<std::size_t>(k - kUesBits)]);
            else
                bits.push_back(hidden || f < 0 ? 1 : fuses[static_cast<std::size_t>(f)]);
        }
        return bits;
    }
    std::vector<uint8_t> ArchNow() const
    {
        std::vector<uint8_t> bits;
        for (int i = 0; i < kArchBits; ++i)
            bits.push_back(secured ? 1 : fuses[static_cast<std::size_t>(ArchFuseOf(i))]);
        return bits;
    }

    void StartOutput(std::vector<uint8_t> bits)
    {
        out = std::move(bits);
        outClocks = 0;
    }

    bool Sdout() const
    {
        if (!attached || !reading || outClocks == 0 || outClocks > out.size())
            return true;
        return out[outClocks - 1] != 0;
    }

    // A clock with the mode line high: the command shifted in takes effect, or the row's bits end.
    void Load(const SimSocket& s)
    {
        if (!s.Line(kSdin)) {
            ++wrongCommands;
            Reset();
            return;
        }
        const Phase was = phase;
        phase = Phase::Command;
        switch (was) {
        case Phase::Command: {
            std::string command;
            for (uint8_t b : shifted)
                command.push_back(b != 0 ? '1' : '0');
            const bool read = readArmed;
            readArmed = false;
            reading = false;
            if (command == kReadStart) {
                phase = Phase::Sense;
                senseClocks = 0;
            } else if (command == kRowData) {
                phase = Phase::Row;
                reading = read;
            } else if (command == kArchData) {
                phase = Phase::Arch;
                reading = read;
                if (reading)
                    StartOutput(ArchNow());
            } else if (command == kProgram) {
                phase = Phase::Armed;
            } else {
                ++wrongCommands;
            }
            break;
        }
        case Phase::Row:
        case Phase::Arch:
            if (!reading)
                LoadWrite(was == Phase::Arch);
            reading = false;
            break;
        case Phase::Sense:
        case Phase::Armed:
            ++wrongCommands; // the sense clocks or the strobe never came
            pending.reset();
            break;
        }
        shifted.clear();
    }

    // The bits of a write phase: the address (array, signature, security) and the row's bits.
    void LoadWrite(bool arch)
    {
        pending.reset();
        if (arch) {
            if (shifted.size() == static_cast<std::size_t>(kArchBits))
                pending = Pending{kArchRow, shifted};
            else
                ++refusedRows;
            return;
        }
        if (shifted.size() < kAddressBits) {
            ++refusedRows;
            return;
        }
        int row = 0;
        for (std::size_t b = 0; b < kAddressBits; ++b)
            row |= shifted[b] << b;
        const std::size_t bits = shifted.size() - kAddressBits;
        const bool rowOk = (row < kRows || row == kUesRow) ? bits == static_cast<std::size_t>(kRowBits)
                                                           : row == kSecurityRow && bits == 0;
        if (!rowOk) {
            ++refusedRows;
            return;
        }
        pending = Pending{row, std::vector<uint8_t>(shifted.begin() + kAddressBits, shifted.end())};
    }

    // A clock with the mode line low.
    void Clock(const SimSocket& s)
    {
        const uint8_t bit = s.Line(kSdin) ? 1 : 0;
        switch (phase) {
        case Phase::Command:
            shifted.push_back(bit);
            break;
        case Phase::Sense:
            if (++senseClocks == 2) {
                readArmed = true;
                phase = Phase::Command;
            }
            break;
        case Phase::Row:
            shifted.push_back(bit);
            if (reading && shifted.size() == kAddressBits) {
                int row = 0;
                for (std::size_t b = 0; b < kAddressBits; ++b)
                    row |= shifted[b] << b;
                StartOutput(RowNow(row));
            } else if (reading && shifted.size() > kAddressBits) {
                ++outClocks;
            }
            break;
        case Phase::Arch:
            shifted.push_back(bit);
            if (reading)
                ++outClocks;
            break;
        case Phase::Armed:
            ++wrongCommands; // a clock between the program command and its strobe
            pending.reset();
            phase = Phase::Command;
            break;
        }
    }

    void Program(const Pending& row, uint64_t widthNs)
    {
        const uint64_t least = uint64_t{p.ProgramUs} * 1000;
        if (widthNs < least) {
            ++shortPulses;
            return;
        }
        ++rowsProgrammed;
        const bool over = widthNs > least * p.MaxPulseFactor;
        if (over)
            ++overstressed;
        if (row.row == stuckRow)
            return;
        if (row.row == kSecurityRow) {
            secured = true;
            return;
        }
        for (std::size_t k = 0; k < row.bits.size(); ++k) {
            if (!over && row.bits[k] != 0)
                continue;
            const int f = row.row == kArchRow ? ArchFuseOf(static_cast<int>(k)) : FuseOf(row.row, static_cast<int>(k));
            if (f >= 0)
                fuses[static_cast<std::size_t>(f)] = 0;
            else if (row.row == kUesRow)
                uesTail[k - kUesBits] = 0;
        }
    }

    void Strobe(const SimSocket& s)
    {
        if (s.PulseOutput() != 1 || !s.PulseActiveLow())
            return;
        if (!Powered(s) || phase != Phase::Armed) {
            ++refusedPulses;
            return;
        }
        phase = Phase::Command;
        const uint64_t widthNs = s.PulseWidthNs();
        if (pending) {
            Program(*pending, widthNs);
            pending.reset();
            return;
        }
        if (widthNs < uint64_t{p.EraseUs} * 1000) {
            ++shortPulses;
            return;
        }
        std::fill(fuses.begin(), fuses.end(), uint8_t{1});
        std::fill(uesTail.begin(), uesTail.end(), uint8_t{1});
        secured = false;
        ++erases;
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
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
            Reset();
            sclk = s.Line(kSclk);
            return;
        }
        const bool now = s.Line(kSclk);
        if (now && !sclk) {
            if (s.Line(kMode))
                Load(s);
            else
                Clock(s);
        }
        sclk = now;
    }
};

SimIsp22v10Chip::SimIsp22v10Chip(SimInstrument& instrument, const SimQ4Board& board, SimIspParams params)
    : m(std::make_shared<Model>(instrument, board, std::move(params)))
{
    std::weak_ptr<Model> weak = m;
    m->readback = instrument.ClaimReadback(10, [weak]() {
        auto model = weak.lock();
        return model ? model->Sdout() : true;
    });
}

SimIsp22v10Chip::~SimIsp22v10Chip()
{
    m->attached = false;
    m->readback.Release();
}

void SimIsp22v10Chip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }
std::span<const uint8_t> SimIsp22v10Chip::Fuses() const { return m->fuses; }
void SimIsp22v10Chip::SetFuses(std::span<const uint8_t> fuses)
{
    std::copy_n(fuses.begin(), std::min(fuses.size(), m->fuses.size()), m->fuses.begin());
}
std::span<const uint8_t> SimIsp22v10Chip::UesTail() const { return m->uesTail; }
bool SimIsp22v10Chip::Secured() const { return m->secured; }
void SimIsp22v10Chip::SetStuckRow(int row) { m->stuckRow = row; }
void SimIsp22v10Chip::SetPes(std::vector<uint8_t> pes) { m->p.Pes = std::move(pes); }
unsigned SimIsp22v10Chip::Erases() const { return m->erases; }
unsigned SimIsp22v10Chip::RowsProgrammed() const { return m->rowsProgrammed; }
unsigned SimIsp22v10Chip::WrongCommands() const { return m->wrongCommands; }
unsigned SimIsp22v10Chip::RefusedRows() const { return m->refusedRows; }
unsigned SimIsp22v10Chip::RefusedPulses() const { return m->refusedPulses; }
unsigned SimIsp22v10Chip::ShortPulses() const { return m->shortPulses; }
unsigned SimIsp22v10Chip::OverstressedRows() const { return m->overstressed; }
