#include "AVR.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

AVR::AVR(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), pCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
    McuFlag = 1;
}

AVR::~AVR() { ShutDownIfPowered(); }

int AVR::Init()
{
    if (pCfg != nullptr && pHdw != nullptr) {
        if (BindWalk(pCfg->DataWidth, pCfg->LastAddr) == 0)
            return 0;
        CreateHDWInterface(pHdw);
    }
    if (pPins == nullptr)
        return 0;
    pPins->Initialize(&pCfg->Hdw);
    return 1;
}

void AVR::CreateHDWInterface(McuHdw* hdw)
{
    pPins.reset(); // the old interface lets go of the write-pulse pins first
    pPins = CreateAvrHdwInterface(pCfg->AdapterSelect, hdw, AvrAlgoLine::First);
}

void AVR::Setup(float vcc, float vpp)
{
    if (SetupDone != 0)
        ShutDown();
    pPins->LedBusyOn();
    if (vcc != 0.0f)
        pPins->SetVcc(vcc);
    if (vpp != 0.0f)
        pPins->SetVpp(vpp);
    pPins->SetGnd_OE();
    cpu.delay(100);
    PowerOn();
    SetupDone = 1;
}

void AVR::ShutDown()
{
    if (SetupDone == 0 || pPins == nullptr)
        return;
    PowerOff();
    pPins->ResetGnd_OE();
    SetupDone = 0;
    cpu.delay(40);
    pPins->LedReadyOn();
    // The device is off when the action returns, not when the buffer next fills.
    pHdw->EndKrnlOperation();
}

void AVR::RewindFinishedWalk()
{
    // A walk that a previous action of this object ran to its end starts again; a finished
    // walk has no buffer position.
    if (GetEpNumber() == 0)
        SetEpNumber(1);
}

void AVR::StartFrame()
{
    RewindFinishedWalk();
    Status = 0;
    Setup(pCfg->Voltage0, pCfg->Voltage2);
    if (Status == 0)
        CheckSignature();
}

short AVR::Finish()
{
    ShutDown();
    if (Status > 0) {
        Err().ErrKind = 9;
        Err().ErrCode = static_cast<uint16_t>(Status);
        Status = -1;
    }
    return Status;
}

short AVR::Read(unsigned char* buffer)
{
    if (pPins == nullptr || buffer == nullptr)
        return -1;
    StartFrame();
    if (Status == 0) {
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
            ReadLFBits();
            if (Status == 0)
                UpdateOptions();
        }
    }
    return Finish();
}

short AVR::Program(unsigned char* buffer)
{
    if (pPins == nullptr || buffer == nullptr)
        return -1;
    RewindFinishedWalk();
    const unsigned short position = GetEpNumber();
    StartFrame();
    const uint32_t sel = pCfg->AvrSelected;
    auto memories = [&](Pass pass) {
        if ((sel & avropt::kFlash) != 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
            pass == Pass::Program ? ProgramFLASH(buffer) : VerifyFLASH(buffer);
        } else {
            NullLoopFlash();
        }
        if (Status != 0)
            return;
        if ((sel & avropt::kEeprom) != 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            pass == Pass::Program ? ProgramEEPROM(buffer) : VerifyEEPROM(buffer);
        } else {
            NullLoopEEPROM();
        }
    };
    if (Status == 0)
        ReadCalibrationByte(buffer);
    // A calibration byte that could not be read is not programmed as if it had been.
    if (Status == 0) {
        AddrManager.SetNextAddr();
        memories(Pass::Program);
    }
    if (Status == 0) {
        SetEpNumber(position);
        AddrManager.SetNextAddr();
        McuCtrlManager.Q4ShowMessage(avrmsg::kVerify);
        memories(Pass::Verify);
    }
    if (Status == 0) {
        McuCtrlManager.Q4ShowMessage(avrmsg::kProgram);
        McuCtrlManager.Q4ShowMessage(avrmsg::kFuses);
        ProgrLFBits();
    }
    if (Status == 0) {
        McuCtrlManager.Q4ShowMessage(avrmsg::kVerify);
        VerifyLFBits();
    }
    return Finish();
}

void AVR::FuseStepAfterMemories(void (AVR::*step)())
{
    TAG_ALGO_ERRORINFO& e = Err();
    if (e.ErrWord != 0 && e.ErrAddr > LastAddr())
        return;
    e.ErrAddr = LastAddr() + 1;
    SetEpNumber(1);
    McuCtrlManager.Q4ShowMessage(avrmsg::kFuses);
    (this->*step)();
}

