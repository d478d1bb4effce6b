#include "SimAvrChip.h"

#include <algorithm>

#include "SimInstrument.h"
#include "SimSocket.h"

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kEraseNs = 9 * kMs;
constexpr uint64_t kMinWriteNs = 1000; // shortest write pulse the device takes

bool InRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

} // namespace

struct SimAvrChip::Model {
    enum class Mode { Off, Parallel, Serial, HvSerial };

    SimInstrument& inst;
    SimReadbackClaim ready, miso, hvOutput; // read-back channels 14, 10 and 12
    SimAvrVariant v;
    SimAvrWiring w;
    std::vector<uint8_t> flash, eeprom;
    uint8_t fuseLow, fuseHigh, fuseExt, lock = 0xFF;
    std::set<uint32_t> stuckFlash;
    uint16_t stuckFuses = 0; // fuse bits (low | high << 8) that keep their level
    bool stuckBusy = false;
    bool silent = false;
    std::optional<uint8_t> brokenInstr;
    bool attached = true;

    Mode mode = Mode::Off;
    bool powered = false;
    unsigned clocksSincePower = 0;
    uint64_t busyUntil = 0;
    // parallel state
    bool xtal1 = false, pagel = false, wrHigh = true, wrArmed = false;
    uint64_t wrFellAt = 0;
    uint8_t cmd = 0, addrLow = 0, addrHigh = 0, dataLow = 0xFF, dataHigh = 0xFF;
    std::vector<int> flashPage;  // loaded page-buffer words, -1 = not loaded
    std::vector<int> eepromPage; // loaded page-buffer bytes
    // serial state
    bool sck = false, rst = true;
    uint32_t shift = 0;
    unsigned bits = 0;
    bool enabled = false;
    std::array<uint8_t, 4> instr{};
    uint8_t outReg = 0xFF;
    int outPos = 7;
    bool pendingLoad = false;
    uint8_t nextOut = 0xFF;
    // high-voltage serial state
    bool sci = false;
    unsigned sciPulses = 0, frameBits = 0;
    uint16_t siiShift = 0, sdiShift = 0;
    uint8_t strobe = 0; // the write strobe of the last frame (0x64, 0x74), 0 for none
    uint64_t strobeAt = 0;
    bool outArmed = false; // the byte asked for shows during the current frame
    uint8_t outByte = 0xFF;

    std::vector<uint8_t> commands;
    std::vector<uint16_t> addressLoads;
    std::vector<uint32_t> pageWrites;
    std::vector<uint32_t> eepromPageWrites;
    std::vector<unsigned> eepromWrites;
    unsigned fuseWrites = 0, lockWrites = 0, erases = 0, entries = 0, enableRequests = 0;
    std::vector<std::string> violations;

    Model(SimInstrument& i, SimAvrVariant variant, SimAvrWiring wiring)
        : inst(i), v(variant), w(wiring), flash(variant.flashBytes, 0xFF), eeprom(variant.eepromBytes, 0xFF),
          fuseLow(variant.fuseLow), fuseHigh(variant.fuseHigh), fuseExt(variant.fuseExt),
          flashPage(std::max(1, variant.flashPageBytes / 2), -1),
          eepromPage(std::max<int>(1, variant.eepromPageBytes), -1), eepromWrites(variant.eepromBytes, 0)
    {
    }

    uint16_t FuseWord() const { return static_cast<uint16_t>(fuseLow | (fuseHigh << 8)); }
    uint8_t LockRead() const { return static_cast<uint8_t>(lock | ~v.lockBits); }
    bool ReadProtected() const { return (LockRead() & 0x02) == 0; }
    bool WriteProtected() const { return (LockRead() & 0x01) == 0; }
    bool Busy() const { return stuckBusy || inst.Now() < busyUntil; }
    void Violation(std::string what) { violations.push_back(std::move(what)); }
    uint32_t WordAddr() const { return static_cast<uint32_t>(addrHigh << 8 | addrLow); }

    void PowerLost()
    {
        mode = Mode::Off;
        clocksSincePower = 0;
        enabled = false;
        bits = 0;
        frameBits = sciPulses = 0;
        outArmed = false;
        strobe = 0;
        std::fill(flashPage.begin(), flashPage.end(), -1);
        std::fill(eepromPage.begin(), eepromPage.end(), -1);
    }

