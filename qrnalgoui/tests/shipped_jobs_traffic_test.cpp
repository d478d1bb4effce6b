// What the instrument receives in a job of one shipped device of each family: selected and fitted
// as the program does, a fixed pattern is programmed, read back and verified, and the digest of
// every event each action sends (with its timing) stays what it was when the link was known right.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "HdwFactoryTable.h"
#include "RecordHandle.h"
#include "ShippedDefFile.h"
#include "ShippedDeviceStation.h"
#include "SimChipFitters.h"
#include "TraceDigest.h"

namespace {

class ShippedJobTraffic : public ShippedDeviceStationTest {
protected:
    void SetUp() override
    {
        StartStation(EveryQ3Image());
        digest = ListenForDigest(sim.Instrument());
    }

    std::shared_ptr<TraceDigester> digest;
};

struct ByteSpan {
    uint32_t first, last;
};

struct TrafficCase {
    const char* device;
    uint32_t lastAddr;                  // the walk is cut to this word (0: the whole part)
    uint16_t cellMask;                  // the bits a cell holds (low byte, high byte)
    std::array<TraceDigest, 3> digests; // Program, Read, Verify
    uint32_t firstAddr = 0;             // the walk starts at this word
    // The buffer bytes that read back as programmed (empty: the whole range). Left out: words
    // the part has no cells for, words the job's default actions do not program, read-only words.
    std::vector<ByteSpan> readBack = {};
};

// clang-format off
const TrafficCase kCases[] = {
    {"24C16",              0, 0xFFFF,
        {{{196926, 0xa81bd0080cdc8d0bull}, {47275, 0x7febab41b351227dull}, {47296, 0x2e84b98a93cfaf1aull}}}},
    {"25LC160",            0, 0xFFFF,
        {{{84987, 0x89ebcf1ca7fd9f2cull}, {32919, 0x49e68863dbba0b3bull}, {32919, 0x49e68863dbba0b3bull}}}},
    {"93C46 (x16)",        0, 0xFFFF,
        {{{165062, 0x7a0b60034c2c6f94ull}, {83527, 0x63aea315cb5a247eull}, {83527, 0x63aea315cb5a247eull}}}},
    {"AT90S8515 (serial)", 0x3FF, 0xFFFF,
        {{{227924, 0xec0d78326a204a98ull}, {111851, 0xd7f1b597a41674d7ull}, {111851, 0xd7f1b597a41674d7ull}}}},
    {"ATmega8515",         0x3FF, 0xFFFF,
        {{{40573, 0xebf4cf775c12a85cull}, {24948, 0xdd0f3916432e04cdull}, {24948, 0xdd0f3916432e04cdull}}}},
    {"AT90S1200",          0, 0xFFFF,
        {{{47730, 0xfa54e1ba6d15ce2full}, {26742, 0x2052ae0414ae2385ull}, {26742, 0x2052ae0414ae2385ull}}}},
    {"AT90S2333",          0, 0xFFFF,
        {{{95068, 0x7b7636368f670cdaull}, {53140, 0x4f97389f96bc0fe4ull}, {53140, 0x4f97389f96bc0fe4ull}}}},
    {"ATmega163",          0x3FF, 0xFFFF,
        {{{47178, 0x15b48cc88f3a18b9ull}, {27038, 0x81b3ae2c65ffc4bull}, {27038, 0x81b3ae2c65ffc4bull}}}},
    {"ATmega163 (serial)", 0x3FF, 0xFFFF,
        {{{151151, 0x9cf13d87d98b6e86ull}, {74105, 0xd11882fc3fd2242dull}, {74105, 0xd11882fc3fd2242dull}}}},
    {"ATmega161",          0x3FF, 0xFFFF,
        {{{40437, 0x9a4b43f97bac1104ull}, {24928, 0x9fc3ff17b101c265ull}, {24928, 0x9fc3ff17b101c265ull}}}},
    {"ATmega8",            0x3FF, 0xFFFF,
        {{{40581, 0xc4f3298bb3021ee4ull}, {24948, 0x5f6e6fd273822c2cull}, {24948, 0x5f6e6fd273822c2cull}}}},
    {"ATmega8515 (serial)",0x3FF, 0xFFFF,
        {{{151977, 0xf2e146a7c18ccfa0ull}, {74343, 0x7af2fad397fc4357ull}, {74343, 0x7af2fad397fc4357ull}}}},
    {"ATmega16",           0x3FF, 0xFFFF,
        {{{40575, 0xa7bd0cfe00ff74d1ull}, {24960, 0xdae2f58c2588b3f3ull}, {24960, 0x9de8ed0b28158f5aull}}}},
    {"ATmega16 (serial)",  0x3FF, 0xFFFF,
        {{{152141, 0x7cab447458b0999dull}, {74343, 0xdf7168d75e11eca1ull}, {74343, 0xdf7168d75e11eca1ull}}}},
    // Its read also reads the words 0x2004-0x2006 between the IDs and the configuration word.
    {"PIC16F84A",          0, 0x3FFF,
        {{{466675, 0xbd7624a5a3a1b687ull}, {123400, 0xa66fe4ebe435fa1full}, {129540, 0xeafaa0d35fe2b7e4ull}}}},
    {"PIC18F452",          0x3FF, 0xFFFF,
        {{{1564407, 0xdfac1687162c1beeull}, {205408, 0xc7ce93e1a7c3138full}, {205408, 0xc7ce93e1a7c3138full}}}},
    {"AT89C51",            0x3FF, 0xFFFF,
        {{{31149, 0x105c5a6329141a5cull}, {21663, 0xeceb133a7971d3adull}, {10401, 0xd8ecfa7142fbe33dull}}}},
    // The fuses; the security fuse behind them is not in the default actions (a Read gives its
    // empty value).
    {"GAL16V8",            0, 0x0101,
        {{{15519, 0x2eec53ff0f29cc57ull}, {7853, 0x1bbd496b14e13d26ull}, {7853, 0x1bbd496b14e13d26ull}}},
        0, {{0, 2193}}},
    {"XC17S05",            0, 0xFFFF,
        {{{2295241, 0xb473697013f7a8ceull}, {975708, 0x8cd8dff951c13602ull}, {975708, 0x8cd8dff951c13602ull}}}},
    {"DS1286",             0, 0xFFFF,
        {{{2554, 0x7e88df75b8735cfeull}, {1653, 0x8dffd47eb67349dull}, {1653, 0x86fad8b6aeff8ddull}}}},
    {"87C51",              0x3FF, 0xFFFF,
        {{{55545, 0x50a1b714e12fb7e0ull}, {21619, 0x2c7390d6d8ce81f5ull}, {10357, 0xa644c1829c1d675ull}}}},
    {"P89C51RD2",          0x3FF, 0xFFFF,
        {{{23964, 0x29356690bf9ff2d8ull}, {23940, 0xa0f2d3c796d21b87ull}, {9612, 0x8832cb2c328bc773ull}}}},
    {"P89C51 (comparator)", 0x3FF, 0xFFFF,
        {{{31451, 0x1e06ed930626a2b5ull}, {23846, 0x64696974d8e97e89ull}, {12591, 0x9620d13af742e103ull}}}},
    {"PIC17C44",           0x3FF, 0xFFFF,
        {{{109672, 0xf6e1e65554941cf5ull}, {31146, 0xf228696599b2308aull}, {31146, 0xf228696599b2308aull}}}},
    {"PALCE16V8",          0, 0x0101,
        {{{42224, 0x208d920c3ab6468cull}, {11964, 0xae4b5e42b7a9120eull}, {11964, 0xae4b5e42b7a9120eull}}}},
    {"M29F010B (universal)", 0x3FF, 0xFFFF,
        {{{113901, 0x1473d9086023d8c9ull}, {23719, 0xa8223ca1da31be15ull}, {9731, 0xaa9284fb369f873aull}}}},
    // Code words and the configuration word; the IDs are programmed only when the user asks.
    {"PIC16C54",           0, 0x0FFF,
        {{{65852, 0xcb164e679dfd50ddull}, {13606, 0x326fca4da9d2e49eull}, {4800, 0xb99d809dfa1b0069ull}}},
        0, {{0, 0x3FF}, {0x1FFE, 0x1FFF}}},
    // Program words and FUSE; FUSEX takes one bit from the buffer, the third word is read-only.
    {"SX28AC",             0, 0x0FFF,
        {{{279236, 0x60f3b3d30350d62bull}, {54201, 0x585e91b84dc48cddull}, {54079, 0x64de5400e5bcf852ull}}},
        0, {{0, 0x1001}}},
    // The flash begins at 0x60000.
    {"MB90F523 (universal)", 0x603FF, 0xFFFF,
        {{{90579, 0x8ce59ed9c242503aull}, {23997, 0x6e7ce8e0bcf54b2aull}, {9662, 0x8499b1c751629af0ull}}}, 0x60000},
};
// clang-format on

} // namespace

