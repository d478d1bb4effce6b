// Test programs for the 8051 controllers, built by the 8051 tools (sdcc, as31) at test time
// and read through the Intel hex reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "gcdfhexintel.h"

#ifndef MCU8051_TEST_DATA
#define MCU8051_TEST_DATA "."
#endif

// Builds a test program with an outside tool at test time and reads its Intel hex into a
// buffer of size bytes (0xFF where the file has nothing). The tools are declared
// dependencies: a missing one fails the test.
inline std::vector<uint8_t> BuildHex(const std::string& tool, const std::string& source, size_t size)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mcu51dp_" + tool + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path src = fs::path(MCU8051_TEST_DATA) / source;
    fs::copy_file(src, dir / source, fs::copy_options::overwrite_existing);
    std::string cmd, hex;
    const std::string stem = fs::path(source).stem().string();
    if (tool == "sdcc") {
        cmd = "cd '" + dir.string() + "' && sdcc -mmcs51 --code-size " + std::to_string(size) + " " + source +
              " >/dev/null 2>&1";
        hex = (dir / (stem + ".ihx")).string();
    } else {
        cmd = "cd '" + dir.string() + "' && as31 -Fhex " + source + " >/dev/null 2>&1";
        hex = (dir / (stem + ".hex")).string();
    }
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> out(size, 0xFF);
    gcDFHexIntel reader;
    EXPECT_TRUE(
        reader.doReadFile(hex, std::span<char>(reinterpret_cast<char*>(out.data()), out.size()), 0, size - 1, 0))
        << hex;
    fs::remove_all(dir);
    return out;
}
