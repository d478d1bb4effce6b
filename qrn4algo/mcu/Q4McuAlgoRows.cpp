// The Q4 factory rows of the microcontroller families: those built a second time for the Q4
// hardware object and the Q4 controller classes of their own.
#include "Q4FamilyAlgoRows.h"

#include "AT89Sxx.h"
#include "AvrParallel.h"
#include "AvrSerial.h"
#include "CY7C63xxx.h"
#include "Flash28FMcu.h"
#include "I8748.h"
#include "MB89Pxxx.h"
#include "MB90Fxxx.h"
#include "MB91Fxxx.h"
#include "MB90Fxxxser.h"
#include "mcAVR.h"
#include "mcT89_Algo.h"
#include "P8xCxxx.h"
#include "Q4Zilog.h"
#include "Z86Exxx.h"
#include "Q4MCU_P89C51Rx2.h"
#include "Q4MCU_ST62Leaves.h"
#include "Q4McuLeaves.h"
#include "T87C5101.h"
#include "T89C51.h"

namespace {

using namespace q4;

// clang-format off
constexpr Q4AlgoRow kRows[] = {
    Q4AlgoRowOf<Zilog>(40002, "Zilog", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_8051>(40003, "Q4MCU_8051", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<Q4MCU_P89C51B>(40004, "Q4MCU_P89C51B", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<Q4MCU_ST62T00>(40005, "Q4MCU_ST62T00", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T08>(40006, "Q4MCU_ST62T08", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T15>(40007, "Q4MCU_ST62T15", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T18>(40008, "Q4MCU_ST62T18", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T28>(40009, "Q4MCU_ST62T28", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T30>(40010, "Q4MCU_ST62T30", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T52>(40011, "Q4MCU_ST62T52", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T52C>(40012, "Q4MCU_ST62T52C", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T53>(40013, "Q4MCU_ST62T53", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_ST62T53C>(40014, "Q4MCU_ST62T53C", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<ATmega161>(40015, "ATmega161", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega161_SPI>(40016, "ATmega161_SPI", AlgoFamily::AvrOther),
    Q4AlgoRowOf<I8748>(40017, "I8748", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<ATmega323>(40018, "ATmega323", AlgoFamily::AvrOther),
    Q4AlgoRowOf<T89C51LPC>(40019, "T89C51LPC", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<T87C5101>(40020, "T87C5101", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<CY7C63xxx>(40021, "CY7C63xxx", AlgoFamily::AvrOther),
    Q4AlgoRowOf<MB90Fxxx>(40022, "MB90Fxxx", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<ATtiny28>(40023, "ATtiny28", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATtiny26>(40024, "ATtiny26", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega8>(40025, "ATmega8", AlgoFamily::AvrOther),
    Q4AlgoRowOf<P8xCxxx>(40026, "P8xCxxx", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<T89C51CC01>(40027, "T89C51CC01", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<T89C51AC2>(40028, "T89C51AC2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<T89C51IB2>(40029, "T89C51IB2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<T89C51RB2>(40030, "T89C51RB2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<T89C51RD2>(40031, "T89C51RD2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<MB91F376>(40034, "MB91F376", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<MB91F361>(40035, "MB91F361", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Q4MCU_P89C51RA2>(40040, "Q4MCU_P89C51RA2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<Q4MCU_P89C51RB2>(40041, "Q4MCU_P89C51RB2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<Q4MCU_P89C51RC2>(40042, "Q4MCU_P89C51RC2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<Q4MCU_P89C51RD2>(40043, "Q4MCU_P89C51RD2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<ATmega8515>(40050, "ATmega8515", AlgoFamily::AvrOther),
    Q4AlgoRowOf<MX10FMAXD>(40051, "MX10FMAXD", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<ATmega8515_SPI>(40055, "ATmega8515_SPI", AlgoFamily::AvrOther),
    Q4AlgoRowOf<AT89S51_PPI>(40058, "AT89S51_PPI", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<MB90Fxxxser>(40066, "MB90Fxxxser", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<MB91F109>(40067, "MB91F109", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<Z86Exxx>(40068, "Z86Exxx", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<MB89Pxxx>(40069, "MB89Pxxx", AlgoFamily::PicZ8St62Fujitsu),
    Q4AlgoRowOf<ATmega8515_Parallel>(40071, "ATmega8515_Parallel", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega8515_Serial>(40072, "ATmega8515_Serial", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega8_Parallel>(40073, "ATmega8_Parallel", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega8_Serial>(40074, "ATmega8_Serial", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega16_Parallel>(40075, "ATmega16_Parallel", AlgoFamily::AvrOther),
    Q4AlgoRowOf<ATmega16_Serial>(40076, "ATmega16_Serial", AlgoFamily::AvrOther),
    Q4AlgoRowOf<mcT89_AlgoRB2>(40077, "mcT89_AlgoRB2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<mcT89_AlgoIB2>(40078, "mcT89_AlgoIB2", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<mcT89_AlgoCC01>(40079, "mcT89_AlgoCC01", AlgoFamily::Mcu8051),
    Q4AlgoRowOf<mcM37753_Algo>(40080, "mcM37753_Algo", AlgoFamily::AvrOther),
    Q4AlgoRowOf<flashM5M28F101_Algo>(40081, "flashM5M28F101_Algo", AlgoFamily::AvrOther),
};
// clang-format on
static_assert(AscendingQ4AlgoRows(kRows));

} // namespace

std::span<const Q4AlgoRow> Q4McuAlgoRows() { return kRows; }
