#include "SimI2cEepromChip.h"

#include <vector>

#include "SimBlockProtect.h"
#include "SimInstrument.h"

namespace {

constexpr SimLine kScl{1, 2, 0};
constexpr SimLine kE0{1, 0, 0};
constexpr SimLine kE1{1, 0, 1};
constexpr SimLine kE2{1, 2, 1};
constexpr SimLine kWc{1, 3, 1};
constexpr SimLine kWcDriver{1, 4, 0};

uint8_t Reversed(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
    return r;
}
constexpr uint32_t kRegisterAddress = 0xFFFF;
constexpr uint8_t kWel = 0x02;
constexpr uint8_t kRwel = 0x04;
constexpr uint8_t kStoredBits = 0x98; // WPEN, BP1, BP0
constexpr uint8_t kWpen = 0x80;

} // namespace

// The reset option as read-back channel 14 shows it: high until the clock has run its count.
struct SimI2cEepromChip::OptionOutput {
    bool attached = true;
    bool armed = false;
    uint32_t clocks = 0;
    uint32_t needed = 0;
    bool option = false;
    bool Line() const { return !attached || !armed || clocks != needed || option; }
};

struct SimI2cEepromChip::Model {
    enum class Phase { Idle, RxBits, RxAck, TxBits, TxAck };
    enum class Target { Device, WordHigh, WordLow, Data, SettingCommand, SettingRead };

    SimInstrument& inst;
    SimI2cOptions opt;
    bool attached = true;
    std::vector<uint8_t> mem;
    bool powered = false;
    bool scl = true;
    bool sda = true;
    bool out = true; // the chip's own output: false pulls SDA low
    Phase phase = Phase::Idle;
    Target target = Target::Device;
    bool read = false;
    bool acked = false;
    int bits = 0;
    uint8_t shift = 0;
    uint32_t address = 0;
    uint32_t block = 0;
    uint8_t tx = 0;
    std::vector<int16_t> page;
    uint32_t pageBase = 0;
    bool pending = false;
    bool protectedWrite = false;
    uint64_t busyUntil = 0;
    bool stuck = false;
    bool cycleRunning = false;
    int cycles = 0;
    int refused = 0;
    int nacks = 0;
    std::shared_ptr<OptionOutput> option = std::make_shared<OptionOutput>();
    bool e0 = false;
    bool idMode = false;
    bool optionFrame = false;
    bool optionLevel = false;
    int idIndex = 0;
    // The write-protect register, whether the word address named it, and its byte written.
    uint8_t wpr = 0;
    bool regSelected = false;
    int regByte = -1;
    bool wcHigh = false;
    // 24C65 settings, whether the word address named them, the answer bytes of a setting read
    // and a setting write waiting for the stop.
    uint8_t security = 0x00;
    uint8_t highEndurance = 0x0F;
    bool settingAddress = false;
    unsigned settingBlock = 0;
    std::vector<uint8_t> answer;
    std::size_t answered = 0;
    int settingWrite = 0; // 1 security, 2 high endurance
    uint8_t settingValue = 0;

    Model(SimInstrument& i, SimI2cOptions o) : inst(i), opt(o), mem(o.Bytes, 0xFF), page(o.PageSize, -1)
    {
        option->needed = o.OptionClocks != 0 ? o.OptionClocks : o.Bytes * 8;
    }

    bool Busy(uint64_t now) const { return cycleRunning && (stuck || now < busyUntil); }

    void Start()
    {
        answer.clear();
        answered = 0;
        phase = Phase::RxBits;
        target = Target::Device;
        bits = 0;
        shift = 0;
        out = true;
    }

    // First address the BP bits protect (Bytes when none).
    uint32_t ProtectedFrom() const { return BlockProtectedFrom((wpr >> 3) & 3, opt.Bytes); }

    bool Secured(uint32_t a) const
    {
        const uint32_t n = a / (opt.Bytes / 16);
        const uint32_t first = security >> 4;
        return n >= first && n < first + (security & 0x0F);
    }

