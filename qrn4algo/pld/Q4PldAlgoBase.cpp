#include "Q4PldAlgoBase.h"

#include <algorithm>

#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "RecordHandle.h"

namespace q4 {

bool PldMapFits(const Gal4_GAL_CFG_STRUCT& record, const TAG_UI_ALGODATA_QRN3* ui, uint32_t need)
{
    return record.LastAddr >= need && (ui == nullptr || ui->BufSize <= 0 || static_cast<uint32_t>(ui->BufSize) >= need);
}

void BindPldMap(JD_io& io, unsigned char* map, const AlgoBaseStdBuf& algo, const TAG_UI_ALGODATA_QRN3* ui,
                uint32_t need)
{
    std::size_t length = need;
    if (map != nullptr && ui != nullptr && ui->BufSize > 0 && map == algo.CurrentData())
        length = static_cast<std::size_t>(ui->BufSize);
    io.JD_init(map, length);
}

Q4PldAlgoBase::Q4PldAlgoBase(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Qrn4AlgoBase(hardware, deviceParameters, algorithmData)
{
    if (hardware != nullptr && deviceParameters != nullptr) {
        pHdw = hardware;
        mJd = std::make_unique<JD_io>(static_cast<int>(deviceParameters->AlgoNumber));
    }
    if (deviceParameters != nullptr && algorithmData != nullptr) {
        pCfg = CfgRecordAs<Gal4_GAL_CFG_STRUCT>(deviceParameters->CfgStruct);
        if (pCfg != nullptr)
            pCfg->Gal4Reserved = algorithmData->DefWord1;
    }
}

short Q4PldAlgoBase::Read()
{
    const short r = Qrn4AlgoBase::Read();
    if (r != 0 || pCfg == nullptr)
        return r;
    const unsigned char empty = PldEmptyValue(*pCfg, true);
    // Fuse numbers between the architecture and the user signature that the device lacks.
    unsigned char* map = CurrentData();
    if (map != nullptr && mJd && mJd->GetSignLength() != 0 && mJd->JD_get_UESfuses() > 0) {
        const auto ues = static_cast<uint32_t>(std::max<short>(mJd->JD_get_UESStart(), 0));
        for (uint32_t f = ArchFusesEnd(); f < ues && f < pCfg->LastAddr; ++f)
            map[f] = empty;
    }
    DefineRangeTail(pCfg->LastAddr, empty);
    return r;
}

uint32_t Q4PldAlgoBase::FusesNeeded() const
{
    uint32_t need = ArchFusesEnd();
    if (mJd && mJd->GetSignLength() != 0 && mJd->JD_get_UESfuses() > 0)
        need = std::max<uint32_t>(need, static_cast<uint32_t>(mJd->JD_get_UESStart() + mJd->JD_get_UESfuses()));
    return need;
}

bool Q4PldAlgoBase::MayMakePins() const
{
    return pCfg != nullptr && pHdw != nullptr && mJd && PldMapFits(*pCfg, pUiData, FusesNeeded());
}

void Q4PldAlgoBase::EnableSupplies()
{
    pHdw->EnableVCPs();
    pHdw->EnableCPD01();
}

void Q4PldAlgoBase::BindMap(unsigned char* map) { BindPldMap(*mJd, map, *this, pUiData, FusesNeeded()); }

void Q4PldAlgoBase::WaitMs(float ms)
{
    const auto whole = static_cast<unsigned long>(ms);
    if (whole != 0)
        cpu.delay(whole);
}

void Q4PldAlgoBase::SetRangeWords(uint32_t view, uint32_t end)
{
    if (pUiData == nullptr || pUiData->ActiveRange >= kBufferRangeCount)
        return;
    pUiData->Range[pUiData->ActiveRange].ViewDevEnd = view;
    pUiData->Range[pUiData->ActiveRange].DevEnd = end;
}

void Q4PldAlgoBase::Setup()
{
    if (mPowered != 0)
        ShutDown();
    pHdw->LedBusyOn();
    pHdw->EnableOeGND();
    cpu.delay(100);
    PowerOn();
    mPowered = 1;
}

void Q4PldAlgoBase::ShutDown()
{
    if (mPowered == 0)
        return;
    PowerOff();
    pHdw->DisableOeGND();
    mPowered = 0;
    cpu.delay(40);
    pHdw->LedReadyOn();
}

} // namespace q4
