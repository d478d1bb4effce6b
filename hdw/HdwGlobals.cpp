// The library's globals that need construction, defined in one place so that they start in
// this order and end in the reverse: the interface record, then the timing helpers.
#include "HdwTiming.h"
#include "InterfaceDat.h"

DAT_TAG InterfaceDat;

tShortTime ShortT;
tLinuxTime cpu;
tStopClock StopClock;
