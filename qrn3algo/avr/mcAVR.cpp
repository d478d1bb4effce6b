#include "mcAVR.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr McAvrDevice kMcATmega8515{&avrfuse::kATmega8515, 0x0800, 0xD9E1, 0xFFFF, 0x003F};
constexpr McAvrDevice kMcATmega8515Serial{&avrfuse::kATmega8515, 0x0800, 0xD9E1, 0xDFFF, 0x003F};
constexpr McAvrDevice kMcATmega8{&avrfuse::kATmega8, 0x0800, 0xD9E1, 0xFFFF, 0x003F};
constexpr McAvrDevice kMcATmega8Serial{&avrfuse::kATmega8, 0x0800, 0xD9E1, 0xDFFF, 0x003F};
constexpr McAvrDevice kMcATmega16{&avrfuse::kATmega16, 0x0800, 0x99E1, 0xFFFF, 0x003F};
constexpr McAvrDevice kMcATmega16Serial{&avrfuse::kATmega16, 0x0800, 0x99E1, 0xDFFF, 0x003F};

static_assert(avrfuse::ComposeFuses(avrfuse::kATmega16, 0x841000, 1, 0) == 0x99E1);

} // namespace

void mcAlgo::ActionMessage(unsigned short id)
{
    if (id == LastActionMsg)
        return;
    McuCtrlManager.Q4ShowMessage(id);
    LastActionMsg = id;
}

mcAVR_Algo::mcAVR_Algo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const McAvrDevice* device)
    : mcAlgo(hdw, devicePara, ui), pHdw(hdw),
      pCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr), pDevice(device)
{
}

mcAVR_Algo::~mcAVR_Algo() { ShutDown(); }

int mcAVR_Algo::Init()
{
    if (pCfg != nullptr && pHdw != nullptr) {
        if (BindWalk(pCfg->DataWidth, pCfg->LastAddr) == 0)
            return 0;
        CreateHDWInterface(pHdw);
    }
    if (pPins == nullptr || pStrategy == nullptr)
        return 0;
    pPins->Initialize(&pCfg->Hdw);
    pStrategy->Initialize(pPins.get(), pCfg);
    pStrategy->SetCancelSource(&McuCtrlManager);
    return 1;
}

void mcAVR_Algo::CreateHDWInterface(McuHdw* hdw)
{
    pPins.reset();
    pPins = CreateAvrHdwInterface(pCfg->AdapterSelect, hdw, AvrAlgoLine::Second);
}

void mcAVR_Algo::Setup()
{
    if (Powered != 0)
        ShutDown();
    pPins->LedBusyOn();
    pStrategy->PowerOn();
    Powered = 1;
}

void mcAVR_Algo::ShutDown()
{
    if (Powered == 0 || pPins == nullptr || pStrategy == nullptr)
        return;
    pStrategy->PowerOff();
    pPins->LedReadyOn();
    Powered = 0;
    // The device is off when the action returns, not when the buffer next fills.
    pHdw->EndKrnlOperation();
}

bool mcAVR_Algo::StartFrame()
{
    // A walk that a previous action of this object ran to its end starts again.
    if (GetEpNumber() == 0)
        SetEpNumber(1);
    Status = 0;
    Setup();
    if (Status == 0)
        CheckSignature();
    if (Status == 0)
        ReadConfigBits();
    return Status == 0;
}

short mcAVR_Algo::Finish()
{
    ShutDown();
    if (Status > 0) {
        Err().ErrKind = 9;
        Err().ErrCode = static_cast<uint16_t>(Status);
        Status = -1;
    }
    return Status;
}

// ---- actions --------------------------------------------------------------------

short mcAVR_Algo::Read(unsigned char* buffer)
{
    if (pStrategy == nullptr || pPins == nullptr || buffer == nullptr)
        return -1;
    if (StartFrame()) {
        AddrManager.SetNextAddr();
        if ((pCfg->AvrOffered & avropt::kFlash) != 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
            ReadFLASH(buffer);
        }
        if (Status == 0 && (pCfg->AvrOffered & avropt::kEeprom) != 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            ReadEEPROM(buffer);
        }
        if (Status == 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kFuses);
            UpdateOptions();
        }
    }
    return Finish();
}

