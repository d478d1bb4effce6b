#include "AVR.h"

#include "Hdw.h"
#include "HdwTiming.h"

namespace {
constexpr unsigned long kCurrent = 0xFFFFFFFF;  // ShowAddr: the walk's current address
}  // namespace

AVR::AVR(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui)
    : MCUAlgo(hdw, devicePara, ui),
      pCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
    McuFlag = 1;
}

AVR::~AVR()
{
    ShutDownIfPowered();
}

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

void AVR::CreateHDWInterface(Hdw *hdw)
{
    pPins.reset();  // the old interface lets go of the write-pulse pins first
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

short AVR::Read(unsigned char *buffer)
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

short AVR::Program(unsigned char *buffer)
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
    if (Status == 0) {
        ReadCalibrationByte(buffer);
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
    TAG_ALGO_ERRORINFO &e = Err();
    if (e.ErrWord != 0 && e.ErrAddr > LastAddr())
        return;
    e.ErrAddr = LastAddr() + 1;
    SetEpNumber(1);
    McuCtrlManager.Q4ShowMessage(avrmsg::kFuses);
    (this->*step)();
}

short AVR::Verify(unsigned char *buffer)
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

bool AVR::Compare(unsigned long devAddr, uint32_t expected, uint8_t expectedByte, uint8_t read)
{
    if (read == expectedByte)
        return true;
    TAG_ALGO_ERRORINFO &e = Err();
    e.ErrAddr = static_cast<uint32_t>(devAddr);
    e.ErrExpected = expected;
    e.ErrRead = read;
    e.ErrCode = 1;
    Status = -1;
    return false;
}

// One pass over the FLASH or the EEPROM from the walk's current address.
void AVR::MemoryPass(Memory mem, Pass pass, unsigned char *buffer)
{
    const bool flash = mem == Memory::Flash;
    if (flash) {
        if (AddrManager.GetDevAddr() > FlashEnd())
            return;
    } else {
        if (pCfg->EepromLastAddr == 0)
            return;
        // A walk still inside the FLASH (a resumed verify) first moves to the EEPROM.
        if (AddrManager.GetDevAddr() < EepromBase() && AddrManager.ForceAddrAt(EepromBase()) == 0)
            return;
        if (AddrManager.GetDevAddr() < EepromBase())
            return;
    }
    CacheAddr.Init();
    if (pass == Pass::Program) {
        const uint16_t pageSize = flash ? pCfg->FlashPageSize : pCfg->EepromPageSize;
        LastPageAddr = flash ? 0 : 0xFFFFFFFF;
        PageMask = pageSize != 0 ? pageSize - 1u : 0u;
        flash ? SetMode_WriteFLASH() : SetMode_WriteEEPROM();
    } else {
        flash ? SetMode_ReadFLASH() : SetMode_ReadEEPROM();
    }
    const unsigned long base = flash ? 0 : EepromBase();
    const uint8_t blank = static_cast<uint8_t>(pCfg->BlankValue & 0xFF);
    unsigned long a = AddrManager.GetDevAddr();
    bool cancelled = false;
    for (;;) {
        if (Cancelled()) {
            Status = -1;
            cancelled = true;
            break;
        }
        AddrManager.ShowAddr(1, kCurrent);
        a = AddrManager.GetDevAddr();
        const unsigned long b = AddrManager.GetBufAddr();
        if (pass == Pass::Program) {
            flash ? WriteDataByteFLASH(a, buffer[b]) : WriteDataByteEEPROM(a - base, buffer[b]);
        } else {
            const uint8_t v = flash ? ReadDataByteFLASH(a) : ReadDataByteEEPROM(a - base);
            if (Status == 0) {
                if (pass == Pass::Read)
                    buffer[b] = v;
                else if (pass == Pass::Verify)
                    Compare(a, buffer[b], buffer[b], v);
                else
                    Compare(a, pCfg->BlankValue, blank, v);
            }
        }
        if (Status != 0) {
            if (pass != Pass::Program)
                return;
            break;
        }
        if (AddrManager.SetNextAddr() == 0 || (flash && a >= FlashEnd()))
            break;
    }
    if (pass == Pass::Program) {
        if (flash) {
            if (Status == 0)
                WritePageFLASH(a);
            FinalizeFLASH();
        } else if (Status == 0) {
            // The page the last bytes went into is committed once.
            WritePageEEPROM(a - base);
        }
    }
    AddrManager.ShowAddr(0, cancelled && pass == Pass::Read ? kCurrent : a);
}

void AVR::ReadFLASH(unsigned char *buffer) { MemoryPass(Memory::Flash, Pass::Read, buffer); }
void AVR::VerifyFLASH(unsigned char *buffer) { MemoryPass(Memory::Flash, Pass::Verify, buffer); }
void AVR::BCheckFLASH() { MemoryPass(Memory::Flash, Pass::Blank, nullptr); }
void AVR::ProgramFLASH(unsigned char *buffer) { MemoryPass(Memory::Flash, Pass::Program, buffer); }
void AVR::ReadEEPROM(unsigned char *buffer) { MemoryPass(Memory::Eeprom, Pass::Read, buffer); }
void AVR::VerifyEEPROM(unsigned char *buffer) { MemoryPass(Memory::Eeprom, Pass::Verify, buffer); }
void AVR::BCheckEEPROM() { MemoryPass(Memory::Eeprom, Pass::Blank, nullptr); }
void AVR::ProgramEEPROM(unsigned char *buffer) { MemoryPass(Memory::Eeprom, Pass::Program, buffer); }

void AVR::NullLoopFlash()
{
    unsigned long a = 0;
    do {
        a = AddrManager.GetDevAddr();
    } while (a < FlashEnd() && AddrManager.SetNextAddr() != 0);
    if (a == FlashEnd())
        AddrManager.SetNextAddr();
}

void AVR::NullLoopEEPROM()
{
    while (AddrManager.SetNextAddr() != 0) {
    }
}
