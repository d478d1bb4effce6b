// The 8051 controllers of the shipped definition file: selecting one fits its chip model into
// the simulated socket, and a program that sdcc builds round-trips on it through the device's
// own hardware object and record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "Algostrc.h"
#include "HdwFactoryTable.h"
#include "Makealgo.h"
#include "Mcu8051DirectFixture.h"
#include "RecordHandle.h"
#include "ShippedDefFile.h"
#include "ShippedDeviceStation.h"
#include "SimChipFitters.h"
#include "SimI8748Chip.h"

namespace {

const std::set<int> kDirectNumbers = {301, 302, 303, 304, 306, 307, 308, 312, 313, 320,   321,   327,  334,
                                      347, 351, 355, 357, 364, 367, 368, 369, 383, 40026, 40051, 40058};

class Mcu8051DefTest : public ShippedDeviceStationTest {
protected:
    void SetUp() override { StartStation(EveryQ3Image()); }
};

constexpr uint32_t kWindowLast = 0x7FF;

// Shortens the code walk to the window; the serial part walks its code area by its own field.
void Window(DeviceRecords& r)
{
    auto* base = static_cast<BASE_PARAM_STRUCT*>(r.para.CfgStruct);
    if (CfgRecordAs<PHILIPS_CFG_STRUCT>(base) != nullptr)
        return;
    if (auto* w = CfgRecordAs<W78Exxx_CFG_STRUCT>(base)) {
        w->MainSpan = std::min(w->MainSpan, kWindowLast);
        w->LastAddr = w->MainStart + w->MainSpan + (w->ExtraSize != 0 ? 1 + w->ExtraSize : 0);
    } else {
        base->LastAddr = std::min(base->LastAddr, kWindowLast);
    }
    r.ui.Range[r.ui.ActiveRange].BufEnd = std::min(r.ui.Range[r.ui.ActiveRange].BufEnd, base->LastAddr);
}

} // namespace

TEST_F(Mcu8051DefTest, EveryShippedControllerFitsItsChipAndTakesAToolBuiltProgram)
{
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string()));
    const std::vector<uint8_t> program = BuildHex("sdcc", "blink51.c", 0x400);
    std::set<int> numbers;
    for (const auto& d : LoadDevices(def)) {
        const int number = d->item.algoNumber;
        if (!kDirectNumbers.contains(number))
            continue;
        numbers.insert(number);
        SCOPED_TRACE(d->name);
        DeviceRecords r;
        ASSERT_TRUE(r.Select(d->item));

        SelectedDevice selected;
        selected.name = d->name;
        selected.number = static_cast<uint32_t>(number);
        selected.record = r.para.CfgStruct;
        const std::string line = FitChipForDevice(selected, *station);
        EXPECT_NE(line.find(d->name + " inserted"), std::string::npos) << line;
        ASSERT_NE(station->Chip(), nullptr);

        std::unique_ptr<AbstractHdwBase> made(
            MakeHdwObject(static_cast<short>(d->item.algoData1), static_cast<short>(d->item.algoData2)));
        std::unique_ptr<Hdw> hdwObject(dynamic_cast<Hdw*>(made.release()));
        ASSERT_NE(hdwObject, nullptr);
        ASSERT_EQ(hdwObject->LoadFPGA(), -1);
        sim.Instrument().SetDataWidth(8);

        // The walks of the large parts stop after a window at the start of the code.
        Window(r);
        // The whole device buffer, the program at its start, the rest left empty.
        std::vector<uint8_t> buffer(d->bufferBytes, 0xFF);
        std::copy(program.begin(), program.end(), buffer.begin());
        r.ui.BufSize = static_cast<int32_t>(buffer.size());
        const uint32_t handle = RegisterRecordPointer(buffer.data());
        r.ui.Range[r.ui.ActiveRange].Data = handle;
        TAG_GLOBAL_ALGOCTRL_DATA ctrl;
        auto make = [&] { return r.Algo(hdwObject.get(), ctrl); };
        EXPECT_EQ(make()->Program(), 0) << "program";
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_GE(make()->Read(), 0) << "read";
        EXPECT_TRUE(std::equal(program.begin(), program.end(), buffer.begin())) << "read-back differs";
        ReleaseRecordPointer(handle);
    }
    // The shipped file has a device of every direct-pin and stand-alone number it names here.
    for (int n : {301, 302, 303, 306, 312, 320, 327, 334, 347, 351, 357, 364, 367, 368, 369, 383, 40026, 40051, 40058})
        EXPECT_TRUE(numbers.contains(n)) << "no shipped device for " << n;
}

// The 8748 has a Q4 line only: selecting it fits its EPROM model.
TEST_F(Mcu8051DefTest, TheShipped8748FitsItsEpromModel)
{
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string()));
    int found = 0;
    for (const auto& d : LoadDevices(def, "QRN4DEF")) {
        if (d->item.algoNumber != 40017)
            continue;
        ++found;
        DeviceRecords r;
        ASSERT_TRUE(r.Select(d->item, 2)) << d->name;
        SelectedDevice selected;
        selected.name = d->name;
        selected.number = 40017;
        selected.record = r.para.CfgStruct;
        const std::string line = FitChipForDevice(selected, *station);
        EXPECT_NE(line.find(d->name + " inserted (8748, EPROM)"), std::string::npos) << line;
        const auto* chip = dynamic_cast<SimI8748Chip*>(station->Chip());
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->CodeBytes().size(), d->bufferBytes);
    }
    EXPECT_EQ(found, 1);
}
