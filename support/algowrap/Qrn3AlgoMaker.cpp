#include "GCQrn3WrapAlgo.h"

#include "Hdw.h"
#include "HdwCtrl.h"
#include "Makealgo.h"

// A Q3 algorithm drives the programmer control's current hardware object, from which every Q3
// device class derives; the algorithms never own it.
//
// The device's hardware object comes from its definition line: algorithm data value 1 (DefWord1)
// is the hardware object id and value 2 (DefWord2) the hardware-file id. With a nonzero object
// id the programmer is switched to that object and image before the algorithm is made; 0 keeps
// the current object. A switch that fails is a "no hardware" creation error, so no job runs on
// the wrong object. After the job the plug-in puts the test object back.
std::unique_ptr<WrappedAlgo> MakeQrn3Algo(TAG_DEVICE_PARA *device, TAG_UI_ALGODATA_QRN3 *ui, int16_t *error)
{
    GCHdwCtrl *control = GetHdwCtrlClass();
    if (ui != nullptr && ui->DefWord1 != 0 &&
        control->ConfigFpgaFkt(static_cast<short>(ui->DefWord1), static_cast<short>(ui->DefWord2)) == 0) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    Hdw *hdw = dynamic_cast<Hdw *>(control->GetCurrentHdw());
    if (hdw == nullptr || (ui != nullptr && ui->DefWord1 != 0 &&
                           static_cast<uint16_t>(hdw->GetHdwObjectId()) != ui->DefWord1)) {
        *error = kWrapErrNoHardware;
        return nullptr;
    }
    AbstractAlgoBase *algo = CreateQrn3Algo(hdw, device, ui);
    if (algo == nullptr) {
        *error = kWrapErrNoAlgorithm;
        return nullptr;
    }
    // Whatever way the action ended, the power-down the algorithm queued reaches the socket
    // before the job reports its end.
    return std::make_unique<AlgoAdapter<AbstractAlgoBase>>(algo, [hdw] { hdw->EndKrnlOperation(); });
}
