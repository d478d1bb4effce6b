// An 8051 test program that sdcc builds for the end-to-end tests: its Intel hex file in the
// output folder and its bytes, and the run of one controller through it.
#pragma once

#include "E2eSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

// Builds the program into QRN_E2E_OUT/folder for a code memory of size bytes; image gets its
// bytes (0xFF where the file has none). Returns the hex file's path.
inline std::string buildWithSdcc(const std::string& folder, size_t size, std::vector<uint8_t>& image)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(QRN_E2E_OUT) / folder;
    fs::create_directories(dir);
    fs::copy_file(fs::path(MCU8051_TEST_DATA) / "blink51.c", dir / "blink51.c", fs::copy_options::overwrite_existing);
    const std::string cmd =
        "cd '" + dir.string() + "' && sdcc -mmcs51 --code-size " + std::to_string(size) + " blink51.c >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The bytes straight from the records, for the comparisons.
    image.assign(size, 0xFF);
    std::ifstream in(dir / "blink51.ihx");
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00")
            continue;
        const unsigned n = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned a = std::stoul(line.substr(3, 4), nullptr, 16);
        for (unsigned i = 0; i < n && a + i < image.size(); ++i)
            image[a + i] = static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
    }
    return (dir / "blink51.ihx").string();
}

// Loads the program through File > Load, programs it, checks the chip's code bytes, reads back
// and compares, then erases the chip: every code byte 0xFF again.
template <class Chip>
void programReadBackAndErase(Session& s, const Chip& chip, const std::string& hex, const std::vector<uint8_t>& image)
{
    uint8_t* bytes = loadFileExpecting(s, hex, image);
    ASSERT_NE(bytes, nullptr);

    s.run(s.window->btHdwAccessProgram);
    EXPECT_TRUE(s.sinceMark().contains("0 Program OK")) << s.dump();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), chip.CodeBytes().begin())) << "chip differs from the file";

    readBackAndCompare(s, bytes, image);

    s.run(s.window->btHdwAccessErase);
    EXPECT_TRUE(s.sinceMark().contains("0 Erase OK")) << s.dump();
    EXPECT_EQ(std::count(chip.CodeBytes().begin(), chip.CodeBytes().end(), 0xFF),
              static_cast<std::ptrdiff_t>(image.size()))
        << s.dump();
}

} // namespace e2e
