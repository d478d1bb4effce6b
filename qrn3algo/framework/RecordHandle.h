// 32-bit handles for pointers that records keep in 32-bit words (buffer data,
// area lists). 0 is the null handle.
#pragma once

#include <cstdint>

// Registers a pointer and returns its handle (0 for a null pointer).
uint32_t RegisterRecordPointer(void* pointer);
// The pointer of a handle, or null for 0 or an unknown handle.
void* RecordPointer(uint32_t handle);
// Forgets a handle; unknown handles are ignored.
void ReleaseRecordPointer(uint32_t handle);