TEST_F(ShippedJobTraffic, ProgramReadVerifySendWhatTheyAlwaysSent)
{
    gcDefInterpreter def;
    ASSERT_TRUE(def.loadFile(kDefFile.string()));
    const auto devices = LoadDevices(def);
    for (const TrafficCase& k : kCases) {
        SCOPED_TRACE(k.device);
        auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d->name == k.device; });
        ASSERT_NE(found, devices.end());
        const DefDevice& d = **found;

        // The ranges the line's loader lays out; each gets a buffer of its own.
        DeviceRecords r;
        for (TAG_BUFFER_RANGE& range : r.ui.Range) {
            range.DevStart = range.BufStart = range.BufEnd = range.ViewDevEnd = range.DevEnd = 0xFFFFFFFFu;
            range.BufferId = -1;
        }
        gcDeviceQRNXItem item = d.item;
        ASSERT_TRUE(r.Select(item));
        SelectedDevice selected;
        selected.name = d.name;
        selected.number = r.para.AlgoNumber;
        selected.record = r.para.CfgStruct;
        if (const auto* base = CfgRecordAs<BASE_PARAM_STRUCT>(r.para.CfgStruct)) {
            selected.lastAddr = base->LastAddr;
            selected.width = base->DataWidth;
        }
        const std::string line = FitChipForDevice(selected, *station);
        ASSERT_NE(line.find(d.name), std::string::npos) << line;
        ASSERT_EQ(line.find("no chip model"), std::string::npos) << line;

        std::unique_ptr<AbstractHdwBase> made(
            MakeHdwObject(static_cast<short>(item.algoData1), static_cast<short>(item.algoData2)));
        std::unique_ptr<Hdw> hdwObject(dynamic_cast<Hdw*>(made.release()));
        ASSERT_NE(hdwObject, nullptr);
        ASSERT_EQ(hdwObject->LoadFPGA(), -1);

        const bool words = selected.width > 8;
        if (k.lastAddr != 0) {
            auto* base = static_cast<BASE_PARAM_STRUCT*>(r.para.CfgStruct);
            base->LastAddr = std::min(base->LastAddr, k.lastAddr);
            r.ui.Range[0].BufEnd = std::min(r.ui.Range[0].BufEnd, words ? k.lastAddr * 2 + 1 : k.lastAddr);
        }
        if (k.firstAddr != 0) {
            r.ui.Range[0].DevStart = k.firstAddr;
            r.ui.Range[0].BufStart = words ? k.firstAddr * 2 : k.firstAddr;
        }
        r.ui.BufSize = static_cast<int32_t>(std::max<uint32_t>(d.bufferBytes, 0x10000));
        r.ui.RangeCount = 0;
        while (r.ui.RangeCount < kBufferRangeCount && r.ui.Range[r.ui.RangeCount].BufEnd != 0xFFFFFFFFu)
            ++r.ui.RangeCount;
        ASSERT_GT(r.ui.RangeCount, 0u);
        std::vector<std::vector<uint8_t>> buffers;
        std::vector<uint32_t> handles;
        for (uint32_t i = 0; i < r.ui.RangeCount; ++i) {
            buffers.emplace_back(static_cast<size_t>(r.ui.BufSize), 0xFF);
            handles.push_back(RegisterRecordPointer(buffers.back().data()));
            r.ui.Range[i].Data = handles.back();
        }
        std::vector<uint8_t>& main = buffers.front();
        const TAG_BUFFER_RANGE& range = r.ui.Range[0];
        ASSERT_LT(range.BufEnd, main.size());
        for (uint32_t a = range.BufStart; a <= range.BufEnd; ++a)
            main[a] = static_cast<uint8_t>((a * 37 + (a >> 9)) & (a % 2 ? k.cellMask >> 8 : k.cellMask));
        const std::vector<uint8_t> pattern = main;
        std::vector<ByteSpan> spans = k.readBack;
        if (spans.empty())
            spans.push_back({range.BufStart, range.BufEnd});
        for (const ByteSpan& span : spans)
            ASSERT_TRUE(span.first >= range.BufStart && span.last <= range.BufEnd && span.first <= span.last);

        TAG_GLOBAL_ALGOCTRL_DATA ctrl;
        std::array<TraceDigest, 3> sent;
        for (int action = 0; action < 3; ++action) {
            std::unique_ptr<AlgoBase> algo = r.Algo(hdwObject.get(), ctrl);
            digest->Restart();
            if (action == 0) {
                EXPECT_EQ(algo->Program(), 0) << "program";
            } else if (action == 1) {
                std::fill(main.begin() + range.BufStart, main.begin() + range.BufEnd + 1, 0);
                EXPECT_GE(algo->Read(), 0) << "read";
                for (const ByteSpan& span : spans) {
                    const auto end = main.begin() + span.last + 1;
                    const auto at = static_cast<uint32_t>(
                        std::mismatch(main.begin() + span.first, end, pattern.begin() + span.first).first -
                        main.begin());
                    if (at <= span.last)
                        ADD_FAILURE() << "read-back differs at byte 0x" << std::hex << at << ": 0x"
                                      << unsigned{pattern[at]} << " programmed, 0x" << unsigned{main[at]} << " read";
                }
            } else {
                EXPECT_EQ(algo->Verify(), 0) << "verify";
            }
            hdwObject->EndKrnlOperation();
            sent[static_cast<size_t>(action)] = digest->Value();
        }
        EXPECT_EQ(sent, k.digests);
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
    }
}
