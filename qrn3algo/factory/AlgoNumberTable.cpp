#include "AlgoNumberTable.h"

#include "EpErasable.h"
#include "FlEmbedded.h"
#include "FlLockout.h"
#include "FlProtect.h"
#include "FlStd.h"
#include "HN28F101.h"
#include "I28FxxxP.h"
#include "MX26C.h"
#include "Q3T89C51xx2Leaves.h"
#include "Q4MCU_P89C51Rx2.h"
#include "Q4MCU_ST62Leaves.h"
#include "T89C51.h"
#include "Z8PE003.h"

#include <algorithm>

namespace {

// clang-format off
constexpr AlgoRow kFirstStage[] = {
    {336, "Q4MCU_ST62T00", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T00>},
    {337, "Q4MCU_ST62T08", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T08>},
    {338, "Q4MCU_ST62T15", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T15>},
    {339, "Q4MCU_ST62T18", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T18>},
    {340, "Q4MCU_ST62T28", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T28>},
    {341, "Q4MCU_ST62T30", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T30>},
    {342, "Q4MCU_ST62T52", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T52>},
    {343, "Q4MCU_ST62T53", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T53>},
    {358, "Q4MCU_ST62T52C", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T52C>},
    {359, "Q4MCU_ST62T53C", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_ST62T53C>},
    {370, "ATmega161", AlgoFamily::AvrOther, nullptr},
    {371, "ATmega323", AlgoFamily::AvrOther, nullptr},
    {373, "CY7C63xxx", AlgoFamily::AvrOther, nullptr},
    {374, "ATtiny28", AlgoFamily::AvrOther, nullptr},
    {375, "ATtiny26", AlgoFamily::AvrOther, nullptr},
    {376, "ATmega8", AlgoFamily::AvrOther, nullptr},
    {381, "T89C51CC01", AlgoFamily::Mcu8051, &MakeAlgoOf<T89C51CC01>},
    {382, "T89C51AC2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<T89C51AC2>},
    {40022, "MB90Fxxx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40026, "P8xCxxx", AlgoFamily::Mcu8051, nullptr},
    {40034, "MB91F376", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40035, "MB91F361", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {40040, "Q4MCU_P89C51RA2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_P89C51RA2>},
    {40041, "Q4MCU_P89C51RB2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_P89C51RB2>},
    {40042, "Q4MCU_P89C51RC2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_P89C51RC2>},
    {40043, "Q4MCU_P89C51RD2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q4MCU_P89C51RD2>},
    {40050, "ATmega8515", AlgoFamily::AvrOther, nullptr},
    {40051, "MX10FMAXD", AlgoFamily::Mcu8051, nullptr},
    {40055, "ATmega8515_SPI", AlgoFamily::AvrOther, nullptr},
    {40058, "AT89S51_PPI", AlgoFamily::Mcu8051, nullptr},
    {40071, "ATmega8515_Parallel", AlgoFamily::AvrOther, nullptr},
    {40072, "ATmega8515_Serial", AlgoFamily::AvrOther, nullptr},
    {40073, "ATmega8_Parallel", AlgoFamily::AvrOther, nullptr},
    {40074, "ATmega8_Serial", AlgoFamily::AvrOther, nullptr},
    {40075, "ATmega16_Parallel", AlgoFamily::AvrOther, nullptr},
    {40076, "ATmega16_Serial", AlgoFamily::AvrOther, nullptr},
    {40080, "mcM37753_Algo", AlgoFamily::AvrOther, nullptr},
    {40081, "flashM5M28F101_Algo", AlgoFamily::AvrOther, nullptr},
};

constexpr AlgoRow kSecondStage[] = {
    {1, "EpM27C1024", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C1024>},
    {2, "EpM27C4002", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C4002>},
    {3, "EpM27C512", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C512>},
    {5, "EpAM27C2048", AlgoFamily::EpromFlash, &MakeAlgoOf<EpAM27C2048>},
    {6, "EpTMS27C210A", AlgoFamily::EpromFlash, &MakeAlgoOf<EpTMS27C210A>},
    {7, "EpTMS27C240", AlgoFamily::EpromFlash, &MakeAlgoOf<EpTMS27C240>},
    {9, "EpM27C256B", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C256B>},
    {10, "EpM27C64A", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C64A>},
    {11, "EpM27C2001", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C2001>},
    {12, "EpM27C1001", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C1001>},
    {13, "EpM27C4001", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C4001>},
    {14, "EpM27128A", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27128A>},
    {15, "EpM2732A", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM2732A>},
    {16, "EpM2716", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM2716>},
    {17, "EpAM27C512", AlgoFamily::EpromFlash, &MakeAlgoOf<EpAM27C512>},
    {18, "EpAM27C080", AlgoFamily::EpromFlash, &MakeAlgoOf<EpAM27C080>},
    {19, "NewEp512", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp512>},
    {20, "NewEp4096", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp4096>},
    {21, "NewEp256", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp256>},
    {22, "NewEp1024", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp1024>},
    {23, "NewEp1024W", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp1024W>},
    {24, "NewEp2048W", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp2048W>},
    {25, "NewEp4096W", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp4096W>},
    {27, "EpM27C801", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C801>},
    {30, "NewEp32", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp32>},
    {31, "NewEp64", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp64>},
    {32, "NewEp128", AlgoFamily::EpromFlash, &MakeAlgoOf<NewEp128>},
    {35, "W27E257", AlgoFamily::EpromFlash, &MakeAlgoOf<W27E257>},
    {36, "W27E512", AlgoFamily::EpromFlash, &MakeAlgoOf<W27E512>},
    {37, "Zeropower", AlgoFamily::Serial, nullptr},
    {38, "W27E010", AlgoFamily::EpromFlash, &MakeAlgoOf<W27E010>},
    {39, "W27E040", AlgoFamily::EpromFlash, &MakeAlgoOf<W27E040>},
    {40, "W27E4096", AlgoFamily::EpromFlash, &MakeAlgoOf<W27E4096>},
    {50, "FlStd328", AlgoFamily::EpromFlash, &MakeAlgoOf<FlStd328>},
    {51, "FlStd4016", AlgoFamily::EpromFlash, &MakeAlgoOf<FlStd4016>},
    {52, "FlP4016", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP4016>},
    {54, "Fl_CAT28F010", AlgoFamily::EpromFlash, &MakeAlgoOf<Fl_CAT28F010>},
    {62, "FlP24A", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP24A>},
    {63, "FlP28A", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP28A>},
    {64, "FlP32A", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP32A>},
    {65, "FlP28B", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP28B>},
    {66, "FlB24A", AlgoFamily::EpromFlash, &MakeAlgoOf<FlB24A>},
    {67, "FlB28A", AlgoFamily::EpromFlash, &MakeAlgoOf<FlB28A>},
    {68, "FlB32A", AlgoFamily::EpromFlash, &MakeAlgoOf<FlB32A>},
    {69, "FlB32C", AlgoFamily::EpromFlash, &MakeAlgoOf<FlB32C>},
    {70, "FlStd328_2", AlgoFamily::EpromFlash, &MakeAlgoOf<FlStd328_2>},
    {71, "FlP32B", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP32B>},
    {74, "FlB32C1", AlgoFamily::EpromFlash, &MakeAlgoOf<FlB32C1>},
    {75, "FlB32E", AlgoFamily::EpromFlash, &MakeAlgoOf<FlB32E>},
    {77, "FlP32B1", AlgoFamily::EpromFlash, &MakeAlgoOf<FlP32B1>},
    {78, "MX27C4100", AlgoFamily::EpromFlash, &MakeAlgoOf<MX27C4100>},
    {79, "AT29C256", AlgoFamily::FactoryLeaf, &MakeAlgoOf<AT29C256>},
    {80, "PromBCCY7C2", AlgoFamily::EpromFlash, &MakeAlgoOf<PromBCCY7C2>},
    {81, "AT28C256", AlgoFamily::EpromFlash, &MakeAlgoOf<AT28C256>},
    {200, "Palce16v8", AlgoFamily::Pld, nullptr},
    {201, "Gal16v8", AlgoFamily::Pld, nullptr},
    {202, "Gal20v8", AlgoFamily::Pld, nullptr},
    {203, "Gal22v10", AlgoFamily::Pld, nullptr},
    {204, "Gal6001_2", AlgoFamily::Pld, nullptr},
    {205, "Palce22v10", AlgoFamily::Pld, nullptr},
    {206, "Atf16v8", AlgoFamily::Pld, nullptr},
    {207, "Atf20v8", AlgoFamily::Pld, nullptr},
    {208, "Atf22v10", AlgoFamily::Pld, nullptr},
    {209, "Atf16v8cz", AlgoFamily::Pld, nullptr},
    {210, "Gal16v8Std", AlgoFamily::Pld, nullptr},
    {211, "Gal20v8Std", AlgoFamily::Pld, nullptr},
    {212, "Palce20v8", AlgoFamily::Pld, nullptr},
    {213, "CyPalce16v8", AlgoFamily::Pld, nullptr},
    {214, "CyPalce20v8", AlgoFamily::Pld, nullptr},
    {215, "Palce26v12", AlgoFamily::Pld, nullptr},
    {216, "Palce24v10", AlgoFamily::Pld, nullptr},
    {217, "Atf22v10cz", AlgoFamily::Pld, nullptr},
    {218, "Atf22v10cz", AlgoFamily::Pld, nullptr},
    {301, "Mic8751", AlgoFamily::Mcu8051, nullptr},
    {302, "AT89C51", AlgoFamily::Mcu8051, nullptr},
    {303, "At89C1051", AlgoFamily::Mcu8051, nullptr},
    {304, "Mic87XTPulse", AlgoFamily::Mcu8051, nullptr},
    {306, "Mic87C748", AlgoFamily::Mcu8051, nullptr},
    {307, "Mic87C575", AlgoFamily::Mcu8051, nullptr},
    {308, "Mic87C749", AlgoFamily::Mcu8051, nullptr},
    {309, "Pic16C6x", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {310, "Pic16C8x", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {311, "Pic17Cxx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {312, "MicW78C51", AlgoFamily::Mcu8051, nullptr},
    {313, "AT89S8252", AlgoFamily::Mcu8051, nullptr},
    {314, "Pic12C5xx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {315, "Pic16C66x", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {316, "AT90SxxS", AlgoFamily::Serial, nullptr},
    {317, "AT90S1200", AlgoFamily::AvrOther, nullptr},
    {318, "Pic14000", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {319, "Pic12C6xx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {320, "PH89CxxP", AlgoFamily::Mcu8051, nullptr},
    {321, "MicP8751", AlgoFamily::Mcu8051, nullptr},
    {323, "I28FxxxP", AlgoFamily::EpromFlash, &MakeAlgoOf<I28FxxxP>},
    {324, "MX26C512A", AlgoFamily::EpromFlash, &MakeAlgoOf<MX26C512A>},
    {325, "MX26C1000A", AlgoFamily::EpromFlash, &MakeAlgoOf<MX26C1000A>},
    {326, "HN28F101", AlgoFamily::EpromFlash, &MakeAlgoOf<HN28F101>},
    {327, "PH89C51RX", AlgoFamily::Mcu8051, nullptr},
    {328, "AT90S2333", AlgoFamily::AvrOther, nullptr},
    {329, "ATtiny10", AlgoFamily::AvrOther, nullptr},
    {330, "ATtiny12", AlgoFamily::AvrOther, nullptr},
    {331, "ATtiny22", AlgoFamily::AvrOther, nullptr},
    {332, "AT90S2323", AlgoFamily::AvrOther, nullptr},
    {333, "AT90S2343", AlgoFamily::AvrOther, nullptr},
    {334, "P87LPC762", AlgoFamily::Mcu8051, nullptr},
    {335, "AT89SPI", AlgoFamily::AvrOther, nullptr},
    {344, "DS1286", AlgoFamily::Serial, nullptr},
    {345, "DS12887", AlgoFamily::Serial, nullptr},
    {346, "DS1687", AlgoFamily::Serial, nullptr},
    {347, "W78Exxx", AlgoFamily::Mcu8051, nullptr},
    {349, "ATmega103SPI", AlgoFamily::AvrOther, nullptr},
    {350, "Q3T89C51RD2", AlgoFamily::Mcu8051, &MakeAlgoOf<Q3T89C51RD2>},
    {351, "AT89C51RC", AlgoFamily::Mcu8051, nullptr},
    {352, "ATtiny15", AlgoFamily::AvrOther, nullptr},
    {353, "ATmega163SPI", AlgoFamily::AvrOther, nullptr},
    {354, "ATmega163", AlgoFamily::AvrOther, nullptr},
    {355, "At87F51RC", AlgoFamily::Mcu8051, nullptr},
    {357, "GMS97C1051", AlgoFamily::Mcu8051, nullptr},
    {360, "Z8PE003", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Z8PE003>},
    {361, "Pic16C717", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {362, "Pic16F7x", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {363, "Pic16C433", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {364, "P89C5xB", AlgoFamily::Mcu8051, nullptr},
    {365, "Q3T89C51RB2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q3T89C51RB2>},
    {366, "Q3T89C51IB2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q3T89C51IB2>},
    {367, "DS89C420", AlgoFamily::Mcu8051, nullptr},
    {368, "IS89C54", AlgoFamily::Mcu8051, nullptr},
    {369, "IS89C51", AlgoFamily::Mcu8051, nullptr},
    {370, "Q3ATmega161", AlgoFamily::AvrOther, nullptr},
    {372, "Pic18xxx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {377, "Pic16F87xA", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {378, "Pic18Fxxx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {379, "Pic12Fxxx", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {383, "P89C5xX2", AlgoFamily::Mcu8051, nullptr},
    {384, "MX26C2000B", AlgoFamily::EpromFlash, &MakeAlgoOf<MX26C2000B>},
    {386, "Q3T89C51RC2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q3T89C51RC2>},
    {387, "Q3T89C51IC2", AlgoFamily::FactoryLeaf, &MakeAlgoOf<Q3T89C51IC2>},
    {388, "Pic16F_Univ", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {389, "EpM27C1001_GT", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C1001_GT>},
    {390, "EpM27C2001_GT", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C2001_GT>},
    {391, "EpM27C4001_GT", AlgoFamily::EpromFlash, &MakeAlgoOf<EpM27C4001_GT>},
    {401, "St93", AlgoFamily::Serial, nullptr},
    {402, "St24_25", AlgoFamily::Serial, nullptr},
    {403, "St24_25_Seq", AlgoFamily::Serial, nullptr},
    {404, "St93_Seq", AlgoFamily::Serial, nullptr},
    {405, "Ser37LVxx", AlgoFamily::Serial, nullptr},
    {406, "AT17Cxx", AlgoFamily::Serial, nullptr},
    {407, "At250xx", AlgoFamily::Serial, nullptr},
    {408, "At59Cxx", AlgoFamily::Serial, nullptr},
    {409, "SerXC17xx", AlgoFamily::Serial, nullptr},
    {410, "St24_25_Seq2", AlgoFamily::Serial, nullptr},
    {411, "Ser_SPI", AlgoFamily::Serial, nullptr},
    {412, "SerXC17xxE", AlgoFamily::Serial, nullptr},
    {413, "SerXC17Sxx", AlgoFamily::Serial, nullptr},
    {414, "Ser24C65", AlgoFamily::Serial, nullptr},
    {500, "Pic16C5x", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {501, "SXx8AC", AlgoFamily::AvrOther, nullptr},
    {600, "mb91f361", AlgoFamily::PicZ8St62Fujitsu, nullptr},
    {6661, "Q3UClass", AlgoFamily::Universal, nullptr},
};
// clang-format on

constexpr bool Ascending(std::span<const AlgoRow> t)
{
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i].Number <= t[i - 1].Number)
            return false;
    return true;
}
static_assert(std::size(kFirstStage) == 38);
static_assert(std::size(kSecondStage) == 159);
static_assert(Ascending(kFirstStage));
static_assert(Ascending(kSecondStage));

} // namespace

const AlgoRow *FindAlgoRow(std::span<const AlgoRow> table, uint32_t number)
{
    auto it = std::lower_bound(table.begin(), table.end(), number,
                               [](const AlgoRow &r, uint32_t n) { return r.Number < n; });
    return it != table.end() && it->Number == number ? &*it : nullptr;
}

std::span<const AlgoRow> FirstStageTable()
{
    return kFirstStage;
}

std::span<const AlgoRow> SecondStageTable()
{
    return kSecondStage;
}
