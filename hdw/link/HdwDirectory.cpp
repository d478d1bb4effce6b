#include "HdwDirectory.h"

#include <cstring>
#include <filesystem>
#include <system_error>

bool tHdwDirectory::Set(const char* text)
{
    if (!text)
        return false;
    const std::size_t n = ::strnlen(text, kCapacity);
    if (n >= kCapacity)
        return false;
    std::memcpy(mText, text, n + 1);
    return true;
}

std::string ProgramDirectory()
{
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        return {};
    std::string dir = program.parent_path().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string HdwDirInEffect(std::string_view dir)
{
    if (!dir.empty() && dir.front() == '/')
        return std::string(dir);
    return ProgramDirectory() + std::string(dir);
}
