// An AVR microcontroller in the simulated socket, in high-voltage parallel or serial (SPI)
// programming mode. Parallel: enters the mode when 11.5-12.5 V reach its reset pin with Vcc
// on, at least six XTAL1 clocks given and the mode pins at 0; XA1/XA0 select command,
// address or data byte, latched on the rising XTAL1 edge; BS1/BS2 pick the byte; PAGEL
// latches the page buffer; the write pulse (pulse output 1, active low) programs and keeps
// RDY/BSY (read-back channel 14) low for the write time. Serial: with Vcc on, the clock
// enabled and reset low, four-byte instructions are shifted in on rising SCK edges, the
// device's output (read-back channel 10) changes on falling edges and echoes the second
// byte during the third (the AT89 type: three-byte instructions, reset active high, no echo).
// High-voltage serial: entered when 11.5-12.5 V reach the reset pin with Vcc on, the entry
// line high, the data and instruction lines low and (all but the ATtiny15 type) six serial
// clocks given since power-up; 11-bit frames (a 0 start bit, eight bits, two 0 bits) carry an
// instruction byte and a data byte at once, and the device output (read-back channel 12)
// shows the byte asked for during the next frame, else its ready level. The ATtiny15 type
// takes sixteen clock pulses for one serial clock. FLASH bits only go from 1 to 0 except by
// chip erase; EEPROM cells
// take any value by their write cycle; lock bits only get programmed; a programmed second
// lock bit blocks read-back, the first blocks memory writes. The line map is a parameter, so
// the older AVR line's adapter (BS2 on L1 Q71, PAGEL on L2 Q40) reuses the model.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SimChip.h"

// How the fuse and lock bytes of a part read and write in parallel mode.
enum class SimAvrFuseLayout : uint8_t {
    Mega,      // 0x04 reads low fuse, high fuse (BS1+BS2), lock (BS1), extended (BS2)
    At90s1200, // 0x04 with BS1: lock bit 1 in bit 7, lock bit 2 in bit 6, fuse bits 5 and 0
    At90s2333, // 0x04: the fuse byte; with BS1 the lock byte (lock bit 2 in bit 2, 1 in bit 1)
    // High-voltage serial: a fuse byte and a lock byte (lock bit 2 in bit 2, 1 in bit 1).
    Tiny,
    // High-voltage serial, one byte: lock bit 1 in bit 7, lock bit 2 in bit 6, fuse bits 5, 0.
    TinyCombined,
};

struct SimAvrVariant {
    uint32_t signature = 0x1E9307;
    uint32_t flashBytes = 0x2000;
    uint16_t flashPageBytes = 64; // 0: byte-wise FLASH writes
    uint32_t eepromBytes = 0x200;
    uint16_t eepromPageBytes = 4; // 0: byte-wise EEPROM writes
    uint8_t fuseLow = 0xE1;       // state as shipped
    uint8_t fuseHigh = 0xD9;
    uint8_t fuseExt = 0xFF;
    uint8_t lockBits = 0x3F;     // lock bits the device has (the others read 1)
    uint16_t eesaveFuse = 0x800; // fuse-word bit that keeps the EEPROM on erase (0: none)
    uint16_t spienFuse = 0x2000; // fuse-word bit that must be programmed for serial mode
    std::array<uint8_t, 4> calibration{0xA1, 0xA2, 0xA3, 0xA4};
    uint64_t flashWriteNs = 4'500'000;  // write cycle of a FLASH page or byte
    uint64_t eepromWriteNs = 9'000'000; // write cycle of an EEPROM byte or page
    uint64_t fuseWriteNs = 4'500'000;   // write cycle of a fuse or lock byte (0: done with the pulse)
    uint64_t maxWriteNs = 1'000'000;    // longest write pulse the device takes
    unsigned entryClocks = 6;           // XTAL1 clocks the parallel entry needs
    // The AT90S lock bits: bit 1 lock bit 1, bit 2 lock bit 2 of the written byte (in serial
    // mode the lock instruction's second byte).
    bool at90sLocks = false;
    SimAvrFuseLayout fuseLayout = SimAvrFuseLayout::Mega;
    // High-voltage serial: the fuse bits the part has (the others read 0), the clock pulses of
    // one serial clock, and the shortest write strobe of a fuse write that the strobe times
    // (0: the fuse write is a write cycle with its busy time).
    uint8_t fuseBits = 0xFF;
    unsigned clockDivider = 1;
    uint64_t fusePulseNs = 0;
    // Serial: the AT89 type (three-byte instructions, reset active high, no echo, three lock
    // bits written in bits 7-5 of the second byte).
    bool at89 = false;
    // Serial: the ATmega103 fuse byte (written as 0xB8 | bits 2-0, EEPROM-keeping bit 2 read in
    // bit 3).
    bool mega103Fuses = false;
};

