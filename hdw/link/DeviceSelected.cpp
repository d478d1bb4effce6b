#include "DeviceSelected.h"

#include <mutex>
#include <utility>

namespace {

std::mutex gMutex;
DeviceSelectedHook gHook;

} // namespace

DeviceSelectedHook SetDeviceSelectedHook(DeviceSelectedHook hook)
{
    std::lock_guard lock(gMutex);
    return std::exchange(gHook, std::move(hook));
}

std::string NotifyDeviceSelected(const SelectedDevice& device)
{
    DeviceSelectedHook hook;
    {
        std::lock_guard lock(gMutex);
        hook = gHook;
    }
    return hook ? hook(device) : std::string();
}
