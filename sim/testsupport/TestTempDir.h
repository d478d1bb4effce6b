// A scratch directory for the running test, unique per process and test. A parametrized
// test's name holds a '/' ("Case/3"), which would make the path two levels deep and leave
// the upper one behind after the test removed its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

inline std::filesystem::path TestTempDir(const std::string& prefix)
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + name);
}
