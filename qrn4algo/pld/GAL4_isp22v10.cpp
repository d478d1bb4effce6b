#include "GAL4_isp22v10.h"

#include <array>

#include "HdwTiming.h"

namespace q4 {

namespace {

constexpr std::size_t kCommandBits = 5;
constexpr short kSecurityRow = 61;
// The JEDEC geometry row of the 22V10 with its signature.
constexpr int kMapOf22v10WithUes = 40038;
constexpr int kArchFirstFuse = 5808;

} // namespace

GAL4_isp22v10::GAL4_isp22v10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Gal4_16_20lv8(hardware, deviceParameters, algorithmData)
{
    if (hardware != nullptr && deviceParameters != nullptr) {
        mGeo = {132, 20, 255, 44, 8, 0, 64, 44};
        SetRangeWords(44, 255);
    }
}

short GAL4_isp22v10::SetAlgoData(unsigned char)
{
    mReadVedit = 5.0f;
    mReadPulse = 30;
    mPesReadPulse = 100;
    mErasePulse = 100000;
    mProgramPulse = 80000;
    return 0;
}

short GAL4_isp22v10::CheckDeviceAndMiser(unsigned char deviceCode) { return AcceptCodes(deviceCode, {8}, {}, 0, 0); }

void GAL4_isp22v10::DoClktoLoadCmd()
{
    GAL_HDWInterface& p = *mPins;
    p.ResetSclk();
    WaitTd();
    p.SetClr();
    p.SetSdin();
    WaitTd();
    p.SetSclk();
    WaitTd();
    p.ResetSclk();
    WaitTd();
    p.ResetClr();
    p.ResetSdin();
    WaitTd();
}

void GAL4_isp22v10::SetCommand(const char* command)
{
    GAL_HDWInterface& p = *mPins;
    p.ResetClr();
    p.ResetSdin();
    p.ResetSclk();
    WaitTd();
    std::array<unsigned char, kCommandBits> bits{};
    for (std::size_t i = 0; i < kCommandBits && command[i] != '\0'; ++i)
        bits[i] = command[i] == '1' ? 1 : 0;
    p.CLkDataOut(bits.data(), static_cast<short>(bits.size()));
    WaitTd();
    DoClktoLoadCmd();
    p.ResetClr();
    p.ResetSdin();
    p.ResetSclk();
}

short GAL4_isp22v10::ReadDeviceRow(short row, unsigned char* bits, short length)
{
    WaitTd();
    if (length < 0 || static_cast<std::size_t>(length) > kGalRowBuffer)
        return -1;
    GAL_HDWInterface& p = *mPins;
    SetCommand(ispcmd::kReadStart);
    p.SetSclk();
    WaitTd();
    p.ResetSclk();
    WaitTd();
    cpu.delay(mReadPulse); // the read pulse counts in milliseconds here
    p.SetSclk();
    WaitTd();
    p.ResetSclk();
    WaitTd();
    if (row == mGeo.ArchRow) {
        SetCommand(ispcmd::kArchData);
    } else {
        SetCommand(ispcmd::kRowData);
        p.SetRag(row);
    }
    WaitTd();
    p.CLkDataIn(bits, length);
    DoClktoLoadCmd();
    return 0;
}

short GAL4_isp22v10::PulseCommand(unsigned long microseconds)
{
    GAL_HDWInterface& p = *mPins;
    SetCommand(ispcmd::kProgramPulse);
    p.ResetClr();
    p.ResetSdin();
    p.ResetSclk();
    p.InitSTRPuls(microseconds);
    const int pulse = p.DoSTRPuls();
    WaitTd();
    return pulse != 0 ? -1 : 0;
}

short GAL4_isp22v10::WritetoDeviceRow(short row, unsigned char* bits, short length)
{
    WaitTd();
    if (row == mGeo.ArchRow) {
        SetCommand(ispcmd::kArchData);
    } else {
        SetCommand(ispcmd::kRowData);
        mPins->SetRag(row);
    }
    WaitTd();
    mPins->CLkDataOut(bits, length);
    DoClktoLoadCmd();
    return PulseCommand(mProgramPulse);
}

short GAL4_isp22v10::BulkEraseProg()
{
    WaitTd();
    const short result = PulseCommand(mErasePulse);
    WaitTd();
    return result;
}

short GAL4_isp22v10::ProgramGALSecurity()
{
    SetEpNumber(1);
    if (!mPins || EditInit(1) != 0)
        return Fail(gal4msg::kDeviceRefused);
    const short result = WritetoDeviceRow(kSecurityRow, nullptr, 0);
    ExitEditMode();
    SetEpNumber(0);
    return result;
}

short GAL4_isp22v10::EnterEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.SetTDdelay(mTdMs);
    p.ResetEnlvpp();
    p.ResetLvpp();
    p.SetVccp(0);
    p.SetVedit(0);
    p.DisChargeVCCP();
    p.DisChargeVedit();
    p.EnableOeGND();
    p.DisableOeVCCP();
    p.SetVccp(pCfg->Voltage0);
    cpu.delay(10);
    p.ResetSdin();
    p.ResetSclk();
    p.EnableOeVCCP();
    WaitMs(mPowerUpMs);
    cpu.delay(1);
    WaitTd();
    return 0;
}

short GAL4_isp22v10::ExitEditMode()
{
    GAL_HDWInterface& p = *mPins;
    p.ResetSdin();
    p.ResetSclk();
    p.DisableOeVCCP();
    cpu.delay(100);
    return 0;
}

// ---- InSystem22v10 ----------------------------------------------------------------------------

InSystem22v10::InSystem22v10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_isp22v10(hardware, deviceParameters, algorithmData)
{
    if (hardware != nullptr && deviceParameters != nullptr) {
        mJd = std::make_unique<JD_io>(kMapOf22v10WithUes);
        mGeo.PesRow = 58;
        mGeo.PesLength = 64;
    }
}

std::unique_ptr<GAL_HDWInterface> InSystem22v10::MakePins() { return std::make_unique<GAL_isp22V10HDWInterface>(pHdw); }

void InSystem22v10::SetJedecArchive(const unsigned char* bits)
{
    if (!mJd)
        return;
    for (int i = 0; i < mGeo.ArchLength; ++i)
        mJd->SetFuse_H(static_cast<short>(kArchFirstFuse + (i ^ 1)), 1, bits + i);
}

void InSystem22v10::GetJedecArchive(unsigned char* bits)
{
    if (!mJd)
        return;
    for (int i = 0; i < mGeo.ArchLength; ++i)
        mJd->GetFuse_H(static_cast<short>(kArchFirstFuse + (i ^ 1)), 1, bits + i);
}

} // namespace q4
