#include "SimQ4Board.h"

#include <algorithm>

#include "SimImages.h"

namespace {

// Board gain (volts per step) and offset of DAC channels 1-6; channels 1-5
// match the calibration the EEPROM holds.
constexpr double kGain[7] = {0, 0.02630, 0.02629, 0.02630, 0.00537109, 0.0244141, 13.611 / 1024};
constexpr double kOffset[7] = {0, 1.22, 1.18, 1.20, 0.0, 0.0, 0.0};

// Latch outputs of the Q4 image: latch, cell, output.
struct Line {
    int latch, cell, out;
};
constexpr Line kSclEep{1, 2, 0};
constexpr Line kSdaLevel{1, 7, 0};
constexpr Line kSdaOff{1, 7, 1};
constexpr Line kDacCs{2, 0, 0};
constexpr Line kCpdStrobe{2, 0, 1};
constexpr Line kCrs{2, 1, 1};
constexpr Line kOeGlobe{2, 7, 0};
constexpr Line kDacClk{2, 7, 1};
constexpr Line kVcpOn{3, 5, 0};
constexpr Line kDacClr{3, 7, 0};

constexpr int kCpdChainBits = 40 * 12;

// The image of the programmer's own tasks (EEPROM, calibration, self-tests).
constexpr const char* kTestImageName = "4TEST1.HDW";

} // namespace

SimQ4Board::SimQ4Board(SimClock& clock, SimInstrument& instrument) : m_clock(clock), m_inst(instrument), m_eeprom(clock)
{
    m_inst.AddListener([this](const SimEvent& e) {
        if (m_attached)
            OnEvent(e);
    });
    Attach();
}

void SimQ4Board::Detach()
{
    m_attached = false;
    for (uint8_t ch : {0, 4, 8})
        m_inst.SetReadbackSource(ch, nullptr);
    m_inst.SetChargeBit(false);
}

void SimQ4Board::Attach()
{
    m_attached = true;
    // Read-back channels of the test image: 0 the EEPROM data line, 4 the VCP1
    // regulation comparator, 8 the VCP1/VCP2 window comparator.
    m_inst.SetReadbackSource(0, [this] { return m_eeprom.Sda(); });
    m_inst.SetReadbackSource(4, [this] { return VcpsOn() && ChannelVolts(Vcp1) < m_supply; });
    // clang-format off
    m_inst.SetReadbackSource(8, [this] {
        return VcpOutput(Vcp1) > m_compareRef && VcpOutput(Vcp2) > m_compareRef;
    });
    // clang-format on
    UpdateCharge();
}

bool SimQ4Board::VcpsOn() const { return m_inst.LatchOutput(kVcpOn.latch, kVcpOn.cell, kVcpOn.out); }

bool SimQ4Board::PinDriversEnabled() const { return m_inst.LatchOutput(kOeGlobe.latch, kOeGlobe.cell, kOeGlobe.out); }

double SimQ4Board::ChannelVolts(int channel) const
{
    if (channel < 1 || channel > 6)
        return 0.0;
    const DacChannel& c = m_dac[static_cast<size_t>(channel)];
    const bool settled = m_clock.NowNs() >= c.changedNs + m_settleNs;
    const uint16_t v = settled ? c.value : c.previous;
    return kOffset[channel] + kGain[channel] * v;
}

double SimQ4Board::VcpOutput(int channel) const { return VcpsOn() ? std::min(ChannelVolts(channel), m_supply) : 0.0; }

void SimQ4Board::SetBatteryVolts(double v)
{
    m_battery = v;
    UpdateCharge();
}

void SimQ4Board::UpdateCharge()
{
    // the charge comparator reads 1 while the threshold is below the battery voltage
    m_inst.SetChargeBit(kGain[ChargeThreshold] * m_dac[ChargeThreshold].value < m_battery);
}

uint16_t SimQ4Board::ActivePinWord(int pin) const
{
    return (pin >= 1 && pin <= 40) ? m_cpdActive[static_cast<size_t>(pin)] : 0;
}

uint16_t SimQ4Board::RegisterSetPinWord(int set, int pin) const
{
    return (set >= 0 && set <= 1 && pin >= 1 && pin <= 40)
               ? m_cpdSet[static_cast<size_t>(set)][static_cast<size_t>(pin)]
               : 0;
}

void SimQ4Board::Record(SimQ4Event e)
{
    e.timeNs = m_clock.NowNs();
    m_trace.push_back(e);
}

void SimQ4Board::ResetBoard()
{
    m_dacShift.clear();
    m_cpdShift[0].clear();
    m_cpdShift[1].clear();
    m_cpdBits = 0;
    m_dacCs = false;
    m_strobe = false;
    m_dacClr = false;
    m_crs = false;
    m_eeprom.Update(false, false);
}

