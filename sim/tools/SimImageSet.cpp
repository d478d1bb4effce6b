#include "SimImageSet.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "HdwFileData.h"
#include "SimImages.h"

bool WriteSimImageSet(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    std::set<std::string> names;
    for (int id = 0; id < kHdwFileCount; ++id)
        for (const char* n : {hdwFileData[id].Name3, hdwFileData[id].Name4})
            if (n && *n && std::string_view(n) != kNoHdwFile)
                names.insert(n);

    std::string crcText = "# Simulated instrument images: file name and CRC-16 of the file\n";
    for (const std::string& name : names) {
        const auto image = MakeSimImage(name, SimImageDataWidth(name));
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name.c_str());
            return false;
        }
        char line[64];
        std::snprintf(line, sizeof line, "%s %04X\n", name.c_str(), HdwCrc(image));
        crcText += line;
    }
    std::ofstream crc(dir + kHdwCrcFileName);
    crc << crcText;
    if (!crc) {
        std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), kHdwCrcFileName);
        return false;
    }
    return true;
}