short AVR::Verify(unsigned char* buffer)
{
    if (pPins == nullptr || buffer == nullptr)
        return -1;
    StartFrame();
    if (Status == 0) {
        const uint32_t sel = pCfg->AvrSelected;
        const bool resumed = Err().ErrWord != 0;
        AddrManager.SetNextAddr();
        if ((sel & avropt::kFlash) != 0) {
            if (!resumed || Err().ErrAddr <= FlashEnd()) {
                McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
                VerifyFLASH(buffer);
            }
        } else if (!resumed) {
            NullLoopFlash();
        }
        if (Status == 0 && (sel & avropt::kEeprom) != 0 && (!resumed || Err().ErrAddr < LastAddr())) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            VerifyEEPROM(buffer);
        }
        if (Status == 0)
            FuseStepAfterMemories(&AVR::VerifyLFBits);
    }
    return Finish();
}

short AVR::BlankCheck()
{
    if (pPins == nullptr)
        return -1;
    StartFrame();
    if (Status == 0) {
        const bool resumed = Err().ErrWord != 0;
        AddrManager.SetNextAddr();
        if (!resumed || Err().ErrAddr < LastAddr() - pCfg->EepromLastAddr) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kFlash);
            BCheckFLASH();
        }
        if (Status == 0 && (!resumed || Err().ErrAddr < LastAddr())) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kEeprom);
            BCheckEEPROM();
        }
        if (Status == 0)
            FuseStepAfterMemories(&AVR::BCheckLFBits);
    }
    return Finish();
}

short AVR::Erase()
{
    if (pPins == nullptr)
        return -1;
    Err().ErrWord = 0;
    StartFrame();
    if (Status == 0) {
        EraseChip();
        ShutDown();
        if (Status == 0) {
            McuCtrlManager.Q4ShowMessage(avrmsg::kBlankCheck);
            if (BlankCheck() != 0) {
                if (Err().ErrKind != 9)
                    Err().ErrKind = 0;
                Status = -1;
            }
        }
    }
    return Finish();
}

// ---- passes -------------------------------------------------------------------

void AVR::BeginPass(bool flash, bool write)
{
    CacheAddr.Init();
    if (write) {
        const uint16_t pageSize = flash ? pCfg->FlashPageSize : pCfg->EepromPageSize;
        LastPageAddr = flash ? 0 : 0xFFFFFFFF;
        PageMask = pageSize != 0 ? pageSize - 1u : 0u;
        flash ? SetMode_WriteFLASH() : SetMode_WriteEEPROM();
    } else {
        flash ? SetMode_ReadFLASH() : SetMode_ReadEEPROM();
    }
}

uint8_t AVR::ReadByte(bool flash, unsigned long a) { return flash ? ReadDataByteFLASH(a) : ReadDataByteEEPROM(a); }

void AVR::WriteByte(bool flash, unsigned long a, uint8_t d)
{
    flash ? WriteDataByteFLASH(a, d) : WriteDataByteEEPROM(a, d);
}

void AVR::CommitPage(bool flash, unsigned long a) { flash ? WritePageFLASH(a) : WritePageEEPROM(a); }

void AVR::MemoryPass(Memory mem, Pass pass, unsigned char* buffer)
{
    RunAvrMemoryPass({AddrManager, McuCtrlManager, Status, Err(), *pCfg}, *this, mem == Memory::Flash, pass, buffer);
}

void AVR::ReadFLASH(unsigned char* buffer) { MemoryPass(Memory::Flash, Pass::Read, buffer); }
void AVR::VerifyFLASH(unsigned char* buffer) { MemoryPass(Memory::Flash, Pass::Verify, buffer); }
void AVR::BCheckFLASH() { MemoryPass(Memory::Flash, Pass::Blank, nullptr); }
void AVR::ProgramFLASH(unsigned char* buffer) { MemoryPass(Memory::Flash, Pass::Program, buffer); }
void AVR::ReadEEPROM(unsigned char* buffer) { MemoryPass(Memory::Eeprom, Pass::Read, buffer); }
void AVR::VerifyEEPROM(unsigned char* buffer) { MemoryPass(Memory::Eeprom, Pass::Verify, buffer); }
void AVR::BCheckEEPROM() { MemoryPass(Memory::Eeprom, Pass::Blank, nullptr); }
void AVR::ProgramEEPROM(unsigned char* buffer) { MemoryPass(Memory::Eeprom, Pass::Program, buffer); }

void AVR::NullLoopFlash() { SkipAvrFlash(AddrManager, FlashEnd()); }

void AVR::NullLoopEEPROM() { SkipAvrEeprom(AddrManager); }

QRN_MCU_NAMESPACE_END