    void Erase()
    {
        ++erases;
        std::fill(flash.begin(), flash.end(), 0xFF);
        if (v.eesaveFuse == 0 || (FuseWord() & v.eesaveFuse) != 0)
            std::fill(eeprom.begin(), eeprom.end(), 0xFF);
        lock = 0xFF;
        busyUntil = inst.Now() + kEraseNs;
    }

    void ProgramFlashByte(uint32_t byteAddr, uint8_t value)
    {
        if (byteAddr >= flash.size() || stuckFlash.count(byteAddr) != 0)
            return;
        flash[byteAddr] &= value;
    }

    void WriteFlashPage(uint32_t wordAddr)
    {
        const uint32_t words = static_cast<uint32_t>(flashPage.size());
        const uint32_t first = (wordAddr & ~(words - 1)) % std::max<uint32_t>(1, v.flashBytes / 2);
        pageWrites.push_back(first * 2);
        if (!WriteProtected()) {
            for (uint32_t i = 0; i < words; ++i) {
                if (flashPage[i] < 0)
                    continue;
                ProgramFlashByte((first + i) * 2, static_cast<uint8_t>(flashPage[i] & 0xFF));
                ProgramFlashByte((first + i) * 2 + 1, static_cast<uint8_t>(flashPage[i] >> 8));
            }
        }
        std::fill(flashPage.begin(), flashPage.end(), -1);
        busyUntil = inst.Now() + v.flashWriteNs;
    }

    void WriteEepromByte(uint32_t a, uint8_t value)
    {
        if (eeprom.empty())
            return;
        a %= static_cast<uint32_t>(eeprom.size());
        if (!WriteProtected()) {
            eeprom[a] = value;
            ++eepromWrites[a];
        }
        busyUntil = inst.Now() + v.eepromWriteNs;
    }

    void WriteEepromPage(uint32_t a)
    {
        const uint32_t bytes = static_cast<uint32_t>(eepromPage.size());
        const uint32_t first = a & ~(bytes - 1);
        eepromPageWrites.push_back(first);
        for (uint32_t i = 0; i < bytes; ++i) {
            if (eepromPage[i] >= 0)
                WriteEepromByte(first + i, static_cast<uint8_t>(eepromPage[i]));
        }
        std::fill(eepromPage.begin(), eepromPage.end(), -1);
        busyUntil = inst.Now() + v.eepromWriteNs;
    }

    void WriteFuse(int which, uint8_t value)
    {
        ++fuseWrites;
        uint8_t& fuse = which == 0 ? fuseLow : which == 1 ? fuseHigh : fuseExt;
        fuse = Kept(fuse, value, which == 0 ? stuckFuses & 0xFF : which == 1 ? stuckFuses >> 8 : 0);
        busyUntil = inst.Now() + v.fuseWriteNs;
    }

    // A written fuse byte with the stuck bits at their old level.
    static uint8_t Kept(uint8_t old, uint8_t value, unsigned stuck)
    {
        return static_cast<uint8_t>((value & ~stuck) | (old & stuck));
    }

    void WriteLock(uint8_t value)
    {
        if (v.at90sLocks)
            value = static_cast<uint8_t>(0xFC | ((value >> 1) & 0x03));
        ++lockWrites;
        lock &= value;
        busyUntil = inst.Now() + v.fuseWriteNs;
    }

    // ---- parallel -------------------------------------------------------------

    bool L(const SimSocket& s, SimLine l) const { return s.Line(l); }
    // A line that is not wired counts as high.
    bool LOr1(const SimSocket& s, SimLine l) const { return l.latch == 0 || s.Line(l); }
    bool OeActive(const SimSocket& s) const
    {
        const SimLine oe = w.parallel.oe;
        if (oe.latch == 0)
            return s.PulseOutput() == 1 && !s.PulseActiveLow();
        return !s.Line(oe);
    }

