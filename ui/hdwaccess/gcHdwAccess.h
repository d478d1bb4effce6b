#pragma once
// Programmer plug-in interface: what the main program and the data views
// drive a programmer through. Every operation has a harmless default.

#include <QString>

class QWidget;
class gcDefDeviceInfo;
class gcDeviceAccess;
class gcHdwAccessInfo;

class gcHdwAccess {
public:
    virtual ~gcHdwAccess() = default;

    // Description object, owned by the programmer.
    virtual gcHdwAccessInfo* getInfo() { return nullptr; }
    // Definition-line id of the connected programmer generation.
    virtual QString getDeviceDefID() { return QString(""); }
    virtual void setConnectionDefaults() {}
    virtual QWidget* getConfigDialog(QWidget* /*parent*/) { return nullptr; }
    // What is wrong with the settings its configuration page holds, in words for the user; empty
    // when they can be used. The settings dialog asks at Ok and Apply.
    virtual QString checkSettings() { return QString(); }
    virtual QWidget* getProgrammerSurface(QWidget* /*parent*/) { return nullptr; }
    // A new device object for a device of the definition database, owned by the caller.
    virtual gcDeviceAccess* createDevice(gcDefDeviceInfo* /*device*/, int /*housing*/) { return nullptr; }
    virtual void setupConnection() {}
    virtual void stopConnection() {}
    virtual bool isConnected() { return false; }
    virtual int getType() { return 0; }
    virtual QString getTypeString() { return QString(); }
    virtual bool canReadDevice(gcDeviceAccess*) { return false; }
    virtual bool canWriteDevice(gcDeviceAccess*) { return false; }
    virtual bool canEraseDevice(gcDeviceAccess*) { return false; }
    // Prepare a job; it stays pending until started.
    virtual bool doInitReadDevice(gcDeviceAccess*) { return false; }
    virtual bool doInitWriteDevice(gcDeviceAccess*) { return false; }
    virtual bool doInitEraseDevice(gcDeviceAccess*) { return false; }
    virtual void doClearAction() {}
    virtual bool doStartAction() { return false; }
    virtual void doCancelAction() {}
    // Polled while a job runs: the current address.
    virtual int getActionProgress() { return 0; }
    virtual bool isReading() { return false; }
    virtual bool isWriting() { return false; }
    virtual bool isErasing() { return false; }
    virtual bool isActionPending() { return false; }
    virtual bool isActionInProgress() { return false; }
    virtual bool isFinished() { return false; }
    // Logs the result of the job that ended last, once; the main program calls it after its
    // own lines of the job run.
    virtual void reportJobResult() {}
};
