// Writes the simulated instrument's image set for every name of the image table, with the
// checksum file the loader reads, into a hardware-file directory.
#pragma once

#include <string>

// dir ends with "/"; false (and a message on standard error) when a file cannot be written.
bool WriteSimImageSet(const std::string& dir);
