#include "SimSpiEepromChip.h"

#include <vector>

#include "SimBlockProtect.h"
#include "SimInstrument.h"

namespace {

constexpr SimLine kCs{1, 0, 0};
constexpr SimLine kHold{1, 0, 1};
constexpr SimLine kSck{1, 2, 0};
constexpr SimLine kSi{1, 2, 1};
constexpr SimLine kWp{1, 3, 1};
constexpr int kVccPin = 24;

constexpr uint8_t kWip = 0x01;
constexpr uint8_t kWel = 0x02;
constexpr uint8_t kBp = 0x0C;
constexpr uint8_t kWpen = 0x80;

} // namespace

struct SimSpiEepromChip::Model {
    enum class Op { None, Read, Write, Rdsr, Wrsr, Wren, Wrdi, Unknown };
    enum class Phase { Instruction, Address, Data, Output };

    SimInstrument& inst;
    SimSpiOptions opt;
    bool attached = true;
    std::vector<uint8_t> mem;
    bool powered = false;
    bool selected = false;
    bool prevSck = false;
    bool rose = false;
    Phase phase = Phase::Instruction;
    Op op = Op::None;
    uint32_t shift = 0;
    int bits = 0;
    uint32_t address = 0;
    uint32_t outCount = 0;
    bool so = true;
    // Written bytes, waiting for CS to rise.
    std::vector<int16_t> page;
    uint32_t pageBase = 0;
    int dataBits = 0;
    uint8_t newStatus = 0;
    bool wel = false;
    uint8_t stored = 0; // WPEN, BP1, BP0
    // The running cycle and what it commits.
    bool cycle = false;
    bool cycleStatus = false;
    std::vector<int16_t> cyclePage;
    uint32_t cycleBase = 0;
    uint64_t busyUntil = 0;
    bool stuck = false;
    int refused = 0;
    int cycles = 0;

    Model(SimInstrument& i, SimSpiOptions o) : inst(i), opt(o), mem(o.Bytes, 0xFF), page(o.PageSize, -1) {}

    bool Busy(uint64_t now) const { return cycle && (stuck || now < busyUntil); }

    uint8_t StatusNow(uint64_t now) const
    {
        return static_cast<uint8_t>(stored | (wel ? kWel : 0) | (Busy(now) ? kWip : 0));
    }

    // First protected address by BP1/BP0 (Bytes when nothing is protected).
    uint32_t ProtectedFrom() const { return BlockProtectedFrom((stored & kBp) >> 2, opt.Bytes); }

    void Finish(uint64_t now)
    {
        if (!cycle || Busy(now))
            return;
        if (cycleStatus) {
            stored = static_cast<uint8_t>(newStatus & (kWpen | kBp));
        } else {
            for (uint32_t i = 0; i < opt.PageSize; ++i)
                if (cyclePage[i] >= 0)
                    mem[(cycleBase + i) % opt.Bytes] = static_cast<uint8_t>(cyclePage[i]);
        }
        cycle = false;
        wel = false;
    }

    void PowerOff()
    {
        powered = false;
        selected = false;
        cycle = false; // an interrupted cycle leaves the cells as they were
        wel = false;
        so = true;
    }

    void Start(uint64_t now, bool isStatus)
    {
        cycle = true;
        cycleStatus = isStatus;
        cyclePage = page;
        cycleBase = pageBase;
        busyUntil = now + opt.WriteNs;
        ++cycles;
    }

    // CS rises: a complete WRITE or WRSR starts its cycle, WREN and WRDI take effect.
    void Deselect(const SimSocket& s, uint64_t now)
    {
        selected = false;
        so = true;
        const bool whole = bits == 0;
        switch (op) {
        case Op::Wren:
            if (phase == Phase::Data && whole)
                wel = true;
            break;
        case Op::Wrdi:
            if (phase == Phase::Data && whole)
                wel = false;
            break;
        case Op::Write: {
            const bool ok = wel && phase == Phase::Data && whole && dataBits > 0 && !WritesProtected();
            if (ok) {
                Start(now, false);
            } else {
                ++refused;
                wel = false;
            }
            break;
        }
        case Op::Wrsr: {
            const bool locked = (stored & kWpen) != 0 && !s.Line(kWp);
            const bool ok = wel && phase == Phase::Data && whole && dataBits >= 8 && !locked;
            if (ok)
                Start(now, true);
            else {
                ++refused;
                wel = false;
            }
            break;
        }
        case Op::None:
        case Op::Read:
        case Op::Rdsr:
        case Op::Unknown:
            break;
        }
        op = Op::None;
        phase = Phase::Instruction;
    }

    // A page write touching a protected byte is not carried out.
    bool WritesProtected() const
    {
        const uint32_t from = ProtectedFrom();
        for (uint32_t i = 0; i < opt.PageSize; ++i)
            if (page[i] >= 0 && pageBase + i >= from)
                return true;
        return false;
    }

