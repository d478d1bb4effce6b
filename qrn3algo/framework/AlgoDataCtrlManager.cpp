#include "AlgoDataCtrlManager.h"

#include <bit>
#include <cstdint>

#include "Events.h"

namespace {

uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// One brief wait on an event handle of the record; 0 means none.
void BriefWait(int32_t handle)
{
    if (handle != 0)
        WaitForSingleObject(static_cast<QrnHandle>(handle), 1);
}

} // namespace

void AlgoDataCtrlManager::Q4ShowAdr(int address)
{
    if (pAlgoCtrlData == nullptr)
        return;
    pAlgoCtrlData->CurrentAddr = static_cast<uint32_t>(address);
    if (pAlgoCtrlData->CancelFlag.load() != 0)
        return;
    pAlgoCtrlData->AddrWaiting = 1;
    BriefWait(pAlgoCtrlData->AddrEvent.load());
}

void AlgoDataCtrlManager::PostMessage(int id, int kind)
{
    pAlgoCtrlData->MessageId = id;
    pAlgoCtrlData->MessageKind = kind;
}

void AlgoDataCtrlManager::RaiseMessage()
{
    if (pAlgoCtrlData->CancelFlag.load() != 0)
        return;
    pAlgoCtrlData->MessageWaiting = 1;
    BriefWait(pAlgoCtrlData->MessageEvent.load());
}

void AlgoDataCtrlManager::Q4ShowMessage(int id)
{
    if (pAlgoCtrlData == nullptr)
        return;
    PostMessage(id, 1);
    RaiseMessage();
}

void AlgoDataCtrlManager::Q4ShowMessage(int id, long p1)
{
    if (pAlgoCtrlData == nullptr)
        return;
    PostMessage(id, 2);
    pAlgoCtrlData->MessageParam1 = static_cast<uint32_t>(p1);
    RaiseMessage();
}

void AlgoDataCtrlManager::Q4ShowMessage(int id, long p1, long p2)
{
    if (pAlgoCtrlData == nullptr)
        return;
    PostMessage(id, 3);
    pAlgoCtrlData->MessageParam1 = static_cast<uint32_t>(p1);
    pAlgoCtrlData->MessageParam2 = static_cast<uint32_t>(p2);
    RaiseMessage();
}

void AlgoDataCtrlManager::Q4ShowMessage(int id, float p1)
{
    if (pAlgoCtrlData == nullptr)
        return;
    PostMessage(id, 4);
    pAlgoCtrlData->MessageParam1 = FloatBits(p1);
    RaiseMessage();
}

void AlgoDataCtrlManager::Q4ShowMessage(int id, float p1, float p2)
{
    if (pAlgoCtrlData == nullptr)
        return;
    PostMessage(id, 5);
    pAlgoCtrlData->MessageParam1 = FloatBits(p1);
    pAlgoCtrlData->MessageParam2 = FloatBits(p2);
    RaiseMessage();
}

int AlgoDataCtrlManager::Q4Cancel() const
{
    if (pAlgoCtrlData == nullptr)
        return 1;
    return pAlgoCtrlData->CancelFlag.load();
}
