#pragma once
// A device as one programmer sees it: its definition line for the
// programmer's generation and housing, the two algorithm records the
// argument loader filled, and its buffers, whose data blocks the control
// layer's buffer control holds.

#include "AlgoData.h"
#include "gcBufferDesc.h"
#include "gcDeviceAccess.h"
#include "gcdefrecords.h"
#include "gcdeviceqrnxitem.h"

#include <QObject>

#include <memory>
#include <vector>

class gcDeviceBufferDesc;
class gcQuarnHdwAccess;

// Bytes per address of an organisation (any other value: 1).
unsigned getNumBytesPerAddress(gcBufferDesc::organize org);
// Byte k of every address from start to end (inclusive) gets byte k of value,
// least significant first.
void doFillWithValue(void* data, gcBufferDesc::organize org, unsigned start, unsigned end, int value);

class gcQuarnDeviceAccess : public gcDeviceAccess {
public:
    gcQuarnDeviceAccess(gcQuarnHdwAccess* programmer, gcDefDeviceInfo* device, int housing);
    ~gcQuarnDeviceAccess() override;

    QString getName() override;
    bool isValid() override;
    unsigned getNumBuffers() override;
    gcDeviceBufferDesc* getBuffer(unsigned index) override;
    unsigned long getBufferStartAddr() override;
    unsigned long getBufferSize() override;
    void* getBufferData() override;
    QWidget* createDeviceConfigDialog(QWidget* parent) override;

    virtual TAG_UI_ALGODATA_QRN3* getQuarnDeviceAlgoData();
    virtual TAG_DEVICE_PARA* getQuarnDeviceParam();
    virtual int getDialogID();
    virtual int getDialogModeID();
    virtual void setupDevicePara(TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* para);
    virtual void setupDeviceBuffers();
    virtual bool checkDeviceAndProgrammer();
    virtual gcDeviceQRNXItem* getQRNXItem();
    virtual gcDeviceBufferDesc* createRealBuffer(QString name, unsigned byteSize, unsigned usedByteSize,
                                                 unsigned organize);
    virtual gcDeviceBufferDesc* createVirtualBuffer(QString name, gcDeviceBufferDesc* physical, int byteStart,
                                                    int visibleByteStart, int byteSize, unsigned organize);
    virtual void destroyAllBuffers();
    virtual gcDeviceBufferDesc* createPhysicalBufferMerges(int n);
    virtual void initQuarnStructs();

    // Lives exactly as long as the device: pages watch it to learn when the
    // device is gone.
    QObject* lifeToken() { return &mLifeToken; }

private:
    bool mValid = false;
    gcDeviceQRNXItem mItem;
    gcDefDeviceInfo mDevice;
    int mHousing = 0;
    TAG_DEVICE_PARA mParam{};
    TAG_UI_ALGODATA_QRN3 mAlgoData{};
    gcQuarnHdwAccess* mpProgrammer;
    std::vector<std::unique_ptr<gcDeviceBufferDesc>> mBuffers;
    QObject mLifeToken;
};