    void Parallel(const SimEvent& e, const SimSocket& s)
    {
        const SimAvrParallelLines& p = w.parallel;
        if (e.kind == SimEvent::PulseStart) {
            if (p.wr.latch == 0 && s.PulseOutput() == 1 && s.PulseActiveLow())
                WritePulse(s, s.PulseWidthNs());
            return;
        }
        if (e.kind != SimEvent::Latch)
            return;
        const bool x = L(s, p.xtal1);
        const bool rising = x && !xtal1;
        xtal1 = x;
        const bool pg = L(s, p.pagel);
        const bool pagelRising = pg && !pagel;
        pagel = pg;
        const double vpp = s.PinVolts(w.resetPin);
        if (mode == Mode::Off) {
            wrHigh = p.wr.latch == 0 || L(s, p.wr);
            wrArmed = false;
            if (rising)
                ++clocksSincePower;
            if (LOr1(s, p.rst) && vpp > 5.5) {
                if (!InRange(vpp, 11.5, 12.5)) {
                    Violation("programming voltage out of range");
                    return;
                }
                if (clocksSincePower < v.entryClocks || L(s, p.xa0) || L(s, p.xa1) || L(s, p.bs1) || pg) {
                    Violation("entry without clocks or with the mode pins set");
                    return;
                }
                mode = Mode::Parallel;
                ++entries;
            }
            return;
        }
        if (!LOr1(s, p.rst) || !InRange(vpp, 11.5, 12.5)) {
            mode = Mode::Off;
            clocksSincePower = 0;
            return;
        }
        if (rising)
            Strobe(s);
        if (pagelRising)
            LatchPage();
        if (p.wr.latch != 0) {
            // WR as a line: a pulse that falls in programming mode writes when it rises again.
            const bool wrNow = L(s, p.wr);
            if (!wrNow && wrHigh) {
                wrFellAt = inst.Now();
                wrArmed = true;
            } else if (wrNow && !wrHigh && wrArmed) {
                wrArmed = false;
                WritePulse(s, inst.Now() - wrFellAt);
            }
            wrHigh = wrNow;
        }
    }

    uint8_t Bus(const SimSocket& s)
    {
        if (!s.DataDriven()) {
            Violation("byte latched from an undriven bus");
            return 0xFF;
        }
        return static_cast<uint8_t>(s.DataRegister() & 0xFF);
    }

    void Strobe(const SimSocket& s)
    {
        const SimAvrParallelLines& p = w.parallel;
        if (Busy()) {
            Violation("XTAL1 strobe while busy");
            return;
        }
        const bool xa0 = L(s, p.xa0), xa1 = L(s, p.xa1), bs1 = L(s, p.bs1);
        if (xa1 && !xa0) {
            cmd = Bus(s);
            commands.push_back(cmd);
        } else if (!xa1 && !xa0) {
            const uint8_t b = Bus(s);
            (bs1 ? addrHigh : addrLow) = b;
            addressLoads.push_back(static_cast<uint16_t>(bs1 ? 0x100 | b : b));
        } else if (!xa1 && xa0) {
            (bs1 ? dataHigh : dataLow) = Bus(s);
        }
    }

    void LatchPage()
    {
        if (cmd == 0x10 && v.flashPageBytes != 0) {
            flashPage[addrLow & (flashPage.size() - 1)] = dataLow | (dataHigh << 8);
        } else if (cmd == 0x11 && v.eepromPageBytes != 0) {
            eepromPage[addrLow & (eepromPage.size() - 1)] = dataLow;
        } else {
            Violation("PAGEL outside a page load");
        }
    }

    void WritePulse(const SimSocket& s, uint64_t width)
    {
        const SimAvrParallelLines& p = w.parallel;
        if (mode != Mode::Parallel) {
            Violation("write pulse outside programming mode");
            return;
        }
        if (width < kMinWriteNs || width > v.maxWriteNs) {
            Violation("write pulse width out of range");
            return;
        }
        if (Busy()) {
            Violation("write pulse while busy");
            return;
        }
        const bool bs1 = L(s, p.bs1), bs2 = L(s, p.bs2);
        switch (cmd) {
        case 0x80:
            Erase();
            break;
        case 0x10:
            if (v.flashPageBytes != 0) {
                WriteFlashPage(WordAddr());
            } else {
                if (!WriteProtected())
                    ProgramFlashByte(WordAddr() * 2 + (bs1 ? 1 : 0), bs1 ? dataHigh : dataLow);
                busyUntil = inst.Now() + v.flashWriteNs;
            }
            break;
        case 0x11:
            if (v.eepromPageBytes != 0)
                WriteEepromPage(WordAddr());
            else
                WriteEepromByte(WordAddr(), dataLow);
            break;
        case 0x40:
            if (bs2 && bs1)
                Violation("fuse write with BS1 and BS2 set");
            else
                WriteFuse(bs2 ? 2 : bs1 ? 1 : 0, dataLow);
            break;
        case 0x20:
            WriteLock(dataLow);
            break;
        default:
            Violation("write pulse without a write command");
            break;
        }
    }

