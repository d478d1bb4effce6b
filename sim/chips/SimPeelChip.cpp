#include "SimPeelChip.h"

#include <algorithm>
#include <cmath>

#include "SimSocket.h"

namespace simpeel {
// clang-format off
const SimPeelGeometry kPeel18cv8{"PEEL18CV8", 11, 30, 20, {{1, 5, 1}, {1, 6, 0}, {1, 6, 1}, {1, 7, 0}, {1, 7, 1}}, 27 * 256 + 44};
const SimPeelGeometry kPeel22cv10{"PEEL22CV10", 9, 32, 20, {{1, 5, 1}, {1, 6, 0}, {1, 6, 1}, {1, 7, 0}, {1, 7, 1}}, 27 * 256 + 44};
const SimPeelGeometry kPa7024{"PA7024", 9, 32, 20, {{1, 6, 0}, {1, 6, 1}, {1, 7, 0}, {1, 7, 1}}, 0x2DA};
// clang-format on
} // namespace simpeel

namespace {

constexpr SimLine kAle{1, 0, 1};
constexpr SimLine kModeLines[4] = {{2, 6, 1}, {2, 6, 0}, {2, 5, 1}, {2, 5, 0}};
constexpr double kVoltTolerance = 0.35;
constexpr int kRead = 1, kErase = 2, kProgram = 3;

} // namespace

struct SimPeelChip::Model {
    const SimPeelGeometry& g;
    SimPeelParams p;
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x2000, 0xFF);
    uint8_t low = 0;
    bool ale = false;
    bool hostHigh = false;
    uint64_t hostStartNs = 0;
    int stuck = -1;
    unsigned erases = 0, programmed = 0, refused = 0, overstressed = 0;
    std::vector<uint16_t> written;

    Model(const SimPeelGeometry& geo, SimPeelParams params) : g(geo), p(params) {}

    uint16_t Address(const SimSocket& s) const
    {
        unsigned high = 0;
        for (size_t i = 0; i < g.HighLines.size(); ++i)
            high |= (s.Line(g.HighLines[i]) ? 1u : 0u) << i;
        return static_cast<uint16_t>((high << 8 | low) & 0x1FFF);
    }
    int Mode(const SimSocket& s) const
    {
        int mode = 0;
        for (int b = 0; b < 4; ++b)
            mode |= (s.Line(kModeLines[b]) ? 1 : 0) << b;
        return mode;
    }
    bool EditMode(const SimSocket& s) const
    {
        const double vcc = s.PinVolts(g.VccPin);
        return vcc > 4.4 && vcc < 5.6 && s.PinGrounded(g.GndPin) &&
               std::fabs(s.PinVolts(g.EditPin) - p.EditVolts) <= kVoltTolerance;
    }
    bool Secured() const { return (bytes[g.SecurityAddress] & 1) == 0; }

    // A strobe of the given width ends (host pulse) or starts (timer pulse).
    void Strobe(const SimSocket& s, uint64_t widthNs)
    {
        const int mode = Mode(s);
        if (mode != kProgram && mode != kErase)
            return;
        if (!EditMode(s)) {
            ++refused;
            return;
        }
        if (mode == kErase) {
            if (widthNs >= uint64_t{p.EraseUs} * 1000) {
                std::fill(bytes.begin(), bytes.end(), uint8_t{0xFF});
                ++erases;
            }
            return;
        }
        if (!s.DataDriven() || widthNs < uint64_t{p.ProgramUs} * 1000) {
            ++refused;
            return;
        }
        const uint16_t a = Address(s);
        written.push_back(a);
        ++programmed;
        if (a == stuck)
            return;
        if (widthNs > uint64_t{p.ProgramUs} * 1000 * p.MaxPulseFactor) {
            bytes[a] = 0;
            ++overstressed;
            return;
        }
        bytes[a] &= static_cast<uint8_t>(s.DataRegister());
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (e.kind == SimEvent::PulseStart) {
            if (s.PulseOutput() == 1 && !s.PulseActiveLow())
                Strobe(s, s.PulseWidthNs());
            return;
        }
        if (e.kind != SimEvent::Latch)
            return;
        const bool nowAle = s.Line(kAle);
        if (nowAle && !ale && s.DataDriven())
            low = static_cast<uint8_t>(s.DataRegister());
        ale = nowAle;
        // The strobe held at its active (high) level by the polarity line while the timer idles.
        const bool nowHost = s.PulseOutput() == 1 && s.PulseActiveLow() && s.PulseWidthNs() == 0;
        if (nowHost && !hostHigh)
            hostStartNs = s.NowNs();
        else if (!nowHost && hostHigh)
            Strobe(s, s.NowNs() - hostStartNs);
        hostHigh = nowHost;
    }

    std::optional<uint16_t> Output(const SimSocket& s) const
    {
        if (s.DataDriven() || Mode(s) != kRead || !hostHigh || !EditMode(s))
            return std::nullopt;
        const uint16_t a = Address(s);
        if (Secured() && a != g.SecurityAddress)
            return uint16_t{0xFF};
        return bytes[a];
    }
};

SimPeelChip::SimPeelChip(const SimPeelGeometry& geometry, SimPeelParams params)
    : m(std::make_unique<Model>(geometry, params))
{
}
SimPeelChip::~SimPeelChip() = default;

void SimPeelChip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }
std::optional<uint16_t> SimPeelChip::Output(const SimSocket& socket) { return m->Output(socket); }
const SimPeelGeometry& SimPeelChip::Geometry() const { return m->g; }
uint8_t SimPeelChip::Byte(uint16_t address) const { return m->bytes[address & 0x1FFF]; }
void SimPeelChip::SetByte(uint16_t address, uint8_t value) { m->bytes[address & 0x1FFF] = value; }
bool SimPeelChip::Secured() const { return m->Secured(); }
void SimPeelChip::SetStuckAddress(int address) { m->stuck = address; }
unsigned SimPeelChip::Erases() const { return m->erases; }
unsigned SimPeelChip::BytesProgrammed() const { return m->programmed; }
unsigned SimPeelChip::RefusedStrobes() const { return m->refused; }
unsigned SimPeelChip::Overstressed() const { return m->overstressed; }
const std::vector<uint16_t>& SimPeelChip::Written() const { return m->written; }
void SimPeelChip::ClearCounts()
{
    m->erases = m->programmed = m->refused = m->overstressed = 0;
    m->written.clear();
}
