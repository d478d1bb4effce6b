#include "GCQrn4WrapAlgo.h"

#include "AlgoMakerHardware.h"
#include "HdwCtrl.h"
#include "Q4Hdw.h"
#include "Q4Makealgo.h"

// A Q4 algorithm drives the Q4 hardware object of the programmer control (native, or behind
// the Q3 emulation). A number the Q4 factory does not build is reported as such before any
// hardware is switched.
std::unique_ptr<WrappedAlgo> MakeQrn4Algo(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error)
{
    std::unique_ptr<AbstractAlgoBase> probe(CreateQrn4Algo(nullptr, device, ui));
    if (probe == nullptr) {
        *error = kWrapErrNoAlgorithm;
        return nullptr;
    }
    probe.reset();
    if (DefinitionHardware(ui, error) == nullptr)
        return nullptr;
    Q4Hdw* hdw = GetHdwCtrlClass()->GetQ4HdwPointer();
    if (hdw == nullptr) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    AbstractAlgoBase* algo = CreateQrn4Algo(hdw, device, ui);
    if (algo == nullptr) {
        *error = kWrapErrNoAlgorithm;
        return nullptr;
    }
    return std::make_unique<AlgoAdapter<AbstractAlgoBase>>(algo, [hdw] { hdw->EndKrnlOperation(); });
}
