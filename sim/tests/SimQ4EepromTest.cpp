// The simulated programmer EEPROM as an I2C slave: random reads, page writes
// with their write cycle, and what a real part does past a page end.
#include "SimQ4Eeprom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A bit-banging bus master; each line change costs a microsecond.
class Master {
public:
    Master(SimClock& c, SimQ4Eeprom& e) : clock(c), eep(e) {}
    void Start()
    {
        Lines(true, true);
        Lines(true, false);
        Lines(false, false);
    }
    void Stop()
    {
        Lines(false, false);
        Lines(true, false);
        Lines(true, true);
    }
    bool Put(uint8_t b)
    {
        for (int bit = 7; bit >= 0; --bit)
            Clock((b >> bit) & 1);
        return !Clock(true); // acknowledge: the EEPROM pulls the line low
    }
    uint8_t Get(bool ack)
    {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = static_cast<uint8_t>(v << 1 | Clock(true));
        Clock(!ack);
        return v;
    }
    bool Write(uint32_t address, std::vector<uint8_t> bytes)
    {
        Start();
        bool ok = Put(static_cast<uint8_t>(0xA0 | ((address >> 7) & 0x0E))) && Put(address & 0xFF);
        for (uint8_t b : bytes)
            ok = ok && Put(b);
        Stop();
        return ok;
    }
    int Read(uint32_t address)
    {
        Start();
        if (!Put(static_cast<uint8_t>(0xA0 | ((address >> 7) & 0x0E))) || !Put(address & 0xFF)) {
            Stop();
            return -1;
        }
        Start();
        if (!Put(static_cast<uint8_t>(0xA1 | ((address >> 7) & 0x0E)))) {
            Stop();
            return -1;
        }
        const int v = Get(false);
        Stop();
        return v;
    }

private:
    bool Clock(bool sda)
    {
        Lines(false, sda);
        Lines(true, sda);
        const bool level = eep.Sda();
        Lines(false, sda);
        return level;
    }
    void Lines(bool scl, bool sda)
    {
        clock.AdvanceUs(1);
        eep.Update(scl, sda);
    }
    SimClock& clock;
    SimQ4Eeprom& eep;
};

TEST(SimQ4Eeprom, FactoryRecordsAreSealed)
{
    SimClock clock;
    SimQ4Eeprom eep(clock);
    EXPECT_EQ(eep.At(2), 28);
    EXPECT_EQ(eep.At(128), 108);
    // the check value of the records' CRC over the nine digits
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(SimQ4Eeprom::Crc32(digits, 9), 0x373C5870u);
    for (uint32_t at : {2u, 128u}) {
        const uint32_t n = eep.At(at);
        const uint32_t crc = SimQ4Eeprom::Crc32(&eep.Bytes()[at], n - 4);
        EXPECT_EQ(eep.At(at + n - 4), crc >> 24);
        EXPECT_EQ(eep.At(at + n - 1), crc & 0xFF);
    }
    EXPECT_EQ(eep.At(0), 0xFF);
    EXPECT_EQ(eep.At(2047), 0xFF);
}

TEST(SimQ4Eeprom, PageWriteCycleAndWrapWithinThePage)
{
    SimClock clock;
    SimQ4Eeprom eep(clock);
    Master m(clock, eep);
    EXPECT_EQ(m.Read(0x180), 0xFF);
    ASSERT_TRUE(m.Write(0x180, {0x11, 0x22}));
    EXPECT_TRUE(eep.Busy());
    EXPECT_EQ(m.Read(0x180), -1); // no acknowledge during the write cycle
    clock.AdvanceNs(5'000'000);
    EXPECT_EQ(m.Read(0x180), 0x11);
    EXPECT_EQ(m.Read(0x181), 0x22);
    EXPECT_EQ(eep.At(0x180), 0x11); // block 1, word 0x80

    clock.AdvanceNs(5'000'000);
    ASSERT_TRUE(m.Write(0x1E, {1, 2, 3, 4})); // runs past the 32-byte page end
    EXPECT_EQ(eep.At(0x1E), 1);
    EXPECT_EQ(eep.At(0x1F), 2);
    EXPECT_EQ(eep.At(0x00), 3);
    EXPECT_EQ(eep.At(0x01), 4);
    EXPECT_EQ(eep.At(0x20), 0xFF);
    EXPECT_EQ(eep.PageWrites(), 2u);

    eep.SetAbsent(true);
    clock.AdvanceNs(5'000'000);
    EXPECT_EQ(m.Read(0x1E), -1);
}

} // namespace