short mcAVR_Algo::Program(unsigned char* buffer)
{
    if (pStrategy == nullptr || pPins == nullptr || buffer == nullptr)
        return -1;
    if (GetEpNumber() == 0)
        SetEpNumber(1);
    const unsigned short position = GetEpNumber();
    const uint32_t sel = pCfg->AvrSelected;
    auto memories = [&](bool program) {
        if ((sel & avropt::kFlash) != 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
            program ? ProgramFLASH(buffer) : VerifyFLASH(buffer);
        } else {
            NullLoopFlash();
        }
        if (Status != 0)
            return;
        if ((sel & avropt::kEeprom) != 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            program ? ProgramEEPROM(buffer) : VerifyEEPROM(buffer);
        } else {
            NullLoopEEPROM();
        }
    };
    if (StartFrame()) {
        SaveCalibrationByte(buffer);
        // A calibration byte that could not be read is not programmed as if it had been.
        if (Status == 0) {
            AddrManager.SetNextAddr();
            memories(true);
        }
        if (Status == 0) {
            SetEpNumber(position);
            AddrManager.SetNextAddr();
            ActionMessage(avrmsg::kVerify);
            memories(false);
        }
        if (Status == 0) {
            ActionMessage(avrmsg::kProgram);
            ProgrConfigBits();
        }
        if (Status == 0)
            ReadConfigBits();
        if (Status == 0) {
            ActionMessage(avrmsg::kVerify);
            VerifyConfigBits();
        }
    }
    return Finish();
}

void mcAVR_Algo::ConfigStepAfterMemories(void (mcAVR_Algo::*step)())
{
    TAG_ALGO_ERRORINFO& e = Err();
    if (e.ErrWord != 0 && e.ErrAddr > pCfg->LastAddr)
        return;
    e.ErrAddr = pCfg->LastAddr + 1;
    SetEpNumber(1);
    (this->*step)();
}

short mcAVR_Algo::Verify(unsigned char* buffer)
{
    if (pStrategy == nullptr || pPins == nullptr || buffer == nullptr)
        return -1;
    if (StartFrame()) {
        const uint32_t sel = pCfg->AvrSelected;
        const bool resumed = Err().ErrWord != 0;
        AddrManager.SetNextAddr();
        if ((sel & avropt::kFlash) != 0) {
            if (!resumed || Err().ErrAddr <= pCfg->FlashLastAddr) {
                McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
                VerifyFLASH(buffer);
            }
        } else if (!resumed) {
            NullLoopFlash();
        }
        if (Status == 0 && (sel & avropt::kEeprom) != 0 && (!resumed || Err().ErrAddr < pCfg->LastAddr)) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            VerifyEEPROM(buffer);
        }
        if (Status == 0)
            ConfigStepAfterMemories(&mcAVR_Algo::VerifyConfigBits);
    }
    return Finish();
}

short mcAVR_Algo::BlankCheck()
{
    if (pStrategy == nullptr || pPins == nullptr)
        return -1;
    if (StartFrame()) {
        const bool resumed = Err().ErrWord != 0;
        AddrManager.SetNextAddr();
        if (!resumed || Err().ErrAddr < pCfg->LastAddr - pCfg->EepromLastAddr) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
            BCheckFLASH();
        }
        if (Status == 0 && (!resumed || Err().ErrAddr < pCfg->LastAddr)) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            BCheckEEPROM();
        }
        if (Status == 0)
            ConfigStepAfterMemories(&mcAVR_Algo::BCheckConfigBits);
    }
    return Finish();
}

