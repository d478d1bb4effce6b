// The AVR line against faults that round trips miss: a cancel while the ready line never comes,
// and the serial base's lock step, which only the ATmega161 serial class runs.
#include <gtest/gtest.h>

#include <memory>

#include "AvrFixture.h"
#include "AvrParallel.h"
#include "AvrSerial.h"
#include "StuckWaitCancel.h"

namespace {

using AvrFaultShapes = AvrTest;

// Cancel while the part never shows ready after a write: the ready wait sees the cancel itself
// and the action ends at once, powered down.
TEST_F(AvrFaultShapes, CancelEndsAReadyWaitThatNeverEnds)
{
    for (const AvrDeviceCase* d : {&kATmega8Case, &kATmega161Case, &kATtiny26Case}) {
        SCOPED_TRACE(d->name);
        Configure(*d);
        Insert(VariantOf(*d));
        FillPattern(0x44);
        ExpectCancelEndsStuckWait(sim.Instrument(), sim.Clock(), ctrl, 14, false, [&] {
            auto algo = FromFactory<AVR>();
            EXPECT_EQ(algo->Init(), 1);
            return algo->Program(buffer.data());
        });
        EXPECT_FALSE(Powered());
        EXPECT_FALSE(VppOn());
    }
}

// The ATmega161 in serial mode (the serial base's lock step, AT90S-style lock instruction): each
// lock option writes its lock bits, and a part already locked that way is left as it is.
TEST_F(AvrFaultShapes, SerialBaseLockStepWritesTheLockBitsOfTheOption)
{
    const struct {
        uint32_t option;
        uint8_t locks; // lock byte bits 0 (lock bit 1) and 1 (lock bit 2), 0 = programmed
    } cases[] = {{0x4, 0x00}, {0x8, 0x01}, {0x0, 0x03}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.option);
        Configure(kATmega161Case, 103);
        para.AlgoNumber = 40016;
        SimAvrVariant v = VariantOf(kATmega161Case);
        v.at90sLocks = true;
        SimAvrChip& c = Insert(v, true);
        cfg->AvrSelected = (cfg->AvrSelected & ~0xCu) | k.option;
        FillPattern(0x21);
        auto algo = MakeAlgo<ATmega161_SPI>();
        ASSERT_EQ(algo->Program(buffer.data()), 0) << Violations() << " code " << ui.ErrorInfo.ErrCode;
        EXPECT_EQ(c.Lock() & 0x03, k.locks);
        EXPECT_EQ(c.Flash(0x10), buffer[0x10]);
        EXPECT_TRUE(c.Violations().empty()) << Violations();
        EXPECT_FALSE(Powered());
    }
}

} // namespace