// A line with latch 0 is not wired: oe then follows the program-pulse pin's idle level (low
// while the pulse is set active high), rst counts as high, wr is the pulse timer's output.
struct SimAvrParallelLines {
    SimLine xtal1, oe, xa0, xa1, bs1, bs2, pagel, rst, lvcc, wr{0, 0, 0};
};
struct SimAvrSerialLines {
    SimLine sck, sdin, rst, lvcc, enXtal1; // lvcc with latch 0: the adapter has no such line
};

// The socket pin interfaces of the microcontroller-framework AVR lines.
inline constexpr SimAvrParallelLines kSimAvrParallelLines{{1, 0, 1}, {1, 5, 1}, {1, 6, 0}, {1, 6, 1}, {1, 7, 0},
                                                          {2, 4, 0}, {2, 5, 0}, {1, 2, 1}, {1, 2, 0}};
// The older AVR line's parallel adapter (its hardware class's lines).
inline constexpr SimAvrParallelLines kSimAvrOldParallelLines{{1, 0, 1}, {1, 5, 1}, {1, 6, 0}, {1, 6, 1}, {1, 7, 0},
                                                             {1, 7, 1}, {2, 4, 0}, {1, 2, 1}, {1, 2, 0}};
// The older AVR line's protocol on the 20-pin microcontroller adapter: XA1 = P3.7, XA0 = P3.5,
// BS1 = P3.4, BS2 on L2 Q60, PAGEL on L2 Q61, XTAL1, the supply switch on L2 Q50, WR = P3.3
// as a line, OE on the program-pulse pin.
inline constexpr SimAvrParallelLines kSimAvrAtParallelLines{{1, 7, 1}, {0, 0, 0}, {1, 6, 1}, {1, 7, 0}, {1, 6, 0},
                                                            {2, 6, 0}, {2, 6, 1}, {0, 0, 0}, {2, 5, 0}, {1, 5, 1}};
// High-voltage serial lines: serial clock and its driver, instruction line and its driver,
// data line, entry line.
struct SimAvrHvLines {
    SimLine sci, enSci, sii, enSii, sdi, entry;
};
// The AT90S serial adapter's lines as the high-voltage serial devices use them.
inline constexpr SimAvrHvLines kSimAvrHvLines{{1, 4, 0}, {1, 0, 1}, {1, 6, 0}, {1, 5, 1}, {1, 2, 1}, {1, 0, 0}};
inline constexpr SimAvrSerialLines kSimAvrSerialLines{{1, 7, 0}, {1, 7, 1}, {1, 2, 1}, {1, 6, 0}, {2, 5, 1}};
// The AT90S serial adapter on the 93-series lines: chip select drives reset.
inline constexpr SimAvrSerialLines kSimAt90sSerialLines{{1, 2, 0}, {1, 2, 1}, {1, 0, 0}, {0, 0, 0}, {1, 4, 1}};

struct SimAvrWiring {
    int vccPin = 40;
    int resetPin = 9; // takes the programming voltage in parallel mode
    bool serial = false;
    bool hvSerial = false;
    // With a latch: the device runs from the programmer's low-voltage supply, switched by the
    // parallel lvcc line and this one, not from a supply on vccPin.
    SimLine lowSupply{0, 0, 0};
    SimAvrParallelLines parallel = kSimAvrParallelLines;
    SimAvrSerialLines serialLines = kSimAvrSerialLines;
    SimAvrHvLines hv = kSimAvrHvLines;
};

// An AT90S part as the serial model sees it: byte-wise FLASH and EEPROM writes of 4 ms, two
// lock bits set by the old lock instruction, no fuses in the way of serial mode.
inline SimAvrVariant SimAt90sVariant(uint32_t signature, uint32_t flashBytes, uint32_t eepromBytes)
{
    SimAvrVariant v;
    v.signature = signature;
    v.flashBytes = flashBytes;
    v.flashPageBytes = 0;
    v.eepromBytes = eepromBytes;
    v.eepromPageBytes = 0;
    v.lockBits = 0x03;
    v.eesaveFuse = 0;
    v.spienFuse = 0;
    v.flashWriteNs = 4'000'000;
    v.eepromWriteNs = 4'000'000;
    v.at90sLocks = true;
    return v;
}

