#pragma once
// Description of one buffer of a device: the buffer description plus the id
// under which the control layer keeps the buffer's data block (-1 for a
// virtual buffer and for an empty description).

#include "gcBufferDesc.h"

class gcDeviceBufferDesc : public gcBufferDesc {
public:
    gcDeviceBufferDesc();
    // A full copy of source, id included; a null source gives an empty one.
    explicit gcDeviceBufferDesc(gcDeviceBufferDesc* source);

    void clear() override;

    virtual int getId();
    // The device's share of the block.
    virtual unsigned long getDeviceSize();
    virtual void setRealBuffer(QString name, void* data, unsigned long byteSize, unsigned long usedByteSize,
                               unsigned id, gcBufferDesc::organize org);
    virtual void setVirtualBuffer(QString name, gcDeviceBufferDesc* physical, unsigned long byteStart,
                                  unsigned long visibleByteStart, unsigned long byteSize, gcBufferDesc::organize org);
    virtual void copyFrom(gcDeviceBufferDesc* source);

    using gcBufferDesc::copyFrom;
    using gcBufferDesc::setRealBuffer;
    using gcBufferDesc::setVirtualBuffer;

private:
    int id = -1;
};
