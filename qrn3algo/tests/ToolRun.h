// Running the field's tools (compilers, assemblers, srec_cat) from a test: a tool that fails or
// is missing fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void RunTool(const std::string& command)
{
    ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0) << command;
}

inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