short mcAVR_Algo::Erase()
{
    if (pStrategy == nullptr || pPins == nullptr)
        return -1;
    Err().ErrWord = 0;
    if (StartFrame()) {
        const unsigned short e = GetEESAVEBit();
        if ((pCfg->AvrOffered & avropt::kEesave) != 0 && (e & FuseValue) != 0) {
            if (LockValue != 0)
                pStrategy->EraseChip();
            if (Status == 0)
                pStrategy->ProgrFuseBits(static_cast<unsigned short>(~(FuseValue & ~e)));
        }
        if (Status == 0)
            pStrategy->EraseChip();
        if (Status == 0)
            EraseFuseBits();
        ShutDown();
        if (Status == 0) {
            ActionMessage(avrmsg::kBlankCheck);
            if (BlankCheck() != 0) {
                if (Err().ErrKind != 9)
                    Err().ErrKind = 0;
                Status = -1;
            }
        }
    }
    return Finish();
}

// ---- passes ---------------------------------------------------------------------

void mcAVR_Algo::BeginPass(bool flash, bool write)
{
    if (write)
        flash ? pStrategy->SetMode_WriteFLASH() : pStrategy->SetMode_WriteEEPROM();
    else
        flash ? pStrategy->SetMode_ReadFLASH() : pStrategy->SetMode_ReadEEPROM();
}

uint8_t mcAVR_Algo::ReadByte(bool flash, unsigned long a)
{
    return flash ? pStrategy->ReadDataByteFLASH(a) : pStrategy->ReadDataByteEEPROM(a);
}

void mcAVR_Algo::WriteByte(bool flash, unsigned long a, uint8_t d)
{
    flash ? pStrategy->WriteDataByteFLASH(a, d) : pStrategy->WriteDataByteEEPROM(a, d);
}

void mcAVR_Algo::CommitPage(bool flash, unsigned long a)
{
    flash ? pStrategy->WritePageFLASH(a) : pStrategy->WritePageEEPROM(a);
}

void mcAVR_Algo::Pass(bool flash, AvrPass pass, unsigned char* buffer)
{
    RunAvrMemoryPass({AddrManager, McuCtrlManager, Status, Err(), *pCfg}, *this, flash, pass, buffer);
}

void mcAVR_Algo::ReadFLASH(unsigned char* buffer) { Pass(true, AvrPass::Read, buffer); }
void mcAVR_Algo::VerifyFLASH(unsigned char* buffer) { Pass(true, AvrPass::Verify, buffer); }
void mcAVR_Algo::BCheckFLASH() { Pass(true, AvrPass::Blank, nullptr); }
void mcAVR_Algo::ProgramFLASH(unsigned char* buffer) { Pass(true, AvrPass::Program, buffer); }
void mcAVR_Algo::ReadEEPROM(unsigned char* buffer) { Pass(false, AvrPass::Read, buffer); }
void mcAVR_Algo::VerifyEEPROM(unsigned char* buffer) { Pass(false, AvrPass::Verify, buffer); }
void mcAVR_Algo::BCheckEEPROM() { Pass(false, AvrPass::Blank, nullptr); }
void mcAVR_Algo::ProgramEEPROM(unsigned char* buffer) { Pass(false, AvrPass::Program, buffer); }
void mcAVR_Algo::NullLoopFlash() { SkipAvrFlash(AddrManager, pCfg->FlashLastAddr); }
void mcAVR_Algo::NullLoopEEPROM() { SkipAvrEeprom(AddrManager); }

// ---- configuration bits ----------------------------------------------------------

void mcAVR_Algo::CheckSignature()
{
    if (pCfg->DeviceCode == 0)
        return;
    SignatureRead = pStrategy->ReadSignature();
    const uint32_t expected = pCfg->DeviceCode & 0xFFFFFF;
    if (Status == 0 && SignatureCheck != 0 && SignatureRead != expected) {
        Err().ErrExpected = expected;
        Err().ErrRead = SignatureRead;
        Err().ErrKind = 2;
        Err().ErrCode = 1;
        SignatureCheck = 0;
        Status = -1;
    }
}

void mcAVR_Algo::ReadConfigBits()
{
    FuseValue = static_cast<uint16_t>(~pStrategy->ReadFuseBits() & fuseBitsReserved());
    if (Status != 0)
        return;
    LockValue = static_cast<uint16_t>(~pStrategy->ReadLockBits() & lockBitsReserved());
}

