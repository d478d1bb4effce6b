#include "qrn_ser8.h"

#include <cstring>

#include "Hdw.h"
#include "HdwCtrl.h"
#include "PinDefArrays.h"

// clang-format off
const SerialCommandSet AT90SxxSCommands[1] = {{
    "R:S<W308W008W008RR08W308W008W018RR18W308W008W028RR28>",
    "R:L<WA08W007WP91RD8_>",
    "P:L<WC08W007WP91WD8_M05_>",
    "P:S<WAC8WR08W008W008M05_>",
    "R:L<W024WA1_W004WPW2RD8_>",
    "P:L<W044WA1_W004WPW2WD8_M05_>",
    "P:S<WAC8W808W008W008M10_CSH_CSL_>",
}};
// clang-format on
const char AT90SxxSProgramEnableSeq[] = "CSH_M20_CSL_M20_WAC8W538W008W008";

namespace {

namespace pos {
constexpr int Signature = 0;
constexpr int EepromRead = 1;
constexpr int EepromProgram = 2;
constexpr int LockBits = 3;
constexpr int FlashRead = 4;
constexpr int FlashProgram = 5;
constexpr int ChipErase = 6;
} // namespace pos

constexpr uint32_t kAreaFlash = 0x400;
constexpr uint32_t kAreaEeprom = 0x800;
constexpr uint32_t kAreaLock1 = 0x20;
constexpr uint32_t kAreaLock2 = 0x40;
constexpr uint16_t kErrWrongIdentity = 2362;
constexpr uint16_t kErrKindSignature = 8;
constexpr int kMsgEepromStep = 2268;
constexpr unsigned short kDriverVcp1 = 0;
constexpr unsigned short kDriverVcp2 = 1;

enum ExtraArg : unsigned short { kExtraRead = 0, kExtraProgram = 2, kExtraVerify = 3, kExtraBlank = 4 };

const TagBatch kProgramBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT90SxxS::VerifyDeviceId), 0},
    {kAreaFlash, AsBatchOperation(&AT90SxxS::ProgramDataMem), 2},
    {kAreaFlash, AsBatchOperation(&AT90SxxS::ResetEpNumber), 0},
    {kAreaFlash, AsBatchOperation(&AT90SxxS::VerifyDataMem), 0},
    {kAreaEeprom, AsBatchOperation(&AT90SxxS::ExtraMemAction), kExtraProgram},
    {kAreaEeprom, AsBatchOperation(&AT90SxxS::ExtraMemAction), kExtraVerify},
    {kAreaLock1 | kAreaLock2, AsBatchOperation(&AT90SxxS::ProgramLockBits), 0},
    {0, nullptr, 0},
};
const TagBatch kVerifyBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT90SxxS::VerifyDeviceId), 0},
    {kAreaFlash, AsBatchOperation(&AT90SxxS::VerifyDataMem), 0},
    {kAreaEeprom, AsBatchOperation(&AT90SxxS::ExtraMemAction), kExtraVerify},
    {0, nullptr, 0},
};
const TagBatch kReadBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT90SxxS::VerifyDeviceId), 0},
    {kAreaFlash, AsBatchOperation(&AT90SxxS::ReadDataMem), 0},
    {kAreaEeprom, AsBatchOperation(&AT90SxxS::ExtraMemAction), kExtraRead},
    {0, nullptr, 0},
};
const TagBatch kEraseBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT90SxxS::EraseDataMem), 1},
    {kBatchAlways, AsBatchOperation(&AT90SxxS::BlankCheckDataMem), 0},
    {kBatchAlways, AsBatchOperation(&AT90SxxS::ExtraMemAction), kExtraBlank},
    {0, nullptr, 0},
};
const TagBatch kBlankCheckBatch[] = {
    {kBatchAlways, AsBatchOperation(&AT90SxxS::VerifyDeviceId), 0},
    {kBatchAlways, AsBatchOperation(&AT90SxxS::BlankCheckDataMem), 0},
    {kBatchAlways, AsBatchOperation(&AT90SxxS::ExtraMemAction), kExtraBlank},
    {0, nullptr, 0},
};

} // namespace

