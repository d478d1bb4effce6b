// Helpers of the data file check program.
#pragma once

#include "gcdatafile.h"

// Reads fileName into a cleared 4 MiB buffer and writes the same window to "dst1".
void testFileFilter(const char* fileName, gcDataFile* format);
// Prints the blocks of the format's patch list to standard output.
void printPatchList(gcDataFile* format);
// The check program itself: probes and reads "1.mhx"; returns its exit status.
int runFileCheck();
