// Every algorithm reads its configuration record through its stamp: a class given a record
// stamped as a type it does not read refuses to run, the way the wrapper prepares an action.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AlgoNumberTable.h"
#include "Makealgo.h"

namespace {

// A stamp the class of a row cannot read its record from.
uint32_t ForeignStamp(uint32_t recordIdent)
{
    for (uint32_t stamp :
         {CfgIdentity<EP_CFG_STRUCT>::ident, CfgIdentity<FlBC_CFG_STRUCT>::ident, CfgIdentity<XX_Q4CFG_STRUCT>::ident})
        if (!CfgIdentReadableAs(stamp, recordIdent))
            return stamp;
    return 0;
}

TAG_UI_ALGODATA_QRN3 WholeBuffer()
{
    TAG_UI_ALGODATA_QRN3 ui{};
    ui.Range[0].BufEnd = 0xFF;
    ui.Range[0].DevEnd = 0xFF;
    ui.BufSize = 0x100;
    ui.BufWidth = 8;
    return ui;
}

} // namespace

TEST(RecordAccess, EveryBuiltClassRefusesARecordOfAnotherType)
{
    int built = 0;
    for (const auto table : {FirstStageTable(), SecondStageTable()}) {
        for (const AlgoRow& row : table) {
            if (row.Make == nullptr)
                continue;
            ++built;
            SCOPED_TRACE(std::string(row.ClassName));
            const uint32_t stamp = ForeignStamp(row.RecordIdent);
            ASSERT_NE(stamp, 0u);
            std::vector<unsigned char> record(GetMaxCfgStructSize(), 0);
            auto* base = reinterpret_cast<BASE_PARAM_STRUCT*>(record.data());
            base->Ident = stamp;
            base->Size = CfgStructSizeTable[stamp];
            base->DataWidth = 8;
            base->LastAddr = 0xFF;
            TAG_DEVICE_PARA para{};
            para.AlgoNumber = row.Number;
            para.CfgStruct = record.data();
            TAG_UI_ALGODATA_QRN3 ui = WholeBuffer();
            std::unique_ptr<AlgoBase> algo(row.Make(nullptr, &para, &ui));
            ASSERT_NE(algo, nullptr);
            // As the wrapper prepares an action: no action runs after a failed Init or a
            // nonzero CheckProcess.
            const bool initOk = algo->Init() != 0;
            if (initOk)
                algo->Config();
            EXPECT_TRUE(!initOk || algo->CheckProcess() != 0) << "record stamped " << stamp;
        }
    }
    EXPECT_GT(built, 0);
}

// The same walk over a record of the class's own type is accepted: the refusal above comes
// from the stamp, not from the rest of the set-up.
TEST(RecordAccess, TheOwnRecordTypeIsAccepted)
{
    for (uint32_t number : {3u, 50u, 62u}) {
        const AlgoRow* row = FindAlgoRow(SecondStageTable(), number);
        ASSERT_NE(row, nullptr);
        std::vector<unsigned char> record(GetMaxCfgStructSize(), 0);
        auto* base = reinterpret_cast<BASE_PARAM_STRUCT*>(record.data());
        base->Ident = row->RecordIdent;
        base->Size = CfgStructSizeTable[row->RecordIdent];
        base->DataWidth = 8;
        base->LastAddr = 0xFF;
        TAG_DEVICE_PARA para{};
        para.AlgoNumber = number;
        para.CfgStruct = record.data();
        TAG_UI_ALGODATA_QRN3 ui = WholeBuffer();
        std::unique_ptr<AlgoBase> algo(row->Make(nullptr, &para, &ui));
        ASSERT_EQ(algo->Init(), 1) << number;
        algo->Config();
        EXPECT_EQ(algo->CheckProcess(), 0) << number;
    }
}
