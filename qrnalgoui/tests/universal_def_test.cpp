// The universal algorithm's devices of the shipped definition file: selecting one fits its chip
// model into the simulated socket, and the part runs program, verify, read, blank check and
// erase on it.
#include <gtest/gtest.h>

#include <memory>

#include "Algostrc.h"
#include "GCAlgoQrn3UiControl.h"
#include "HdwFactoryTable.h"
#include "Makealgo.h"
#include "PinDefArrays.h"
#include "Q3HdwFixture.h"
#include "RecordHandle.h"
#include "ShippedDefFile.h"
#include "SimChipFitters.h"
#include "SimQ3Board.h"
#include "SimSocketStation.h"
#include "SimUniversalFitter.h"

namespace {

class UniversalDefTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Start(0);
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
        station = std::make_unique<SimSocketStation>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                                     std::span<const uint32_t, 41>(PinVCP2DefArray),
                                                     std::span<const uint32_t, 41>(PinGNDDefArray));
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "EP8.HDW", "EP16.HDW", "FLASH8.HDW"});
        sim.SetQuiet(true);
    }
    void TearDown() override
    {
        station.reset();
        q3board.reset();
        Q3HdwTest::TearDown();
    }

    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<SimSocketStation> station;
};

}  // namespace

TEST_F(UniversalDefTest, EveryUniversalDeviceFitsItsChipAndRunsEveryAction)
{
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string()));
    int devices = 0;
    for (const auto &d : LoadDevices(def)) {
        if (d->item.algoNumber != 6661)
            continue;
        ++devices;
        SCOPED_TRACE(d->name);
        DeviceRecords r;
        ASSERT_TRUE(r.Select(d->item));
        auto *rec = CfgRecordAs<UC_CFG_STRUCT>(r.para.CfgStruct);
        ASSERT_NE(rec, nullptr);

        // Selecting the device fits its chip through the family fitters.
        SelectedDevice selected;
        selected.name = d->name;
        selected.number = 6661;
        selected.lastAddr = rec->LastAddr;
        selected.width = rec->DataWidth;
        selected.deviceCode = rec->DeviceCode;
        selected.record = rec;
        const std::string line = FitChipForDevice(selected, *station);
        EXPECT_NE(line.find("inserted"), std::string::npos) << line;
        SimParallelChip *chip = station->MemoryChip();
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->Words(), rec->LastAddr + 1);

        std::unique_ptr<AbstractHdwBase> made(
            MakeHdwObject(static_cast<short>(d->item.algoData1), static_cast<short>(d->item.algoData2)));
        std::unique_ptr<Hdw> hdwObject(dynamic_cast<Hdw *>(made.release()));
        ASSERT_NE(hdwObject, nullptr);
        ASSERT_EQ(hdwObject->LoadFPGA(), -1);
        // Erase pre-programming walks the whole part: a 256-word window keeps it short.
        rec->LastAddr = 0xFF;
        std::vector<uint8_t> buffer(0x100);
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::vector<uint8_t> pattern = buffer;
        r.ui.BufSize = 0x100;
        r.ui.RangeCount = 1;
        r.ui.ActiveRange = 0;
        r.ui.Range[0] = {};
        r.ui.Range[0].BufEnd = 0xFF;
        r.ui.BufWidth = 8;
        const uint32_t handle = RegisterRecordPointer(buffer.data());
        r.ui.Range[0].Data = handle;
        TAG_GLOBAL_ALGOCTRL_DATA ctrl;
        auto make = [&] {
            std::unique_ptr<AlgoBase> a(CreateQrn3Algo(hdwObject.get(), &r.para, &r.ui));
            a->SetAlgoCtrlData(&ctrl);
            EXPECT_EQ(a->Init(), 1);
            a->Config();
            return a;
        };
        EXPECT_EQ(make()->Program(), 0) << "program";
        for (uint32_t a = 0; a < 0x100; ++a)
            ASSERT_EQ(chip->Cell(a), pattern[a]) << a;
        EXPECT_EQ(make()->Verify(), 0) << "verify";
        std::fill(buffer.begin(), buffer.end(), 0);
        EXPECT_EQ(make()->Read(), 0) << "read";
        EXPECT_EQ(buffer, pattern);
        EXPECT_EQ(make()->BlankCheck(), -1) << "blank check of a programmed part";
        EXPECT_EQ(make()->Erase(), 0) << "erase";
        EXPECT_EQ(make()->BlankCheck(), 1) << "blank check of an erased part";
        ReleaseRecordPointer(handle);
    }
    EXPECT_GE(devices, 2);
}

TEST_F(UniversalDefTest, ARecordNoModelFitsLeavesTheSocketEmpty)
{
    std::vector<uint8_t> record(GetMaxCfgStructSize(), 0);
    auto *rec = reinterpret_cast<UC_CFG_STRUCT *>(record.data());
    AlgoStrC<UC_CFG_STRUCT>(rec).SetIdent();
    rec->DataWidth = 8;
    rec->LastAddr = 0x7FFF;
    std::strcpy(rec->VccPins, "99");
    SelectedDevice selected;
    selected.name = "odd part";
    selected.number = 6661;
    selected.record = rec;
    EXPECT_EQ(FitChipForDevice(selected, *station), "simulated socket: no chip model for odd part");
    EXPECT_EQ(station->MemoryChip(), nullptr);
    // Another family's number is not the fitter's.
    selected.number = 9;
    EXPECT_EQ(FitUniversalChip(selected, *station), std::nullopt);
}
