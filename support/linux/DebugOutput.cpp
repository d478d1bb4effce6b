#include "DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex gSinkMutex;
std::function<void(const char*)> gSink;
} // namespace

void OutputDebugString(const char* text)
{
    if (!text)
        return;
    std::lock_guard lock(gSinkMutex);
    if (gSink)
        gSink(text);
    else
        std::fputs(text, stderr);
}

void SetDebugOutputSink(std::function<void(const char*)> sink)
{
    std::lock_guard lock(gSinkMutex);
    gSink = std::move(sink);
}