// The same part in parallel mode on the older line: a byte written within 0.5 ms (FLASH) or
// 1 ms (EEPROM) of its WR pulse, fuses written with the pulse, pulses up to 20 ms (a 10 ms
// erase pulse), no XTAL1 clocks before the entry.
inline SimAvrVariant SimAt90sParallelVariant(uint32_t signature, uint32_t flashBytes, uint32_t eepromBytes,
                                             SimAvrFuseLayout layout, uint8_t fuses)
{
    SimAvrVariant v = SimAt90sVariant(signature, flashBytes, eepromBytes);
    v.fuseLow = fuses;
    v.flashWriteNs = 500'000;
    v.eepromWriteNs = 1'000'000;
    v.fuseWriteNs = 0;
    v.maxWriteNs = 20'000'000;
    v.entryClocks = 0;
    v.fuseLayout = layout;
    return v;
}

// A page-organised ATmega of the older line (ATmega163): FLASH pages, byte-wise EEPROM, the
// fuse bytes as shipped, no XTAL1 clocks before the entry.
inline SimAvrVariant SimOldMegaVariant(uint32_t signature, uint32_t flashBytes, uint16_t pageBytes,
                                       uint32_t eepromBytes, uint16_t fuses)
{
    SimAvrVariant v;
    v.signature = signature;
    v.flashBytes = flashBytes;
    v.flashPageBytes = pageBytes;
    v.eepromBytes = eepromBytes;
    v.eepromPageBytes = 0;
    v.fuseLow = static_cast<uint8_t>(fuses & 0xFF);
    v.fuseHigh = static_cast<uint8_t>(fuses >> 8);
    v.eesaveFuse = 0;
    v.entryClocks = 0;
    return v;
}

// The older line's parallel wiring with the supply on vccPin and Vpp on resetPin.
inline SimAvrWiring SimAvrAtWiring(int vccPin, int resetPin)
{
    SimAvrWiring w;
    w.vccPin = vccPin;
    w.resetPin = resetPin;
    w.parallel = kSimAvrAtParallelLines;
    return w;
}

// The AT90S serial adapter's wiring with the supply on vccPin.
inline SimAvrWiring SimAt90sSerialWiring(int vccPin)
{
    SimAvrWiring w;
    w.vccPin = vccPin;
    w.serial = true;
    w.serialLines = kSimAt90sSerialLines;
    return w;
}

// A small AVR in high-voltage serial mode (ATtiny10-15, ATtiny22, AT90S2323/2343): byte-wise
// FLASH and EEPROM, the layout of its fuse and lock bytes, no EEPROM-keeping fuse.
inline SimAvrVariant SimAvrTinyVariant(uint32_t signature, uint32_t flashBytes, uint32_t eepromBytes,
                                       SimAvrFuseLayout layout, uint8_t fuseBits, uint8_t fuses)
{
    SimAvrVariant v = SimAt90sVariant(signature, flashBytes, eepromBytes);
    v.fuseLayout = layout;
    v.fuseBits = fuseBits;
    v.fuseLow = static_cast<uint8_t>(fuses & fuseBits);
    v.flashWriteNs = 2'000'000;
    v.eepromWriteNs = 4'000'000;
    v.fuseWriteNs = 2'000'000;
    return v;
}

// The AT90S serial adapter's high-voltage serial wiring: Vcc on vccPin, 12 V on resetPin.
inline SimAvrWiring SimAvrHvWiring(int vccPin, int resetPin)
{
    SimAvrWiring w;
    w.vccPin = vccPin;
    w.resetPin = resetPin;
    w.hvSerial = true;
    return w;
}

