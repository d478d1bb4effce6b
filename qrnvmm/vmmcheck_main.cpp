// Paged-memory check program: needs "source.in" and writes "test.bin" in the working directory.
#include "vmmcheck.h"

int main() { return runVmmCheck(); }
