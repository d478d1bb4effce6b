#include "gcDeviceBufferDesc.h"

gcDeviceBufferDesc::gcDeviceBufferDesc() { clear(); }

gcDeviceBufferDesc::gcDeviceBufferDesc(gcDeviceBufferDesc* source)
{
    clear();
    copyFrom(source);
}

void gcDeviceBufferDesc::clear()
{
    gcBufferDesc::clear();
    id = -1;
}

int gcDeviceBufferDesc::getId() { return id; }

unsigned long gcDeviceBufferDesc::getDeviceSize() { return getUsedByteSize(); }

void gcDeviceBufferDesc::setRealBuffer(QString name, void* data, unsigned long byteSize, unsigned long usedByteSize,
                                       unsigned newId, gcBufferDesc::organize org)
{
    // The base clears the description first, so the id is set afterwards.
    gcBufferDesc::setRealBuffer(name, data, byteSize, usedByteSize, org);
    id = static_cast<int>(newId);
}

void gcDeviceBufferDesc::setVirtualBuffer(QString name, gcDeviceBufferDesc* physical, unsigned long byteStart,
                                          unsigned long visibleByteStart, unsigned long byteSize,
                                          gcBufferDesc::organize org)
{
    gcBufferDesc::setVirtualBuffer(name, physical, byteStart, visibleByteStart, byteSize, org);
    id = -1;
}

void gcDeviceBufferDesc::copyFrom(gcDeviceBufferDesc* source)
{
    if (!source)
        return;
    gcBufferDesc::copyFrom(source);
    id = source->id;
}
