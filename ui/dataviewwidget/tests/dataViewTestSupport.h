#pragma once
// Shared pieces of the data view tests: the hub and log the program would
// export, and small buffers and views to test on.

#include "gcMainProgDataExchange.h"
#include "qtTestApp.h"

#include <QString>
#include <QStringList>

#include <vector>

// Log lines "<level> <text>" since the last clearLog().
QStringList& logLines();
void clearLog();
// Lines containing text.
QStringList logLinesWith(const QString& text);

// A hub with the default configuration for one test; restored afterwards.
class HubScope {
public:
    HubScope();
    ~HubScope();
    gcGlobalConfig& config() { return *hub.getAppConfig(); }

private:
    gcMainProgDataExchange hub;
    gcMainProgDataExchange* previous;
};

// A block of bytes 0, 1, 2, ... (mod 256).
std::vector<unsigned char> countingBytes(std::size_t n);
