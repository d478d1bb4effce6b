// Rows of the microcontroller and universal loader families.
// Placeholder until those loaders land: no rows, so their numbers answer
// "argument loader not yet supported". The owner of those loaders replaces
// this file with their rows and definitions.
#include "GCLoadArguments.h"

const ArgLoaderEntry *GetMcuLoaderEntries(std::size_t &count)
{
    count = 0;
    return nullptr;
}