// A part of the older AVR line's serial numbers as the model sees it, by algorithm number: the
// high-voltage serial types (329-333, 352: their fuse layout, the ATtiny15's clocking, fuse
// writes timed by the strobe or by the ready output), the AT89 type (335), the ATmega103 (349)
// and the ATmega163 (353) on the serial interface. Blank: memories and lock bits erased, the
// fuses as the part ships (the high-voltage serial types: their datasheet's factory setting;
// the others unprogrammed but the ATmega163's serial enable fuse).
inline SimAvrVariant SimOldAvrSerialVariant(uint32_t number, uint32_t signature, uint32_t flashBytes,
                                            uint32_t eepromBytes)
{
    struct Tiny {
        uint32_t number;
        SimAvrFuseLayout layout;
        uint8_t fuseBits;
        bool strobeTimed;
        uint8_t shipped; // the fuse byte as shipped (0 = programmed)
    };
    // As shipped: ATtiny10/11 CKSEL 100; ATtiny12 BODLEVEL, SPIEN, CKSEL 0010; ATtiny15
    // BODLEVEL, SPIEN, CKSEL 00; ATtiny22, AT90S2323, AT90S2343 SPIEN and the clock fuse.
    // clang-format off
    constexpr Tiny kTiny[] = {{329, SimAvrFuseLayout::Tiny, 0x1F, true, 0x1C},         {330, SimAvrFuseLayout::Tiny, 0xFF, false, 0x52},
                              {352, SimAvrFuseLayout::Tiny, 0xF3, false, 0x50},        {331, SimAvrFuseLayout::TinyCombined, 0x21, true, 0x00},
                              {332, SimAvrFuseLayout::TinyCombined, 0x21, true, 0x00}, {333, SimAvrFuseLayout::TinyCombined, 0x21, true, 0x00}};
    // clang-format on
    for (const Tiny& t : kTiny) {
        if (t.number != number)
            continue;
        SimAvrVariant v = SimAvrTinyVariant(signature, flashBytes, eepromBytes, t.layout, t.fuseBits, t.shipped);
        v.fusePulseNs = t.strobeTimed ? 1'000'000 : 0;
        if (number == 352) {
            v.clockDivider = 16;
            v.entryClocks = 0;
        }
        return v;
    }
    SimAvrVariant v = SimAt90sVariant(signature, flashBytes, eepromBytes);
    v.flashWriteNs = v.eepromWriteNs = 2'500'000;
    if (number == 335) {
        v.at89 = true;
        v.lockBits = 0x07;
        v.at90sLocks = false;
    } else if (number == 349) {
        v.flashPageBytes = 256;
        v.mega103Fuses = true;
        v.eesaveFuse = 0x08;
    } else {
        v.flashPageBytes = 128;
        v.at90sLocks = false;
        v.lockBits = 0x3F;
        v.fuseLow = 0xD2;
        v.spienFuse = 0x20;
    }
    return v;
}

// The AT90S serial adapter's wiring of those numbers: high-voltage serial with 12 V on
// resetPin, or the serial interface.
inline SimAvrWiring SimOldAvrSerialWiring(uint32_t number, int vccPin, int resetPin)
{
    const bool hv = number == 329 || number == 330 || number == 331 || number == 332 || number == 333 || number == 352;
    return hv ? SimAvrHvWiring(vccPin, resetPin) : SimAt90sSerialWiring(vccPin);
}

class SimAvrChip : public SimChip {
public:
    SimAvrChip(SimInstrument& instrument, SimAvrVariant variant, SimAvrWiring wiring);
    ~SimAvrChip() override;
    SimAvrChip(const SimAvrChip&) = delete;
    SimAvrChip& operator=(const SimAvrChip&) = delete;

    void OnEvent(const SimEvent& e, const SimSocket& socket) override;
    std::optional<uint16_t> Output(const SimSocket& socket) override;
    int Width() const override { return 8; }

    uint8_t Flash(uint32_t address) const;
    void SetFlash(uint32_t address, uint8_t value);
    uint8_t Eeprom(uint32_t address) const;
    void SetEeprom(uint32_t address, uint8_t value);
    uint16_t Fuses() const; // low | high << 8
    uint8_t ExtendedFuse() const;
    void SetFuses(uint16_t word);
    uint8_t Lock() const;
    void SetLock(uint8_t lock);

    // Fault injection: RDY/BSY never returns; a FLASH byte that keeps its bits; fuse bits
    // (low | high << 8) that keep their level when written; another signature; a device that
    // never answers in serial mode.
    void SetStuckBusy(bool stuck);
    void SetStuckFlashByte(uint32_t address);
    void SetStuckFuseBits(uint16_t bits);
    void SetSignature(uint32_t signature);
    void SetSilent(bool silent);
    // Serial instructions with this first byte are not echoed.
    void BreakEcho(uint8_t firstByte);

    bool InProgrammingMode() const;
    // Commands loaded (parallel) or first instruction bytes (serial), in order.
    const std::vector<uint8_t>& Commands() const;
    // Address bytes loaded in parallel mode: 0x100 | byte for a high byte, the byte for a low.
    const std::vector<uint16_t>& AddressLoads() const;
    // FLASH page writes (first byte address of the page) and EEPROM write cycles per byte.
    const std::vector<uint32_t>& FlashPageWrites() const;
    // EEPROM page programming cycles (first byte address of the page).
    const std::vector<uint32_t>& EepromPageWrites() const;
    unsigned EepromWrites(uint32_t address) const;
    unsigned FuseWrites() const;
    unsigned LockWrites() const;
    unsigned ChipErases() const;
    unsigned Entries() const;
    // Serial programming-enable instructions the device saw, in or out of its frame.
    unsigned EnableRequests() const;
    // Protocol violations (wrong sequence, voltage, timing, bus contention), in order.
    const std::vector<std::string>& Violations() const;
    void ClearLog();

private:
    struct Model;
    std::shared_ptr<Model> m;
};
