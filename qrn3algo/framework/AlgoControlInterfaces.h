// Interfaces of the control layer that the algorithm control facade drives.
#pragma once

class AbstractBufferControlBase;
class AbstractQuarnControlBase;

// Algorithm control: polling, the five actions, algorithm creation and the
// record exchange. Record operations report through ok (1 accepted, 0 refused).
class AbstractAlgoControlBase {
public:
    virtual ~AbstractAlgoControlBase() = default;
    virtual int GetAlgoTerminationFlag() = 0;
    virtual int ContinueThread() = 0;
    virtual int ContinueThreadAfterMessageDisplay() = 0;
    virtual int ShowProgress() = 0;
    virtual int GetProgressMessageId() = 0;
    virtual int ForceToShowProgress() = 0;
    virtual int ForceToShowMessageId() = 0;
    virtual int GetKindOfMessage() = 0;
    virtual int lGetParam1OfMessage() = 0;
    virtual int lGetParam2OfMessage() = 0;
    virtual float fGetParam1OfMessage() = 0;
    virtual float fGetParam2OfMessage() = 0;
    virtual int Cancel() = 0;
    virtual int Read() = 0;
    virtual int Verify() = 0;
    virtual int Program() = 0;
    virtual int Erase() = 0;
    virtual int Blank() = 0;
    virtual void PostActionFkt() = 0;
    virtual int CreateAlgo() = 0;
    virtual void DeleteAlgo() = 0;
    virtual void SetAlgo3UIData(void* record, long* ok) = 0;
    virtual void GetAlgo3UIData(void* record, long* ok) = 0;
    virtual void SetDeviceParam3(void* record, long* ok) = 0;
    virtual void GetDeviceParam3(void* record, long* ok) = 0;
};

// The control layer's interface object; the defaults hand out nothing.
class CGDllInterface {
public:
    virtual ~CGDllInterface() = default;
    virtual int TestInterface() { return 0; }
    virtual AbstractAlgoControlBase* GetAlgoControl() { return nullptr; }
    virtual void ReleaseAlgoControl() {}
    virtual AbstractBufferControlBase* GetBufferControl() { return nullptr; }
    virtual void ReleaseBufferControl() {}
    virtual void ReleaseQuarnControl() {}
    virtual AbstractQuarnControlBase* GetQuarnControl() { return nullptr; }
};