    std::optional<uint16_t> ParallelOutput(const SimSocket& s)
    {
        const SimAvrParallelLines& p = w.parallel;
        if (mode != Mode::Parallel || !OeActive(s))
            return std::nullopt;
        const bool bs1 = L(s, p.bs1), bs2 = L(s, p.bs2);
        if (cmd == 0x04 && v.fuseLayout == SimAvrFuseLayout::At90s1200) {
            const uint8_t locks = LockRead();
            return bs1 ? static_cast<uint8_t>(0x1E | (fuseLow & 0x21) | ((locks & 1) << 7) | ((locks & 2) << 5))
                       : uint8_t{0xFF};
        }
        if (cmd == 0x04 && v.fuseLayout == SimAvrFuseLayout::At90s2333)
            return bs1 ? static_cast<uint8_t>(0xF9 | ((LockRead() & 3) << 1)) : fuseLow;
        switch (cmd) {
        case 0x02: {
            const uint32_t a = WordAddr() * 2 + (bs1 ? 1 : 0);
            return ReadProtected() || a >= flash.size() ? 0x00 : flash[a];
        }
        case 0x03:
            return ReadProtected() || eeprom.empty() ? 0x00 : eeprom[WordAddr() % eeprom.size()];
        case 0x08:
            if (bs1)
                return v.calibration[addrLow & 3];
            return addrLow < 3 ? static_cast<uint8_t>(v.signature >> (8 * (2 - addrLow))) : 0xFF;
        case 0x04:
            if (bs1 && bs2)
                return fuseHigh;
            if (bs1)
                return LockRead();
            if (bs2)
                return fuseExt;
            return fuseLow;
        default:
            return std::nullopt;
        }
    }

    // ---- serial ---------------------------------------------------------------

    void Serial(const SimEvent& e, const SimSocket& s)
    {
        if (e.kind != SimEvent::Latch)
            return;
        const SimAvrSerialLines& l = w.serialLines;
        const bool r = L(s, l.rst) != v.at89; // held in reset: low for the AT89 type
        if (r) {
            enabled = false;
            bits = 0;
            shift = 0;
            rst = true;
            sck = L(s, l.sck);
            return;
        }
        if (rst) {
            rst = false;
            mode = Mode::Serial;
            bits = 0;
        }
        const bool c = L(s, l.sck);
        const bool rising = c && !sck;
        const bool falling = !c && sck;
        sck = c;
        if (falling) {
            if (pendingLoad) {
                outReg = nextOut;
                outPos = 7;
                pendingLoad = false;
            } else if (outPos > 0) {
                --outPos;
            }
        }
        if (!rising)
            return;
        if (!L(s, l.enXtal1)) {
            Violation("serial clock without the device clock");
            return;
        }
        shift = (shift << 1) | (L(s, l.sdin) ? 1u : 0u);
        ++bits;
        if (v.at89) {
            At89Bits();
            return;
        }
        if ((shift & 0xFFFF) == 0xAC53)
            ++enableRequests;
        if (!enabled && (shift & 0xFFFF) == 0xAC53 && (v.spienFuse == 0 || (FuseWord() & v.spienFuse) == 0)) {
            bits = 16; // the device finds its frame at the enable instruction
            instr[0] = 0xAC;
        }
        if (bits % 8 != 0)
            return;
        const unsigned n = (bits / 8 - 1) % 4;
        instr[n] = static_cast<uint8_t>(shift & 0xFF);
        if (n == 1) {
            const bool echo =
                (enabled && (!brokenInstr || *brokenInstr != instr[0])) || (instr[0] == 0xAC && instr[1] == 0x53);
            nextOut = echo && !silent ? instr[1] : 0xFF;
            pendingLoad = true;
        } else if (n == 2) {
            nextOut = silent ? 0xFF : ReadResult();
            pendingLoad = true;
        } else if (n == 3) {
            Execute();
            bits = 0;
        }
    }

