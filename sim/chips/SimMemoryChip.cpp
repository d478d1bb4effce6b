#include "SimMemoryChip.h"

#include <algorithm>
#include <map>

struct SimMemoryChip::Model {
    SimInstrument* inst = nullptr;
    SimReadbackClaim readback; // the data comparator
    SimReadbackClaim data;     // the data pins
    std::vector<uint16_t> cells;
    uint16_t mask = 0xFF;
    std::map<uint32_t, unsigned> pulsesSeen;
    std::function<unsigned(uint32_t)> needed;
    std::vector<Pulse> pulses;
    bool attached = true;

    uint32_t Address() const
    {
        uint32_t a = inst->AddressRegister() & 0xFFFF;
        if (inst->LatchOutput(1, 5, 1))
            a |= 0x10000;
        if (inst->LatchOutput(1, 6, 0))
            a |= 0x20000;
        if (inst->LatchOutput(1, 6, 1))
            a |= 0x40000;
        if (inst->LatchOutput(1, 7, 0))
            a |= 0x80000;
        return cells.empty() ? 0 : a % static_cast<uint32_t>(cells.size());
    }
    bool OutputEnabled() const { return !inst->LatchOutput(1, 2, 0); }
    bool Endo() const { return inst->LatchOutput(1, 0, 0); }
    // The supplies' pin drivers (Vcc on VCP1, Vpp on VCP2) and the outputs off.
    bool Vcc() const { return inst->LatchOutput(2, 1, 0); }
    bool Vpp() const { return inst->LatchOutput(2, 2, 0); }
    bool Programs() const { return Endo() && Vcc() && Vpp() && !OutputEnabled(); }

    void OnEvent(const SimEvent& e)
    {
        if (!attached || e.kind != SimEvent::PulseStart)
            return;
        const uint32_t a = Address();
        const bool programs = Programs();
        pulses.push_back({a, static_cast<uint16_t>(e.value), programs});
        if (!programs)
            return;
        const unsigned need = needed ? needed(a) : 1;
        const unsigned seen = ++pulsesSeen[a];
        if (need != 0 && seen >= need) {
            cells[a] &= static_cast<uint16_t>(inst->DataRegister() & mask);
            pulsesSeen[a] = 0;
        }
    }
};

SimMemoryChip::SimMemoryChip(SimInstrument& instrument, uint32_t size, unsigned wordBits) : m(std::make_shared<Model>())
{
    m->inst = &instrument;
    m->mask = wordBits >= 16 ? 0xFFFF : 0xFF;
    m->cells.assign(size, m->mask);
    std::weak_ptr<Model> weak = m;
    instrument.AddListener([weak](const SimEvent& e) {
        if (auto model = weak.lock())
            model->OnEvent(e);
    });
    m->data = instrument.ClaimSocketData([weak]() -> uint16_t {
        auto model = weak.lock();
        if (!model || !model->OutputEnabled())
            return 0xFFFF;
        return model->cells[model->Address()];
    });
    m->readback = instrument.ClaimReadback(0, [weak]() {
        auto model = weak.lock();
        if (!model || !model->OutputEnabled())
            return false;
        return model->cells[model->Address()] == (model->inst->DataRegister() & model->mask);
    });
}

SimMemoryChip::~SimMemoryChip()
{
    m->attached = false;
    m->data.Release();
    m->readback.Release();
}

void SimMemoryChip::Erase()
{
    std::fill(m->cells.begin(), m->cells.end(), m->mask);
    m->pulsesSeen.clear();
}

uint16_t SimMemoryChip::Cell(uint32_t address) const { return m->cells.at(address); }
void SimMemoryChip::SetCell(uint32_t address, uint16_t value) { m->cells.at(address) = value & m->mask; }
void SimMemoryChip::SetPulsesNeeded(std::function<unsigned(uint32_t)> needed) { m->needed = std::move(needed); }
const std::vector<SimMemoryChip::Pulse>& SimMemoryChip::Pulses() const { return m->pulses; }
void SimMemoryChip::ClearPulses() { m->pulses.clear(); }
uint32_t SimMemoryChip::CurrentAddress() const { return m->Address(); }
