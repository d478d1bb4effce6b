#include "SimSerialPromChip.h"

#include <algorithm>

#include "SimInstrument.h"

namespace {

constexpr int kVccPin = 13;
constexpr int kVppPin = 12;
constexpr double kVccMin = 2.7;
constexpr double kVccMax = 6.5;
// Above this the Vpp pin takes the device into programming.
constexpr double kVppLevel = 10.0;

} // namespace

struct SimSerialPromChip::Model {
    SimSerialPromOptions opt;
    bool attached = true;
    std::vector<uint8_t> mem;
    std::vector<uint8_t> pulses; // per data bit: programming pulses taken
    std::set<uint32_t> stuck;    // data bits that never program
    bool fuse = false;
    bool powered = false;
    bool progMode = false;
    bool pendingEntry = false;
    bool vppHigh = false;
    uint64_t vppStart = 0;
    double vppPeak = 0.0;
    int vppEdges = 0;
    bool clk = false;
    bool ceLow = false;
    uint64_t counter = 0;
    uint32_t row = 0;
    uint32_t pos = 0;
    std::vector<uint8_t> latch;
    int rowPulses = 0;
    int refused = 0;
    int entries = 0;

    explicit Model(SimSerialPromOptions o)
        : opt(o), mem(size_t{o.RowBytes} * o.RowCount, 0xFF), pulses(mem.size() * 8, 0),
          latch(size_t{o.RowBytes} * 8, 1)
    {
    }

    uint64_t TotalBits() const { return uint64_t{mem.size()} * 8; }
    bool ResetActive(bool oeHigh) const { return fuse ? !oeHigh : oeHigh; }

    void PowerDown()
    {
        powered = false;
        progMode = false;
        pendingEntry = false;
        vppHigh = false;
        counter = 0;
        row = 0;
        pos = 0;
        std::fill(latch.begin(), latch.end(), 1);
    }

    unsigned RowBit(uint32_t r, uint32_t p) const
    {
        if (r < opt.RowCount)
            return p < opt.RowBytes * 8 ? (mem[size_t{r} * opt.RowBytes + p / 8] >> (p % 8)) & 1u : 1u;
        if (r == opt.RowCount)
            return fuse ? 0u : 1u;
        if (r == opt.IdClocks && p < 16)
            return (opt.IdMsbFirst ? opt.Id >> (15 - p) : opt.Id >> p) & 1u;
        return 1u;
    }

    void ProgramPulse(uint64_t width)
    {
        if (vppPeak > opt.VppMax || vppPeak < opt.VppMin || width > opt.PulseMaxNs || width < opt.PulseMinNs) {
            ++refused;
            return;
        }
        const bool anyZero = std::find(latch.begin(), latch.end(), 0) != latch.end();
        if (row == opt.RowCount) {
            fuse = fuse || anyZero;
            ++rowPulses;
            return;
        }
        if (row > opt.RowCount) {
            ++refused;
            return;
        }
        for (uint32_t i = 0; i < latch.size(); ++i) {
            if (latch[i] != 0)
                continue;
            const uint32_t bit = row * opt.RowBytes * 8 + i;
            if (pulses[bit] < 255)
                ++pulses[bit];
            if (pulses[bit] >= opt.PulsesNeeded && stuck.count(bit) == 0)
                mem[bit / 8] = static_cast<uint8_t>(mem[bit / 8] & ~(1u << (bit % 8)));
        }
        ++rowPulses;
    }

    void Vpp(const SimSocket& s)
    {
        const double v = s.PinVolts(kVppPin);
        const bool high = v >= kVppLevel;
        if (high && !vppHigh) {
            vppHigh = true;
            vppStart = s.NowNs();
            vppPeak = v;
            vppEdges = 0;
            pendingEntry = false;
        } else if (high) {
            vppPeak = std::max(vppPeak, v);
        } else if (vppHigh) {
            vppHigh = false;
            if (!progMode)
                pendingEntry = vppEdges >= 2;
            else
                ProgramPulse(s.NowNs() - vppStart);
        }
    }