void SimQ4Board::OnEvent(const SimEvent& e)
{
    switch (e.kind) {
    case SimEvent::ConfigStart:
        ResetBoard();
        break;
    case SimEvent::ConfigDone: {
        static const std::vector<uint8_t> kTestImage = MakeSimImage(kTestImageName, SimImageDataWidth(kTestImageName));
        const auto& loaded = m_inst.LoadedImage();
        m_testImage = std::equal(kTestImage.begin(), kTestImage.end(), loaded.begin(), loaded.end());
        ResetBoard();
        break;
    }
    case SimEvent::Latch:
        OnLatch(e);
        break;
    case SimEvent::ChainBit:
        OnChainBit(static_cast<uint8_t>(e.value & 1));
        break;
    case SimEvent::AddressCount:
    case SimEvent::AddressNibble:
    case SimEvent::Capture:
    case SimEvent::ConfigFailed:
    case SimEvent::ConfigReset:
    case SimEvent::DataNibble:
    case SimEvent::ModeRegNibble:
    case SimEvent::ModeSwitch:
    case SimEvent::PulseStart:
    case SimEvent::ReadbackSelect:
    case SimEvent::Shift:
    case SimEvent::TimerBit:
    case SimEvent::Unknown:
    default:
        break;
    }
}

void SimQ4Board::OnLatch(const SimEvent& e)
{
    auto level = [this](const Line& l) { return m_inst.LatchOutput(l.latch, l.cell, l.out); };
    if (e.latch == 1 && (e.cell == kSclEep.cell || e.cell == kSdaLevel.cell))
        m_eeprom.Update(level(kSclEep), level(kSdaOff) || level(kSdaLevel));

    const bool cs = level(kDacCs);
    if (cs && !m_dacCs)
        LatchDacWord();
    if (!cs && m_dacCs)
        m_dacShift.clear();
    m_dacCs = cs;

    const bool strobe = level(kCpdStrobe);
    if (strobe && !m_strobe)
        Strobe();
    m_strobe = strobe;

    const bool crs = level(kCrs);
    if (crs != m_crs)
        m_cpdBits = 0;
    m_crs = crs;

    const bool clr = level(kDacClr);
    if (clr && !m_dacClr) {
        for (int ch = 1; ch <= 6; ++ch) {
            DacChannel& c = m_dac[static_cast<size_t>(ch)];
            c.previous = c.value;
            c.value = 0;
            c.changedNs = m_clock.NowNs();
        }
        UpdateCharge();
    }
    m_dacClr = clr;
}

void SimQ4Board::OnChainBit(uint8_t bit)
{
    if (m_inst.LatchOutput(kDacClk.latch, kDacClk.cell, kDacClk.out)) {
        if (!m_dacCs)
            m_dacShift.push_back(bit);
        return;
    }
    const size_t set = m_inst.LatchOutput(kCrs.latch, kCrs.cell, kCrs.out) ? 1 : 0;
    auto& shift = m_cpdShift[set];
    shift.push_back(bit);
    if (shift.size() > static_cast<size_t>(kCpdChainBits))
        shift.erase(shift.begin());
    ++m_cpdBits;
    if (shift.size() == static_cast<size_t>(kCpdChainBits) && m_cpdBits % kCpdChainBits == 0) {
        for (int pin = 1; pin <= 40; ++pin)
            m_cpdSet[set][static_cast<size_t>(pin)] = WordOf(shift, pin);
        SimQ4Event ev{SimQ4Event::CpdLoad};
        ev.channel = static_cast<uint8_t>(set);
        ev.value = static_cast<uint16_t>(m_cpdBits);
        Record(ev);
    }
}

uint16_t SimQ4Board::WordOf(const std::vector<uint8_t>& bits, int pin)
{
    // sent order: pins 40 down to 1, each word bit 0 first
    const size_t start = static_cast<size_t>(40 - pin) * 12;
    uint16_t w = 0;
    for (size_t b = 0; b < 12; ++b)
        w = static_cast<uint16_t>(w | (bits[start + b] << b));
    return w;
}

void SimQ4Board::LatchDacWord()
{
    if (m_dacShift.size() < 16) {
        m_dacShift.clear();
        return;
    }
    uint16_t word = 0;
    for (size_t i = m_dacShift.size() - 16; i < m_dacShift.size(); ++i)
        word = static_cast<uint16_t>((word << 1) | m_dacShift[i]);
    m_dacShift.clear();
    const int channel = word >> 12;
    const auto value = static_cast<uint16_t>((word >> 2) & 0x3FF);
    if (channel >= 1 && channel <= 6) {
        DacChannel& c = m_dac[static_cast<size_t>(channel)];
        c.previous = c.value;
        c.value = value;
        c.changedNs = m_clock.NowNs();
        if (channel == ChargeThreshold)
            UpdateCharge();
    }
    SimQ4Event ev{SimQ4Event::DacWord};
    ev.channel = static_cast<uint8_t>(channel);
    ev.value = value;
    ev.word = word;
    Record(ev);
}

void SimQ4Board::Strobe()
{
    const size_t set = m_inst.LatchOutput(kCrs.latch, kCrs.cell, kCrs.out) ? 1 : 0;
    SimQ4Event act{SimQ4Event::CpdActivate};
    act.channel = static_cast<uint8_t>(set);
    Record(act);
    for (size_t pin = 1; pin <= 40; ++pin) {
        const uint16_t w = m_cpdSet[set][pin];
        if (w != m_cpdActive[pin]) {
            m_cpdActive[pin] = w;
            SimQ4Event ev{SimQ4Event::PinWord};
            ev.pin = static_cast<uint8_t>(pin);
            ev.value = w;
            Record(ev);
        }
    }
    m_cpdBits = 0;
}