    uint8_t ReadResult()
    {
        if (!enabled || Busy())
            return 0xFF;
        const uint32_t word = static_cast<uint32_t>(instr[1] << 8 | instr[2]);
        switch (instr[0]) {
        case 0x20:
        case 0x28: {
            const uint32_t a = word * 2 + (instr[0] == 0x28 ? 1 : 0);
            return ReadProtected() || a >= flash.size() ? 0x00 : flash[a];
        }
        case 0xA0:
            return ReadProtected() || eeprom.empty() ? 0x00 : eeprom[word % eeprom.size()];
        case 0x30:
            return instr[2] < 3 ? static_cast<uint8_t>(v.signature >> (8 * (2 - instr[2]))) : 0xFF;
        case 0x38:
            return v.calibration[instr[2] & 3];
        case 0x50:
            return instr[1] == 0x08 ? fuseExt : fuseLow;
        case 0x58:
            if (instr[1] == 0x08)
                return fuseHigh;
            // The AT90S-type lock byte: lock bit 1 in bit 1, lock bit 2 in bit 2.
            return v.at90sLocks ? static_cast<uint8_t>(0xF9 | (LockRead() & 3) << 1) : LockRead();
        default:
            return 0xFF;
        }
    }

    void Execute()
    {
        commands.push_back(instr[0]);
        if (!enabled) {
            if (instr[0] == 0xAC && instr[1] == 0x53) {
                enabled = true;
                ++entries;
            }
            return;
        }
        const bool write = instr[0] == 0xAC || instr[0] == 0x4C || instr[0] == 0xC0 ||
                           ((instr[0] == 0x40 || instr[0] == 0x48) && v.flashPageBytes == 0);
        if (write && Busy()) {
            Violation("instruction while busy");
            return;
        }
        const uint32_t word = static_cast<uint32_t>(instr[1] << 8 | instr[2]);
        const uint8_t d = instr[3];
        switch (instr[0]) {
        case 0xAC:
            if (instr[1] == 0x80)
                Erase();
            else if (instr[1] == 0xA0) // nor here
                WriteFuse(0, static_cast<uint8_t>((d & ~v.spienFuse) | (fuseLow & v.spienFuse)));
            else if (instr[1] == 0xA8) // the serial enable fuse cannot be changed from here
                WriteFuse(1, static_cast<uint8_t>((d & ~(v.spienFuse >> 8)) | (fuseHigh & (v.spienFuse >> 8))));
            else if (instr[1] == 0xA4)
                WriteFuse(2, d);
            else if (v.mega103Fuses && (instr[1] & 0xF8) == 0xB8)
                WriteFuse(0, static_cast<uint8_t>(0xF4 | (instr[1] & 3) | (instr[1] & 4) << 1));
            else if ((instr[1] & 0xE0) == 0xE0)
                WriteLock(v.at90sLocks ? instr[1] : d);
            else if (instr[1] != 0x53)
                Violation("unknown AC instruction");
            break;
        case 0x40:
        case 0x48:
            if (v.flashPageBytes != 0) {
                int& cell = flashPage[instr[2] & (flashPage.size() - 1)];
                if (cell < 0)
                    cell = 0xFFFF;
                cell = instr[0] == 0x40 ? (cell & 0xFF00) | d : (cell & 0x00FF) | (d << 8);
            } else {
                if (!WriteProtected())
                    ProgramFlashByte(word * 2 + (instr[0] == 0x48 ? 1 : 0), d);
                busyUntil = inst.Now() + v.flashWriteNs;
            }
            break;
        case 0x4C:
            WriteFlashPage(word);
            break;
        case 0xC0:
            WriteEepromByte(word, d);
            break;
        default:
            break;
        }
    }

    // ---- AT89 type serial ------------------------------------------------------

    // The address of a three-byte instruction: bits 12-8 in bits 7-3 of the first byte; bit 2
    // is address bit 13 of a part without EEPROM, else it selects the EEPROM.
    bool At89Eeprom() const { return !eeprom.empty() && (instr[0] & 0x04) != 0; }
    uint32_t At89Addr() const
    {
        const uint32_t high = static_cast<uint32_t>(instr[0] >> 3) << 8 | instr[1];
        return eeprom.empty() ? high | static_cast<uint32_t>(instr[0] & 0x04) << 11 : high;
    }

    void At89Bits()
    {
        if (bits % 8 != 0)
            return;
        const unsigned n = (bits / 8 - 1) % 3;
        instr[n] = static_cast<uint8_t>(shift & 0xFF);
        if (n == 1) {
            nextOut = silent ? 0xFF : At89Read();
            pendingLoad = true;
        } else if (n == 2) {
            At89Execute();
            bits = 0;
        }
    }

