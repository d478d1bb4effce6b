#include "SimSt62Chip.h"

#include <algorithm>

#include "SimSocket.h"

namespace {

constexpr SimLine kTm2{1, 0, 0};
constexpr SimLine kSclk{1, 2, 0};
constexpr SimLine kSdin{1, 2, 1};
constexpr SimLine kRst{1, 4, 0};
constexpr SimLine kEnLvpp{1, 7, 0};
constexpr SimLine kLvpp{1, 7, 1};
constexpr uint8_t kWrite = 0x0D;
constexpr uint8_t kRead = 0x1F;
constexpr uint8_t kRegSdop = 0xC5;
constexpr uint8_t kRegMode = 0xC8;
constexpr uint8_t kRegWindow = 0xC9;
constexpr uint8_t kRegD8 = 0xD8;
constexpr uint16_t kCounterMax = 4095;
constexpr unsigned kWakeClocks = 2048;
constexpr uint64_t kRomWriteNs = 3'000'000;    // a write needs this long under Vpp
constexpr uint64_t kEepromWriteNs = 2'000'000; // an EEPROM write keeps the busy flag this long

} // namespace

struct SimSt62Chip::Model {
    enum class Phase { Off, Idle, Wake, Handshake, Command, Lost };

    SimInstrument& inst;
    SimReadbackClaim readback; // the chip's output line
    SimSt62Variant v;
    int vccPin;
    int vppPin;
    std::vector<uint8_t> rom, option, eeprom;
    std::vector<unsigned> romSeen, optionSeen;
    std::function<unsigned(uint32_t)> needed;
    std::vector<uint16_t> handshake{0x0FFF};
    std::vector<std::pair<uint8_t, unsigned>> brokenEchoes;
    std::optional<uint8_t> brokenRegister;
    bool eepromStuck = false;
    bool attached = true;

    Phase phase = Phase::Off;
    bool sclk = false, rst = false;
    unsigned clocksSincePower = 0;
    unsigned wake = 0;
    int bitPos = -1;
    uint16_t inWord = 0;
    uint16_t outWord = 0xFFFF;
    bool echoCycle = false;
    bool echoBroken = false;
    unsigned hsCycles = 0; // cycles of the entry handshake so far
    bool sdoutEnabled = true;

    int txCycle = 0;
    uint8_t cmd = 0, addr = 0;
    uint16_t counter = 0;
    unsigned writes = 0, reads = 0;
    std::array<uint8_t, 256> regs{};
    uint64_t eepromBusyUntil = 0;
    bool eepromBusyStarted = false;
    bool writeVpp = false;
    uint64_t writeStart = 0;
    uint8_t writeData = 0;

    unsigned entries = 0;
    std::vector<Entry> resetRises;
    std::vector<Transaction> log;
    std::vector<uint16_t> wire;
    std::vector<uint32_t> romWrites;

    Model(SimInstrument& i, SimSt62Variant variant, int vcc, int vpp) : inst(i), v(variant), vccPin(vcc), vppPin(vpp) {}

    bool Line(SimLine l) const { return inst.LatchOutput(l.latch, l.cell, l.output); }
    bool Active() const { return phase == Phase::Handshake || phase == Phase::Command; }
    bool OptionMode() const { return (regs[kRegMode] & 0x80) != 0; }
    bool KnownRegister(uint8_t r) const
    {
        return r == kRegSdop || r == kRegMode || r == kRegWindow || r == kRegD8 || (v.drbr != 0 && r == v.drbr) ||
               (v.eectl != 0 && r == v.eectl);
    }
    bool EepromBusy() const { return eepromBusyStarted && (eepromStuck || inst.Now() < eepromBusyUntil); }

    // ROM or option cell behind a data address of the ROM window.
    uint8_t* WindowCell(uint8_t a, std::vector<unsigned>** seen)
    {
        const uint32_t rAddr = uint32_t{regs[kRegWindow]} * 64 + (a - 0x40u);
        std::vector<uint8_t>& space = OptionMode() ? option : rom;
        if (seen)
            *seen = OptionMode() ? &optionSeen : &romSeen;
        return rAddr < space.size() ? &space[rAddr] : nullptr;
    }
    uint8_t* BankCell(uint8_t a)
    {
        if (v.drbr == 0 || eeprom.empty())
            return nullptr;
        const uint8_t bankReg = regs[v.drbr];
        for (unsigned bank = 0; bank < 8; ++bank) {
            if (bankReg == (1u << bank)) {
                const uint32_t e = bank * 64 + a;
                return e < eeprom.size() ? &eeprom[e] : nullptr;
            }
        }
        return nullptr;
    }
    uint8_t ReadValue(uint8_t a)
    {
        if (a >= 0x40 && a < 0x80) {
            const uint8_t* c = WindowCell(a, nullptr);
            return c ? *c : 0x00;
        }
        if (a >= 0x80) {
            if (!KnownRegister(a))
                return 0x00;
            uint8_t value = regs[a];
            if (v.eectl != 0 && a == v.eectl && EepromBusy())
                value |= 0x02;
            return value;
        }
        const uint8_t* c = BankCell(a);
        return c ? *c : 0x00;
    }

