#include "SimQ3Socket.h"

#include <algorithm>
#include <array>

namespace {

// Volts per DAC step and at step 0 of the two supplies of the original board.
constexpr double kGain[3] = {0.0, 10.76523 / 256.0 * 2.5, 10.71503 / 256.0 * 2.5};
constexpr double kBase = 1.2;
constexpr SimLine kDacCs{2, 0, 0};
constexpr SimLine kPgminv{1, 3, 1};
constexpr SimLine kSpim0{1, 4, 0};
constexpr SimLine kSpim1{1, 4, 1};

} // namespace

struct SimQ3Socket::Model {
    SimInstrument& inst;
    std::array<uint32_t, 41> vcp1{}, vcp2{}, gnd{};
    bool attached = true;
    SimChip* chip = nullptr;
    SimReadbackClaim data; // the data pins while a chip sits here
    // What the chip sees as its socket (this one, or a board that takes the supplies over).
    const SimSocket* view = nullptr;
    // Shift registers of the three driver chains and their strobed contents.
    uint32_t shift1 = 0, shift2 = 0, shiftGnd = 0;
    uint32_t mask1 = 0, mask2 = 0, maskGnd = 0;
    bool st1 = false, st2 = false, stGnd = false;
    uint32_t dacShift = 0;
    bool dacCs = false;
    std::array<int, 3> dac{-1, -1, -1};
    // Supply on each socket pin, recomputed after a change of latch 2 (drivers, strobes, DAC).
    std::array<double, 41> volts{};
    bool voltsDirty = true;
    // Address lines A16-A19 from their latches.
    uint32_t upper = 0;
    SimQ3Socket* owner = nullptr;

    explicit Model(SimInstrument& i) : inst(i) {}

    bool Line(SimLine l) const { return inst.LatchOutput(l.latch, l.cell, l.output); }

    void OnEvent(const SimEvent& e)
    {
        if (!attached)
            return;
        if (e.kind == SimEvent::ConfigDone) {
            // A new configuration starts with every latch and driver register cleared.
            upper = mask1 = mask2 = maskGnd = 0;
            st1 = st2 = stGnd = dacCs = false;
            voltsDirty = true;
        } else if (e.kind == SimEvent::ChainBit) {
            const uint32_t bit = e.value & 1;
            const bool s0 = Line(simlines::SclkSel0), s1 = Line(simlines::SclkSel1);
            if (!s0 && !s1)
                shift1 = (shift1 >> 1) | (bit << 19);
            else if (s0 && !s1)
                shift2 = (shift2 >> 1) | (bit << 19);
            else if (!s0 && s1)
                shiftGnd = (shiftGnd >> 1) | (bit << 15);
            else
                dacShift = ((dacShift << 1) | bit) & 0xFFFF;
        } else if (e.kind == SimEvent::Latch && e.latch == 1 && e.cell >= 5) {
            upper = (Line(simlines::A16) ? 1u << 16 : 0) | (Line(simlines::A17) ? 1u << 17 : 0) |
                    (Line(simlines::A18) ? 1u << 18 : 0) | (Line(simlines::A19) ? 1u << 19 : 0);
        } else if (e.kind == SimEvent::Latch && e.latch == 2) {
            voltsDirty = true;
            Strobe(simlines::Vcp1St, st1, shift1, mask1);
            Strobe(simlines::Vcp2St, st2, shift2, mask2);
            Strobe(simlines::GndSt, stGnd, shiftGnd, maskGnd);
            const bool cs = Line(kDacCs);
            if (cs && !dacCs) {
                const int channel = static_cast<int>((dacShift >> 8) & 3);
                if (channel == 1 || channel == 2)
                    dac[static_cast<size_t>(channel)] = static_cast<int>(dacShift & 0xFF);
            }
            dacCs = cs;
        }
        // Chips act on control-line changes and program pulses only.
        if (chip && (e.kind == SimEvent::Latch || e.kind == SimEvent::PulseStart))
            chip->OnEvent(e, *view);
    }

    void Strobe(SimLine l, bool& level, uint32_t shift, uint32_t& mask)
    {
        const bool now = Line(l);
        if (now && !level)
            mask = shift;
        level = now;
    }
};

