// Calls of hardware-object operations that the object's class leaves at the empty default.
// Test builds (QRN_RECORD_UNSERVED_OPS) count them so that a test can fail on a call that a
// wrong hardware object swallowed; other builds record nothing.
#pragma once

#include <string>
#include <vector>

namespace unservedops {

struct Call {
    short objectId;        // hardware object id of the object called
    std::string operation; // operation name
    unsigned long count;   // calls since the last Take()
};

// Whether this build records anything.
bool Recording();
void Record(short objectId, const char* operation);
// The calls recorded since the last Take(), in order of their first call; clears them.
std::vector<Call> Take();

} // namespace unservedops
