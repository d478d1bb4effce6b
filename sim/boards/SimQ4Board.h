// The Q4 programmer's board around the FPGA as the simulated instrument sees
// it: the DAC on the serial chain with the supplies and comparators it drives,
// the CPD01 pin drivers with their two register sets, and the I2C EEPROM.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "SimInstrument.h"
#include "SimQ4Eeprom.h"

// One decoded Q4 event: a DAC word, a loaded or activated CPD01 register set,
// or a pin's active driver word.
struct SimQ4Event {
    enum Kind : uint8_t {
        DacWord,     // channel 1-6, value 0-1023 (word = raw 16 bits)
        CpdLoad,     // set 0/1, value = bits shifted since the last strobe or set change
        CpdActivate, // set 0/1 strobed into the active configuration
        PinWord,     // pin 1-40, value = its active 12-bit driver word (changed ones only)
    };
    Kind kind;
    uint8_t channel = 0; // DAC channel, or CPD01 register set
    uint8_t pin = 0;
    uint16_t value = 0;
    uint16_t word = 0;
    uint64_t timeNs = 0;
};

class SimQ4Board {
public:
    // DAC channels by number.
    enum Channel { Vcp1 = 1, Vcp2 = 2, Vcp3 = 3, Vls = 4, Vcomp = 5, ChargeThreshold = 6 };

    SimQ4Board(SimClock& clock, SimInstrument& instrument);
    SimQ4Board(const SimQ4Board&) = delete;
    SimQ4Board& operator=(const SimQ4Board&) = delete;

    SimQ4Eeprom& Eeprom() { return m_eeprom; }
    // Takes the board off the instrument's read-back channels and events (a
    // third-generation programmer has none of it), or puts it back.
    void Detach();
    void Attach();
    bool Attached() const { return m_attached; }

    // DAC and supplies.
    uint16_t DacValue(int channel) const { return m_dac[channel & 7].value; }
    // The channel's output voltage now (after its settling time), from the board's
    // own DAC gain and offset (the ones its EEPROM calibration holds).
    double ChannelVolts(int channel) const;
    // A VCP output as the pins see it: 0 while the VCP supplies are shut down.
    double VcpOutput(int channel) const;
    bool VcpsOn() const;
    void SetSupplyVolts(double v) { m_supply = v; }
    void SetBatteryVolts(double v);
    void SetCompareVolts(double v) { m_compareRef = v; }
    void SetSettleNs(uint64_t ns) { m_settleNs = ns; }

    // Whether the image loaded last is the test image, on which read-back channel 0 is the
    // EEPROM's data line (on a device image it is the socket's data comparator).
    bool TestImageLoaded() const { return m_testImage; }
    bool EepromSda() const { return m_eeprom.Sda(); }

    // CPD01.
    uint16_t ActivePinWord(int pin) const;
    uint16_t RegisterSetPinWord(int set, int pin) const;
    bool PinDriversEnabled() const;

    // Decoded Q4 events, in order.
    const std::vector<SimQ4Event>& Trace() const { return m_trace; }
    void ClearTrace() { m_trace.clear(); }

private:
    struct DacChannel {
        uint16_t value = 0;
        uint16_t previous = 0;
        uint64_t changedNs = 0;
    };

    void OnEvent(const SimEvent& e);
    void OnLatch(const SimEvent& e);
    void OnChainBit(uint8_t bit);
    void LatchDacWord();
    void Strobe();
    void UpdateCharge();
    void ResetBoard();
    void Record(SimQ4Event e);
    static uint16_t WordOf(const std::vector<uint8_t>& bits, int pin);

    SimClock& m_clock;
    SimInstrument& m_inst;
    SimQ4Eeprom m_eeprom;

    std::array<DacChannel, 8> m_dac{};
    std::vector<uint8_t> m_dacShift;
    bool m_dacCs = false;
    std::array<std::vector<uint8_t>, 2> m_cpdShift;
    std::array<std::array<uint16_t, 41>, 2> m_cpdSet{};
    std::array<uint16_t, 41> m_cpdActive{};
    unsigned m_cpdBits = 0;
    bool m_strobe = false;
    bool m_dacClr = false;
    bool m_crs = false;
    bool m_attached = false;
    bool m_testImage = false;

    double m_supply = 18.0;
    double m_battery = 9.0;
    double m_compareRef = 14.09;
    uint64_t m_settleNs = 200'000;
    std::vector<SimQ4Event> m_trace;
};
