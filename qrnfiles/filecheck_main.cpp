// Data file check program: probes "1.mhx" in the working directory and reads it.
#include "filecheck.h"

int main() { return runFileCheck(); }