AT90SxxS::AT90SxxS(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St93_Seq(hdw, devicePara, ui)
{
    if (devicePara != nullptr) {
        mpDevPara = devicePara;
        mpCfg = devicePara->CfgStruct;
    }
    pProgramBatch = kProgramBatch;
    pBlankCheckBatch = kBlankCheckBatch;
    pVerifyBatch = kVerifyBatch;
    pReadBatch = kReadBatch;
    pEraseBatch = kEraseBatch;
    pCmdTable = AT90SxxSCommands;
    mpCommands = AT90SxxSCommands;
    mCommandCount = 1;
}

uint32_t AT90SxxS::GetLogPinVcc(unsigned short driver, unsigned short pin)
{
    if (pin > kSocketPins)
        return 0;
    const GCHdwCtrl* ctrl = GetHdwCtrlClass();
    const uint32_t* table = nullptr;
    if (ctrl != nullptr)
        table = driver != 0 ? ctrl->pPinVCP2DefArray : ctrl->pPinVCP1DefArray;
    if (table == nullptr)
        table = driver != 0 ? PinVCP2DefArray : PinVCP1DefArray;
    return table[pin];
}

int AT90SxxS::Init()
{
    St93_CFG_STRUCT* cfg = mpCfg93;
    if (cfg == nullptr)
        return 0;
    // The text must end inside its field: a list of 64 characters or more is refused.
    const std::size_t length = strnlen(cfg->PinListText, sizeof cfg->PinListText);
    if (length >= sizeof cfg->PinListText)
        return 0;
    if (length == 0)
        return 1;
    for (std::size_t i = 0; i < length; ++i)
        if (cfg->PinListText[i] < '0' || cfg->PinListText[i] > '9')
            return 0;
    // Two digits at a time from the end; an odd length leaves one digit at the front.
    uint32_t mask = cfg->SerReserved;
    for (std::size_t end = length; end > 0;) {
        const std::size_t start = end >= 2 ? end - 2 : 0;
        unsigned pin = 0;
        for (std::size_t i = start; i < end; ++i)
            pin = pin * 10 + static_cast<unsigned>(cfg->PinListText[i] - '0');
        mask |= GetLogPinVcc(cfg->SetupByte, static_cast<unsigned short>(pin));
        end = start;
    }
    cfg->SerReserved = mask;
    return 1;
}

int AT90SxxS::Config()
{
    if (St93_Seq::Config() == 0 || mpCfg93 == nullptr)
        return 0;
    // This object's own descriptor, refilled from the record on every call.
    SetRegion(mpCfg93->LastAddr + 1, true, mpCfg93->ExtraMemWord, 2048);
    return 1;
}

void AT90SxxS::ReadSetup()
{
    const St93_CFG_STRUCT* cfg = mpCfg93;
    if (cfg == nullptr)
        return;
    mpHdw->LedBusyOn();
    if (cfg->SetupByte == kDriverVcp1) {
        mpHdw->ConfigVcp1DriverReg(cfg->SerReserved);
        mpHdw->ConfigVcp2DriverReg(0);
        mpHdw->SetVcp1(cfg->Voltage0);
    } else if (cfg->SetupByte == kDriverVcp2) {
        mpHdw->ConfigVcp1DriverReg(0);
        mpHdw->ConfigVcp2DriverReg(cfg->SerReserved);
        mpHdw->SetVcp2(cfg->Voltage0);
    }
    WaitMs(10);
    Apply(0);
    mpHdw->ConfigGndDriverReg(0x800);
    mpHdw->SetReadbackChannel(10);
    mpHdw->SetGnd_OE();
    mpHdw->SetVcp1_OE();
    mpHdw->SetVcp2_OE();
    mpHdw->SetXtal1();
    WaitMs(20);
    const auto* text = reinterpret_cast<const unsigned char*>(AT90SxxSProgramEnableSeq);
    Commander(nullptr, text, static_cast<unsigned char>(std::strlen(AT90SxxSProgramEnableSeq)), 0);
}

void AT90SxxS::AfterReadSetup()
{
    mpHdw->ResetXtal1();
    mpHdw->SetCs();
    mpHdw->ResetVcp1_OE();
    mpHdw->ResetVcp2_OE();
    mpHdw->LedReadyOn();
}

short AT90SxxS::VerifyDeviceId(unsigned char*, unsigned short)
{
    mReg[0] = mReg[1] = mReg[2] = 0;
    RunCommand(nullptr, pos::Signature, 0);
    const uint32_t id =
        static_cast<uint32_t>(mReg[2] & 0xFF) << 16 | static_cast<uint32_t>(mReg[1] & 0xFF) << 8 | (mReg[0] & 0xFF);
    if (mpCfg93 == nullptr || id != mpCfg93->SerDeviceId) {
        ErrorInfo.ErrExpected = mpCfg93 ? mpCfg93->SerDeviceId : 0;
        ErrorInfo.ErrRead = id;
        ErrorInfo.ErrCode = kErrWrongIdentity;
        ErrorInfo.ErrKind = kErrKindSignature;
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short AT90SxxS::ExtraMemAction(unsigned char* buffer, unsigned short argument)
{
    const St93_CFG_STRUCT* cfg = mpCfg93;
    if (cfg == nullptr)
        return kSerStepFailed;
    if (cfg->ExtraMemWord == 0)
        return kSerStepOk; // no EEPROM
    int position = pos::EepromRead;
    unsigned char mode = 0;
    switch (argument) {
    case kExtraRead:
        break;
    case kExtraProgram:
        position = pos::EepromProgram;
        mode = 3;
        break;
    case kExtraVerify:
        mode = 1;
        break;
    case kExtraBlank:
        mode = 2;
        buffer = BlankBuffer();
        break;
    default:
        return kSerStepFailed;
    }
    TagDataFrame kept{};
    GetDataFrame(&kept);
    const TagDataFrame eeprom{0, cfg->LastAddr + 1, cfg->LastAddr + cfg->ExtraMemWord};
    SetDataFrame(&eeprom);
    Q4ShowMessage(kMsgEepromStep);
    const short r = RunCommand(buffer, position, mode);
    SetDataFrame(&kept);
    return r;
}

short AT90SxxS::ProgramLockBits(unsigned char*, unsigned short)
{
    if (mpCfg93 == nullptr)
        return kSerStepFailed;
    unsigned short lock = 0xFF;
    if ((mpCfg93->SelectedOptions & kAreaLock1) != 0)
        lock &= static_cast<unsigned short>(~0x02u);
    if ((mpCfg93->SelectedOptions & kAreaLock2) != 0)
        lock &= static_cast<unsigned short>(~0x04u);
    mReg[0] = lock;
    // A failed sequence is a failed step.
    return RunCommand(nullptr, pos::LockBits, 0);
}

short AT90SxxS::ResetEpNumber(unsigned char*, unsigned short)
{
    SetEpNumber(1);
    return kSerStepOk;
}

short AT90SxxS::Program(unsigned char* buffer) { return BatchExecute(pProgramBatch, buffer, 0); }

short AT90SxxS::Read(unsigned char* buffer) { return BatchExecute(pReadBatch, buffer, 0); }

short AT90SxxS::Erase() { return BatchExecute(pEraseBatch, nullptr, 0); }

short AT90SxxS::BlankCheck() { return BatchExecute(pBlankCheckBatch, nullptr, 1) == 1 ? 1 : -1; }
