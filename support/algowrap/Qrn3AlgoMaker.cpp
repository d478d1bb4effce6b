#include "GCQrn3WrapAlgo.h"

#include "Hdw.h"
#include "HdwCtrl.h"
#include "Makealgo.h"

// A Q3 algorithm drives the programmer control's current hardware object: the object that
// ConfigFpgaFkt made current for the device (or the bring-up's test object), which every Q3
// device class derives from Hdw. The algorithms never own it.
std::unique_ptr<WrappedAlgo> MakeQrn3Algo(TAG_DEVICE_PARA *device, TAG_UI_ALGODATA_QRN3 *ui, int16_t *error)
{
    Hdw *hdw = dynamic_cast<Hdw *>(GetHdwCtrlClass()->GetCurrentHdw());
    if (hdw == nullptr) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    AbstractAlgoBase *algo = CreateQrn3Algo(hdw, device, ui);
    if (algo == nullptr) {
        *error = kWrapErrNoAlgorithm;
        return nullptr;
    }
    return std::make_unique<AlgoAdapter<AbstractAlgoBase>>(algo);
}
