// The library's globals that need construction, defined in one place so that they start in
// this order and end in the reverse: the interface record, the timing helpers, then the
// programmer control, whose constructor writes into the interface record.
#include "HdwCtrl.h"
#include "HdwTiming.h"
#include "InterfaceDat.h"

DAT_TAG InterfaceDat;

tShortTime ShortT;
tLinuxTime cpu;
tStopClock StopClock;

GCHdwCtrl cHdwCtrl;

extern "C" GCHdwCtrl* GetHdwCtrlClass() { return &cHdwCtrl; }
