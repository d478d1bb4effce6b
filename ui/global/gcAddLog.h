#pragma once
// Message-log entry point, defined and exported by the main program.
// Level: bits 0..6 the kind (0 info, 1 warning, 2 error, 3 detail), bit 7 blinks.

#include <QString>

void gcAddLog(QString text, int level);
