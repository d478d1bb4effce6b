#include "AlgoMakerHardware.h"

#include "AlgoWrapCore.h"
#include "HdwCtrl.h"

// With a nonzero object id the programmer is switched to that object and image before the
// algorithm is made; 0 keeps the current object. A switch that fails is a "no hardware"
// creation error, so no job runs on the wrong object. After the job the plug-in puts the test
// object back.
AbstractHdwBase* DefinitionHardware(const TAG_UI_ALGODATA_QRN3* ui, int16_t* error)
{
    GCHdwCtrl* control = GetHdwCtrlClass();
    const bool named = ui != nullptr && ui->DefWord1 != 0;
    if (named && control->ConfigFpgaFkt(static_cast<short>(ui->DefWord1), static_cast<short>(ui->DefWord2)) == 0) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    AbstractHdwBase* hdw = control->GetCurrentHdw();
    if (hdw == nullptr || (named && static_cast<uint16_t>(hdw->GetHdwObjectId()) != ui->DefWord1)) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    return hdw;
}
