#include "GCQrn3WrapAlgo.h"

#include "AlgoMakerHardware.h"
#include "Hdw.h"
#include "Makealgo.h"

// A Q3 algorithm drives the programmer control's current hardware object, from which every Q3
// device class derives; the algorithms never own it.
std::unique_ptr<WrappedAlgo> MakeQrn3Algo(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error)
{
    AbstractHdwBase* current = DefinitionHardware(ui, error);
    if (current == nullptr)
        return nullptr;
    Hdw* hdw = dynamic_cast<Hdw*>(current);
    if (hdw == nullptr) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    AbstractAlgoBase* algo = CreateQrn3Algo(hdw, device, ui);
    if (algo == nullptr) {
        *error = kWrapErrNoAlgorithm;
        return nullptr;
    }
    // Whatever way the action ended, the power-down the algorithm queued reaches the socket
    // before the job reports its end.
    return std::make_unique<AlgoAdapter<AbstractAlgoBase>>(algo, [hdw] { hdw->EndKrnlOperation(); });
}
