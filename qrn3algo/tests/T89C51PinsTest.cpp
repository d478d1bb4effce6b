// T89C51 socket pin interfaces: the parallel and low-pin-count pin maps, the counted address
// register, and the choice of class by PinVariant.
#include <typeinfo>

#include "T89C51SimFixture.h"

namespace {

using PinOp = void (T89C51_HDWInterface::*)();

struct PinRow {
    const char* name;
    PinOp set, reset;
    int latch, cell, output;
};

#define PIN(n, l, c, o) \
    { \
#n, &T89C51_HDWInterface::Set##n, &T89C51_HDWInterface::Reset##n, l, c, o \
    }

// Every latch-backed line of the parallel map.
// clang-format off
const PinRow kParallelPins[] = {
    PIN(RST, 1, 7, 1),  PIN(P3_7, 1, 6, 0), PIN(P3_6, 1, 5, 1), PIN(P3_3, 2, 5, 0), PIN(P3_0, 2, 4, 0),
    PIN(P2_7, 1, 2, 1), PIN(P2_6, 1, 2, 0), PIN(LVpp, 1, 7, 0), PIN(LVcc, 1, 6, 1), PIN(OE, 1, 2, 1),
    {"Quarz", &T89C51_HDWInterface::RunQuarz, &T89C51_HDWInterface::StopQuarz, 2, 5, 1},
};
// clang-format on

// The low-pin-count map (RST only in the T89C51CC02 classes).
const PinRow kLpcPins[] = {
    PIN(XTAL1, 1, 2, 0), PIN(EnTest0, 1, 6, 0), PIN(Test0, 1, 6, 1), PIN(EnTest1, 1, 7, 0), PIN(Test1, 1, 7, 1),
};

// Lines a class leaves alone.
// clang-format off
const PinOp kParallelOnly[] = {
    &T89C51_HDWInterface::SetP3_7, &T89C51_HDWInterface::SetP3_6, &T89C51_HDWInterface::SetP3_3,
    &T89C51_HDWInterface::SetP3_0, &T89C51_HDWInterface::SetP2_6, &T89C51_HDWInterface::SetLVpp,
    &T89C51_HDWInterface::SetLVcc, &T89C51_HDWInterface::RunQuarz, &T89C51_HDWInterface::SetOE,
};
const PinOp kLpcOnly[] = {
    &T89C51_HDWInterface::SetXTAL1, &T89C51_HDWInterface::SetEnTest0, &T89C51_HDWInterface::SetTest0,
    &T89C51_HDWInterface::SetEnTest1, &T89C51_HDWInterface::SetTest1,
};
// clang-format on

class T89C51PinsTest : public T89C51SimTest {
protected:
    void Flush() { hdwObj->EndKrnlOperation(); }

    void ExpectPins(T89C51_HDWInterface& pins, const PinRow* rows, size_t n, const char* cls)
    {
        for (size_t i = 0; i < n; ++i) {
            const PinRow& r = rows[i];
            (pins.*r.set)();
            Flush();
            EXPECT_TRUE(Latch(r.latch, r.cell, r.output)) << cls << " Set" << r.name;
            (pins.*r.reset)();
            Flush();
            EXPECT_FALSE(Latch(r.latch, r.cell, r.output)) << cls << " Reset" << r.name;
        }
    }

    // Runs each operation and checks that no command reached the instrument.
    // Without the parallel map the address operations send nothing either.
    void ExpectSilent(T89C51_HDWInterface& pins, std::initializer_list<PinOp> ops, const char* cls, bool address = true)
    {
        Flush();
        sim.Instrument().ClearTrace();
        for (PinOp op : ops)
            (pins.*op)();
        if (address) {
            pins.SetAddr(0x1234);
            pins.InvalidateAddr();
        }
        Flush();
        EXPECT_TRUE(sim.Instrument().TraceBytes().empty()) << cls;
    }

    // Address register events since the last call: 'L' a load of the value, 'C' a count.
    std::vector<std::pair<char, uint32_t>> AddressEvents()
    {
        Flush();
        std::vector<std::pair<char, uint32_t>> out;
        int nibbles = 0;
        for (const SimEvent& e : sim.Instrument().Trace()) {
            if (e.kind == SimEvent::AddressNibble && ++nibbles % 4 == 0)
                out.emplace_back('L', e.value & 0xFFFF);
            else if (e.kind == SimEvent::AddressCount)
                out.emplace_back('C', e.value & 0xFFFF);
        }
        sim.Instrument().ClearTrace();
        return out;
    }
};

} // namespace

TEST_F(T89C51PinsTest, ParallelMapDrivesItsLatchBitsAndNothingOfTheOtherProtocol)
{
    T89C51CC01HDWInterface pins(hdwObj.get());
    ExpectPins(pins, kParallelPins, std::size(kParallelPins), "CC01");
    pins.SetP3_1();
    Flush();
    EXPECT_TRUE(Latch(2, 4, 1));
    pins.ResetP3_1();
    Flush();
    EXPECT_FALSE(Latch(2, 4, 1));
    // P3.5 is address bit 15, not a latch bit.
    Flush();
    sim.Instrument().ClearTrace();
    pins.SetP3_5();
    Flush();
    EXPECT_TRUE(sim.Instrument().TraceBytes().empty());
    EXPECT_EQ(pins.GetAddrOr(), 0x8000);
    ExpectSilent(pins, {kLpcOnly[0], kLpcOnly[1], kLpcOnly[2], kLpcOnly[3], kLpcOnly[4]}, "CC01", false);
}