    bool PageProtected() const
    {
        if (opt.Settings24C65) {
            for (uint32_t i = 0; i < opt.PageSize; ++i)
                if (page[i] >= 0 && Secured(pageBase + i))
                    return true;
        }
        if (!opt.ProtectRegister)
            return protectedWrite;
        if ((wpr & kWel) == 0)
            return true;
        for (uint32_t i = 0; i < opt.PageSize; ++i)
            if (page[i] >= 0 && pageBase + i >= ProtectedFrom())
                return true;
        return false;
    }

    void RegisterWrite(uint64_t now)
    {
        const auto v = static_cast<uint8_t>(regByte);
        if ((wpr & kRwel) != 0 && (v & kWel) != 0) {
            if ((wpr & kWpen) != 0 && wcHigh) {
                ++refused;
                return;
            }
            wpr = static_cast<uint8_t>((v & kStoredBits) | kWel);
            cycleRunning = true;
            busyUntil = now + opt.WriteNs;
            ++cycles;
        } else if (v == 0x06 && (wpr & kWel) != 0) {
            wpr |= kRwel;
        } else if (v == kWel) {
            wpr = static_cast<uint8_t>((wpr & kStoredBits) | kWel);
        } else if (v == 0) {
            wpr = static_cast<uint8_t>(wpr & kStoredBits);
        }
    }

    void Stop(uint64_t now)
    {
        if (pending && optionFrame) {
            option->option = optionLevel;
            cycleRunning = true;
            busyUntil = now + opt.WriteNs;
            ++cycles;
            pending = false;
        }
        optionFrame = false;
        if (settingWrite != 0) {
            if (settingWrite == 1)
                security = settingValue;
            else
                highEndurance = settingValue;
            settingWrite = 0;
            cycleRunning = true;
            busyUntil = now + opt.WriteNs;
            ++cycles;
        }
        if (pending && regSelected) {
            if (regByte >= 0)
                RegisterWrite(now);
            pending = false;
        } else if (pending) {
            if (PageProtected()) {
                ++refused;
            } else {
                for (uint32_t i = 0; i < opt.PageSize; ++i)
                    if (page[i] >= 0)
                        mem[(pageBase + i) % opt.Bytes] = static_cast<uint8_t>(page[i]);
                cycleRunning = true;
                busyUntil = now + opt.WriteNs;
                ++cycles;
            }
            pending = false;
        }
        phase = Phase::Idle;
        out = true;
    }

    void BeginPage(const SimSocket& s)
    {
        regSelected = opt.ProtectRegister && address == kRegisterAddress;
        regByte = -1;
        address %= opt.Bytes;
        pageBase = address - address % opt.PageSize;
        std::fill(page.begin(), page.end(), -1);
        wcHigh = s.Line(kWcDriver) && s.Line(kWc);
        protectedWrite = wcHigh;
    }

