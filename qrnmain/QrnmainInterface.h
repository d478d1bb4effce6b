// CQrnmainInterface: hands out the control layer's three controls (algorithm, buffer and
// programmer control). Every Get makes a new control; the matching Release deletes the one
// handed out last.
#pragma once

#include "AlgoControlInterfaces.h"

class GCAlgoControl;
class GCBufferControl;
class GCQuarnControl;

class CQrnmainInterface : public CGDllInterface {
public:
    int TestInterface() override { return 42; }
    AbstractAlgoControlBase* GetAlgoControl() override;
    void ReleaseAlgoControl() override;
    AbstractBufferControlBase* GetBufferControl() override;
    void ReleaseBufferControl() override;
    void ReleaseQuarnControl() override;
    AbstractQuarnControlBase* GetQuarnControl() override;
};

// The controls last handed out; the algorithm control binds buffer ranges through pcBC.
extern GCAlgoControl* pcAC;
extern GCBufferControl* pcBC;
extern GCQuarnControl* pcGC;
extern CQrnmainInterface* pQrnmainInterface;
extern int MainDllRefCounter;

// One reference-counted interface object for the process.
extern "C" CQrnmainInterface* GetInterfaceClassPointer();
extern "C" void ReleaseInterfaceClassPointer();