    // What the chip shifts out in the cycle now starting (13 bits).
    void StartCycle()
    {
        inWord = 0;
        echoCycle = false;
        echoBroken = false;
        outWord = 0x0000;
        if (phase == Phase::Handshake) {
            // Three cycles of the first answer, then pairs answering their number.
            const unsigned pair = hsCycles < 3 ? 0 : (hsCycles - 3) / 2 + 1;
            outWord = pair < handshake.size() ? handshake[pair] : static_cast<uint16_t>(pair - 1);
            return;
        }
        switch (txCycle) {
        case 1: {
            outWord = counter;
            const unsigned nth = (cmd == kWrite ? writes : reads) + 1;
            for (const auto& [c, n] : brokenEchoes)
                if (c == cmd && n == nth)
                    outWord = static_cast<uint16_t>(counter + 1);
            break;
        }
        case 2:
            if (cmd == kWrite && addr >= 0x40 && addr < 0x80) {
                const uint8_t* c = WindowCell(addr, nullptr);
                outWord = c ? *c : 0x00;
            }
            break;
        case 3:
            if (cmd == kRead) {
                outWord = ReadValue(addr);
            } else if (addr >= 0x80 && KnownRegister(addr)) {
                echoCycle = true;
                echoBroken = brokenRegister && *brokenRegister == addr;
            }
            break;
        default:
            break;
        }
    }

    void ProgramCell(const SimSocket& s)
    {
        std::vector<unsigned>* seen = nullptr;
        uint8_t* c = WindowCell(addr, &seen);
        if (!c || !writeVpp || !VppOn(s) || s.NowNs() - writeStart < kRomWriteNs)
            return;
        const uint32_t rAddr = uint32_t{regs[kRegWindow]} * 64 + (addr - 0x40u);
        romWrites.push_back(rAddr);
        const unsigned need = needed ? needed(rAddr) : 1;
        const unsigned count = ++(*seen)[rAddr];
        if (need != 0 && count >= need)
            *c = static_cast<uint8_t>(*c | writeData);
    }

    void WriteData(uint8_t value, const SimSocket& s)
    {
        if (addr >= 0x80) {
            if (!KnownRegister(addr))
                return;
            regs[addr] = value;
            if (addr == kRegSdop)
                sdoutEnabled = (value & v.sdopMask) != 0;
            return;
        }
        uint8_t* c = BankCell(addr);
        if (c && v.eectl != 0 && (regs[v.eectl] & 0x01) != 0) {
            *c = value;
            eepromBusyStarted = true;
            eepromBusyUntil = s.NowNs() + kEepromWriteNs;
        }
    }

    void CompleteCycle(uint16_t raw, const SimSocket& s)
    {
        wire.push_back(raw);
        const auto b = static_cast<uint8_t>(v.invertedInput ? ~raw : raw);
        if (phase == Phase::Handshake) {
            // Zero cycles until, at the end of a pair, the first command byte arrives; the
            // counter starts at the number of pairs.
            const bool pairDone = hsCycles >= 3 && (hsCycles - 3) % 2 == 0;
            ++hsCycles;
            if (b == 0x00)
                return;
            if (!pairDone || (b != kWrite && b != kRead)) {
                phase = Phase::Lost;
                return;
            }
            phase = Phase::Command;
            counter = static_cast<uint16_t>((hsCycles - 4) / 2);
            writes = reads = 0;
            regs.fill(0);
            sdoutEnabled = true;
            ++entries;
            txCycle = 0;
        }
        switch (txCycle) {
        case 0:
            cmd = b;
            if (cmd != kWrite && cmd != kRead)
                phase = Phase::Lost;
            txCycle = 1;
            break;
        case 1:
            addr = b;
            ++(cmd == kWrite ? writes : reads);
            counter = static_cast<uint16_t>(std::min<unsigned>(kCounterMax, counter + (cmd == kWrite ? 3u : 2u)));
            txCycle = 2;
            break;
        case 2:
            if (cmd == kWrite && addr >= 0x40 && addr < 0x80) {
                writeData = b;
                writeVpp = VppOn(s);
                writeStart = s.NowNs();
            }
            txCycle = 3;
            break;
        default:
            if (cmd == kRead) {
                log.push_back({cmd, addr, static_cast<uint8_t>(outWord)});
            } else if (addr >= 0x40 && addr < 0x80) {
                log.push_back({cmd, addr, writeData});
                ProgramCell(s);
            } else {
                log.push_back({cmd, addr, b});
                WriteData(b, s);
            }
            txCycle = 0;
            break;
        }
    }