    bool TakeByte(uint8_t b, const SimSocket& s, uint64_t now)
    {
        switch (target) {
        case Target::Device: {
            if (Busy(now)) {
                ++nacks;
                return false;
            }
            read = (b & 1) != 0;
            if (opt.ResetOption && !read && !idMode && s.Line(kE1)) {
                optionFrame = true;
                optionLevel = s.Line(kE0);
            }
            idIndex = 0;
            if (opt.NoControlByte) {
                address = b >> 1;
                if (!read) {
                    BeginPage(s);
                    target = Target::Data;
                }
                return true;
            }
            const unsigned chipBits = (b >> 1) & 7;
            const unsigned checked = 3 - static_cast<unsigned>(opt.BlockBits);
            const unsigned pins = (s.Line(kE0) ? 1u : 0u) | (s.Line(kE1) ? 2u : 0u) | (s.Line(kE2) ? 4u : 0u);
            const unsigned mask = ((1u << checked) - 1) << opt.BlockBits;
            if ((b >> 4) != 0xA || (opt.CheckSelectPins && (chipBits & mask) != (pins & mask))) {
                ++nacks;
                return false;
            }
            block = chipBits & ((1u << opt.BlockBits) - 1);
            if (!read)
                target = opt.AddressBytes == 2 ? Target::WordHigh : Target::WordLow;
            return true;
        }
        case Target::WordHigh:
            address = static_cast<uint32_t>(b) << 8;
            settingAddress = opt.Settings24C65 && (b & 0x80) != 0;
            settingBlock = (b >> 1) & 0x0F;
            target = Target::WordLow;
            return true;
        case Target::WordLow:
            if (settingAddress) {
                target = Target::SettingCommand;
                return true;
            }
            if (opt.AddressBytes == 2)
                address |= b;
            else
                address = block << 8 | b;
            BeginPage(s);
            target = Target::Data;
            return true;
        case Target::SettingCommand:
            switch (b >> 6) {
            case 2:
                settingWrite = 1;
                settingValue = static_cast<uint8_t>(settingBlock << 4 | (b & 0x0F));
                break;
            case 0:
                settingWrite = 2;
                settingValue = static_cast<uint8_t>(settingBlock);
                break;
            case 3:
                answer = {static_cast<uint8_t>(security >> 4), static_cast<uint8_t>(security & 0x0F)};
                break;
            default:
                answer = {highEndurance};
                break;
            }
            target = Target::SettingRead;
            return true;
        case Target::SettingRead:
            return false;
        case Target::Data: {
            if (opt.LsbFirstData)
                b = Reversed(b);
            pending = true;
            if (regSelected) {
                regByte = b;
                return true;
            }
            const uint32_t offset = (address - pageBase) % opt.PageSize;
            page[offset] = b;
            pending = true;
            address = pageBase + (offset + 1) % opt.PageSize;
            return true;
        }
        }
        return false;
    }

    void LoadTx()
    {
        address %= opt.Bytes;
        if (!answer.empty())
            tx = answered < answer.size() ? answer[answered++] : 0xFF;
        else
            tx = idMode ? static_cast<uint8_t>(idIndex++ % 2 == 0 ? opt.Id >> 8 : opt.Id & 0xFF)
                        : (regSelected ? wpr : mem[address]);
        if (opt.LsbFirstData)
            tx = Reversed(tx);
        bits = 0;
        out = (tx & 0x80) != 0;
        phase = Phase::TxBits;
    }

    void Rising(bool level)
    {
        switch (phase) {
        case Phase::RxBits:
            shift = static_cast<uint8_t>((shift << 1) | (level ? 1 : 0));
            ++bits;
            break;
        case Phase::TxBits:
            ++bits;
            break;
        case Phase::TxAck:
            acked = !level;
            break;
        case Phase::Idle:
        case Phase::RxAck:
            break;
        }
    }

    void Falling(const SimSocket& s, uint64_t now)
    {
        switch (phase) {
        case Phase::RxBits:
            if (bits == 8) {
                acked = TakeByte(shift, s, now);
                out = !acked;
                phase = Phase::RxAck;
            }
            break;
        case Phase::RxAck:
            out = true;
            if (!acked) {
                phase = Phase::Idle;
            } else if ((target == Target::Device && read) || !answer.empty()) {
                LoadTx();
            } else {
                phase = Phase::RxBits;
                bits = 0;
                shift = 0;
            }
            break;
        case Phase::TxBits:
            if (bits < 8) {
                out = ((tx >> (7 - bits)) & 1) != 0;
            } else {
                out = true;
                phase = Phase::TxAck;
            }
            break;
        case Phase::TxAck:
            if (acked) {
                regSelected = false;
                ++address;
                LoadTx();
            } else {
                phase = Phase::Idle;
                out = true;
            }
            break;
        case Phase::Idle:
            break;
        }
    }

