#include "Q3EmuQ4Config.h"

#include <array>

namespace {

using S = EmuCfgStep;
using P = EmuPinCmd;

constexpr S EnableVcps() { return {S::EnableVcps}; }
constexpr S EnableCpd() { return {S::EnableCpd}; }
constexpr S Vcomp(float v) { return {S::Vcomp, v}; }
constexpr S Vls(float v) { return {S::Vls, v}; }
constexpr S Vcp3(float v) { return {S::Vcp3, v}; }
constexpr S All(uint32_t command) { return {S::AllPins, 0.0f, command}; }
constexpr S Pins(unsigned short mode, std::span<const P> pins) { return {S::Pins, 0.0f, 0, mode, pins}; }

// SetVcomp(1.5), SetVls(5.0), EnableVCPs(), SetVcp3(20.0), EnableCPD01().
#define BASE_SUPPLIES Vcomp(1.5f), Vls(5.0f), EnableVcps(), Vcp3(20.0f), EnableCpd()
// EnableVCPs(), SetVcomp(3.0), SetVls(5.0), SetVcp3(15.0), EnableCPD01().
#define GAL_SUPPLIES EnableVcps(), Vcomp(3.0f), Vls(5.0f), Vcp3(15.0f), EnableCpd()
// EnableVCPs(), SetVcomp(3.0), SetVls(5.0), EnableCPD01().
#define SERIAL_SUPPLIES EnableVcps(), Vcomp(3.0f), Vls(5.0f), EnableCpd()

// Pin lists.
constexpr P kEp8Pin19[] = {{19, 0x80040}};
constexpr P kEp8Pin34[] = {{34, 0x80080}};
constexpr P kEp8Data[] = {{19, 0x80040}, {18, 0x80040}, {17, 0x80040}, {21, 0x80040},
                          {22, 0x80040}, {23, 0x80040}, {24, 0x80040}, {25, 0x80040}};
constexpr P kGal16Pin22[] = {{22, 0x80040}};
constexpr P kGal20Pin23[] = {{23, 0x80040}};
constexpr P kMcuPort0[] = {{32, 0x40}, {33, 0x40}, {34, 0x40}, {35, 0x40},
                           {36, 0x40}, {37, 0x40}, {38, 0x40}, {39, 0x40}};
constexpr P kSerial24[] = {{17, 0x100000}, {18, 0x100000}, {19, 0x100000}, {20, 2},
                           {21, 0x80040},  {22, 0x100000}, {23, 0x400000}, {24, 2}};
constexpr P kAt17Pin11[] = {{11, 0x80020}};
constexpr P kPin32In[] = {{32, 0x80020}};
constexpr P kPin33In[] = {{33, 0x80020}};
constexpr P kPin34In[] = {{34, 0x80020}};
constexpr P kAt90sx33[] = {{31, 0x20}, {32, 0x20}};
constexpr P kC505Port[] = {{32, 0x80020}, {33, 0x80020}, {34, 0x80020}, {35, 0x80020},
                           {36, 0x80020}, {37, 0x80020}, {38, 0x80020}, {39, 0x80020}};
constexpr P kC164Pin30[] = {{30, 0}};
constexpr P kC164Pin37[] = {{37, 0}};
constexpr P kC164Pin38[] = {{38, 0x80020}};
constexpr P kC164Pin40[] = {{40, 0}};
constexpr P kC515Port[] = {{12, 0x80020}, {13, 0x80020}, {14, 0x80020}, {15, 0x80020},
                           {16, 0x80020}, {17, 0x80020}, {18, 0x80020}, {19, 0x80020}};
constexpr P kEp8v2Pin17[] = {{17, 0x80020}};
constexpr P kEp8v2Pin18[] = {{18, 0x80020}};
constexpr P kEp8v2Pin19[] = {{19, 0x80020}};
constexpr P kEp8v2Pin21[] = {{21, 0x80020}};
constexpr P kEp8v2Pin22[] = {{22, 0x80020}};
constexpr P kEp8v2Pin23[] = {{23, 0x80020}};
constexpr P kEp8v2Pin24[] = {{24, 0x80020}};
constexpr P kEp8v2Pin25[] = {{25, 0x80020}};

constexpr std::array<P, 40> W78ExxxPins()
{
    std::array<P, 40> pins{};
    for (uint32_t pin = 1; pin <= 40; ++pin) {
        uint32_t command = 0x100000;
        if (pin == 18 || pin == 20 || pin == 40)
            command = 0;
        else if (pin >= 32 && pin <= 39)
            command = 0x80020;
        pins[pin - 1] = {pin, command};
    }
    return pins;
}
constexpr auto kW78Exxx = W78ExxxPins();

constexpr P kZ8PE003[] = {{12, 0x100000}, {13, 0x100000}, {14, 0x100000}, {15, 0x100000}, {16, 0x100000},
                          {17, 0x80000},  {18, 0x80000},  {19, 0x80000},  {20, 0x80000},  {21, 0x80000},
                          {22, 0x80000},  {23, 0x80000},  {24, 0x80000},  {25, 0},        {26, 0x100000},
                          {27, 0},        {28, 0x100000}, {29, 0x100000}};

// clang-format off
constexpr P kFlash8Lv[] = {
    {1, 0x100000},  {5, 0x100000},  {6, 0x100000},  {7, 0x100000},  {8, 0x100000},  {9, 0x100000},
    {10, 0x100000}, {11, 0x100000}, {12, 0x100000}, {13, 0x100000}, {14, 0x100000}, {15, 0x100000},
    {16, 0x100000}, {17, 0x400000}, {18, 0x400000}, {19, 0x400000}, {20, 0x100000}, {21, 0x400000},
    {22, 0x400000}, {23, 0x400000}, {24, 0x400000}, {25, 0x400000}, {26, 0x100000}, {27, 0x100000},
    {28, 0x200000}, {29, 0x100000}, {30, 0x100000}, {31, 0x100000}, {32, 0x100000}, {33, 0x100000},
    {34, 0x100000}, {35, 0x100000}, {36, 0x200000}};

constexpr P k82S18[] = {{13, 0x100000}, {14, 0x100000}, {15, 0x100000}, {16, 0x100000},
                        {17, 0x100000}, {18, 0x80020},  {19, 0x80020},  {20, 0},
                        {21, 0x80020},  {22, 0x80020},  {23, 0x80020},  {24, 0x100000},
                        {25, 0x80020},  {26, 0x80020},  {27, 0x80020},  {28, 0}};
// clang-format on

// Step lists.
constexpr S kEP16[] = {EnableVcps(), EnableCpd(), All(0x80002)};
constexpr S kEP8[] = {BASE_SUPPLIES, All(0x80002), Pins(3, kEp8Pin19), Pins(3, kEp8Pin34), Pins(3, kEp8Data)};
constexpr S kFLASH8[] = {EnableVcps(), Vcp3(20.0f), EnableCpd(), All(0x80002)};
constexpr S kGAL16V8[] = {GAL_SUPPLIES, All(0x80004), Pins(3, kGal16Pin22)};
constexpr S kTest[] = {All(0x80000)};
constexpr S kMcu87C5x[] = {BASE_SUPPLIES, All(0x80000), Pins(1, kMcuPort0)};
constexpr S kGAL20V8[] = {GAL_SUPPLIES, All(0x80000), Pins(3, kGal20Pin23)};
constexpr S kSERIAL24[] = {SERIAL_SUPPLIES, All(2), Pins(3, kSerial24)};
constexpr S kAT17CXX[] = {SERIAL_SUPPLIES, All(0x80002), Pins(3, kAt17Pin11)};
constexpr S kSX28AC[] = {GAL_SUPPLIES, All(0x80002), Pins(3, kPin32In), Pins(3, kPin33In), Pins(3, kPin34In)};
constexpr S kMcuAT90SX33[] = {BASE_SUPPLIES, All(0x80000), Pins(1, kAt90sx33)};
constexpr S kMcuC505[] = {BASE_SUPPLIES, All(0x80002), Pins(3, kC505Port)};
// clang-format off
constexpr S kMcuC164CI[] = {BASE_SUPPLIES,         All(0x80000),          Pins(3, kC164Pin30),
                            Pins(3, kC164Pin37),   Pins(3, kC164Pin38),   Pins(3, kC164Pin40)};
// clang-format on
constexpr S kMcuC515[] = {BASE_SUPPLIES, All(0x80002), Pins(3, kC515Port)};
// clang-format off
constexpr S kEp8v2[] = {BASE_SUPPLIES,          All(0x80002),           Pins(3, kEp8v2Pin17), Pins(3, kEp8v2Pin18),
                        Pins(3, kEp8v2Pin19),   Pins(3, kEp8v2Pin21),   Pins(3, kEp8v2Pin22), Pins(3, kEp8v2Pin23),
                        Pins(3, kEp8v2Pin24),   Pins(3, kEp8v2Pin25)};
// clang-format on
constexpr S kW78Exxx_[] = {BASE_SUPPLIES, Pins(2, kW78Exxx)};
constexpr S kMcu97C1051[] = {BASE_SUPPLIES, All(0x80002), Pins(3, kPin32In), Pins(3, kPin33In)};
constexpr S kMcuZ8PE003[] = {BASE_SUPPLIES, Pins(3, kZ8PE003)};
constexpr S kFLASH8LV[] = {EnableVcps(), Vcp3(15.0f), Vcomp(1.5f), Vls(3.0f), All(2), EnableCpd(), Pins(3, kFlash8Lv)};
constexpr S kEP8Pd[] = {BASE_SUPPLIES, All(0x80002)};
constexpr S k82S18_[] = {BASE_SUPPLIES, Pins(3, k82S18)};
constexpr S kEP8Clone1[] = {BASE_SUPPLIES, All(0x80000)};
constexpr S kEP8Clone2[] = {BASE_SUPPLIES, All(0x80002)};
constexpr S kDefault[] = {BASE_SUPPLIES, All(0x80002)};

#undef BASE_SUPPLIES
#undef GAL_SUPPLIES
#undef SERIAL_SUPPLIES

constexpr EmuConfig kCfgEP16{"CfgEP16Hdw", kEP16};
constexpr EmuConfig kCfgEP8{"CfgEP8Hdw", kEP8};
constexpr EmuConfig kCfgFLASH8{"CfgFLASH8Hdw", kFLASH8};
constexpr EmuConfig kCfgGAL16V8{"CfgGAL16V8Hdw", kGAL16V8};
constexpr EmuConfig kCfgTest{"(test image)", kTest};
constexpr EmuConfig kCfgMcu87C5x{"CfgMcu87C5xHdw", kMcu87C5x};
constexpr EmuConfig kCfgGAL20V8{"CfgGAL20V8Hdw", kGAL20V8};
constexpr EmuConfig kCfgSERIAL24{"CfgSERIAL24Hdw", kSERIAL24};
constexpr EmuConfig kCfgAT17CXX{"CfgAT17CXXHdw", kAT17CXX};
constexpr EmuConfig kCfgSX28AC{"CfgSX28ACHdw", kSX28AC};
constexpr EmuConfig kCfgMcuAT90SX33{"CfgMcuAT90SX33Hdw", kMcuAT90SX33};
constexpr EmuConfig kCfgMcuC505{"CfgMcuC505Hdw", kMcuC505};
constexpr EmuConfig kCfgMcuC164CI{"CfgMcuC164CIHdw", kMcuC164CI};
constexpr EmuConfig kCfgMcuC515{"CfgMcuC515Hdw", kMcuC515};
constexpr EmuConfig kCfgEp8v2{"CfgEp8v2Hdw", kEp8v2};
constexpr EmuConfig kCfgW78Exxx{"CfgW78ExxxHdw", kW78Exxx_};
constexpr EmuConfig kCfgMcu97C1051{"CfgMcu97C1051Hdw", kMcu97C1051};
constexpr EmuConfig kCfgMcuZ8PE003{"CfgMcuZ8PE003Hdw", kMcuZ8PE003};
constexpr EmuConfig kCfgFLASH8LV{"CfgFLASH8LVHdw", kFLASH8LV};
constexpr EmuConfig kCfgEP8Pd{"CfgEP8PdHdw", kEP8Pd};
constexpr EmuConfig kCfg82S18{"Cfg82S18Hdw", k82S18_};
constexpr EmuConfig kCfgEP8Clone1{"CfgEP8Clone_1Hdw", kEP8Clone1};
constexpr EmuConfig kCfgEP8Clone2{"CfgEP8Clone_2Hdw", kEP8Clone2};
constexpr EmuConfig kCfgDefault{"DefaultCfgForQrn3Emu", kDefault};

// clang-format off
constexpr EmuConfigEntry kTable[] = {
    {1, &kCfgEP16},         {2, &kCfgEP8},          {6, &kCfgFLASH8},      {8, &kCfgGAL16V8},
    {9, &kCfgTest},         {100, &kCfgTest},       {11, &kCfgMcu87C5x},   {18, &kCfgMcu87C5x},
    {19, &kCfgMcu87C5x},    {22, &kCfgMcu87C5x},    {25, &kCfgMcu87C5x},   {31, &kCfgMcu87C5x},
    {57, &kCfgMcu87C5x},    {66, &kCfgMcu87C5x},    {67, &kCfgMcu87C5x},   {88, &kCfgMcu87C5x},
    {89, &kCfgMcu87C5x},    {107, &kCfgMcu87C5x},   {108, &kCfgMcu87C5x},  {119, &kCfgMcu87C5x},
    {12, &kCfgGAL20V8},     {16, &kCfgSERIAL24},    {35, &kCfgAT17CXX},    {62, &kCfgSX28AC},
    {69, &kCfgMcuAT90SX33}, {72, &kCfgMcuC505},     {75, &kCfgMcuC164CI},  {76, &kCfgMcuC515},
    {79, &kCfgEp8v2},       {87, &kCfgW78Exxx},     {96, &kCfgMcu97C1051}, {98, &kCfgMcuZ8PE003},
    {102, &kCfgFLASH8LV},   {105, &kCfgEP8Pd},      {112, &kCfg82S18},     {127, &kCfgEP8Clone1},
    {128, &kCfgEP8Clone2},
};
// clang-format on

} // namespace

const EmuConfig& EmuConfigForHdwFile(short hdwFileId)
{
    for (const EmuConfigEntry& entry : kTable) {
        if (entry.hdwFileId == hdwFileId)
            return *entry.config;
    }
    return kCfgDefault;
}

std::span<const EmuConfigEntry> EmuConfigTable() { return kTable; }
