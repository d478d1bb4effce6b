#include "gcApplicationPrevention.h"

#include "gcMainProgDataExchange.h"

#include <cstring>

gcApplicationPrevention::gcApplicationPrevention(const char* text)
{
    if (text) {
        const std::size_t n = std::strlen(text) + 1;
        reason = new char[n];
        std::memcpy(reason, text, n);
    }
    if (gpGlobal)
        gpGlobal->addPrevention(this);
}

gcApplicationPrevention::~gcApplicationPrevention()
{
    if (gpGlobal)
        gpGlobal->removePrevention(this);
    delete[] reason;
}

char* gcApplicationPrevention::getReason() { return reason; }

void gcApplicationPrevention::preventApplicationExit() { exitPrevented = true; }

bool gcApplicationPrevention::isAppExitPrevented() { return exitPrevented; }

gcApplicationExitPrevention::gcApplicationExitPrevention(const char* text) : gcApplicationPrevention(text)
{
    preventApplicationExit();
}

gcApplicationExitPrevention::~gcApplicationExitPrevention() = default;

char* gcApplicationExitPrevention::getReason() { return gcApplicationPrevention::getReason(); }