    uint8_t At89Read() const
    {
        if (!enabled || Busy() || (instr[0] & 0x03) != 0x01)
            return 0xFF;
        const uint32_t a = At89Addr();
        if (At89Eeprom())
            return ReadProtected() ? 0xFF : eeprom[a % eeprom.size()];
        return ReadProtected() || a >= flash.size() ? 0xFF : flash[a];
    }

    void At89Execute()
    {
        commands.push_back(instr[0]);
        if (instr[0] == 0xAC && (instr[1] & 0x07) == 0x03) {
            entries += enabled ? 0 : 1;
            enabled = true;
            return;
        }
        if (!enabled)
            return;
        const bool write = instr[0] == 0xAC || (instr[0] & 0x03) == 0x02;
        if (write && Busy()) {
            Violation("instruction while busy");
            return;
        }
        if (instr[0] == 0xAC) {
            if ((instr[1] & 0x07) == 0x04) {
                Erase();
            } else if ((instr[1] & 0x07) == 0x07) {
                // Lock bits 1-3 in bits 7-5, 0 programs.
                const uint8_t b = instr[1];
                ++lockWrites;
                lock &= static_cast<uint8_t>(0xF8 | (b >> 7 & 1) | (b >> 5 & 2) | (b >> 3 & 4));
                busyUntil = inst.Now() + v.fuseWriteNs;
            } else {
                Violation("unknown AC instruction");
            }
            return;
        }
        if ((instr[0] & 0x03) != 0x02)
            return;
        if (At89Eeprom()) {
            WriteEepromByte(At89Addr(), instr[2]);
            return;
        }
        if (!WriteProtected())
            ProgramFlashByte(At89Addr(), instr[2]);
        busyUntil = inst.Now() + v.flashWriteNs;
    }

    // ---- high-voltage serial ----------------------------------------------------

    bool Driven(const SimSocket& s, SimLine line, SimLine enable) const { return s.Line(enable) && s.Line(line); }

    void HvSerial(const SimEvent& e, const SimSocket& s)
    {
        if (e.kind != SimEvent::Latch)
            return;
        const SimAvrHvLines& l = w.hv;
        const bool c = Driven(s, l.sci, l.enSci);
        const bool rising = c && !sci;
        sci = c;
        const double vpp = s.PinVolts(w.resetPin);
        if (mode == Mode::Off) {
            if (rising)
                ++clocksSincePower;
            if (vpp <= 5.5)
                return;
            if (!InRange(vpp, 11.5, 12.5)) {
                Violation("programming voltage out of range");
            } else if (clocksSincePower < v.entryClocks || !L(s, l.entry) || L(s, l.sdi) || Driven(s, l.sii, l.enSii)) {
                Violation("entry without clocks or with the mode lines set");
            } else {
                mode = Mode::HvSerial;
                ++entries;
                frameBits = sciPulses = 0;
                outArmed = false;
                strobe = 0;
            }
            return;
        }
        if (!L(s, l.entry) || !InRange(vpp, 11.5, 12.5)) {
            mode = Mode::Off;
            clocksSincePower = 0;
            return;
        }
        if (!rising || ++sciPulses < v.clockDivider)
            return;
        sciPulses = 0;
        siiShift = static_cast<uint16_t>(siiShift << 1 | (Driven(s, l.sii, l.enSii) ? 1 : 0));
        sdiShift = static_cast<uint16_t>(sdiShift << 1 | (L(s, l.sdi) ? 1 : 0));
        if (++frameBits < 11)
            return;
        frameBits = 0;
        HvFrame(siiShift & 0x7FF, sdiShift & 0x7FF);
    }

    void HvFrame(uint16_t sii, uint16_t sdi)
    {
        outArmed = false;
        if ((sii & 0x403) != 0 || (sdi & 0x403) != 0) {
            Violation("frame out of step");
            return;
        }
        if (inst.Now() < busyUntil) { // a ready output stuck low still takes frames
            Violation("frame while busy");
            return;
        }
        const auto i = static_cast<uint8_t>(sii >> 2), d = static_cast<uint8_t>(sdi >> 2);
        const uint8_t written = strobe;
        strobe = 0;
        switch (i) {
        case 0x4C:
            cmd = d;
            commands.push_back(d);
            break;
        case 0x0C:
            addrLow = d;
            addressLoads.push_back(d);
            break;
        case 0x1C:
            addrHigh = d;
            addressLoads.push_back(static_cast<uint16_t>(0x100 | d));
            break;
        case 0x2C:
            dataLow = d;
            break;
        case 0x64:
        case 0x74:
            strobe = i;
            strobeAt = inst.Now();
            break;
        case 0x68:
        case 0x78:
            outByte = HvRead(i == 0x78);
            outArmed = true;
            break;
        case 0x6C:
        case 0x7C:
            if (written == i - 8)
                HvWrite(i == 0x7C, inst.Now() - strobeAt);
            else if (written != 0)
                Violation("write strobes do not match");
            break;
        default:
            Violation("unknown instruction");
            break;
        }
    }

