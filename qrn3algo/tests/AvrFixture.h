// AVR algorithm tests: the simulated programmer of the generation (the original Q3, or the Q4
// with the same sources built for it) with an AVR in its socket (Vcc on pin 40, the
// programming voltage on the reset pin 9, ground on pin 20), the device's records filled as
// the AVR loader fills them, and the handshake record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "Algostrc.h"
#include "AvrFujitsuHdw.h"
#include "AvrFuseFault.h"
#include "McuGenerationFixture.h"
#include "SimAvrChip.h"
#if QRN_MCU_GENERATION == 4
#include "Q4Makealgo.h"
#else
#include "Makealgo.h"
#endif

inline constexpr int kAvrVccPin = 40;
inline constexpr int kAvrResetPin = 9;
inline constexpr int kAvrGndPin = 20;

// One device as the definition line and the loader give it, and the chip that fits it.
struct AvrDeviceCase {
    const char* name;
    uint32_t algo;
    uint32_t signature;
    uint32_t flashEnd; // small parts of the real arrays keep the tests quick
    uint16_t flashPage;
    uint32_t eepromExtent;
    uint16_t eepromPage;
    uint32_t offered; // loader's option words
    uint32_t defaults;
    uint8_t clock; // default clock-select code
    uint8_t boot;  // default boot-size code
    uint16_t fusesShipped;
    uint8_t fuseBytes;
    uint16_t eesaveFuse;
    uint8_t lockBits;
};

// The number of an AVR class in the factory of the generation: the Q4 factory gives the first
// line's Q3 numbers 370-376 numbers of its own.
inline uint32_t AvrAlgoNumber(uint32_t q3Number)
{
    if (!kMcuOnQ4)
        return q3Number;
    constexpr std::pair<uint32_t, uint32_t> kQ4Numbers[] = {
        {370, 40015}, {371, 40018}, {374, 40023}, {375, 40024}, {376, 40025}};
    for (const auto& [q3, q4] : kQ4Numbers)
        if (q3 == q3Number)
            return q4;
    return q3Number;
}

class AvrTest : public McuGenerationTest {
protected:
    void SetUp() override
    {
        StartDevice<ATmegaHdw>(113);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<AVR_CFG_STRUCT*>(record.data());
        ui = {};
        para = {};
        para.CfgStruct = cfg;
    }

    void TearDown() override
    {
        if (socket)
            socket->Insert(nullptr);
        chip.reset();
        McuGenerationTest::TearDown();
    }

    // A new object of the record's number from the generation's factory, as Family.
    template <class Family>
    std::unique_ptr<Family> FromFactory()
    {
#if QRN_MCU_GENERATION == 4
        std::unique_ptr<AbstractAlgoBase> base(CreateQrn4Algo(hdwObj.get(), &para, &ui));
#else
        std::unique_ptr<AbstractAlgoBase> base(CreateQrn3Algo(hdwObj.get(), &para, &ui));
#endif
        auto* family = dynamic_cast<Family*>(base.get());
        EXPECT_NE(family, nullptr) << para.AlgoNumber;
        if (family == nullptr)
            return nullptr;
        base.release();
        family->SetAlgoCtrlData(&ctrl);
        return std::unique_ptr<Family>(family);
    }

    // The record of the device, as the loader fills it, and a buffer over its whole range.
    void Configure(const AvrDeviceCase& d, uint16_t adapter = 3)
    {
        std::fill(record.begin(), record.end(), 0);
        AlgoStrC<AVR_CFG_STRUCT>(cfg).SetIdent();
        para.AlgoNumber = AvrAlgoNumber(d.algo);
        cfg->AdapterSelect = adapter;
        cfg->Hdw.DriverSelect = 0;
        cfg->Hdw.PinsVcc = kAvrVccPin;
        cfg->Hdw.PinsVpp = kAvrResetPin;
        cfg->Hdw.PinsGnd = kAvrGndPin;
        cfg->Voltage0 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->DeviceCode = d.signature;
        cfg->FlashLastAddr = d.flashEnd;
        cfg->FlashPageSize = d.flashPage;
        cfg->EepromLastAddr = d.eepromExtent;
        cfg->EepromPageSize = d.eepromPage;
        cfg->PowerOnTime = 2; // write pulse, microseconds
        cfg->BlankValue = 0xFF;
        cfg->DataWidth = 8;
        cfg->ClockTime = 1;
        cfg->LastAddr = d.flashEnd + (d.eepromExtent != 0 ? 1 + d.eepromExtent : 0);
        cfg->AvrOffered = 0xD | d.offered | (d.eepromExtent != 0 ? 2u : 0u);
        cfg->AvrDefaults = 1 | d.defaults | (d.eepromExtent != 0 ? 2u : 0u);
        cfg->AvrSelected = cfg->AvrDefaults;
        cfg->FuseField0 = cfg->FuseField2 = d.clock;
        cfg->FuseField3 = cfg->FuseField5 = d.boot;
        cfg->AvrVariant = d.fuseBytes;
        if (adapter >= 100) { // the serial loader: the serial enable fuse is no option
            cfg->AvrOffered &= ~0x1000u;
            cfg->AvrDefaults &= ~0x1000u;
            cfg->AvrSelected &= ~0x1000u;
        }
        buffer.assign(cfg->LastAddr + 1, 0xFF);
        ui.BufSize = static_cast<int32_t>(buffer.size());
        ui.BufWidth = 8;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(buffer.size() - 1);
        ui.Range[0].DevEnd = cfg->LastAddr;
    }

