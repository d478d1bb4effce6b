// OutputDebugString of the platform shim: developer diagnostics, to standard error by default.
#pragma once

#include <functional>

void OutputDebugString(const char* text);

// Replaces where the texts go (an empty function restores standard error).
void SetDebugOutputSink(std::function<void(const char*)> sink);
