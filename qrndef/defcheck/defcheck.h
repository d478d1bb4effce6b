// Definition check program: loads a definition file, lists its buffer layouts and walks its
// device list the way the device tree does, writing every problem to standard output.
#pragma once

#include "gcdefinterpreter.h"

#include <cstdint>
#include <string>

extern int32_t iPossibleDevices;
extern int32_t iPlainDevices;
extern int32_t iDevicesWithVariousPackages;

// The file the program reads.
inline constexpr const char* defCheckPath = "/mnt/quarn-software/ui/mainwidget/quarn32.def";

void handleError(std::string text);
void handleWarning(std::string text);
void testDef(gcDefInterpreter* interpreter, gcStringList* housings);
void buildDeviceTree_v2(gcDefInterpreter* interpreter, gcTextContent* context, gcStringList* housings);
void addDevice(std::string name, gcDefDeviceInfo* record, gcStringList* housings);

// The whole program run on the given file (the program passes defCheckPath); returns 0.
int runDefCheck(const std::string& path);