TEST_F(T89C51PinsTest, LowPinCountMapsPutOtherLinesOnTheSameLatchBits)
{
    // L1_Q20 is XTAL1 here (P2.6 in parallel mode), L1_Q71 Test1 (RST), L1_Q21 RST (P2.7).
    T89C51CC02LPC28PinHDWInterface cc02(hdwObj.get());
    ExpectPins(cc02, kLpcPins, std::size(kLpcPins), "CC02");
    const PinRow rst[] = {PIN(RST, 1, 2, 1)};
    ExpectPins(cc02, rst, 1, "CC02");
    // clang-format off
    ExpectSilent(cc02, {kParallelOnly[0], kParallelOnly[1], kParallelOnly[2], kParallelOnly[3], kParallelOnly[4],
                        kParallelOnly[5], kParallelOnly[6], kParallelOnly[7], kParallelOnly[8]},
                 // clang-format on
                 "CC02");

    T87C5101LPC24PinHDWInterface t87(hdwObj.get());
    ExpectPins(t87, kLpcPins, std::size(kLpcPins), "T87C5101");
    ExpectSilent(t87, {&T89C51_HDWInterface::SetRST, &T89C51_HDWInterface::ResetRST, kParallelOnly[0]}, "T87C5101");
}

TEST_F(T89C51PinsTest, AddressRegisterIsCountedForTheNextAddressAndLeftForTheSame)
{
    T89C51CC01HDWInterface pins(hdwObj.get());
    AddressEvents();
    pins.SetAddr(0x0100);
    pins.SetAddr(0x0101);
    pins.SetAddr(0x0102);
    pins.SetAddr(0x0102);
    pins.SetAddr(0x0050);
    using Ev = std::vector<std::pair<char, uint32_t>>;
    EXPECT_EQ(AddressEvents(), (Ev{{'L', 0x100}, {'C', 0x101}, {'C', 0x102}, {'L', 0x50}}));
    // After InvalidateAddr the same address loads again; P3.5 adds bit 15.
    pins.InvalidateAddr();
    pins.SetAddr(0x0050);
    pins.SetP3_5();
    pins.SetAddr(0x0000);
    pins.SetAddr(0x0001);
    EXPECT_EQ(AddressEvents(), (Ev{{'L', 0x50}, {'L', 0x8000}, {'C', 0x8001}}));
    EXPECT_EQ(sim.Instrument().AddressRegister() & 0xFFFF, 0x8001u);
    EXPECT_EQ(pins.GetLastAddr(), 0x8001u);
    // InvalidateAddr also drops the P3.5 bit.
    pins.InvalidateAddr();
    EXPECT_EQ(pins.GetAddrOr(), 0);
    EXPECT_EQ(pins.GetLastAddr(), 0x80000000u);
}

TEST_F(T89C51PinsTest, PinVariantChoosesTheClass)
{
    struct Case {
        uint16_t variant;
        const std::type_info& type;
    };
    const Case cases[] = {
        {0, typeid(T89C51_HDWInterface)},
        {1, typeid(T89C51CC01HDWInterface)},
        {101, typeid(T89C51CC02LPC24PinHDWInterface)},
        {102, typeid(T89C51CC02LPC28PinHDWInterface)},
        {103, typeid(T89C51CC02LPC32PinHDWInterface)},
        {104, typeid(T87C5103LPCHDWInterface)},
        {105, typeid(T87C5101LPC24PinHDWInterface)},
        {106, typeid(T87C5101LPC28PinHDWInterface)},
        {222, typeid(T89C51CC02LPC24PinTestHDWInterface)},
    };
    for (const Case& c : cases) {
        auto pins = MakeT89C51Pins(c.variant, hdwObj.get());
        ASSERT_NE(pins, nullptr) << c.variant;
        EXPECT_EQ(typeid(*pins), c.type) << c.variant;
    }
    for (uint16_t bad : {2, 100, 107, 221, 223, 0xFFFF})
        EXPECT_EQ(MakeT89C51Pins(bad, hdwObj.get()), nullptr) << bad;
}

TEST_F(T89C51PinsTest, BaseClassDrivesNoLineButKeepsPowerAndDataServices)
{
    T89C51_HDWInterface pins(hdwObj.get());
    // clang-format off
    ExpectSilent(pins, {kParallelOnly[0], kParallelOnly[1], kParallelOnly[2], kParallelOnly[3], kParallelOnly[4],
                        kParallelOnly[5], kParallelOnly[6], kParallelOnly[7], kParallelOnly[8], kLpcOnly[0],
                        kLpcOnly[4], &T89C51_HDWInterface::SetRST},
                 // clang-format on
                 "base");
    HDW_CFG_STRUCT block{};
    block.PinsVcc = 40;
    block.PinsGnd = 20;
    sim.Driver().ClearExecutions();
    pins.Initialize(&block);
    Flush();
    EXPECT_EQ(Delays(), (std::vector<uint32_t>{100000}));
    pins.SetVcc(5.0f);
    pins.SetVcc_OE();
    pins.SetGnd_OE();
    pins.LoadDataRegister(0x5A);
    Flush();
    sim.Clock().AdvanceUs(1000); // the Q4's supply settles
    EXPECT_GT(socket->PinVolts(40), 4.5);
    EXPECT_TRUE(socket->PinGrounded(20));
    EXPECT_EQ(socket->DataRegister() & 0xFF, 0x5A);
}
