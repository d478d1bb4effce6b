#include "Gal4_18lv10.h"

#include "HdwTiming.h"

namespace q4 {

namespace {

// The fixed timing codes: program edit voltage and program pulse.
struct FixedTiming {
    float ProgramVolts;
    uint32_t ProgramUs;
};
constexpr FixedTiming kFixedTimings[] = {{16.5f, 10000}, {15.75f, 80000}, {14.5f, 40000}, {14.0f, 80000}};

} // namespace

Gal4_18lv10::Gal4_18lv10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_16_20lv8(hardware, deviceParameters, algorithmData)
{
    SetGeometry({96, 20, 255, 36, 96, 58, 64, 44}, 255, 255);
}

void Gal4_18lv10::SetGeometry(const GalGeometry& geometry, uint32_t view, uint32_t end)
{
    if (!HasDevice())
        return;
    mGeo = geometry;
    SetRangeWords(view, end);
}

short Gal4_18lv10::FixedOrPesTiming(unsigned char code, std::initializer_list<unsigned char> pesCodes)
{
    mReadVedit = 12.0f;
    mReadPulse = 10;
    mPesReadPulse = 100;
    mErasePulse = 100000;
    if (code < std::size(kFixedTimings)) {
        mProgramVedit = kFixedTimings[code].ProgramVolts;
        mProgramPulse = kFixedTimings[code].ProgramUs;
        return 0;
    }
    for (unsigned char c : pesCodes) {
        if (c == code) {
            TakePesTiming();
            return 0;
        }
    }
    return -3;
}

short Gal4_18lv10::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {0x50}, {0x51}, 45, 3455);
}

void Gal4_18lv10::SetJedecArchive(const unsigned char* bits)
{
    if (!mJd)
        return;
    for (int i = 0; i < mGeo.ArchLength; ++i)
        mJd->SetFuse_H(static_cast<short>(ArchFuse(i)), 1, bits + i);
}

void Gal4_18lv10::GetJedecArchive(unsigned char* bits)
{
    if (!mJd)
        return;
    for (int i = 0; i < mGeo.ArchLength; ++i)
        mJd->GetFuse_H(static_cast<short>(ArchFuse(i)), 1, bits + i);
}

short Gal4_18lv10::ReadDeviceRow(short row, unsigned char* bits, short length)
{
    WaitTd();
    if (length < 0 || static_cast<std::size_t>(length) > kGalRowBuffer)
        return -1;
    if (row == mGeo.ArchRow)
        mPins->SetArch();
    else
        mPins->SetRag(row);
    WaitTd();
    const int pulse = mPins->DoSTRPuls();
    WaitTd();
    if (pulse == 0)
        mPins->CLkDataIn(bits, length);
    mPins->ResetArch();
    return pulse != 0 ? -1 : 0;
}

short Gal4_18lv10::WritetoDeviceRow(short row, unsigned char* bits, short length)
{
    WaitTd();
    const bool arch = row == mGeo.ArchRow;
    if (arch)
        mPins->SetArch();
    else
        mPins->SetRag(row);
    WaitTd();
    mPins->CLkDataOut(bits, length);
    WaitTd();
    // The address goes in again behind the data.
    if (!arch) {
        mPins->SetRag(row);
        WaitTd();
    }
    mPins->SetP_V();
    WaitTd();
    const int pulse = mPins->DoSTRPuls();
    WaitTd();
    mPins->ResetP_V();
    mPins->ResetArch();
    return pulse != 0 ? -1 : 0;
}

