// A directory field of the programmer control (application, hardware-file, kernel directory):
// at most 1,023 characters and the terminator. Longer or missing text is refused and the
// field keeps its value.
#pragma once

#include <cstddef>

class tHdwDirectory {
public:
    static constexpr std::size_t kCapacity = 1024;

    // Copies text; false (field unchanged) when it is null or does not fit.
    bool Set(const char* text);
    const char* Get() const { return mText; }

private:
    char mText[kCapacity] = {};
};
