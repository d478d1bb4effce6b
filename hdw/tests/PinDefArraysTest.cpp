// Self-check of the socket-pin tables of the Q3 driver registers.
#include <gtest/gtest.h>

#include <bit>

#include "PinDefArrays.h"

TEST(PinDefArrays, EachDriverBitReachesOnePin)
{
    struct Table {
        const char* name;
        const uint32_t* pins;
        int count;
        uint32_t bits; // the register bits the table uses
    };
    const Table tables[] = {
        {"VCP2", PinVCP2DefArray, 18, 0xFFFFC},
        {"VCP1", PinVCP1DefArray, 12, 0xFFF00},
        {"GND", PinGNDDefArray, 13, 0x0FFF8},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.pins[0], 0u);
        uint32_t seen = 0;
        int count = 0;
        for (int pin = 1; pin <= kSocketPins; ++pin) {
            const uint32_t bit = t.pins[pin];
            if (bit == 0)
                continue;
            ++count;
            EXPECT_EQ(std::popcount(bit), 1) << "pin " << pin;
            EXPECT_EQ(seen & bit, 0u) << "pin " << pin;
            seen |= bit;
        }
        EXPECT_EQ(count, t.count);
        EXPECT_EQ(seen, t.bits);
    }
    EXPECT_EQ(PinVCP2DefArray[14], 0x8u);
    EXPECT_EQ(PinVCP2DefArray[26], 0x4u);
    EXPECT_EQ(PinVCP1DefArray[11], 0x80000u);
    EXPECT_EQ(PinGNDDefArray[40], 0x10u);
}
