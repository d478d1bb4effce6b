#pragma once
// The PIC16 option page: reads and writes the ID bytes and the
// configuration word straight in the device's first buffer.

#include "uiDevOptPIC16xxxBase.h"

#include <memory>

class gcDevPIC16xxxKindSpec;
class gcQuarnDeviceAccess;

class gcDevOptPIC16xxxWidget : public uiDevOptPIC16xxxBase {
public:
    explicit gcDevOptPIC16xxxWidget(QWidget* parent);
    ~gcDevOptPIC16xxxWidget() override;

    bool setDevice(gcDeviceAccess* device) override;
    void makeSettings() override;
    void takeSettings() override;

    virtual bool actProgrammMemory();
    virtual bool actDataMemory();
    virtual bool actConfigWord();
    virtual void prepareDialog();

    gcDevPIC16xxxKindSpec* kindSpec() const { return mpSpec.get(); }

private:
    gcQuarnDeviceAccess* mpDevice = nullptr;
    std::unique_ptr<gcDevPIC16xxxKindSpec> mpSpec;
};
