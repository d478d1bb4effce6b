// The program's hub and its message-log entry point, exported to the
// libraries and plug-ins loaded into the process.

#include "gcAddLog.h"
#include "gcMainProgDataExchange.h"
#include "gcMessagesWidget.h"

namespace {
gcMainProgDataExchange theHub;
}

gcMainProgDataExchange* gpGlobal = &theHub;

void gcAddLog(QString text, int level)
{
    gcMessagesWidget* log = gpGlobal ? gpGlobal->getMessagesWidget() : nullptr;
    if (log)
        log->addLog(text, level);
}
