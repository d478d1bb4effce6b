#include "UnservedOps.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace unservedops {
namespace {

std::mutex gMutex;
std::vector<Call> gCalls;

} // namespace

bool Recording()
{
#ifdef QRN_RECORD_UNSERVED_OPS
    return true;
#else
    return false;
#endif
}

void Record(short objectId, const char* operation)
{
    if (!Recording())
        return;
    const std::lock_guard lock(gMutex);
    // One entry per object id and operation keeps the record bounded on long jobs.
    const auto it = std::find_if(gCalls.begin(), gCalls.end(),
                                 [&](const Call& c) { return c.objectId == objectId && c.operation == operation; });
    if (it != gCalls.end())
        ++it->count;
    else
        gCalls.push_back({objectId, operation, 1});
}

std::vector<Call> Take()
{
    const std::lock_guard lock(gMutex);
    return std::exchange(gCalls, {});
}

} // namespace unservedops