SimQ3Socket::SimQ3Socket(SimInstrument& instrument, std::span<const uint32_t, 41> vcp1Pins,
                         std::span<const uint32_t, 41> vcp2Pins, std::span<const uint32_t, 41> gndPins)
    : m(std::make_shared<Model>(instrument))
{
    m->owner = this;
    for (size_t i = 0; i < 41; ++i) {
        m->vcp1[i] = vcp1Pins[i];
        m->vcp2[i] = vcp2Pins[i];
        m->gnd[i] = gndPins[i];
    }
    std::weak_ptr<Model> weak = m;
    // Events come on the instrument's thread, which also owns this object: a check that the
    // model still lives is enough, without taking a reference on every event.
    instrument.AddListener([weak, model = m.get()](const SimEvent& e) {
        if (!weak.expired())
            model->OnEvent(e);
    });
}

SimQ3Socket::~SimQ3Socket()
{
    Insert(nullptr);
    m->attached = false;
}

void SimQ3Socket::Insert(SimChip* chip) { Insert(chip, *this); }

void SimQ3Socket::Insert(SimChip* chip, const SimSocket& view)
{
    m->chip = chip;
    m->view = &view;
    if (!chip) {
        m->data.Release();
        m->inst.SetReadbackSource(0, nullptr);
        return;
    }
    m->data = m->inst.ClaimSocketData([this] { return DataPins(); });
    m->inst.SetReadbackSource(0, [this] {
        const uint16_t mask = m->chip->Width() == 8 ? 0xFF : 0xFFFF;
        return (DataPins() & mask) == (DataRegister() & mask);
    });
}

uint32_t SimQ3Socket::Address() const { return (m->inst.AddressRegister() & 0xFFFF) | m->upper; }

uint16_t SimQ3Socket::DataRegister() const { return static_cast<uint16_t>(m->inst.DataRegister() & 0xFFFF); }
bool SimQ3Socket::Line(SimLine l) const { return m->Line(l); }
uint64_t SimQ3Socket::NowNs() const { return m->inst.Now(); }
uint64_t SimQ3Socket::PulseWidthNs() const
{
    const uint64_t now = m->inst.Now(), end = m->inst.PulseEndNs();
    return end > now ? end - now : 0;
}
int SimQ3Socket::PulseOutput() const { return (Line(kSpim0) ? 1 : 0) | (Line(kSpim1) ? 2 : 0); }
bool SimQ3Socket::PulseActiveLow() const { return Line(kPgminv); }
double SimQ3Socket::VcpVolts(int channel) const
{
    if (channel < 1 || channel > 2 || m->dac[static_cast<size_t>(channel)] < 0)
        return 0.0;
    return kBase + kGain[channel] * m->dac[static_cast<size_t>(channel)];
}

uint32_t SimQ3Socket::Vcp1Mask() const { return m->mask1; }
uint32_t SimQ3Socket::Vcp2Mask() const { return m->mask2; }
uint32_t SimQ3Socket::GndMask() const { return m->maskGnd; }

double SimQ3Socket::PinVolts(int pin) const
{
    if (pin < 1 || pin > 40)
        return 0.0;
    if (m->voltsDirty) {
        const bool on1 = Line(simlines::Vcp1Oe), on2 = Line(simlines::Vcp2Oe);
        const double v1 = VcpVolts(1), v2 = VcpVolts(2);
        for (size_t p = 1; p <= 40; ++p) {
            double v = 0.0;
            if (on1 && (m->mask1 & m->vcp1[p]))
                v = v1;
            if (on2 && (m->mask2 & m->vcp2[p]))
                v = std::max(v, v2);
            m->volts[p] = v;
        }
        m->voltsDirty = false;
    }
    return m->volts[static_cast<size_t>(pin)];
}

bool SimQ3Socket::PinGrounded(int pin) const
{
    if (pin < 1 || pin > 40)
        return false;
    return Line(simlines::GndOe) && (m->maskGnd & m->gnd[static_cast<size_t>(pin)]) != 0;
}

uint16_t SimQ3Socket::DataPins()
{
    if (m->chip) {
        if (const auto out = m->chip->Output(*m->view))
            return *out;
    }
    return DataDriven() ? DataRegister() : 0xFFFF;
}
