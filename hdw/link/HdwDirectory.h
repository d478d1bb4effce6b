// A directory field of the programmer control (application, hardware-file, kernel directory):
// at most 1,023 characters and the terminator. Longer or missing text is refused and the
// field keeps its value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class tHdwDirectory {
public:
    static constexpr std::size_t kCapacity = 1024;

    // Copies text; false (field unchanged) when it is null or does not fit.
    bool Set(const char* text);
    const char* Get() const { return mText; }

private:
    char mText[kCapacity] = {};
};

// The folder of the running program, with a trailing '/'; empty when the system does not say.
std::string ProgramDirectory();

// Where the hardware files of a directory text are looked for: an absolute text as it stands, a
// relative one from the program's own folder, so the images are found wherever the program is
// started. The text is a prefix of the file names, as in the interface record.
std::string HdwDirInEffect(std::string_view dir);
