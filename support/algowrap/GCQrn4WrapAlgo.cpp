#include "GCQrn4WrapAlgo.h"

#include <atomic>

namespace {
// A Q4 maker hands its algorithm GCHdwCtrl::GetQ4HdwPointer(), the Q4 hardware object of the
// programmer control (native, or behind the Q3 emulation); the program has no Q4 factory yet.
std::atomic<AlgoMaker> gMaker{nullptr};
} // namespace

GCQrn4WrapAlgo::GCQrn4WrapAlgo(TAG_GLOBAL_ALGOCTRL_DATA *ctrl, TAG_UI_ALGODATA_QRN3 *ui, TAG_DEVICE_PARA *device)
    : GCQrnWrapAlgoBase(ctrl, ui, device, gMaker.load())
{
}

void GCQrn4WrapAlgo::SetAlgoMaker(AlgoMaker maker) { gMaker.store(maker); }
