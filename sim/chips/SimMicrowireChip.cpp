#include "SimMicrowireChip.h"

#include <vector>

#include "SimInstrument.h"

namespace {

constexpr SimLine kCs{1, 0, 0};
constexpr SimLine kSk{1, 2, 0};
constexpr SimLine kDi{1, 2, 1};
constexpr SimLine kPre{1, 0, 1};
constexpr SimLine kPin6{1, 3, 1};
constexpr int kVccPin = 24;

} // namespace

struct SimMicrowireChip::Model {
    enum class Phase { Idle, Command, Data, Output, Done };
    enum class Op { None, Write, Erase, EraseAll, WriteAll, ProtectWrite, ProtectClear, ProtectLock };

    SimInstrument& inst;
    SimMicrowireOptions opt;
    bool attached = true;
    std::vector<uint16_t> mem;
    bool prevCs = false;
    bool prevSk = false;
    bool powered = false;
    Phase phase = Phase::Idle;
    uint32_t shift = 0;
    int count = 0;
    int need = 0;
    bool ewen = false;
    bool pren = false;
    uint32_t protAddr = 0xFFFFFFFFu;
    bool protFlag = true;
    bool locked = false;
    // Instruction waiting for CS to fall, and the one a running cycle commits.
    Op pending = Op::None;
    uint32_t pendAddr = 0;
    uint16_t pendData = 0;
    Op running = Op::None;
    uint32_t runAddr = 0;
    uint16_t runData = 0;
    bool wide = true;
    uint64_t busyUntil = 0;
    bool stuck = false;
    bool doLevel = true;
    bool driving = false;
    bool statusOut = false;
    uint32_t outWord = 0;
    int outBit = -1;
    int outWidth = 16;
    uint32_t outAddr = 0;
    bool outProtect = false;
    int refused = 0;
    int cycles = 0;

    Model(SimInstrument& i, SimMicrowireOptions o) : inst(i), opt(o), mem(o.Words16, 0xFFFF)
    {
        protAddr = (1u << opt.ProtectBits) - 1;
    }

    bool Busy(uint64_t now) const { return running != Op::None && (stuck || now < busyUntil); }

    int AddressBits() const { return wide ? opt.AddressBits16 : opt.AddressBits16 + 1; }
    uint32_t Units() const { return wide ? opt.Words16 : opt.Words16 * 2; }

    uint16_t Unit(uint32_t a) const
    {
        if (wide)
            return mem[a % opt.Words16];
        const uint16_t w = mem[(a / 2) % opt.Words16];
        return (a & 1) ? static_cast<uint16_t>(w >> 8) : static_cast<uint16_t>(w & 0xFF);
    }

    void SetUnit(uint32_t a, uint16_t v)
    {
        if (wide) {
            mem[a % opt.Words16] = v;
            return;
        }
        uint16_t& w = mem[(a / 2) % opt.Words16];
        w = (a & 1) ? static_cast<uint16_t>((w & 0x00FF) | (v << 8)) : static_cast<uint16_t>((w & 0xFF00) | (v & 0xFF));
    }

    bool Protected(uint32_t unit) const
    {
        if (!opt.ProtectRegister || protFlag)
            return false;
        const uint32_t word = wide ? unit : unit / 2;
        return word >= protAddr;
    }

    void Commit(uint64_t now)
    {
        if (running == Op::None || Busy(now))
            return;
        switch (running) {
        case Op::Write:
            SetUnit(runAddr, runData);
            break;
        case Op::Erase:
            SetUnit(runAddr, wide ? 0xFFFF : 0xFF);
            break;
        case Op::EraseAll:
        case Op::WriteAll:
            for (uint32_t a = 0; a < Units(); ++a)
                SetUnit(a, running == Op::EraseAll ? (wide ? 0xFFFF : 0xFF) : runData);
            break;
        case Op::ProtectWrite:
            protAddr = runAddr;
            protFlag = false;
            break;
        case Op::ProtectClear:
            protAddr = (1u << opt.ProtectBits) - 1;
            protFlag = true;
            break;
        case Op::ProtectLock:
            locked = true;
            break;
        case Op::None:
            break;
        }
        running = Op::None;
    }

