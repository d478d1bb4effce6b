// Records and a loader for the loader tests, with checks that a refused
// text leaves the records as they were.
#pragma once

#include "Algostrc.h"
#include "GCLoadArguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

class LoaderBench {
public:
    LoaderBench() : buffer(GetMaxCfgStructSize(), 0)
    {
        dev.CfgStruct = buffer.data();
        Reset();
    }

    // Records as the plug-in and the facade leave them before a load.
    void Reset()
    {
        std::fill(buffer.begin(), buffer.end(), 0);
        ui = TAG_UI_ALGODATA_QRN3{};
        for (TAG_BUFFER_RANGE& r : ui.Range)
            r = TAG_BUFFER_RANGE{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, -1, 0};
        ui.BufEnableFlags = 0x5A000000;
    }

    // Loads text with the " \n" ending the definition line gives it.
    unsigned Load(unsigned short number, const std::string& text)
    {
        Reset();
        dev.AlgoNumber = number;
        std::string line = text + " \n";
        return loader.LoadArguments(number, line.data(), &dev, &ui);
    }

    template <class T>
    T& Rec()
    {
        return *reinterpret_cast<T*>(buffer.data());
    }

    std::vector<uint8_t> buffer;
    TAG_DEVICE_PARA dev{};
    TAG_UI_ALGODATA_QRN3 ui{};
    GCLoadArguments loader;
};

inline std::vector<std::string> SplitItems(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> items;
    std::string w;
    while (in >> w)
        items.push_back(w);
    return items;
}

inline std::string JoinItems(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& w : items)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// One good text of a loader and what its variants must do.
struct LoaderTextCase {
    unsigned short number;
    const char* text;
    bool extraIgnored = false; // the format has no line end
    int malformedItem = 0;     // an item that must be a number
    int shortBy = 1;           // items to drop for a short text
};

// A refused load keeps the record buffer and the UI record byte for byte.
inline void ExpectRefusedUntouched(LoaderBench& bench, unsigned short number, const std::string& text, const char* what)
{
    SCOPED_TRACE(std::string(what) + ": '" + text + "'");
    bench.Reset();
    std::fill(bench.buffer.begin(), bench.buffer.end(), 0xA5);
    const std::vector<uint8_t> recordBefore = bench.buffer;
    const TAG_UI_ALGODATA_QRN3 uiBefore = bench.ui;
    std::string line = text + " \n";
    bench.dev.AlgoNumber = number;
    EXPECT_EQ(bench.loader.LoadArguments(number, line.data(), &bench.dev, &bench.ui), 0u);
    EXPECT_EQ(bench.buffer, recordBefore);
    EXPECT_EQ(std::memcmp(&bench.ui, &uiBefore, sizeof uiBefore), 0);
    EXPECT_FALSE(bench.loader.GetLastError().empty());
}

// Good text loads; short text, malformed number and (for formats with a line
// end) an extra item are refused without touching the records.
inline void ExpectTextVariants(const LoaderTextCase& c)
{
    SCOPED_TRACE("algorithm " + std::to_string(c.number));
    LoaderBench bench;
    ASSERT_EQ(bench.Load(c.number, c.text), 1u) << bench.loader.GetLastError();
    EXPECT_TRUE(bench.loader.GetLastError().empty());
    std::vector<std::string> items = SplitItems(c.text);

    std::vector<std::string> shorter(items.begin(), items.end() - c.shortBy);
    ExpectRefusedUntouched(bench, c.number, JoinItems(shorter), "short text");

    std::vector<std::string> bad = items;
    bad[static_cast<std::size_t>(c.malformedItem)] = "1x5";
    ExpectRefusedUntouched(bench, c.number, JoinItems(bad), "malformed number");

    std::vector<std::string> longer = items;
    longer.push_back("7");
    if (c.extraIgnored)
        EXPECT_EQ(bench.Load(c.number, JoinItems(longer)), 1u) << bench.loader.GetLastError();
    else
        ExpectRefusedUntouched(bench, c.number, JoinItems(longer), "extra item");
}
