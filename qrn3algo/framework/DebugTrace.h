// Debug trace of the algorithm library: diagnostic texts of the algorithms (level, label,
// text and further items) go here and produce no output.
#pragma once

void DebugTrace(int level, const char* label, const char* text, ...);