    uint8_t HvRead(bool high) const
    {
        const uint8_t locks = LockRead();
        switch (cmd) {
        case 0x02: {
            const uint32_t a = WordAddr() * 2 + (high ? 1 : 0);
            return ReadProtected() || a >= flash.size() ? 0x00 : flash[a];
        }
        case 0x03:
            return ReadProtected() || eeprom.empty() || high ? 0x00 : eeprom[addrLow % eeprom.size()];
        case 0x08:
            if (high)
                return v.calibration[0];
            return addrLow < 3 ? static_cast<uint8_t>(v.signature >> (8 * (2 - addrLow))) : 0xFF;
        case 0x04:
            if (v.fuseLayout == SimAvrFuseLayout::TinyCombined)
                return high ? static_cast<uint8_t>(0x1E | (fuseLow & 0x21) | (locks & 1) << 7 | (locks & 2) << 5)
                            : uint8_t{0xFF};
            return high ? static_cast<uint8_t>(0xF9 | (locks & 3) << 1) : fuseLow;
        default:
            return 0xFF;
        }
    }

    void HvWrite(bool high, uint64_t width)
    {
        if (high && cmd != 0x10) {
            Violation("high-byte write strobe outside a FLASH write");
            return;
        }
        switch (cmd) {
        case 0x80:
            Erase();
            break;
        case 0x10:
            if (!WriteProtected())
                ProgramFlashByte(WordAddr() * 2 + (high ? 1 : 0), dataLow);
            busyUntil = inst.Now() + v.flashWriteNs;
            break;
        case 0x11:
            WriteEepromByte(addrLow, dataLow);
            break;
        case 0x40:
            if (v.fusePulseNs != 0 && width < v.fusePulseNs) {
                Violation("fuse write strobe too short");
                break;
            }
            ++fuseWrites;
            fuseLow = Kept(fuseLow, dataLow & v.fuseBits, stuckFuses & 0xFF);
            busyUntil = inst.Now() + (v.fusePulseNs != 0 ? 0 : v.fuseWriteNs);
            break;
        case 0x20:
            WriteLock(dataLow);
            break;
        default:
            Violation("write strobe without a write command");
            break;
        }
    }

    bool HvOutput() const
    {
        if (mode != Mode::HvSerial || silent)
            return true;
        if (outArmed)
            return frameBits >= 1 && frameBits <= 8 && ((outByte >> (8 - frameBits)) & 1) != 0;
        return !Busy();
    }

    bool Miso() const
    {
        if (mode != Mode::Serial || silent)
            return true;
        return ((outReg >> outPos) & 1) != 0;
    }

    void OnEvent(const SimEvent& e, const SimSocket& s)
    {
        if (!attached)
            return;
        const SimLine lvcc = w.hvSerial ? SimLine{0, 0, 0} : w.serial ? w.serialLines.lvcc : w.parallel.lvcc;
        const bool on = w.lowSupply.latch != 0
                            ? s.Line(lvcc) && s.Line(w.lowSupply)
                            : InRange(s.PinVolts(w.vccPin), 4.5, 5.5) && (lvcc.latch == 0 || s.Line(lvcc));
        if (!on) {
            if (powered)
                PowerLost();
            powered = false;
            return;
        }
        if (!powered) {
            powered = true;
            PowerLost();
            xtal1 = s.Line(w.parallel.xtal1);
            wrHigh = w.parallel.wr.latch == 0 || s.Line(w.parallel.wr);
            rst = true;
            sci = Driven(s, w.hv.sci, w.hv.enSci);
        }
        if (w.hvSerial)
            HvSerial(e, s);
        else if (w.serial)
            Serial(e, s);
        else
            Parallel(e, s);
    }
};