    // The identification entry, the option frame's pins and the option clock count.
    void ConfigPins(const SimSocket& s, bool rising)
    {
        const bool nowE0 = s.Line(kE0);
        const bool raised = s.PinVolts(opt.IdPin) >= opt.IdMinVolts;
        if (!raised)
            idMode = false;
        if (e0 && !nowE0) {
            if (s.Line(kE1) && raised)
                idMode = true;
            if (s.Line(kE2) && !s.Line(kE1)) {
                option->armed = true;
                option->clocks = 0;
            }
        }
        if (nowE0 && !e0)
            option->armed = false;
        e0 = nowE0;
        if (rising && option->armed && option->clocks < UINT32_MAX)
            ++option->clocks;
    }

    void OnEvent(const SimSocket& s)
    {
        const uint64_t now = s.NowNs();
        if (cycleRunning && !Busy(now))
            cycleRunning = false;
        const double v = s.PinVolts(opt.VccPin);
        if (v < 4.0 || v > 6.5) {
            powered = false;
            phase = Phase::Idle;
            pending = false;
            optionFrame = false;
            idMode = false;
            option->armed = false;
            out = true;
            scl = s.Line(kScl);
            sda = !s.PinGrounded(opt.SdaPin);
            e0 = s.Line(kE0);
            return;
        }
        powered = true;
        const bool nowScl = s.Line(kScl);
        if (opt.ResetOption)
            ConfigPins(s, !scl && nowScl);
        const bool master = !s.PinGrounded(opt.SdaPin);
        const bool nowSda = master && out;
        if (scl && nowScl && sda != nowSda) {
            if (!nowSda)
                Start();
            else
                Stop(now);
        }
        const bool wasHigh = scl;
        scl = nowScl;
        if (!wasHigh && nowScl)
            Rising(nowSda);
        else if (wasHigh && !nowScl)
            Falling(s, now);
        sda = master && out;
    }

    // The data line as the programmer reads it: the wired AND of its ground driver and the chip.
    bool Line() const { return !attached || sda; }
};

SimI2cEepromChip::SimI2cEepromChip(SimInstrument& instrument, SimI2cOptions options)
    : m(std::make_shared<Model>(instrument, options)), mLine(instrument, 10), mOptionLine(instrument, 14)
{
}

SimI2cEepromChip::~SimI2cEepromChip()
{
    m->attached = false;
    m->option->attached = false;
}

void SimI2cEepromChip::OnEvent(const SimEvent&, const SimSocket& socket)
{
    mLine.Connect(m);
    if (m->opt.ResetOption)
        mOptionLine.Connect(m->option);
    m->OnEvent(socket);
}

uint8_t SimI2cEepromChip::Byte(uint32_t address) const { return address < m->mem.size() ? m->mem[address] : 0; }

void SimI2cEepromChip::SetByte(uint32_t address, uint8_t value)
{
    if (address < m->mem.size())
        m->mem[address] = value;
}

void SimI2cEepromChip::SetWriteStuck(bool on) { m->stuck = on; }
int SimI2cEepromChip::WriteCycles() const { return m->cycles; }
int SimI2cEepromChip::Refused() const { return m->refused; }
int SimI2cEepromChip::Nacks() const { return m->nacks; }
bool SimI2cEepromChip::OptionSet() const { return m->option->option; }
void SimI2cEepromChip::SetOption(bool on) { m->option->option = on; }
void SimI2cEepromChip::SetId(uint16_t id) { m->opt.Id = id; }
uint8_t SimI2cEepromChip::ProtectRegister() const { return m->wpr; }
uint8_t SimI2cEepromChip::Security() const { return m->security; }
void SimI2cEepromChip::SetSecurity(uint8_t value) { m->security = value; }
uint8_t SimI2cEepromChip::HighEnduranceBlock() const { return m->highEndurance; }
void SimI2cEepromChip::SetProtectRegister(uint8_t value) { m->wpr = value; }