    void PowerOff()
    {
        powered = false;
        ewen = pren = false;
        phase = Phase::Idle;
        pending = Op::None;
        running = Op::None;
        driving = false;
    }

    // Accepts a write instruction for the cycle that CS low starts, or refuses it.
    void Queue(Op op, uint32_t addr, uint16_t data, bool allowed)
    {
        phase = Phase::Done;
        if (!allowed) {
            ++refused;
            return;
        }
        pending = op;
        pendAddr = addr;
        pendData = data;
    }

    bool PeHigh(const SimSocket& s) const { return !opt.ProtectRegister || s.Line(kPin6); }
    bool PreHigh(const SimSocket& s) const { return opt.ProtectRegister && s.Line(kPre); }

    void Decode(const SimSocket& s)
    {
        const int bits = AddressBits();
        const uint32_t op = shift >> bits;
        const uint32_t addr = shift & ((1u << bits) - 1);
        const bool pr = PreHigh(s);
        const bool pe = PeHigh(s);
        switch (op) {
        case 0b10: // READ / PRREAD
            phase = Phase::Output;
            driving = true;
            doLevel = false;
            outProtect = pr;
            if (pr) {
                outWidth = opt.ProtectBits + 1;
                outWord = (protAddr << 1) | (protFlag ? 1u : 0u);
            } else {
                outWidth = wide ? 16 : 8;
                outAddr = addr % Units();
                outWord = Unit(outAddr);
            }
            outBit = outWidth;
            break;
        case 0b01: // WRITE / PRWRITE: data follow
            if (pr) {
                Queue(Op::ProtectWrite, addr & ((1u << opt.ProtectBits) - 1), 0, pren && pe && !locked);
            } else {
                phase = Phase::Data;
                need = wide ? 16 : 8;
                pendAddr = addr;
                shift = 0;
                count = 0;
            }
            break;
        case 0b11: // ERASE / PRCLEAR
            if (pr)
                Queue(Op::ProtectClear, 0, 0, pren && pe && !locked && addr == (1u << bits) - 1);
            else
                Queue(Op::Erase, addr % Units(), 0, ewen && pe && !Protected(addr % Units()));
            break;
        default: {
            const uint32_t sub = addr >> (bits - 2);
            phase = Phase::Done;
            if (sub == 0b11) {
                if (pr)
                    pren = ewen;
                else
                    ewen = true;
            } else if (sub == 0b00) {
                if (pr) {
                    Queue(Op::ProtectLock, 0, 0, pren && pe);
                } else {
                    ewen = false;
                    pren = false;
                }
            } else if (sub == 0b10) {
                Queue(Op::EraseAll, 0, 0, ewen && pe && (protFlag || !opt.ProtectRegister));
            } else {
                phase = Phase::Data;
                need = wide ? 16 : 8;
                pendAddr = 0xFFFFFFFFu;
                shift = 0;
                count = 0;
            }
            break;
        }
        }
    }

    // Turns an AT59Cxx instruction into the 93Cxx one of the same meaning; false for an
    // opcode the kind does not have.
    bool FromAt59()
    {
        const int bits = AddressBits();
        const uint32_t op = shift >> bits;
        const uint32_t addr = shift & ((1u << bits) - 1);
        const auto control = [&](uint32_t sub) { return sub << (bits - 2); };
        uint32_t op2 = 0;
        uint32_t a = addr;
        switch (op) {
        case 0b1000:
            op2 = 0b10;
            break;
        case 0b0100:
            op2 = 0b01;
            break;
        case 0b1100:
            op2 = 0b11;
            break;
        case 0b0011:
            a = control(0b11);
            break;
        case 0b0000:
            a = control(0b00);
            break;
        case 0b0010:
            a = control(0b10);
            break;
        case 0b0001:
            a = control(0b01);
            break;
        default:
            phase = Phase::Done;
            return false;
        }
        shift = (op2 << bits) | a;
        return true;
    }

