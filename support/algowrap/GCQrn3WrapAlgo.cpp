#include "GCQrn3WrapAlgo.h"

#include <atomic>

namespace {
std::atomic<AlgoMaker> gMaker{&MakeQrn3Algo};
} // namespace

GCQrn3WrapAlgo::GCQrn3WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA* ctrl, TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device)
    : GCQrnWrapAlgoBase(ctrl, ui, device, gMaker.load())
{
}

void GCQrn3WrapAlgo::SetAlgoMaker(AlgoMaker maker) { gMaker.store(maker != nullptr ? maker : &MakeQrn3Algo); }
