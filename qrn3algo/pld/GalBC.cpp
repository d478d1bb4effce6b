#include "GalBC.h"

#include <cmath>

#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr float kStepVolts = 0.1f;
} // namespace

GalBC::GalBC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBasePld(hdw, devicePara, ui)
{
    if (hdw != nullptr && devicePara != nullptr)
        PesOffset = 0;
}

float GalBC::EditVcc() const { return GalCfg() ? GalCfg()->Voltage1 : 0.0f; }
float GalBC::ReadVcc() const { return GalCfg() ? GalCfg()->Voltage3 : 0.0f; }
uint32_t GalBC::ActionFlags() const { return GalCfg() ? GalCfg()->SelectedOptions : 0; }

void GalBC::SetAlgoParam()
{
    PulseWidthTable = kPulseWidthUs;
    EraseTimeTable = kEraseTimeMs;
    ReadPulseTable = kReadPulseUs;
    VppVolts = ReadVolts = 0;
    EraseTime = ProgPulse = SecondPulse = 0;
    ReadPulse = 0;
    for (std::size_t i = 1; i < Pes.size(); ++i)
        Pes[i] = 0;
    if (const GalBC_CFG_STRUCT* cfg = GalCfg()) {
        BaseVoltage = cfg->Voltage2;
        PesReadPulse = static_cast<uint16_t>(cfg->PldPulseTime & 0xFFFF);
        StepSource = static_cast<int16_t>(cfg->PldMilliValue);
        SettleTime = static_cast<int16_t>(cfg->PldParam & 0xFFFF);
    }
    StepDelay = static_cast<float>(StepSource) / 1000.0f;
}

void GalBC::SetPesParam()
{
    struct Field {
        uint8_t first, width;
    };
    static constexpr Field kFields[9] = {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 2}, {34, 3}, {37, 4}, {41, 5}, {46, 5}};
    // Each read packs afresh: bits of an earlier read never stay behind.
    Pes = {};
    for (std::size_t b = 0; b < 9; ++b) {
        for (uint8_t i = 0; i < kFields[b].width; ++i) {
            const std::size_t bit = PesOffset + kFields[b].first + i;
            if (bit < PesBits.size() && (PesBits[bit] & 1) != 0)
                Pes[b] = static_cast<uint8_t>(Pes[b] | (1u << i));
        }
    }
}

short GalBC::CheckManId() { return Pes[3] == 0x20 || Pes[3] == 0x8F || Pes[3] == 0xA1 ? 0 : kGalFailed; }

short GalBC::SetAlgo5Data()
{
    if (Pes[7] > 31 || Pes[8] > 31 || Pes[6] > 13 || Pes[5] > 6 || Pes[4] > 3)
        return kGalUnknownAlgo;
    VppVolts = Pes[7] * 0.5f + 5.0f;
    ReadVolts = Pes[8] * 0.5f + 5.0f;
    ProgPulse = PulseWidthTable[Pes[6]];
    EraseTime = EraseTimeTable[Pes[5]] * 1000u;
    ReadPulse = ReadPulseTable[Pes[4]];
    return kGalOk;
}

void GalBC::SetVcp1Of(float v) { pHdw->SetVcp1(v); }
void GalBC::SetVcp2Of(float v) { pHdw->SetVcp2(v); }

void GalBC::MikroStepping(float target, void (GalBC::*set)(float))
{
    if (pHdw == nullptr)
        return;
    // Steps counted from the base (no drift of a summed float), ending on the target itself.
    const int steps =
        target >= BaseVoltage ? static_cast<int>(std::floor((target - BaseVoltage) / kStepVolts + 1e-3f)) : -1;
    for (int i = 0; i <= steps; ++i) {
        (this->*set)(BaseVoltage + static_cast<float>(i) * kStepVolts);
        WaitMs(1);
    }
    if (steps < 0 || std::fabs(BaseVoltage + static_cast<float>(steps) * kStepVolts - target) > 1e-3f) {
        (this->*set)(target);
        WaitMs(1);
    }
}

void GalBC::MikroSteppingVcp1(float target) { MikroStepping(target, &GalBC::SetVcp1Of); }
void GalBC::MikroSteppingVcp2(float target) { MikroStepping(target, &GalBC::SetVcp2Of); }

void GalBC::WaitS() { cpu.delay(static_cast<unsigned long>(StepDelay > 0 ? StepDelay : 0)); }

short GalBC::Fail(short id)
{
    if (id == static_cast<short>(galmsg::kPesRejected)) {
        ErrorInfo.ErrCode = galmsg::kPesRejected;
        ErrorInfo.ErrKind = 5;
    }
    return kGalFailed;
}

short GalBC::Read(unsigned char* map)
{
    ClearErrorInfo();
    return ReadAndVerify(kRead, map);
}

short GalBC::Verify(unsigned char* map)
{
    ClearErrorInfo();
    return ReadAndVerify(kVerify, map);
}

short GalBC::BlankCheck()
{
    ClearErrorInfo();
    return ReadAndVerify(kBlank, nullptr) < 0 ? -1 : 1;
}

short GalBC::Erase()
{
    ClearErrorInfo();
    return BulkErase();
}

short GalBC::Program(unsigned char* map)
{
    ClearErrorInfo();
    short r = (ActionFlags() & 1) != 0 ? ProgramData(map) : kGalOk;
    if (r < 0)
        return r;
    if ((ActionFlags() & 2) != 0)
        return ProgramSecurity();
    return r;
}
