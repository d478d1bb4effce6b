#include "DebugTrace.h"

void DebugTrace(int, const char*, const char*, ...) {}
