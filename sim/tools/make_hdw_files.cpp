// Writes the simulated instrument's configuration image set and its checksum file into the
// directory given as the argument.
#include <cstdio>
#include <string>

#include "SimImageSet.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <hardware-file directory>/\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return WriteSimImageSet(dir) ? 0 : 1;
}