    void Decode(uint8_t b, uint64_t now)
    {
        bits = 0;
        shift = 0;
        if (Busy(now) && b != 0x05) {
            op = Op::Unknown;
            phase = Phase::Data;
            return;
        }
        const uint8_t inner = static_cast<uint8_t>(b & 0x07);
        const uint8_t high = static_cast<uint8_t>(b >> 3);
        const uint8_t allowedHigh = static_cast<uint8_t>((1u << opt.InstructionAddressBits) - 1);
        const bool addressed = (inner == 0x03 || inner == 0x02) && (high & ~allowedHigh) == 0;
        if (addressed) {
            op = inner == 0x03 ? Op::Read : Op::Write;
            address = static_cast<uint32_t>(high) << 8;
            phase = Phase::Address;
            return;
        }
        phase = Phase::Data;
        dataBits = 0;
        switch (b) {
        case 0x06:
            op = Op::Wren;
            break;
        case 0x04:
            op = Op::Wrdi;
            break;
        case 0x05:
            op = Op::Rdsr;
            phase = Phase::Output;
            outCount = 0;
            break;
        case 0x01:
            op = Op::Wrsr;
            break;
        default:
            op = Op::Unknown;
            break;
        }
    }

    void Rising(bool si, uint64_t now)
    {
        shift = (shift << 1) | (si ? 1u : 0u);
        ++bits;
        switch (phase) {
        case Phase::Instruction:
            if (bits == 8)
                Decode(static_cast<uint8_t>(shift), now);
            return;
        case Phase::Address:
            if (bits == 8 * opt.AddressBytes) {
                address = (opt.AddressBytes == 1 ? address | shift : shift) % opt.Bytes;
                bits = 0;
                shift = 0;
                if (op == Op::Read) {
                    phase = Phase::Output;
                    outCount = 0;
                } else {
                    phase = Phase::Data;
                    dataBits = 0;
                    pageBase = address - address % opt.PageSize;
                    std::fill(page.begin(), page.end(), -1);
                }
            }
            return;
        case Phase::Data:
            if (bits == 8) {
                if (op == Op::Write) {
                    const uint32_t offset = address - pageBase;
                    page[offset] = static_cast<int16_t>(shift & 0xFF);
                    address = pageBase + (offset + 1) % opt.PageSize;
                } else if (op == Op::Wrsr && dataBits == 0) {
                    newStatus = static_cast<uint8_t>(shift);
                }
                dataBits += 8;
                bits = 0;
                shift = 0;
            }
            return;
        case Phase::Output:
            bits = 0;
            shift = 0;
            return;
        }
    }

    void Falling(uint64_t now)
    {
        if (phase != Phase::Output)
            return;
        const uint8_t byte = op == Op::Rdsr ? StatusNow(now) : mem[(address + outCount / 8) % opt.Bytes];
        so = ((byte >> (7 - outCount % 8)) & 1) != 0;
        ++outCount;
    }

    void OnEvent(const SimSocket& s)
    {
        const uint64_t now = s.NowNs();
        Finish(now);
        const double v = s.PinVolts(kVccPin);
        if (v < 4.0 || v > 6.5) {
            if (powered)
                PowerOff();
            prevSck = s.Line(kSck);
            return;
        }
        powered = true;
        const bool cs = !s.Line(kCs);
        const bool sck = s.Line(kSck);
        if (cs && !selected) {
            selected = true;
            phase = Phase::Instruction;
            op = Op::None;
            bits = 0;
            shift = 0;
            rose = false;
        } else if (!cs && selected) {
            Deselect(s, now);
        }
        if (selected && s.Line(kHold)) {
            if (sck && !prevSck) {
                Rising(s.Line(kSi), now);
                rose = true;
            } else if (!sck && prevSck && rose) {
                Falling(now);
            }
        }
        prevSck = sck;
    }

    bool Line() const { return !attached || !powered || !selected || so; }
};

SimSpiEepromChip::SimSpiEepromChip(SimInstrument& instrument, SimSpiOptions options)
    : m(std::make_shared<Model>(instrument, options)), mLine(instrument, 10)
{
}

SimSpiEepromChip::~SimSpiEepromChip() { m->attached = false; }

void SimSpiEepromChip::OnEvent(const SimEvent&, const SimSocket& socket)
{
    mLine.Connect(m);
    m->OnEvent(socket);
}

uint8_t SimSpiEepromChip::Byte(uint32_t address) const { return address < m->mem.size() ? m->mem[address] : 0; }

void SimSpiEepromChip::SetByte(uint32_t address, uint8_t value)
{
    if (address < m->mem.size())
        m->mem[address] = value;
}

uint8_t SimSpiEepromChip::Status() const { return m->StatusNow(m->inst.Now()); }
void SimSpiEepromChip::SetStatus(uint8_t bits) { m->stored = static_cast<uint8_t>(bits & (kWpen | kBp)); }
void SimSpiEepromChip::SetWriteStuck(bool on) { m->stuck = on; }
int SimSpiEepromChip::Refused() const { return m->refused; }
int SimSpiEepromChip::WriteCycles() const { return m->cycles; }
