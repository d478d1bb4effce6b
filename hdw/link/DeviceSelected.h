// The "device selected" hook: the programmer plug-in announces each device the user selects,
// and whatever the program installed (the simulated socket fitting a chip) answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct SelectedDevice {
    std::string name;
    uint32_t number = 0;   // algorithm number
    uint32_t lastAddr = 0; // in words
    int width = 8;
    // Both identifier fields of the record; the listener knows which one the family checks.
    uint32_t flashId = 0;
    uint32_t deviceCode = 0;
    // The device's configuration record (read it with CfgRecordAs<T>); valid during the call.
    void* record = nullptr;
};

// Returns a line for the message log, or empty for nothing to say.
using DeviceSelectedHook = std::function<std::string(const SelectedDevice&)>;

// Installs the hook (empty: none); returns the previous one.
DeviceSelectedHook SetDeviceSelectedHook(DeviceSelectedHook hook);

// Runs the installed hook; empty when none is installed.
std::string NotifyDeviceSelected(const SelectedDevice& device);
