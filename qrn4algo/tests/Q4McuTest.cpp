// The microcontroller families in the Q4 library: the factory rows that create them, and the
// class-wide state each generation's build keeps for itself in one program.
#include <gtest/gtest.h>

#include <memory>

#include "AvrParallel.h"
#include "AvrSerial.h"
#include "EpHdw.h"
#include "Makealgo.h"
#include "Q4AlgoNumberTable.h"
#include "Q4MCU_P89C51Rx2.h"
#include "Q4MCU_SimFixture.h"
#include "Q4MCU_ST62Leaves.h"
#include "Q4Makealgo.h"
#include "Q4McuLeaves.h"
#include "T89C51.h"
#include "mcAVR.h"

namespace {

template <class T>
bool Is(AbstractAlgoBase* a)
{
    return dynamic_cast<T*>(a) != nullptr;
}

std::unique_ptr<AbstractAlgoBase> Create(uint32_t number)
{
    TAG_DEVICE_PARA dp{};
    dp.AlgoNumber = number;
    return std::unique_ptr<AbstractAlgoBase>(CreateQrn4Algo(nullptr, &dp, nullptr));
}

} // namespace

TEST(Q4McuRows, EachNumberCreatesTheQ4BuildOfItsClass)
{
    struct Case {
        uint32_t number;
        bool (*is)(AbstractAlgoBase*);
        // clang-format off
    } const cases[] = {
        {40003, Is<q4::Q4MCU_8051>},       {40004, Is<q4::Q4MCU_P89C51B>},   {40005, Is<q4::Q4MCU_ST62T00>},
        {40006, Is<q4::Q4MCU_ST62T08>},    {40007, Is<q4::Q4MCU_ST62T15>},   {40008, Is<q4::Q4MCU_ST62T18>},
        {40009, Is<q4::Q4MCU_ST62T28>},    {40010, Is<q4::Q4MCU_ST62T30>},   {40011, Is<q4::Q4MCU_ST62T52>},
        {40012, Is<q4::Q4MCU_ST62T52C>},   {40013, Is<q4::Q4MCU_ST62T53>},   {40014, Is<q4::Q4MCU_ST62T53C>},
        {40019, Is<q4::T89C51LPC>},        {40027, Is<q4::T89C51CC01>},      {40028, Is<q4::T89C51AC2>},
        {40029, Is<q4::T89C51IB2>},        {40030, Is<q4::T89C51RB2>},       {40031, Is<q4::T89C51RD2>},
        {40040, Is<q4::Q4MCU_P89C51RA2>},  {40041, Is<q4::Q4MCU_P89C51RB2>}, {40042, Is<q4::Q4MCU_P89C51RC2>},
        {40043, Is<q4::Q4MCU_P89C51RD2>},  {40015, Is<q4::ATmega161>},       {40016, Is<q4::ATmega161_SPI>},
        {40018, Is<q4::ATmega323>},        {40023, Is<q4::ATtiny28>},        {40024, Is<q4::ATtiny26>},
        {40025, Is<q4::ATmega8>},          {40050, Is<q4::ATmega8515>},      {40055, Is<q4::ATmega8515_SPI>},
        {40071, Is<q4::ATmega8515_Parallel>}, {40072, Is<q4::ATmega8515_Serial>}, {40073, Is<q4::ATmega8_Parallel>},
        {40074, Is<q4::ATmega8_Serial>},   {40075, Is<q4::ATmega16_Parallel>}, {40076, Is<q4::ATmega16_Serial>},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto algo = Create(c.number);
        ASSERT_NE(algo, nullptr) << c.number;
        EXPECT_TRUE(c.is(algo.get())) << c.number << " " << FindQ4AlgoRow(c.number)->ClassName;
        EXPECT_NE(dynamic_cast<q4::stdAlgo*>(algo.get()), nullptr) << c.number;
    }
    // The leaves of one base are not each other.
    EXPECT_FALSE(Is<q4::Q4MCU_P89C51RA2>(Create(40041).get()));
    EXPECT_FALSE(Is<q4::T89C51RB2>(Create(40029).get()));
    EXPECT_FALSE(Is<q4::ATmega8515_SPI>(Create(40016).get()));
}

TEST(Q4McuRows, ThinT89C51ClassesFixTheirSecurityByteAndExtraArrayMode)
{
    TAG_DEVICE_PARA dp{};
    struct Case {
        std::unique_ptr<q4::T89C51> algo;
        uint8_t hsbReserved;
        uint16_t pgxl;
    } cases[] = {
        {std::make_unique<q4::T89C51RB2>(nullptr, &dp, nullptr), 0x30, 0x8180},
        {std::make_unique<q4::T89C51IB2>(nullptr, &dp, nullptr), 0x10, 0x8180},
        {std::make_unique<q4::T89C51RD2>(nullptr, &dp, nullptr), 0x18, 0x89C0},
        {std::make_unique<q4::T89C51AC2>(nullptr, &dp, nullptr), 0x38, 0x8180},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.algo->HSBReserved(), c.hsbReserved);
        EXPECT_EQ(c.algo->PGXL(), c.pgxl);
    }
}

// A Q3 algorithm made between a Q4 algorithm's set-up and its pulses neither takes the Q4
// build's write-pulse pin interface nor clears it when it goes.
TEST_F(Q4McuSimTest, EachGenerationKeepsItsOwnWritePulseInterface)
{
    Record(2, 0xFF, 0x15C2F8);
    auto q4algo = Make<q4::Q4MCU_P89C51RA2>();
    ASSERT_NE(q4algo->GetPins(), nullptr);
    EXPECT_EQ(q4::xWriteImpulsePin::GetHDW(), q4algo->GetPins());

    Ep8Hdw q3hdw(2);
    para.AlgoNumber = 40040;
    std::unique_ptr<AlgoBase> q3algo(CreateQrn3Algo(&q3hdw, &para, &ui));
    ASSERT_NE(q3algo, nullptr);
    EXPECT_EQ(dynamic_cast<q4::Q4MCU_8051*>(q3algo.get()), nullptr) << "the Q3 factory makes the Q3 build";
    ASSERT_EQ(q3algo->Init(), 1);
    EXPECT_EQ(q4::xWriteImpulsePin::GetHDW(), q4algo->GetPins());
    q3algo.reset();
    EXPECT_EQ(q4::xWriteImpulsePin::GetHDW(), q4algo->GetPins());

    // The Q4 algorithm still pulses: a program round trip on its chip.
    NewChip(SimP89C51Rx2Config(0x100, 0x15C2F8, 0x5D));
    const std::vector<uint8_t> data = Pattern(0x100);
    std::copy(data.begin(), data.end(), buffer.begin());
    EXPECT_EQ(q4algo->Program(buffer.data()), 0);
    EXPECT_EQ(chip->Code(0x42), data[0x42]);
}
