// One algorithm number's facts live in several tables: the definition line, the loader row, the
// record type its loader stamps, the factory row with the record type its class reads, the
// hardware object and the simulated socket row. These tests hold the tables to each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "AlgoNumberTable.h"
#include "FamilyAlgoRows.h"
#include "GCLoadArguments.h"
#include "HdwFactoryTable.h"
#include "Q4AlgoNumberTable.h"
#include "ShippedDefFile.h"
#include "SimSocketChips.h"

namespace {

const std::filesystem::path kAlgorithmsPage = std::filesystem::path(QRN_SOURCE_DIR) / "docs" / "algorithms.md";

// Numbers from this one on that have no first-stage row belong to the Q4 library (to come).
constexpr uint32_t kFirstQ4Number = 40001;

// The factory row that answers an algorithm number: the first stage by the whole number, else
// the second by its low 16 bits.
const AlgoRow* FactoryRow(uint32_t number)
{
    if (const AlgoRow* row = FindAlgoRow(FirstStageTable(), number))
        return row;
    return FindAlgoRow(SecondStageTable(), number & 0xFFFF);
}

bool InNoLoaderRange(uint32_t number)
{
    for (const ArgNumberRange& r : NumbersWithoutLoader())
        if (number >= r.first && number <= r.last)
            return true;
    return false;
}

std::vector<ArgLoaderEntry> LoaderRows()
{
    std::vector<ArgLoaderEntry> rows;
    for (auto get : {GetMemLoaderEntries, GetMcuLoaderEntries}) {
        std::size_t count = 0;
        const ArgLoaderEntry* part = get(count);
        rows.insert(rows.end(), part, part + count);
    }
    return rows;
}

bool InRows(std::span<const AlgoRow> rows, uint32_t number) { return FindAlgoRow(rows, number) != nullptr; }

// The numbers docs/algorithms.md lists under "Q3 algorithm numbers not built yet": "- family: 1, 4–7".
std::set<uint32_t> ListedNotBuilt()
{
    std::ifstream in(kAlgorithmsPage);
    EXPECT_TRUE(in) << kAlgorithmsPage;
    std::set<uint32_t> numbers;
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0 || line.rfind("## ", 0) == 0) {
            inList = line == "### Q3 algorithm numbers not built yet";
            continue;
        }
        if (!inList || line.rfind("- ", 0) != 0)
            continue;
        const auto colon = line.find(':');
        EXPECT_NE(colon, std::string::npos) << line;
        std::string list = line.substr(colon + 1);
        for (std::size_t dash; (dash = list.find("\u2013")) != std::string::npos;)
            list.replace(dash, std::string("\u2013").size(), " - ");
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            std::istringstream words(item);
            uint32_t from = 0, to = 0;
            char dash = 0;
            if (!(words >> from)) {
                ADD_FAILURE() << "not a number in: " << line;
                continue;
            }
            to = words >> dash >> to ? to : from;
            for (uint32_t n = from; n <= to; ++n)
                numbers.insert(n);
        }
    }
    return numbers;
}

// Which family may serve a simulated chip kind: the EPROM folder for parts that cannot be
// erased electrically or are erased as EPROMs, the flash folder for flash parts; parts written
// and erased by the program pulse are in either (the MX26C EPROMs and the HN28F101 flash).
struct KindFamilies {
    SimChipKind kind;
    bool eprom;
    bool flash;
};
// clang-format off
constexpr KindFamilies kKindFamilies[] = {
    {SimChipKind::Eprom, true, false},          {SimChipKind::Prom, true, false},
    {SimChipKind::ErasableEprom, true, false},  {SimChipKind::LevelEprom, true, false},
    {SimChipKind::PulseFlash, false, true},     {SimChipKind::PulseWeFlash, true, true},
    {SimChipKind::EmbeddedFlash, false, true},  {SimChipKind::PageEeprom, false, true},
    {SimChipKind::BootFlash, false, true},      {SimChipKind::BlockFlash, false, true},
};
// clang-format on