    void Rising(const SimSocket& s, bool oeHigh)
    {
        if (!progMode) {
            if (vppHigh) {
                ++vppEdges;
            } else if (pendingEntry) {
                pendingEntry = false;
                progMode = true;
                row = 0;
                pos = 0;
                std::fill(latch.begin(), latch.end(), 1);
                ++entries;
            } else if (!ResetActive(oeHigh) && ceLow) {
                ++counter;
            }
            return;
        }
        if (!oeHigh) {
            ++row;
            pos = 0;
            std::fill(latch.begin(), latch.end(), 1);
        } else if (!ceLow && s.DataDriven()) {
            if (pos < latch.size())
                latch[pos] = static_cast<uint8_t>(s.DataRegister() & 1);
            ++pos;
        } else if (ceLow) {
            ++pos;
        }
    }

    void OnEvent(const SimSocket& s)
    {
        const double vcc = s.PinVolts(kVccPin);
        const bool nowClk = s.PulseOutput() == 1 && s.PulseActiveLow();
        const bool nowCeLow = s.CeLow();
        if (vcc < kVccMin || vcc > kVccMax) {
            PowerDown();
            clk = nowClk;
            ceLow = nowCeLow;
            return;
        }
        powered = true;
        const bool oeHigh = !s.OeLow();
        Vpp(s);
        if (nowCeLow && !ceLow)
            pos = 0;
        ceLow = nowCeLow;
        if (!progMode && ResetActive(oeHigh))
            counter = 0;
        const bool rising = nowClk && !clk;
        clk = nowClk;
        if (rising)
            Rising(s, oeHigh);
    }

    std::optional<uint16_t> Output(const SimSocket& s) const
    {
        if (!powered || !ceLow)
            return std::nullopt;
        unsigned bit = 1;
        if (progMode) {
            if (s.DataDriven())
                return std::nullopt;
            bit = RowBit(row, pos);
        } else {
            if (ResetActive(!s.OeLow()))
                return std::nullopt;
            bit = counter < TotalBits() ? (mem[counter / 8] >> (counter % 8)) & 1u : 1u;
        }
        return static_cast<uint16_t>(bit != 0 ? 0xFF : 0xFE);
    }

    // CEO: the fuse state in programming mode, low past the end of the data when reading.
    bool Line() const
    {
        if (!attached || !powered)
            return true;
        return progMode ? fuse : counter < TotalBits();
    }
};

SimSerialPromChip::SimSerialPromChip(SimInstrument& instrument, SimSerialPromOptions options)
    : m(std::make_shared<Model>(options)), mLine(instrument, 10)
{
}

SimSerialPromChip::~SimSerialPromChip() { m->attached = false; }

void SimSerialPromChip::OnEvent(const SimEvent&, const SimSocket& socket)
{
    mLine.Connect(m);
    m->OnEvent(socket);
}

std::optional<uint16_t> SimSerialPromChip::Output(const SimSocket& socket) { return m->Output(socket); }

uint8_t SimSerialPromChip::Byte(uint32_t address) const { return address < m->mem.size() ? m->mem[address] : 0; }

void SimSerialPromChip::SetByte(uint32_t address, uint8_t value)
{
    if (address < m->mem.size())
        m->mem[address] = value;
}

bool SimSerialPromChip::FuseProgrammed() const { return m->fuse; }
void SimSerialPromChip::SetFuse(bool programmed) { m->fuse = programmed; }
void SimSerialPromChip::SetStuckBit(uint32_t address, int bit)
{
    m->stuck.insert(address * 8 + static_cast<uint32_t>(bit));
}
void SimSerialPromChip::SetId(uint16_t id) { m->opt.Id = id; }
int SimSerialPromChip::RowPulses() const { return m->rowPulses; }
int SimSerialPromChip::Refused() const { return m->refused; }
int SimSerialPromChip::ModeEntries() const { return m->entries; }
