// The universal algorithm's C505-type controllers: one-time-programmable code behind their
// socket wiring (address high byte latched by PALE, mode by MSEL1/MSEL0), the signature check
// and the lock bits of the family's program script.
#include <gtest/gtest.h>

#include "McuHdw.h"
#include "SimC505Chip.h"
#include "UniversalFixture.h"

namespace {

constexpr std::array<uint8_t, 3> kSignature{0xC5, 0x05, 0x01};
constexpr uint32_t kCodeSize = 0x4000;
// A window that crosses a high-byte boundary of the address.
constexpr uint32_t kBufferBytes = 0x180;

} // namespace

class UniversalC505Test : public UniversalTest {
protected:
    void SetUp() override
    {
        UniversalTest::SetUp();
        UseHardware<C505Hdw>();
    }

    // The family's record: wiring 9, mode strings of MSEL1/MSEL0, 110 us pulses timed by the
    // host, the signature read before every array step, the lock bits after the verify.
    UC_CFG_STRUCT* C505Record()
    {
        UC_CFG_STRUCT* c = ControllerRecord(kCodeSize - 1, 9);
        std::strcpy(c->VppPins, "31");
        c->VoltagePair[3] = {5.0f, 11.5f};
        SetModeStrings(c, {"11", "11", "11", "xx", "10", "10", "10", "10", "01"});
        c->DeviceFlags = 0x100;
        c->AvailOptions = 7;
        c->CmdPulse = 110;
        c->ProgramTime = 2;
        c->ProgramWait = 1;
        c->DeviceCode = 0xC505;
        SetScripts(c, {0x1000, 0x3028, 0x3001, 0x2000},
                   {0x1002, 0x3028, 0x3002, 0x2000, 0x1000, 0x3028, 0x3003, 0x2000, 0x1002, 0x3029, 0x2000}, {},
                   {0x1000, 0x3028, 0x3003, 0x2000}, {0x1000, 0x3028, 0x3005, 0x2000});
        SetBuffer(kBufferBytes, 8);
        FillPattern(kBufferBytes);
        return c;
    }
};

TEST_F(UniversalC505Test, ProgramVerifyReadAndLockBits)
{
    SimC505Chip chip(kCodeSize, kSignature);
    InsertChip(chip);
    UC_CFG_STRUCT* c = C505Record();
    EXPECT_EQ(MakeUc().BlankCheck(), 1);
    ASSERT_EQ(MakeUc().Program(), 0);
    for (uint32_t a = 0; a < kBufferBytes; ++a)
        ASSERT_EQ(chip.Cell(a), buffer[a]) << a;
    EXPECT_EQ(chip.Cell(kBufferBytes), 0xFF);
    EXPECT_FALSE(chip.LockBit(1));
    VerifyAndReadBack();
    const std::vector<uint8_t> written = buffer;
    EXPECT_EQ(MakeUc().Erase(), -1) << "no erase script: one-time programmable, nothing erased";
    EXPECT_EQ(chip.Cell(0), written[0]);
    // Lock bit 1: programmed and read back at the end of the program; the code takes nothing more.
    c->SelectedOptions = 0x3;
    EXPECT_EQ(MakeUc().Program(), 0);
    EXPECT_TRUE(chip.LockBit(1));
    EXPECT_FALSE(chip.LockBit(2));
    buffer[0x20] = 0x00;
    const int ignored = chip.IgnoredPulses();
    EXPECT_EQ(MakeUc().Program(), -1);
    EXPECT_EQ(chip.Cell(0x20), written[0x20]);
    EXPECT_GT(chip.IgnoredPulses(), ignored);
    // Lock bit 2 as well (the read-back compares both bits): the code reads 0xFF.
    c->SelectedOptions = 0x6;
    SetScript(c->ActionScript.Program, {0x1002, 0x3028, 0x3029, 0x2000});
    EXPECT_EQ(MakeUc().Program(), 0);
    EXPECT_TRUE(chip.LockBit(2));
    std::fill(buffer.begin(), buffer.end(), 0);
    EXPECT_EQ(MakeUc().Read(), 0);
    EXPECT_EQ(buffer[0x10], 0xFF);
    EXPECT_FALSE(SuppliesOn());
}

// Faults the program script meets: each leaves the code blank and fails.
TEST_F(UniversalC505Test, ProgramFaults)
{
    const struct {
        const char* name;
        float vpp;
        uint32_t pulseUs;
        uint16_t wiring;
        uint8_t signatureByte; // second identification byte of the part
        uint16_t errKind;      // 2: the identification stopped it, 0: the verify
        // clang-format off
    } cases[] = {
        {"no programming voltage", 0.0f,  110, 9, 0x05, 0},
        {"pulse too short",        11.5f, 50,  9, 0x05, 0},
        {"another part",           11.5f, 110, 9, 0x08, 2},
        {"another wiring",         11.5f, 110, 14, 0x05, 2},
    };
    // clang-format on
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        SimC505Chip chip(kCodeSize, {0xC5, k.signatureByte, 0x01});
        InsertChip(chip);
        UC_CFG_STRUCT* c = C505Record();
        c->VoltagePair[3].Vpp = k.vpp;
        c->CmdPulse = k.pulseUs;
        c->HdwApiVariant = k.wiring;
        Q3UClass& uc = MakeUc();
        EXPECT_EQ(uc.Program(), -1);
        EXPECT_EQ(uc.Error().ErrKind, k.errKind);
        EXPECT_EQ(chip.Cell(1), 0xFF);
        EXPECT_FALSE(chip.LockBit(1));
        EXPECT_FALSE(SuppliesOn());
    }
}
