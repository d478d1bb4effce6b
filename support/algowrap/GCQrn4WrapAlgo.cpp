#include "GCQrn4WrapAlgo.h"

#include <atomic>

namespace {
std::atomic<AlgoMaker> gMaker{&MakeQrn4Algo};
} // namespace

GCQrn4WrapAlgo::GCQrn4WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA* ctrl, TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device)
    : GCQrnWrapAlgoBase(ctrl, ui, device, gMaker.load())
{
}

void GCQrn4WrapAlgo::SetAlgoMaker(AlgoMaker maker) { gMaker.store(maker != nullptr ? maker : &MakeQrn4Algo); }