short Gal4_18lv10::EnterEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.SetTDdelay(mTdMs);
    p.SetVccp(0);
    p.SetVedit(0);
    p.DisChargeVCCP();
    p.DisChargeVedit();
    p.EnableOeGND();
    p.DisableEnOutp();
    p.EnableDirComp();
    p.DisableOP();
    p.DisableUP();
    p.ResetEnlvpp();
    p.ResetLvpp();
    p.SelectSTRImpPin(1);
    p.DisableOeVCCP();
    p.SetVccp(pCfg->Voltage0);
    p.DisableOeVedit();
    p.SetSTRImpHIGH_Activ();
    p.ResetPessave();
    p.ResetP_V();
    p.ResetArch();
    p.ResetBe();
    p.ResetClr();
    p.ResetAndBe();
    p.ResetSdin();
    p.ResetSclk();
    p.EnableDirLs();
    p.EnableEnOutp();
    p.SetVedit(mBaseVedit);
    cpu.delay(20);
    p.EnableOeVCCP();
    WaitMs(mPowerUpMs);
    cpu.delay(1);
    p.SetSTRImpLOW_Activ();
    WaitTd();
    p.EnableOeVedit();
    WaitTd();
    p.ConfigLogicPinsMode(1);
    p.EnableOP();
    p.EnableUP();
    WaitTd();
    return 0;
}

short Gal4_18lv10::ExitEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.ResetSdin();
    p.ResetSclk();
    p.ResetP_V();
    if (!DrivesEnOutp())
        p.ResetPessave();
    p.DisableOP();
    p.DisableUP();
    p.ConfigLogicPins();
    if (DrivesEnOutp()) {
        p.DisableEnOutp();
        p.EnableDirComp();
    }
    WaitTd();
    p.SetVedit(mBaseVedit);
    cpu.delay(10);
    p.DisChargeVedit();
    WaitTd();
    cpu.delay(10);
    p.DisChargeVedit();
    cpu.delay(10);
    p.DisableOeVedit();
    p.SetVedit(0);
    p.DisChargeVedit();
    WaitTd();
    cpu.delay(10);
    p.DisableOeVCCP();
    WaitTd();
    cpu.delay(1);
    p.SetVccp(0);
    p.DisChargeVCCP();
    cpu.delay(10);
    p.EnableOP();
    p.EnableUP();
    WaitTd();
    if (!DrivesEnOutp())
        cpu.delay(100);
    p.SetSTRImpHIGH_Activ();
    return 0;
}

short Gal4_18lv10::BulkEraseProg()
{
    GAL_HDWInterface& p = *mPins;
    WaitTd();
    if (DrivesEnOutp())
        p.EnableEnOutp();
    p.EnableOP();
    p.EnableUP();
    p.ResetSdin();
    p.ResetSclk();
    WaitTd();
    p.ResetP_V();
    p.ResetPessave();
    p.ResetAndBe();
    p.ResetArch();
    p.ResetBe();
    p.ResetClr();
    WaitTd();
    // All five erase lines with P/V for one erase pulse.
    p.SetPessave();
    p.SetAndBe();
    p.SetArch();
    p.SetBe();
    p.SetClr();
    p.SetP_V();
    WaitTd();
    p.InitSTRPuls(mErasePulse);
    const int pulse = p.DoSTRPuls();
    WaitTd();
    p.ResetP_V();
    p.ResetPessave();
    p.ResetAndBe();
    p.ResetArch();
    p.ResetBe();
    p.ResetClr();
    WaitTd();
    if (DrivesEnOutp()) {
        p.DisableOP();
        p.DisableUP();
        p.DisableEnOutp();
        p.EnableDirComp();
    } else {
        p.EnableUP();
        p.DisableOP();
    }
    WaitTd();
    p.SetVedit(mBaseVedit);
    p.DisChargeVedit();
    WaitTd();
    p.DisableOeVedit();
    WaitTd();
    p.EnableOeVedit();
    WaitTd();
    p.SetVedit(mProgramVedit);
    WaitTd();
    p.EnableOP();
    p.EnableUP();
    if (DrivesEnOutp()) {
        p.EnableDirLs();
        p.EnableEnOutp();
    }
    WaitTd();
    return pulse != 0 ? -1 : 0;
}

// ---- 22LV10, 20RA10, 20XV10 -------------------------------------------------------------------

