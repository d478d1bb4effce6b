// For a programming interface that an algorithm owns: the owner's cancel flag, so that a wait on
// a device that never answers ends on a cancel.
#pragma once

#include "AlgoDataCtrlManager.h"

class CancelSource {
public:
    void SetCancelSource(const AlgoDataCtrlManager* ctrl) { mpCancelCtrl = ctrl; }

protected:
    // False with no source: nothing can cancel.
    bool CancelRequested() const { return mpCancelCtrl != nullptr && mpCancelCtrl->Q4Cancel() != 0; }

private:
    const AlgoDataCtrlManager* mpCancelCtrl = nullptr;
};