    void OnRise(const SimSocket& s, uint64_t now)
    {
        const bool di = s.Line(kDi);
        switch (phase) {
        case Phase::Idle:
            if (Busy(now))
                return;
            if (di) {
                statusOut = false;
                phase = Phase::Command;
                shift = 0;
                count = 0;
                wide = opt.ProtectRegister || s.Line(kPin6);
            }
            return;
        case Phase::Command:
            shift = (shift << 1) | (di ? 1u : 0u);
            if (++count == (opt.At59Opcodes ? 4 : 2) + AddressBits()) {
                if (opt.At59Opcodes && !FromAt59())
                    return;
                Decode(s);
            }
            return;
        case Phase::Data:
            shift = (shift << 1) | (di ? 1u : 0u);
            if (++count == need) {
                const auto data = static_cast<uint16_t>(shift);
                if (pendAddr == 0xFFFFFFFFu) {
                    Queue(Op::WriteAll, 0, data, ewen && PeHigh(s) && (protFlag || !opt.ProtectRegister));
                } else {
                    const uint32_t a = pendAddr % Units();
                    Queue(Op::Write, a, data, ewen && PeHigh(s) && !Protected(a));
                }
            }
            return;
        case Phase::Output:
            if (--outBit < 0) {
                if (outProtect) {
                    driving = false;
                    phase = Phase::Done;
                    return;
                }
                outAddr = (outAddr + 1) % Units();
                outWord = Unit(outAddr);
                outBit = outWidth - 1;
            }
            doLevel = ((outWord >> outBit) & 1) != 0;
            return;
        case Phase::Done:
            return;
        }
    }

    void OnEvent(const SimSocket& s)
    {
        const uint64_t now = s.NowNs();
        Commit(now);
        const double v = s.PinVolts(kVccPin);
        const bool on = v >= 4.0 && v <= 6.5;
        if (!on) {
            if (powered)
                PowerOff();
            prevCs = s.Line(kCs);
            prevSk = s.Line(kSk);
            return;
        }
        powered = true;
        const bool cs = s.Line(kCs);
        const bool sk = s.Line(kSk);
        if (cs && !prevCs) {
            phase = Phase::Idle;
            driving = false;
            statusOut = running != Op::None;
        } else if (!cs && prevCs) {
            driving = false;
            statusOut = false;
            if (pending != Op::None && !Busy(now)) {
                running = pending;
                runAddr = pendAddr;
                runData = pendData;
                busyUntil = now + opt.WriteNs;
                ++cycles;
            }
            pending = Op::None;
            phase = Phase::Idle;
        }
        if (cs && sk && !prevSk)
            OnRise(s, now);
        prevCs = cs;
        prevSk = sk;
    }

    bool Line() const
    {
        if (!attached || !powered || !prevCs)
            return true;
        if (statusOut)
            return !Busy(inst.Now());
        return driving ? doLevel : true;
    }
};

SimMicrowireChip::SimMicrowireChip(SimInstrument& instrument, SimMicrowireOptions options)
    : m(std::make_shared<Model>(instrument, options)), mLine(instrument, 10)
{
}

SimMicrowireChip::~SimMicrowireChip() { m->attached = false; }

void SimMicrowireChip::OnEvent(const SimEvent&, const SimSocket& socket)
{
    mLine.Connect(m);
    m->OnEvent(socket);
}

uint16_t SimMicrowireChip::Word(uint32_t address) const { return address < m->mem.size() ? m->mem[address] : 0; }

void SimMicrowireChip::SetWord(uint32_t address, uint16_t value)
{
    if (address < m->mem.size())
        m->mem[address] = value;
}

uint32_t SimMicrowireChip::ProtectAddress() const { return m->protAddr; }
bool SimMicrowireChip::ProtectFlag() const { return m->protFlag; }
bool SimMicrowireChip::ProtectLocked() const { return m->locked; }

void SimMicrowireChip::SetProtect(uint32_t address, bool flag)
{
    m->protAddr = address;
    m->protFlag = flag;
}

void SimMicrowireChip::SetWriteStuck(bool on) { m->stuck = on; }
int SimMicrowireChip::Refused() const { return m->refused; }
int SimMicrowireChip::WriteCycles() const { return m->cycles; }
