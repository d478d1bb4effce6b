#include "Qrn4AlgoBase.h"

namespace q4 {

Qrn4AlgoBase::Qrn4AlgoBase(Q4Hdw*, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : AlgoBaseStdBuf(algorithmData), pDevicePara(deviceParameters)
{
}

} // namespace q4
