#include "GCQrn3WrapAlgo.h"

#include <atomic>

namespace {
// Until the Q3 factory is linked in, Q3 wrappers report that they have no algorithm.
std::atomic<AlgoMaker> gMaker{nullptr};
} // namespace

GCQrn3WrapAlgo::GCQrn3WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA *ctrl, TAG_UI_ALGODATA_QRN3 *ui, TAG_DEVICE_PARA *device)
    : GCQrnWrapAlgoBase(ctrl, ui, device, gMaker.load())
{
}

void GCQrn3WrapAlgo::SetAlgoMaker(AlgoMaker maker) { gMaker.store(maker); }
