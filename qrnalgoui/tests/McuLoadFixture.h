// A device's records for loader tests: a record buffer of the maximum size,
// its TAG_DEVICE_PARA and TAG_UI_ALGODATA_QRN3.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Algostrc.h"
#include "GCLoadArguments.h"

struct LoadedDevice {
    std::vector<unsigned char> buffer = std::vector<unsigned char>(GetMaxCfgStructSize(), 0);
    TAG_DEVICE_PARA dev{};
    TAG_UI_ALGODATA_QRN3 ui{};
    GCLoadArguments loader;

    LoadedDevice() { dev.CfgStruct = buffer.data(); }

    unsigned Load(unsigned short number, std::string text)
    {
        dev.AlgoNumber = number;
        return loader.LoadArguments(number, text.data(), &dev, &ui);
    }

    template <class T>
    T& Rec()
    {
        return *static_cast<T*>(dev.CfgStruct);
    }

    // Fills record and ui with a pattern, to see whether a failed load writes.
    void Scribble()
    {
        std::memset(buffer.data(), 0xA5, buffer.size());
        std::memset(&ui, 0x5A, sizeof ui);
    }
};

// Splits a text into its blank-separated words (the closing " \n" dropped).
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (c == ' ' || c == '\n') {
            if (!w.empty())
                out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        out.push_back(w);
    return out;
}

inline std::string Join(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += w + " ";
    return out + "\n";
}
