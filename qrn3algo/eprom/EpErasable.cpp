#include "EpErasable.h"

#include "Hdw.h"
#include "HdwTiming.h"

const PinInfoRow* GetPinInfo(unsigned short code)
{
    for (const PinInfoRow* row = PinInfo; row->Key != 0; ++row) {
        if (row->Key == (code & 0xFF0))
            return row;
    }
    return nullptr;
}

int Winbond_ProgPulse(Hdw* hdw, AlgoBaseEp* algo)
{
    hdw->StartPgmImpuls();
    hdw->SetReadbackChannel(6);
    StopClock.Start();
    while (hdw->Busy() != 0) {
        if (StopClock.End() > kPulseTimeOutMs || algo->Cancel() != 0) {
            hdw->ResetEndo();
            hdw->ResetVcp2_OE();
            return 0;
        }
    }
    return 1;
}

namespace {

uint32_t EraseBase(const EP3_CFG_STRUCT* cfg, const PinInfoRow& row) { return ~cfg->LastAddr & ~(1u << row.LowBit); }

} // namespace

void Winbond_EraseSetup(Hdw* hdw, TAG_DEVICE_PARA* para, const PinInfoRow& row)
{
    const auto* cfg = static_cast<const EP3_CFG_STRUCT*>(para->CfgStruct);
    hdw->LedBusyOn();
    hdw->LoadTimerSerReg(hdw->CalcTimerWert(cfg->EraseTime));
    hdw->ConfigGndDriverReg(row.GndMask);
    hdw->SetGnd_OE();
    hdw->SetOetri();
    hdw->SetAdress((~cfg->LastAddr | 0x200u) & ~(1u << row.LowBit));
    hdw->Set_Cel();
    hdw->Set_Oel();
    hdw->SetPgmImpLOW_Activ();
    hdw->SelectPgmImpPin(static_cast<unsigned char>(row.PulsePin));
    hdw->Reset_Cel();
    hdw->SetVcp1(cfg->EraseVoltage);
    cpu.delay(10);
    hdw->ConfigVcp1DriverReg(row.Vcp1Mask);
    hdw->SetVcp1_OE();
    hdw->SetVcp2(cfg->Voltage4);
    cpu.delay(10);
    hdw->ConfigVcp2DriverReg(0);
    hdw->SetVcp2_OE();
}

short Winbond_Erase(Hdw* hdw, TAG_DEVICE_PARA* para, AlgoBaseEp* algo)
{
    if (hdw == nullptr || para == nullptr || para->CfgStruct == nullptr)
        return -1;
    const auto* cfg = static_cast<const EP3_CFG_STRUCT*>(para->CfgStruct);
    const PinInfoRow* row = GetPinInfo(cfg->AlgoOptions);
    if (row == nullptr)
        return -1;
    const uint16_t flags = cfg->AlgoOptions;
    const uint32_t base = EraseBase(cfg, *row);
    ShortT.SetDelayCount(2);
    Winbond_EraseSetup(hdw, para, *row);

    int pulses = 0;
    bool blank = false;
    bool cancelled = false;
    do {
        algo->Q4ShowMessage(kMsgErasePulse);
        hdw->SetAdress(base | 0x200u);
        hdw->ConfigVcp2DriverReg(row->Vcp2Mask | row->Vcp2Erase);
        if (!(flags & kEraseNoData)) {
            hdw->LoadDataReg(cfg->BlankValue);
            hdw->SetEndo();
        }
        ShortT.delay();
        if (Winbond_ProgPulse(hdw, algo) == 0) {
            algo->AfterReadSetup();
            return -1;
        }
        ShortT.delay();
        hdw->ResetEndo();
        hdw->ConfigVcp2DriverReg((flags & (kEraseVcp2OffAfterPulse | kEraseNoData)) ? 0 : row->Vcp2Mask);
        ShortT.delay();
        algo->Q4ShowMessage(kMsgEraseBlankRead);
        ++pulses;
        hdw->LoadDataReg(cfg->BlankValue);
        if (flags & kEraseVcp2OffAfterPulse)
            hdw->SetPgmImpHIGH_Activ();
        blank = true;
        for (uint32_t a = 0; a <= cfg->LastAddr; ++a) {
            hdw->SetAdress(a | base);
            hdw->Reset_Oel();
            const bool equal = hdw->DataIsEqual() != 0;
            hdw->Set_Oel();
            algo->ShowAdr(1, a, 0);
            if (algo->Cancel() != 0) {
                cancelled = true;
                break;
            }
            if (!equal) {
                blank = false;
                break;
            }
        }
        if (flags & kEraseVcp2OffAfterPulse)
            hdw->SetPgmImpLOW_Activ();
    } while (!blank && !cancelled && pulses < cfg->MaxErasePulses);

    hdw->ResetVcp2_OE();
    hdw->SelectPgmImpPin(0);
    hdw->Reset_Cel();
    hdw->Reset_Oel();
    short result = -1;
    if (!cancelled) {
        algo->SetActionText(kMsgEraseBlankRead);
        // Only a blank device passes; a cancelled check does not.
        result = algo->AB_BlankCheckLoop(hdw, base) == 1 ? 0 : -1;
    }
    algo->AfterReadSetup();
    return result;
}

namespace {

using namespace epstep;
using enum EpOp;
using enum EpVolt;

// clang-format off
constexpr EpStep kMxRead[] = {op(ResetEndo), op(Oetri), gnd(0x8020), v2(Read), cfg2(0x82000), w(10), op(On2),
                              w(100), op(ResetCel)};
// clang-format on
constexpr EpStep kMxAfterRead[] = {adr(0), op(Off2)};
// clang-format off
constexpr EpStep kMxProg[] = {op(Oetri), op(Timer), gnd(0x8020), v2(Prog1), cfg2(0x80000), v1(Prog2), cfg1(0x80000),
                              w(10), op(SetCel), op(SetOel), op(Low), pin(3), op(On2), op(On1), w(100)};
constexpr EpStep kMxAfterProg[] = {op(ResetEndo), op(SetCel), adr(0), v1(Read), v2(Read), w(10), op(Off1),
                                   op(Off2), op(High), op(ResetOel), op(ResetCel)};
// clang-format on
// The verify after programming powers down, waits, and reads at the read voltage.
// clang-format off
constexpr EpStep kMxVerify[] = {op(ResetEndo), op(SetCel), adr(0), v1(Read), v2(Read), w(10), op(Off1), op(Off2),
                                op(High), op(ResetOel), op(ResetCel), w(100), op(ResetEndo), op(Oetri), gnd(0x8020),
                                v2(Read), cfg2(0x82000), w(10), op(On2), w(100), op(ResetCel)};
// clang-format on

} // namespace

const EpMember kMX27C4100{"MX27C4100", 0x40000,      0x40000, EpLoop::Framework, EpFlow::ChipEnable,
                          kMxProg,     kMxAfterProg, kMxRead, kMxAfterRead,      kMxVerify,
                          {}};
