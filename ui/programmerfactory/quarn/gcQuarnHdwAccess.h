#pragma once
// The plug-in's programmer object: connects and identifies a Q3 or Q4
// programmer through the control layer, serves data blocks to device
// objects, creates devices and runs read, program and erase jobs.

#include "gcQuarnHdwInterface.h"
#include "gcQuarnJobResult.h"

#include <QString>

struct TAG_DEVICE_PARA;
struct TAG_UI_ALGODATA_QRN3;
class AbstractAlgoControlBase;
class AbstractBufferControlBase;
class AbstractQuarnControlBase;
class CQrnmainInterface;
class GCAlgoQrn3UiControl;
class gcDeviceQRNXItem;
class gcQuarnAccessInfo;
class gcQuarnDeviceAccess;

class gcQuarnHdwAccess : public gcQuarnHdwInterface {
public:
    gcQuarnHdwAccess();
    ~gcQuarnHdwAccess() override;

    // Connection side.
    gcHdwAccessInfo* getInfo() override;
    QWidget* getConfigDialog(QWidget* parent) override;
    QString checkSettings() override;
    void setupConnection() override;
    void stopConnection() override;
    bool isConnected() override;
    int getType() override;
    QString getTypeString() override;
    QString getDeviceDefID() override;

    // Devices and jobs.
    gcDeviceAccess* createDevice(gcDefDeviceInfo* device, int housing) override;
    bool canReadDevice(gcDeviceAccess* device) override;
    bool canWriteDevice(gcDeviceAccess* device) override;
    bool canEraseDevice(gcDeviceAccess* device) override;
    bool doInitReadDevice(gcDeviceAccess* device) override;
    bool doInitWriteDevice(gcDeviceAccess* device) override;
    bool doInitEraseDevice(gcDeviceAccess* device) override;
    void doClearAction() override;
    bool doStartAction() override;
    void doCancelAction() override;
    int getActionProgress() override;
    bool isActionPending() override;
    bool isActionInProgress() override;
    bool isFinished() override;
    // Logs the result line of the job that ended last, once.
    void reportJobResult() override;
    // The result line of the job that ended last and is not yet reported; empty otherwise.
    const QString& pendingJobResult() const { return mJobResult.text; }

    // FPGA write and read-back of value: -1 when not connected, 0 when the
    // test failed, else the value read back.
    virtual int doTestCycle(unsigned short value);
    virtual bool internalInitDeviceData(gcQuarnDeviceAccess* device, TAG_UI_ALGODATA_QRN3* record,
                                        TAG_DEVICE_PARA* parameters);
    virtual bool internalASetupDeviceDataBeforeAction(gcQuarnDeviceAccess* device);
    // Buffer service of the device objects.
    virtual int allocateNewBuffer(unsigned int size);
    virtual void destroyBuffer(int id);
    virtual void* getBufferData(int id);
    virtual void doUpdateUIOnStart();
    virtual void doUpdateUIOnTheFly(int address);
    virtual void doUpdateUIOnStop();

    virtual void resetInternal();
    virtual void translateConfigToHdw();
    virtual void translateConfigFromHdw();

    const QString& programmerName() const { return mProgrammerName; }
    bool isQ4() const { return mQ4; }
    gcQuarnDeviceAccess* currentDevice() const { return mpCurrentDevice; }
    // The facade, for the control's own tests of what it was handed.
    GCAlgoQrn3UiControl* facade() const { return mpFacade; }
    // The page forgets this programmer when it goes first.
    void forgetConfigPage();

    // "Quarn3" for types 0, 1 and 4, "Quarn4" for type 2, else empty (not recognised).
    static QString programmerNameOfType(int type);
    // Algorithm-wrapper generation of a definition line: its algorithm
    // generation (third number) when that is 3 or 4, else 2 + the line's
    // keyword generation (1 QRN3DEF, 2 QRN4DEF, 3 QRN5DEF).
    static unsigned wrapperGeneration(const gcDeviceQRNXItem& item);

private:
    bool prepareJob(gcDeviceAccess* device, bool read, bool write, bool erase, int (GCAlgoQrn3UiControl::*preStart)());
    void forgetJob();
    // Reaps the ended or cancelled job's worker, takes its records back and keeps its result line.
    void takeJobResult(bool cancelRequested);
    // Empties the surface's address fields and bar.
    void clearSurfaceAddresses();

    GCAlgoQrn3UiControl* mpFacade = nullptr;
    CQrnmainInterface* mpInterface = nullptr;
    AbstractQuarnControlBase* mpQuarnControl = nullptr;
    AbstractAlgoControlBase* mpAlgoControl = nullptr;
    // The facade's own control: released here, since the facade's release
    // reaches only the control handed out last.
    AbstractAlgoControlBase* mpFacadeAlgoControl = nullptr;
    AbstractBufferControlBase* mpBufferControl = nullptr;
    bool mQ4 = false;
    int mType = -1;
    QString mProgrammerName;
    char mHdwDir[1024] = {};
    gcQuarnDeviceAccess* mpCurrentDevice = nullptr;
    gcQuarnAccessInfo* mpInfo = nullptr;
    bool mRunning = false;
    int mLastShownAddress = -1;
    int mActionSize = 0;
    gcQuarnJobResult mJobResult;
};