SimAvrChip::SimAvrChip(SimInstrument& instrument, SimAvrVariant variant, SimAvrWiring wiring)
    : m(std::make_shared<Model>(instrument, variant, wiring))
{
    std::weak_ptr<Model> weak = m;
    m->ready = instrument.ClaimReadback(14, [weak]() {
        auto model = weak.lock();
        return model ? !model->Busy() : true;
    });
    m->miso = instrument.ClaimReadback(10, [weak]() {
        auto model = weak.lock();
        return model ? model->Miso() : true;
    });
    if (m->w.hvSerial)
        m->hvOutput = instrument.ClaimReadback(12, [weak]() {
            auto model = weak.lock();
            return model ? model->HvOutput() : true;
        });
}

SimAvrChip::~SimAvrChip()
{
    m->attached = false;
    m->ready.Release();
    m->miso.Release();
    m->hvOutput.Release();
}

void SimAvrChip::OnEvent(const SimEvent& e, const SimSocket& socket) { m->OnEvent(e, socket); }

std::optional<uint16_t> SimAvrChip::Output(const SimSocket& socket)
{
    if (m->w.serial || m->w.hvSerial || !m->powered)
        return std::nullopt;
    auto out = m->ParallelOutput(socket);
    if (out && socket.DataDriven())
        m->Violation("device outputs against the programmer's drivers");
    return out;
}

uint8_t SimAvrChip::Flash(uint32_t a) const { return a < m->flash.size() ? m->flash[a] : 0xFF; }
void SimAvrChip::SetFlash(uint32_t a, uint8_t value)
{
    if (a < m->flash.size())
        m->flash[a] = value;
}
uint8_t SimAvrChip::Eeprom(uint32_t a) const { return a < m->eeprom.size() ? m->eeprom[a] : 0xFF; }
void SimAvrChip::SetEeprom(uint32_t a, uint8_t value)
{
    if (a < m->eeprom.size())
        m->eeprom[a] = value;
}
uint16_t SimAvrChip::Fuses() const { return m->FuseWord(); }
uint8_t SimAvrChip::ExtendedFuse() const { return m->fuseExt; }
void SimAvrChip::SetFuses(uint16_t word)
{
    m->fuseLow = static_cast<uint8_t>(word & 0xFF);
    m->fuseHigh = static_cast<uint8_t>(word >> 8);
}
uint8_t SimAvrChip::Lock() const { return m->LockRead(); }
void SimAvrChip::SetLock(uint8_t lock) { m->lock = lock; }
void SimAvrChip::SetStuckBusy(bool stuck) { m->stuckBusy = stuck; }
void SimAvrChip::SetStuckFlashByte(uint32_t address) { m->stuckFlash.insert(address); }
void SimAvrChip::SetStuckFuseBits(uint16_t bits) { m->stuckFuses = bits; }
void SimAvrChip::SetSignature(uint32_t signature) { m->v.signature = signature; }
void SimAvrChip::SetSilent(bool silent) { m->silent = silent; }
void SimAvrChip::BreakEcho(uint8_t firstByte) { m->brokenInstr = firstByte; }
bool SimAvrChip::InProgrammingMode() const { return m->mode != Model::Mode::Off; }
const std::vector<uint8_t>& SimAvrChip::Commands() const { return m->commands; }
const std::vector<uint16_t>& SimAvrChip::AddressLoads() const { return m->addressLoads; }
const std::vector<uint32_t>& SimAvrChip::FlashPageWrites() const { return m->pageWrites; }
const std::vector<uint32_t>& SimAvrChip::EepromPageWrites() const { return m->eepromPageWrites; }
unsigned SimAvrChip::EepromWrites(uint32_t a) const { return a < m->eepromWrites.size() ? m->eepromWrites[a] : 0; }
unsigned SimAvrChip::FuseWrites() const { return m->fuseWrites; }
unsigned SimAvrChip::LockWrites() const { return m->lockWrites; }
unsigned SimAvrChip::ChipErases() const { return m->erases; }
unsigned SimAvrChip::Entries() const { return m->entries; }
unsigned SimAvrChip::EnableRequests() const { return m->enableRequests; }
const std::vector<std::string>& SimAvrChip::Violations() const { return m->violations; }
void SimAvrChip::ClearLog()
{
    m->commands.clear();
    m->addressLoads.clear();
    m->pageWrites.clear();
    m->eepromPageWrites.clear();
    std::fill(m->eepromWrites.begin(), m->eepromWrites.end(), 0);
    m->fuseWrites = m->lockWrites = m->erases = m->entries = m->enableRequests = 0;
    m->violations.clear();
}