void mcAVR_Algo::ProgrConfigBits()
{
    McuCtrlManager.Q4ShowMessage(avrmsg::kFuseBits);
    pStrategy->ProgrFuseBits(static_cast<unsigned short>(~fuseBitsFromOptions()));
    if (Status != 0)
        return;
    McuCtrlManager.Q4ShowMessage(avrmsg::kLockBits);
    pStrategy->ProgrLockBits(static_cast<unsigned short>(~lockBitsFromOptions()));
}

void mcAVR_Algo::VerifyConfigBits()
{
    McuCtrlManager.Q4ShowMessage(avrmsg::kFuseBits);
    if (!FuseMatches(fuseBitsFromOptions(), FuseValue))
        return;
    McuCtrlManager.Q4ShowMessage(avrmsg::kLockBits);
    FuseMatches(lockBitsFromOptions(), LockValue);
}

void mcAVR_Algo::BCheckConfigBits()
{
    McuCtrlManager.Q4ShowMessage(avrmsg::kLockBits);
    FuseMatches(0, LockValue);
}

void mcAVR_Algo::SaveCalibrationByte(unsigned char* buffer)
{
    if ((pCfg->AvrSelected & avropt::kCalibration) == 0)
        return;
    const uint8_t clock = pCfg->FuseField2;
    const unsigned char index = clock >= 1 && clock <= 4 ? static_cast<unsigned char>(clock - 1) : 0;
    CalibrationByte = pStrategy->ReadCalibrationByte(index);
    if (pStdUiData->BufSize <= 0 || pCfg->CalibOffset < static_cast<uint32_t>(pStdUiData->BufSize))
        buffer[pCfg->CalibOffset] = CalibrationByte;
}

unsigned short mcAVR_Algo::GetEESAVEBit() { return pDevice != nullptr ? pDevice->eesave : 0; }
unsigned short mcAVR_Algo::fuseBitsDefault() { return pDevice != nullptr ? pDevice->fuseDefault : 0xFFFF; }
unsigned short mcAVR_Algo::fuseBitsReserved() { return pDevice != nullptr ? pDevice->fuseReserved : 0xFFFF; }
unsigned short mcAVR_Algo::lockBitsReserved() { return pDevice != nullptr ? pDevice->lockReserved : 0xFFFF; }

void mcAVR_Algo::EraseFuseBits() { pStrategy->ProgrFuseBits(fuseBitsDefault()); }

unsigned short mcAVR_Algo::fuseBitsFromOptions()
{
    if (pDevice == nullptr)
        return 0;
    return static_cast<unsigned short>(
        ~avrfuse::ComposeFuses(*pDevice->layout, pCfg->AvrSelected, pCfg->FuseField2, pCfg->FuseField5));
}

unsigned short mcAVR_Algo::lockBitsFromOptions()
{
    if (pDevice == nullptr)
        return 0;
    return static_cast<unsigned short>(~avrfuse::ComposeLocks(*pDevice->layout, pCfg->AvrSelected) & 0xFF);
}

void mcAVR_Algo::UpdateOptions()
{
    if (pDevice == nullptr)
        return;
    const avrfuse::AvrOptionsRead r =
        avrfuse::DecomposeFuses(*pDevice->layout, pCfg->AvrSelected & avrfuse::kKeptOptions,
                                static_cast<uint16_t>(~FuseValue), static_cast<uint8_t>(~LockValue));
    pCfg->AvrSelected = r.options;
    pCfg->FuseField2 = r.clock;
    pCfg->FuseField5 = r.boot;
}

ATmega8515_x::ATmega8515_x(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u, bool serial)
    : mcAVR_Algo(h, d, u, serial ? &kMcATmega8515Serial : &kMcATmega8515)
{
}
ATmega8_x::ATmega8_x(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u, bool serial)
    : mcAVR_Algo(h, d, u, serial ? &kMcATmega8Serial : &kMcATmega8)
{
}
ATmega16_x::ATmega16_x(McuHdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u, bool serial)
    : mcAVR_Algo(h, d, u, serial ? &kMcATmega16Serial : &kMcATmega16)
{
}

QRN_MCU_NAMESPACE_END