const KindFamilies* FamiliesOf(SimChipKind kind)
{
    for (const KindFamilies& k : kKindFamilies)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

// The socket row's signature source is a field of the record the class reads.
bool SignatureFieldInRecord(SimSignatureFrom from, uint32_t recordIdent)
{
    switch (from) {
    case SimSignatureFrom::None:
        return true;
    case SimSignatureFrom::FlashId:
        return CfgIdentReadableAs(recordIdent, CfgIdentity<FlBC_CFG_STRUCT>::ident);
    case SimSignatureFrom::DeviceCode:
        return CfgIdentReadableAs(recordIdent, CfgIdentity<I_BaseClass_CFG_STRUCT>::ident);
    }
    return false;
}

} // namespace

TEST(CrossTables, EveryDefinitionLineMeetsItsRows)
{
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string())) << kDefFile;
    const auto devices = LoadDevices(def);
    ASSERT_FALSE(devices.empty());
    const std::set<uint32_t> notBuilt = ListedNotBuilt();
    for (const auto& d : devices) {
        const uint32_t number = static_cast<uint32_t>(d->item.algoNumber);
        SCOPED_TRACE(d->name + ", algorithm " + std::to_string(number));
        const ArgLoaderEntry* loader = FindArgLoaderEntry(static_cast<unsigned short>(number));
        ASSERT_TRUE(loader != nullptr || InNoLoaderRange(number)) << "neither a loader row nor a no-loader range";
        const AlgoRow* row = FactoryRow(number);
        ASSERT_NE(row, nullptr) << "no factory row";
        if (row->Make == nullptr) {
            EXPECT_TRUE(notBuilt.count(number)) << "not built and not listed in docs/algorithms.md";
        }
        EXPECT_TRUE(HdwClassExists(static_cast<short>(d->item.algoData1)))
            << "no hardware object class " << d->item.algoData1;
        if (loader == nullptr)
            continue;

        // The record the loader stamps for this line is its row's, and the class reads it.
        DeviceRecords r;
        ASSERT_TRUE(r.Select(d->item));
        const uint32_t stamped = r.Base()->Ident;
        EXPECT_EQ(stamped, loader->record);
        if (row->Make != nullptr) {
            EXPECT_TRUE(CfgIdentReadableAs(stamped, row->RecordIdent))
                << row->ClassName << " reads record " << row->RecordIdent << ", the loader stamps " << stamped;
        }
    }
}

// Every Q4 definition line names a class the Q4 factory builds, whose record its loader stamps.
TEST(CrossTables, EveryQ4DefinitionLineMeetsItsQ4Rows)
{
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string())) << kDefFile;
    const auto devices = LoadDevices(def, "QRN4DEF");
    for (const auto& d : devices) {
        const uint32_t number = static_cast<uint32_t>(d->item.algoNumber);
        SCOPED_TRACE(d->name + ", Q4 algorithm " + std::to_string(number));
        EXPECT_EQ(d->item.programmerGeneration, 4);
        const Q4AlgoRow* row = FindQ4AlgoRow(number);
        ASSERT_NE(row, nullptr) << "no Q4 factory row";
        EXPECT_NE(row->Make, nullptr) << row->ClassName << " is not built";
        EXPECT_TRUE(HdwClassExists(static_cast<short>(d->item.algoData1)))
            << "no hardware object class " << d->item.algoData1;
        const ArgLoaderEntry* loader = FindArgLoaderEntry(static_cast<unsigned short>(number));
        ASSERT_NE(loader, nullptr);
        DeviceRecords r;
        ASSERT_TRUE(r.Select(d->item, 2));
        EXPECT_TRUE(CfgIdentReadableAs(r.Base()->Ident, row->RecordIdent))
            << row->ClassName << " reads record " << row->RecordIdent << ", the loader stamps " << r.Base()->Ident;
    }
}

