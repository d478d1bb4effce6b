#include "HdwDirectory.h"

#include <cstring>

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
