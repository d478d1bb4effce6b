// Win32-style events of the platform shim: WaitForSingleObject, SetEvent, ResetEvent.
// A handle is wide enough for a pointer. Handle 0, and any value that names no live event
// (for example a thread object's address), is accepted and does nothing.
#pragma once

#include <cstdint>

using QrnHandle = intptr_t;

inline constexpr unsigned long WAIT_OBJECT_0 = 0x00000000;
inline constexpr unsigned long WAIT_TIMEOUT = 0x00000102;
inline constexpr unsigned long WAIT_FAILED = 0xFFFFFFFF;
inline constexpr unsigned long INFINITE = 0xFFFFFFFF;

// A new event; manual-reset events stay signalled until ResetEvent, auto-reset events are
// cleared by the wait they release. Never 0.
QrnHandle CreateEvent(bool manualReset, bool initialState);
// Destroys an event; waiters are released with WAIT_FAILED. 1 when the handle named an event.
int CloseHandle(QrnHandle handle);

// Waits until the event is signalled or the time-out (milliseconds) has passed.
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED at once for a handle that names no event.
unsigned long WaitForSingleObject(QrnHandle handle, unsigned long milliseconds);
// 1 when the handle named an event (now signalled), else 0.
int SetEvent(QrnHandle handle);
// 1 when the handle named an event (now clear), else 0.
int ResetEvent(QrnHandle handle);
