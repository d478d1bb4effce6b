#pragma once
// A device created by a programmer: its name, buffers and option page.
// Deleted by its owner through the virtual destructor.

#include <QString>

class QWidget;
class gcDefDeviceInfo;
class gcDeviceBufferDesc;
class gcHdwAccess;

class gcDeviceAccess {
public:
    // The arguments say what the device is made for; the base keeps none of them.
    gcDeviceAccess(gcHdwAccess* /*programmer*/, gcDefDeviceInfo* /*device*/, int /*housing*/) {}
    gcDeviceAccess(const gcDeviceAccess&) = delete;
    gcDeviceAccess& operator=(const gcDeviceAccess&) = delete;
    virtual ~gcDeviceAccess() = default;

    virtual QString getName() { return QString(""); }
    virtual bool isValid() { return false; }
    virtual unsigned getNumBuffers() { return 0; }
    // Owned by the device; null when index is not below getNumBuffers().
    virtual gcDeviceBufferDesc* getBuffer(unsigned /*index*/) { return nullptr; }
    virtual unsigned long getBufferStartAddr() { return 0; }
    virtual unsigned long getBufferSize() { return 0; }
    virtual void* getBufferData() { return nullptr; }
    // A new option page owned by the caller, or null when the device has none.
    virtual QWidget* createDeviceConfigDialog(QWidget* /*parent*/) { return nullptr; }
};
