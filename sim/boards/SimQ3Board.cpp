#include "SimQ3Board.h"

#include <vector>

namespace {

// Volts per DAC step and at step 0 of the two supplies.
constexpr double kGain[3] = {0.0, 10.76523 / 256.0 * 2.5, 10.71503 / 256.0 * 2.5};
constexpr double kBase = 1.2;

} // namespace

struct SimQ3Board::Model {
    bool attached = true;
    std::array<int, 4> dac{-1, -1, -1, -1};
    std::array<int, 3> errorSteps{};
    std::vector<uint8_t> bits;
    bool csLow = false;
    const SimInstrument* inst = nullptr;
    double compareVolts = 10.833;
    double supplyVolts = 18.0;
    std::optional<bool> stuck;

    double Volts(int channel) const
    {
        if (channel < 1 || channel > 2 || dac[static_cast<size_t>(channel)] < 0)
            return 0.0;
        return kBase + kGain[channel] * (dac[static_cast<size_t>(channel)] + errorSteps[static_cast<size_t>(channel)]);
    }

    // DAC words are the serial-chain bits sent while the DAC chip select (L2_Q00) is low,
    // taken when it rises: 0x2000 | channel << 8 | value. The driver-register strobes share the
    // latch; with the chip select high their chain bits never reach the DAC.
    void OnEvent(const SimEvent& e)
    {
        if (!attached)
            return;
        if (e.kind == SimEvent::Latch && e.latch == 2 && e.cell == 0) {
            const bool low = e.q0 == 0;
            if (csLow && !low && bits.size() >= 16) {
                uint16_t w = 0;
                for (size_t i = bits.size() - 16; i < bits.size(); ++i)
                    w = static_cast<uint16_t>((w << 1) | bits[i]);
                dac[(w >> 8) & 3] = w & 0xFF;
            }
            if (low != csLow)
                bits.clear();
            csLow = low;
        } else if (e.kind == SimEvent::ChainBit) {
            // The latch's own state: a reset clears it without a latch write.
            const bool low = !inst->LatchOutput(2, 0, 0);
            if (low != csLow)
                bits.clear();
            csLow = low;
            if (csLow)
                bits.push_back(static_cast<uint8_t>(e.value & 1));
        }
    }
};

SimQ3Board::SimQ3Board(SimInstrument& instrument) : m(std::make_shared<Model>()), mInst(instrument)
{
    m->inst = &instrument;
    std::weak_ptr<Model> weak = m;
    // Events come on the instrument's thread, which also owns this object: a check that the
    // model still lives is enough, without taking a reference on every event.
    mInst.AddListener([weak, model = m.get()](const SimEvent& e) {
        if (!weak.expired())
            model->OnEvent(e);
    });
    Model* model = m.get();
    mInst.SetReadbackSource(8, [model] {
        if (model->stuck)
            return *model->stuck;
        return model->Volts(1) > model->compareVolts && model->Volts(2) > model->compareVolts;
    });
    mInst.SetReadbackSource(4, [model] { return model->Volts(1) >= model->supplyVolts; });
}

SimQ3Board::~SimQ3Board()
{
    m->attached = false;
    mInst.SetReadbackSource(8, nullptr);
    mInst.SetReadbackSource(4, nullptr);
}

int SimQ3Board::DacValue(int channel) const { return m->dac[static_cast<size_t>(channel & 3)]; }
double SimQ3Board::VcpVolts(int channel) const { return m->Volts(channel); }

void SimQ3Board::SetDacErrorSteps(int channel, int steps)
{
    if (channel >= 1 && channel <= 2)
        m->errorSteps[static_cast<size_t>(channel)] = steps;
}

void SimQ3Board::SetCompareVolts(double v) { m->compareVolts = v; }
void SimQ3Board::SetSupplyVolts(double v) { m->supplyVolts = v; }
void SimQ3Board::SetComparatorStuck(std::optional<bool> level) { m->stuck = level; }