    bool VppOn(const SimSocket& s) const { return s.PinVolts(vppPin) >= 11.0; }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (!attached || e.kind != SimEvent::Latch)
            return;
        const bool powered = s.PinVolts(vccPin) >= 4.5;
        const bool nowSclk = Line(kSclk), nowRst = Line(kRst);
        if (!powered) {
            phase = Phase::Off;
            sclk = nowSclk;
            rst = nowRst;
            return;
        }
        if (phase == Phase::Off) {
            phase = Phase::Idle;
            clocksSincePower = 0;
        }
        if (nowRst && !rst) {
            const bool test = (Line(kLvpp) && Line(kEnLvpp)) || s.PinVolts(vppPin) > 4.0;
            resetRises.push_back({Line(kTm2), test, Line(kSdin), clocksSincePower});
            phase = Line(kTm2) && test ? Phase::Wake : Phase::Lost;
            wake = 0;
            hsCycles = 0;
            bitPos = -1;
        } else if (!nowRst && rst) {
            phase = Phase::Idle;
        }
        rst = nowRst;
        if (nowSclk && !sclk) {
            ++clocksSincePower;
            if (phase == Phase::Wake) {
                if (++wake == kWakeClocks)
                    phase = Phase::Handshake;
            } else if (Active()) {
                if (++bitPos == 0)
                    StartCycle();
            }
        } else if (!nowSclk && sclk && Active() && bitPos >= 0) {
            if (Line(kSdin))
                inWord = static_cast<uint16_t>(inWord | (1u << bitPos));
            if (bitPos == 12) {
                bitPos = -1;
                CompleteCycle(inWord, s);
            }
        }
        sclk = nowSclk;
    }

    // The serial output now, as read-back channel 10 shows it (high when not driven).
    bool Sdout() const
    {
        if (!attached || !Active() || !sdoutEnabled || bitPos < 0 || bitPos > 12)
            return true;
        if (echoCycle) {
            const bool in = Line(kSdin) != v.invertedInput;
            return in != echoBroken;
        }
        return ((outWord >> bitPos) & 1) != 0;
    }
};

SimSt62Chip::SimSt62Chip(SimInstrument& instrument, SimSt62Variant variant, int vccPin, int vppPin, uint32_t romSize,
                         uint32_t eepromSize)
    : m(std::make_shared<Model>(instrument, variant, vccPin, vppPin))
{
    m->rom.assign(romSize, 0x00);
    m->romSeen.assign(romSize, 0);
    m->option.assign(romSize, 0x00);
    m->optionSeen.assign(romSize, 0);
    m->eeprom.assign(eepromSize, 0xFF);
    std::weak_ptr<Model> weak = m;
    m->readback = instrument.ClaimReadback(10, [weak]() {
        auto model = weak.lock();
        return model ? model->Sdout() : true;
    });
}

SimSt62Chip::~SimSt62Chip()
{
    m->attached = false;
    m->readback.Release();
}

void SimSt62Chip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }

uint8_t SimSt62Chip::Rom(uint32_t address) const { return address < m->rom.size() ? m->rom[address] : 0; }
void SimSt62Chip::SetRom(uint32_t address, uint8_t value)
{
    if (address < m->rom.size())
        m->rom[address] = value;
}
uint8_t SimSt62Chip::Option(uint32_t address) const { return address < m->option.size() ? m->option[address] : 0; }
void SimSt62Chip::SetOption(uint32_t address, uint8_t value)
{
    if (address < m->option.size())
        m->option[address] = value;
}
uint8_t SimSt62Chip::Eeprom(uint32_t offset) const { return offset < m->eeprom.size() ? m->eeprom[offset] : 0; }
void SimSt62Chip::SetEeprom(uint32_t offset, uint8_t value)
{
    if (offset < m->eeprom.size())
        m->eeprom[offset] = value;
}
void SimSt62Chip::SetWritesNeeded(std::function<unsigned(uint32_t)> needed) { m->needed = std::move(needed); }
void SimSt62Chip::SetHandshake(std::vector<uint16_t> answers) { m->handshake = std::move(answers); }
void SimSt62Chip::BreakCounterEcho(uint8_t command, unsigned nth) { m->brokenEchoes.emplace_back(command, nth); }
void SimSt62Chip::BreakRegisterEcho(uint8_t reg) { m->brokenRegister = reg; }
void SimSt62Chip::SetEepromStuckBusy(bool stuck) { m->eepromStuck = stuck; }
bool SimSt62Chip::InProgrammingMode() const { return m->phase == Model::Phase::Command; }
unsigned SimSt62Chip::Entries() const { return m->entries; }
const std::vector<SimSt62Chip::Entry>& SimSt62Chip::ResetRises() const { return m->resetRises; }
const std::vector<SimSt62Chip::Transaction>& SimSt62Chip::Transactions() const { return m->log; }
const std::vector<uint16_t>& SimSt62Chip::WireWords() const { return m->wire; }
const std::vector<uint32_t>& SimSt62Chip::RomWrites() const { return m->romWrites; }
uint8_t SimSt62Chip::Register(uint8_t reg) const { return m->regs[reg]; }
void SimSt62Chip::ClearLog()
{
    m->log.clear();
    m->wire.clear();
    m->romWrites.clear();
    m->resetRises.clear();
}