// Every number of a loader row is a Q3 factory number or a Q4 one; a built class reads the
// record its loader stamps.
TEST(CrossTables, EveryLoaderRowMeetsAFactoryRow)
{
    const auto rows = LoaderRows();
    ASSERT_FALSE(rows.empty());
    for (const ArgLoaderEntry& entry : rows) {
        EXPECT_LE(entry.first, entry.last);
        EXPECT_TRUE(CfgIdentity<BASE_PARAM_STRUCT>::ident < entry.record && entry.record < kCfgIdentityCount)
            << entry.first << ": record " << entry.record;
        for (uint32_t n = entry.first; n <= entry.last; ++n) {
            EXPECT_FALSE(InNoLoaderRange(n)) << n << " has a loader row and stands in a no-loader range";
            const auto serving = std::count_if(rows.begin(), rows.end(),
                                               [n](const ArgLoaderEntry& e) { return n >= e.first && n <= e.last; });
            EXPECT_EQ(serving, 1) << n << " is served by more than one loader row";
            const AlgoRow* row = FactoryRow(n);
            if (row == nullptr) {
                EXPECT_GE(n, kFirstQ4Number) << n << ": a Q3 number without a factory row";
                continue;
            }
            if (row->Make != nullptr) {
                EXPECT_TRUE(CfgIdentReadableAs(entry.record, row->RecordIdent))
                    << n << ": " << row->ClassName << " reads record " << row->RecordIdent << ", its loader stamps "
                    << entry.record;
            }
        }
    }
}

// Every factory row's number reaches a loader row: the first stage by the whole number, the
// second by its 16 bits.
TEST(CrossTables, EveryFactoryRowHasALoaderRow)
{
    for (const auto table : {FirstStageTable(), SecondStageTable()}) {
        for (const AlgoRow& row : table) {
            EXPECT_NE(FindArgLoaderEntry(static_cast<unsigned short>(row.Number)), nullptr)
                << row.Number << " " << row.ClassName;
        }
    }
}

// The list of numbers not built yet in docs/algorithms.md is exactly the factory rows without a maker.
TEST(CrossTables, NotBuiltRowsAreTheDocumentedList)
{
    std::set<uint32_t> unbuilt;
    for (const auto table : {FirstStageTable(), SecondStageTable()}) {
        for (const AlgoRow& row : table) {
            if (row.Make == nullptr)
                unbuilt.insert(row.Number);
            else
                EXPECT_NE(row.RecordIdent, 0u) << row.Number;
        }
    }
    EXPECT_EQ(ListedNotBuilt(), unbuilt);
}

// A simulated socket row names a built EPROM or flash number whose family fits its chip kind,
// and takes the chip's signature from a field of the record that class reads.
TEST(CrossTables, EverySocketRowFitsItsFamily)
{
    int socketRows = 0;
    for (uint32_t number = 0; number <= 0xFFFF; ++number) {
        const SimSocketRow* socket = FindSocketRow(number);
        if (socket == nullptr)
            continue;
        ++socketRows;
        SCOPED_TRACE("algorithm " + std::to_string(number));
        const AlgoRow* row = FactoryRow(number);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->Make, nullptr) << "a chip model for a class not built yet";
        const KindFamilies* families = FamiliesOf(socket->kind);
        ASSERT_NE(families, nullptr);
        const bool eprom = InRows(EpromAlgoRows().SecondStage, number);
        const bool flash = InRows(FlashAlgoRows().SecondStage, number);
        EXPECT_TRUE((eprom && families->eprom) || (flash && families->flash))
            << "socket chip kind " << static_cast<int>(socket->kind) << " does not fit the family of "
            << row->ClassName;
        EXPECT_TRUE(SignatureFieldInRecord(socket->signature, row->RecordIdent))
            << "the socket's signature field is not in the record " << row->ClassName << " reads";
    }
    EXPECT_GT(socketRows, 0);
}
