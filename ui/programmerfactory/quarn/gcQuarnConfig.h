#pragma once
// Connection settings of the programmer: device path, hardware-file
// directory, port choice and the three port timing values.

#include <QString>

class gcQuarnConfig {
public:
    gcQuarnConfig();
    gcQuarnConfig(const gcQuarnConfig&) = default;
    gcQuarnConfig& operator=(const gcQuarnConfig&) = default;
    virtual ~gcQuarnConfig();
    virtual void setDefaults();

    QString device;            // the driver node the link opens; shown only
    QString hardwareDirectory; // FPGA image files
    int portIndex = 0;         // 1: 0x2F8, anything else 0x378
    int delayBeforeStrobe = 5;
    int delayBeforeRead = 0;
    int delaySaveMargin = 1;
};

// The folder the hardware files of a directory text are read from (a relative text from the
// program's own folder).
QString hardwareDirectoryInEffect(const QString& dir);
// What keeps that folder from serving the hardware files, naming it; empty when nothing does.
QString hardwareDirectoryProblem(const QString& dir);
