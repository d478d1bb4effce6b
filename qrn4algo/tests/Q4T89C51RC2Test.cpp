// The T89C51RC2 form of the Q4 8051 line on the T89C51 model in the Q4 socket, wired as the
// Q4 8051 line wires its socket: the four-byte signature and its check, and reads that wait for
// the address and the output enable without touching P3.3.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Q4MCU_SimFixture.h"
#include "Q4MCU_T89C51RC2.h"
#include "SimT89C51Chip.h"

namespace {

constexpr uint32_t kSignature = 0x58D7F7FF;

class Q4T89C51RC2Test : public Q4McuSimTest {
protected:
    void SetUp() override
    {
        Q4McuSimTest::SetUp();
        Record(1, 0x7F, kSignature);
        Place(kSignature);
    }
    void TearDown() override
    {
        socket->Insert(nullptr);
        Q4McuSimTest::TearDown();
    }
    // A T89C51 with this signature in place of the last one.
    void Place(uint32_t signature)
    {
        socket->Insert(nullptr);
        SimT89C51Options o;
        o.lines = kSimT89C51Q4McuLines;
        o.signature = signature;
        t89 = std::make_unique<SimT89C51Chip>(o);
        InsertChip(*t89);
    }
    std::unique_ptr<SimT89C51Chip> t89;
};

} // namespace

// The bytes at 0x30, 0x31, 0x60 and 0x61 make the signature; a mismatch fills the error block
// (kind 2) once and stops the action before it walks the device.
TEST_F(Q4T89C51RC2Test, ReadsTheFourByteSignatureAndChecksItOnce)
{
    struct Case {
        uint32_t device;
        bool matches;
    } const cases[] = {{kSignature, true}, {0x58D7F7FE, false}, {0x1ED7F7FF, false}};
    for (const Case& c : cases) {
        Place(c.device);
        ui.ErrorInfo = {};
        auto mcu = Make<q4::Q4MCU_T89C51RC2>();
        std::fill(buffer.begin(), buffer.end(), 0x5A);
        EXPECT_EQ(mcu->Read(), c.matches ? 0 : -1) << std::hex << c.device;
        EXPECT_FALSE(DeviceLive());
        if (c.matches) {
            EXPECT_EQ(ui.ErrorInfo.ErrCode, 0) << std::hex << c.device;
            continue;
        }
        EXPECT_EQ(ui.ErrorInfo.ErrExpected, kSignature);
        EXPECT_EQ(ui.ErrorInfo.ErrRead, c.device) << "the signature read from the part";
        EXPECT_EQ(ui.ErrorInfo.ErrCode, 1);
        EXPECT_EQ(ui.ErrorInfo.ErrKind, 2);
        EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0x5A)) << "nothing read after the mismatch";

        // The check flag is gone: a second signature read reports nothing more.
        ui.ErrorInfo = {};
        mcu->Setup();
        mcu->ReadDeviceData();
        mcu->ShutDown();
        hdwObj->EndKrnlOperation();
        EXPECT_EQ(ui.ErrorInfo.ErrCode, 0) << std::hex << c.device;
    }
}

// A data byte: the address, 14 us, output enable, 4 us, the capture; P3.3 (a mode pin here) is
// left as the mode set it, so the part keeps answering in its read mode.
TEST_F(Q4T89C51RC2Test, ReadsWaitForAddressAndOutputEnableAndLeaveP33Alone)
{
    for (uint32_t a = 0; a < 0x80; ++a)
        t89->Flash()[a] = static_cast<uint8_t>(a * 13 + 1);
    auto mcu = Make<q4::Q4MCU_T89C51RC2>();
    mcu->Setup();
    mcu->SetDeviceMode("0x1x111"); // the FLASH read mode of the part
    auto& inst = sim.Instrument();
    for (uint32_t a : {0x00u, 0x01u, 0x30u, 0x7Fu}) {
        hdwObj->EndKrnlOperation();
        inst.ClearTrace();
        EXPECT_EQ(mcu->ReadDataByte(a), t89->Flash()[a]) << std::hex << a;
        hdwObj->EndKrnlOperation();
        uint64_t addressAt = 0, enableAt = 0, captureAt = 0;
        for (const SimEvent& e : inst.Trace()) {
            if (e.kind == SimEvent::AddressNibble || e.kind == SimEvent::AddressCount)
                addressAt = e.timeNs;
            if (e.kind == SimEvent::Latch && e.latch == 1 && e.cell == 2 && e.q1 == 0 && enableAt == 0)
                enableAt = e.timeNs;
            if (e.kind == SimEvent::Latch && e.latch == 1 && e.cell == 7)
                ADD_FAILURE() << "P3.3 changed during the read of " << a;
            if (e.kind == SimEvent::Capture && captureAt == 0)
                captureAt = e.timeNs;
        }
        ASSERT_NE(enableAt, 0u);
        EXPECT_GE(enableAt - addressAt, q4::Q4MCU_T89C51RC2::kAddressSettleUs * 1000) << std::hex << a;
        EXPECT_GE(captureAt - enableAt, q4::Q4MCU_T89C51RC2::kOutputSettleUs * 1000) << std::hex << a;
    }
    mcu->ShutDown();
}