    SimAvrVariant VariantOf(const AvrDeviceCase& d) const
    {
        SimAvrVariant v;
        v.signature = d.signature;
        v.flashBytes = d.flashEnd + 1;
        v.flashPageBytes = d.flashPage;
        v.eepromBytes = d.eepromExtent != 0 ? d.eepromExtent + 1 : 0;
        v.eepromPageBytes = d.eepromPage;
        v.fuseLow = static_cast<uint8_t>(d.fusesShipped & 0xFF);
        v.fuseHigh = d.fuseBytes == 2 ? static_cast<uint8_t>(d.fusesShipped >> 8) : 0xFF;
        v.eesaveFuse = d.eesaveFuse;
        v.lockBits = d.lockBits;
        return v;
    }

    SimAvrChip& Insert(const SimAvrVariant& v, bool serial = false)
    {
        socket->Insert(nullptr);
        chip.reset(); // before the new one takes the read-back channels
        SimAvrWiring w;
        w.vccPin = kAvrVccPin;
        w.resetPin = kAvrResetPin;
        w.serial = serial;
        chip = std::make_unique<SimAvrChip>(sim.Instrument(), v, w);
        socket->Insert(chip.get());
        sim.Instrument().SetDataWidth(8);
        return *chip;
    }

    template <class Algo>
    std::unique_ptr<Algo> MakeAlgo(int expectedInit = 1)
    {
        auto a = std::make_unique<Algo>(hdwObj.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        EXPECT_EQ(a->Init(), expectedInit);
        return a;
    }

    // A pattern over FLASH and EEPROM.
    void FillPattern(uint8_t seed)
    {
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    }

    // Runs the fault's action on the object (made after the fault was applied): it fails at the
    // fuse step with the values expected and read, and sends what it always sent on the
    // generation.
    template <class Algo>
    void ExpectFuseStepFailure(Algo& a, const AvrFuseFault& f)
    {
        SCOPED_TRACE(f.what);
        if (!digest)
            digest = ListenForDigest(sim.Instrument());
        digest->Restart();
        const short result = f.action == AvrAction::Program  ? a.Program(buffer.data())
                             : f.action == AvrAction::Verify ? a.Verify(buffer.data())
                                                             : a.BlankCheck();
        hdwObj->EndKrnlOperation();
        ExpectFuseStepError(result, ui.ErrorInfo, cfg->LastAddr, f, digest->Value(), kMcuOnQ4 ? f.sentOnQ4 : f.sent);
        EXPECT_FALSE(Powered());
        EXPECT_TRUE(chip->Violations().empty()) << Violations();
    }

    bool Powered() const { return socket->PinVolts(kAvrVccPin) > 1.0; }
    bool VppOn() const { return socket->PinVolts(kAvrResetPin) > 6.0; }
    std::string Violations() const
    {
        std::string all;
        for (const auto& v : chip->Violations())
            all += v + "; ";
        return all;
    }

    std::unique_ptr<SimAvrChip> chip;
    std::vector<uint8_t> record;
    AVR_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::shared_ptr<TraceDigester> digest;
};

// The parallel devices of the first line, with the loader's option words and codes.
inline constexpr uint32_t kM8Opts = 0x3C0 | 0x10000 | 0x200000 | 0x8000000;
inline constexpr AvrDeviceCase kATmega8Case{
    "ATmega8", 376, 0x1E9307, 0x3FF,  64, 0x3F,  4,   kM8Opts | 0x10E000 | 0x40E1000,
    0x41000,   1,   0,        0xD9E1, 2,  0x800, 0x3F};
inline constexpr AvrDeviceCase kATmega8515Case{
    "ATmega8515", 40050, 0x1E9306, 0x3FF,  64, 0x3F,  4,   kM8Opts | 0x14020000 | 0x1C7000,
    0x41000,      1,     0,        0xD9E1, 2,  0x800, 0x3F};
inline constexpr AvrDeviceCase kATtiny26Case{
    "ATtiny26", 375, 0x1E9109, 0x3FF,  32, 0x3F,  4,   0x10E000 | 0x60C1000 | 0x10000 | 0x8000000,
    0x41000,    1,   0,        0xF7E1, 2,  0x400, 0x03};
inline constexpr AvrDeviceCase kATmega161Case{
    "ATmega161", 370, 0x1E9401, 0x3FF,  128, 0x3F, 0,   0x3C0 | 0x7000 | 0x10000 | 0x200000,
    0x1000,      2,   0,        0x00DA, 1,   0,    0x3F};
inline constexpr AvrDeviceCase kATmega323Case{
    "ATmega323",       371, 0x1E9501, 0x3FF,  128, 0x3F,  0,   kM8Opts | 0x7000 | 0xD00000,
    0x1000 | 0x800000, 2,   3,        0x9FF2, 2,   0x800, 0x3F};
inline constexpr AvrDeviceCase kATmega16Case{
    "ATmega16", 40075, 0x1E9403, 0x3FF,  128, 0x3F,  4,   kM8Opts | 0x506000 | 0x48C1000,
    0x841000,   1,     0,        0x99E1, 2,   0x800, 0x3F};
inline constexpr AvrDeviceCase kATtiny28Case{
    "ATtiny28", 374, 0x1E9107, 0x3FF, 0, 0, 0, 0x1000000 | 0x10000 | 0x8000000, 0, 2, 0, 0x00F2, 1, 0, 0x06};