Gal4_22lv10::Gal4_22lv10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_18lv10(hardware, deviceParameters, algorithmData)
{
    SetGeometry({132, 20, 255, 44, 132, 58, 64, 44}, 44, 255);
}

short Gal4_22lv10::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {0x48}, {0x49}, 45, 5807);
}

Gal4_20RA10::Gal4_20RA10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_18lv10(hardware, deviceParameters, algorithmData)
{
    SetGeometry({80, 10, 255, 40, 80, 58, 64, 40}, 60, 60);
}

short Gal4_20RA10::SetAlgoData(unsigned char algorithmCode) { return FixedOrPesTiming(algorithmCode, {5}); }

short Gal4_20RA10::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {0x60, 0x61}, {}, 0, 0);
}

Gal4_20XV10::Gal4_20XV10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_18lv10(hardware, deviceParameters, algorithmData)
{
    SetGeometry({40, 31, 255, 40, 40, 58, 40, 44}, 60, 60);
}

short Gal4_20XV10::SetAlgoData(unsigned char algorithmCode) { return FixedOrPesTiming(algorithmCode, {}); }

short Gal4_20XV10::CheckDeviceAndMiser(unsigned char deviceCode) { return AcceptCodes(deviceCode, {0x65}, {}, 0, 0); }

int Gal4_20XV10::ArchFuse(int bit) const
{
    // Bit 0 is fuse 1630; then three runs of five upwards from 1620, 1610 and 1600, and three
    // downwards from 1629, 1619 and 1609.
    if (bit == 0)
        return 1630;
    const int run = (bit - 1) / 5, k = (bit - 1) % 5;
    return run < 3 ? 1620 - 10 * run + k : 1629 - 10 * (run - 3) - k;
}

// ---- 26V12 type -------------------------------------------------------------------------------

Gal4_26v12::Gal4_26v12(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_18lv10(hardware, deviceParameters, algorithmData)
{
    SetGeometry({150, 48, 255, 52, 150, 58, 64, 52}, 52, 255);
}

short Gal4_26v12::SetAlgoData(unsigned char algorithmCode) { return FixedOrPesTiming(algorithmCode, {5, 21, 37}); }

short Gal4_26v12::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {0x5C}, {0x5D}, 53, 7799);
}

void Gal4_26v12::DoUPOPs()
{
    mPins->DisableOP();
    mPins->EnableUP();
}

void Gal4_26lv12::DoUPOPs()
{
    mPins->DisableOP();
    mPins->DisableUP();
}

short Gal4_26v12::EnterEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.SetTDdelay(mTdMs);
    p.SetVccp(0);
    p.SetVedit(0);
    p.DisChargeVCCP();
    p.DisChargeVedit();
    p.EnableOeGND();
    p.ResetPessave();
    p.ResetP_V();
    DoUPOPs();
    p.ResetEnlvpp();
    p.ResetLvpp();
    p.SelectSTRImpPin(1);
    p.DisableOeVCCP();
    p.SetVccp(pCfg->Voltage0);
    p.DisableOeVedit();
    p.ResetArch();
    p.ResetBe();
    p.ResetClr();
    p.ResetAndBe();
    p.ResetSdin();
    p.ResetSclk();
    p.SetSTRImpLOW_Activ();
    p.SetVedit(mBaseVedit);
    cpu.delay(20);
    p.EnableOeVCCP();
    WaitMs(mPowerUpMs);
    cpu.delay(1);
    WaitTd();
    p.EnableOeVedit();
    WaitTd();
    p.ConfigLogicPinsMode(1);
    p.EnableOP();
    p.EnableUP();
    WaitTd();
    return 0;
}

Gal4_26cv12::Gal4_26cv12(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_26v12(hardware, deviceParameters, algorithmData)
{
    SetGeometry({122, 24, 255, 52, 122, 58, 64, 52}, 52, 255);
}

short Gal4_26cv12::CheckDeviceAndMiser(unsigned char deviceCode)
{
    return AcceptCodes(deviceCode, {0x58}, {0x59}, 53, 6343);
}

} // namespace q4
