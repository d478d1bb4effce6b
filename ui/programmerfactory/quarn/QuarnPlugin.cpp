// Entry points of the programmer plug-in, bound by name by the programmer
// factory library.
#include "QuarnLog.h"
#include "gcQuarnHdwAccess.h"

#include <QString>

extern "C" bool plugin_quarn_init(gcHdwAccess*& programmer, void (*log)(QString, int))
{
    if (!log) {
        programmer = nullptr;
        return false;
    }
    AddLog = log;
    programmer = new gcQuarnHdwAccess;
    return programmer != nullptr;
}

extern "C" bool plugin_quarn_done(gcHdwAccess*& programmer)
{
    delete programmer;
    programmer = nullptr;
    return true;
}

extern "C" void PAddLog(QString, int) {}
