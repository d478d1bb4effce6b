#include "Q3AVR.h"

#include <cmath>

#include "AvrOptionMismatch.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "RecordHandle.h"

namespace {

constexpr unsigned short kMsgFlash = 2267;
constexpr unsigned short kMsgEeprom = 2268;
constexpr unsigned short kMsgFuses = 2388;
constexpr int kTextProgram = 2343;
constexpr int kTextVerify = 2346;
constexpr int kTextBlank = 2349;
constexpr uint64_t kReadyTimeOutMs = 2000;
constexpr unsigned long kCurrent = 0xFFFFFFFFu;

void ShortPulseWait()
{
    ShortT.SetDelayCount(0);
    ShortT.delay();
}

} // namespace

Q3AVR::Q3AVR(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : I_BaseClass(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        pCfg = CfgRecordAs<AVR_CFG_STRUCT>(devicePara->CfgStruct);
}

Q3AVR::~Q3AVR()
{
    // The device classes are gone by now: only the base's part of the shut-down can run.
    if (Powered != 0)
        ShutDown();
}

void Q3AVR::Setup(float vcc, float vpp)
{
    if (Powered != 0)
        ShutDown();
    pHdw->LedBusyOn();
    if (vcc != 0.0f)
        SetVcc(vcc);
    if (vpp != 0.0f)
        SetVpp(vpp);
    pHdw->SetGnd_OE();
    cpu.delay(100);
    PowerOn();
    Powered = 1;
}

void Q3AVR::ShutDown()
{
    if (Powered == 0)
        return;
    PowerOff();
    SetVpp(5.0f);
    SetVcc(5.0f);
    pHdw->ResetGnd_OE();
    Powered = 0;
    cpu.delay(40);
    pHdw->LedReadyOn();
}

void Q3AVR::CompareSignature(uint32_t read, uint32_t expected)
{
    ShowDeviceID(read, 3);
    if (SignatureCheck == 0 || read == expected)
        return;
    Err().ErrExpected = expected;
    Err().ErrRead = read;
    Err().ErrKind = 2;
    Err().ErrCode = 1;
    SignatureCheck = 0;
    Status = -1;
}

bool Q3AVR::FuseMatches(uint32_t expected, uint32_t read)
{
    return AvrOptionMatches(Err(), Status, pCfg->LastAddr, expected, read);
}

// ---- loops ----------------------------------------------------------------------------

void Q3AVR::MemoryLoop(bool flash, Work work, unsigned char* buffer)
{
    if (flash)
        work == Work::Program ? ExtraInit_ProgrFLASH() : ExtraInit_ReadFLASH();
    else
        work == Work::Program ? ExtraInit_ProgrEEPROM() : ExtraInit_ReadEEPROM();
    if (Status != 0)
        return;
    const uint32_t flashEnd = FlashEnd();
    const uint32_t base = flash ? 0 : EepromBase();
    unsigned long last = 0;
    bool handled = false;
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrent, 0);
            Status = -1;
            return;
        }
        ShowAdr(1, kCurrent, 0);
        const uint32_t a = static_cast<uint32_t>(GetEpAdr());
        const unsigned long p = GetPufferAdr();
        const unsigned long at = a - base;
        uint8_t expected = 0;
        uint8_t read = 0;
        switch (work) {
        case Work::Read:
            read = flash ? ReadDataByteFLASH(at) : ReadDataByteEEPROM(at);
            if (Status == 0)
                buffer[p] = read;
            break;
        case Work::Program:
            if (flash)
                WriteDataByteFLASH(at, buffer[p]);
            else
                WriteDataByteEEPROM(at, buffer[p]);
            last = a;
            handled = true;
            if (Status != 0)
                ShowAdr(0, kCurrent, 0);
            break;
        case Work::Verify:
        case Work::Blank:
            expected = work == Work::Blank ? static_cast<uint8_t>(pCfg->BlankValue & 0xFF) : buffer[p];
            read = flash ? ReadDataByteFLASH(at) : ReadDataByteEEPROM(at);
            if (Status == 0 && read != expected) {
                Err().ErrAddr = a;
                Err().ErrExpected = work == Work::Blank ? pCfg->BlankValue : expected;
                Err().ErrRead = read;
                Err().ErrCode = 1;
                ShowAdr(0, kCurrent, 0);
                Status = -1;
            }
            break;
        }
        if (Status != 0)
            return;
        if (flash && a == flashEnd)
            break;
    }
    if (!flash)
        return;
    if (work == Work::Program)
        WritePageFLASH(handled ? last : 0);
    ShowAdr(0, kCurrent, 0);
}

void Q3AVR::ReadLoopFLASH(unsigned char* buffer) { MemoryLoop(true, Work::Read, buffer); }
void Q3AVR::ReadLoopEEPROM(unsigned char* buffer) { MemoryLoop(false, Work::Read, buffer); }
void Q3AVR::ProgramLoopFLASH(unsigned char* buffer) { MemoryLoop(true, Work::Program, buffer); }
void Q3AVR::ProgramLoopEEPROM(unsigned char* buffer) { MemoryLoop(false, Work::Program, buffer); }
void Q3AVR::VerifyLoopFLASH(unsigned char* buffer) { MemoryLoop(true, Work::Verify, buffer); }
void Q3AVR::VerifyLoopEEPROM(unsigned char* buffer) { MemoryLoop(false, Work::Verify, buffer); }
void Q3AVR::BCheckLoopFLASH() { MemoryLoop(true, Work::Blank, nullptr); }
void Q3AVR::BCheckLoopEEPROM() { MemoryLoop(false, Work::Blank, nullptr); }

void Q3AVR::NullLoopFlash()
{
    const uint32_t flashEnd = FlashEnd();
    while (SetNextAdr() != 0 && GetEpAdr() != flashEnd) {
    }
}

void Q3AVR::NullLoopEEPROM()
{
    while (SetNextAdr() != 0) {
    }
}

// ---- actions ----------------------------------------------------------------------------

short Q3AVR::EndAction()
{
    ShutDown();
    if (Status == 0)
        FinishEpAction();
    if (Status > 0) {
        Err().ErrKind = 9;
        Err().ErrCode = static_cast<uint16_t>(Status);
        Status = -1;
    }
    return Status;
}

short Q3AVR::RunAction(void (Q3AVR::*setup)(), void (Q3AVR::*steps)(unsigned char*), unsigned char* buffer)
{
    Status = 0;
    if (pCfg == nullptr || pHdw == nullptr)
        return -1;
    (this->*setup)();
    if (Status == 0)
        CheckSignature();
    if (Status == 0)
        (this->*steps)(buffer);
    return EndAction();
}

void Q3AVR::ReadSteps(unsigned char* buffer)
{
    const bool two = pUiData != nullptr && pUiData->RangeCount == 2;
    unsigned char* eeprom = buffer;
    if ((pCfg->AvrOffered & 1) != 0) {
        Q4ShowMessage(kMsgFlash);
        ReadLoopFLASH(buffer);
        if (Status != 0)
            return;
    }
    if ((pCfg->AvrOffered & 2) != 0) {
        if (two) {
            // The EEPROM goes to the second range's data from its buffer start.
            eeprom = static_cast<unsigned char*>(RecordPointer(pUiData->Range[1].Data));
            SetPufferAdr(pUiData->Range[1].BufStart - AdrStep);
        }
        Q4ShowMessage(kMsgEeprom);
        ReadLoopEEPROM(eeprom);
        if (Status != 0)
            return;
    }
    Q4ShowMessage(kMsgFuses);
    ReadLFBits();
}

void Q3AVR::ProgramSteps(unsigned char* buffer)
{
    const unsigned short start = GetEpNumber();
    GetCalibrationByte(buffer);
    const uint32_t selected = pCfg->AvrSelected;
    auto memories = [&](void (Q3AVR::*flash)(unsigned char*), void (Q3AVR::*eeprom)(unsigned char*)) {
        if ((selected & 1) != 0) {
            Q4ShowMessage(kMsgFlash);
            (this->*flash)(buffer);
        } else {
            NullLoopFlash();
        }
        if (Status != 0)
            return;
        if ((selected & 2) != 0) {
            Q4ShowMessage(kMsgEeprom);
            (this->*eeprom)(buffer);
        } else {
            NullLoopEEPROM();
        }
    };
    if (Status != 0)
        return;
    memories(&Q3AVR::ProgramLoopFLASH, &Q3AVR::ProgramLoopEEPROM);
    if (Status != 0)
        return;
    SetEpNumber(start);
    SetActionText(kTextVerify);
    memories(&Q3AVR::VerifyLoopFLASH, &Q3AVR::VerifyLoopEEPROM);
    if (Status != 0)
        return;
    SetActionText(kTextProgram);
    Q4ShowMessage(kMsgFuses);
    ProgrLFBits();
    if (Status != 0)
        return;
    SetActionText(kTextVerify);
    VerifyLFBits();
}

void Q3AVR::CompareSteps(unsigned char* buffer, uint32_t options, bool blank)
{
    TAG_ALGO_ERRORINFO& e = Err();
    const bool resume = e.ErrWord != 0;
    if ((options & 1) != 0 && (!resume || e.ErrAddr < FlashEnd())) {
        Q4ShowMessage(kMsgFlash);
        blank ? BCheckLoopFLASH() : VerifyLoopFLASH(buffer);
    } else if ((options & 1) == 0 && !resume) {
        NullLoopFlash();
    }
    if (Status != 0)
        return;
    if ((options & 2) != 0 && (!resume || e.ErrAddr < pCfg->LastAddr)) {
        Q4ShowMessage(kMsgEeprom);
        blank ? BCheckLoopEEPROM() : VerifyLoopEEPROM(buffer);
    }
    if (Status != 0)
        return;
    if (resume && e.ErrAddr > pCfg->LastAddr)
        return;
    e.ErrAddr = pCfg->LastAddr + 1;
    SetEpNumber(1);
    Q4ShowMessage(kMsgFuses);
    blank ? BCheckLFBits() : VerifyLFBits();
}

void Q3AVR::VerifySteps(unsigned char* buffer) { CompareSteps(buffer, pCfg->AvrSelected, false); }
void Q3AVR::BlankSteps(unsigned char*) { CompareSteps(nullptr, pCfg->AvrOffered, true); }

short Q3AVR::Read(unsigned char* buffer) { return RunAction(&Q3AVR::ReadSetup, &Q3AVR::ReadSteps, buffer); }

short Q3AVR::Program(unsigned char* buffer) { return RunAction(&Q3AVR::ProgramSetup, &Q3AVR::ProgramSteps, buffer); }

short Q3AVR::Verify(unsigned char* buffer) { return RunAction(&Q3AVR::VerifySetup, &Q3AVR::VerifySteps, buffer); }

short Q3AVR::BlankCheck() { return RunAction(&Q3AVR::BCheckSetup, &Q3AVR::BlankSteps, nullptr); }

short Q3AVR::Erase()
{
    Status = 0;
    if (pCfg == nullptr || pHdw == nullptr)
        return -1;
    Err().ErrWord = 0;
    EraseSetup();
    if (Status == 0)
        CheckSignature();
    if (Status == 0) {
        EraseChip();
        ShutDown();
    }
    if (Status == 0) {
        SetActionText(kTextBlank);
        if (BlankCheck() != 0) {
            Status = -1;
            if (Err().ErrKind != 9)
                Err().ErrKind = 0;
        }
    }
    return EndAction();
}

// ---- AT: the parallel protocol ------------------------------------------------------------

void AT::SetXA(unsigned char xa1, unsigned char xa0)
{
    if (xa1 == 1)
        pHdw->SetP3_7();
    else if (xa1 == 0)
        pHdw->ResetP3_7();
    if (xa0 == 1)
        pHdw->SetP3_5();
    else if (xa0 == 0)
        pHdw->ResetP3_5();
}

void AT::SetBS(unsigned char b)
{
    if (b > 1)
        return;
    b == 1 ? pHdw->SetP3_4() : pHdw->ResetP3_4();
    pHdw->ResetEn_P3_4();
}

void AT::SetBS2(unsigned char b)
{
    if (b == 1)
        pHdw->SetL2_Q60();
    else if (b == 0)
        pHdw->ResetL2_Q60();
}

void AT::SetOE(unsigned char level) { level != 0 ? pHdw->SetPgmImpLOW_Activ() : pHdw->SetPgmImpHIGH_Activ(); }

void AT::PulseXTAL1()
{
    pHdw->SetXtal1();
    ShortPulseWait();
    pHdw->ResetXtal1();
}

void AT::PulseWR()
{
    pHdw->ResetP3_3();
    ShortPulseWait();
    pHdw->SetP3_3();
}

void AT::PulseWR(float ms)
{
    pHdw->ResetP3_3();
    cpu.delay(static_cast<unsigned long>(std::lround(ms)));
    pHdw->SetP3_3();
}

void AT::PulseWRLong()
{
    pHdw->ResetP3_3();
    ShortT.SetDelayCount(pCfg->PowerOnTime);
    ShortT.delay();
    pHdw->SetP3_3();
}

void AT::LoadCommand(unsigned char c)
{
    SetXA(1, 0);
    SetBS(0);
    SetBS2(0);
    pHdw->SetEndo();
    pHdw->LoadDataReg(c);
    cpu.delay(0);
    PulseXTAL1();
    pHdw->ResetEndo();
    CacheAddr.valid = 0;
}

void AT::LoadAddress(unsigned long a)
{
    const auto want = static_cast<uint16_t>(a & 0xFFFF);
    if (CacheAddr.valid == 0) {
        CacheAddr.addr = static_cast<uint16_t>(~want);
        CacheAddr.valid = 1;
    }
    if (want == CacheAddr.addr)
        return;
    SetXA(0, 0);
    pHdw->SetEndo();
    if ((want >> 8) != (CacheAddr.addr >> 8)) {
        SetBS(1);
        pHdw->LoadDataReg(want >> 8);
        cpu.delay(0);
        PulseXTAL1();
    }
    if ((want & 0xFF) != (CacheAddr.addr & 0xFF)) {
        SetBS(0);
        pHdw->LoadDataReg(want & 0xFF);
        cpu.delay(0);
        PulseXTAL1();
    }
    pHdw->ResetEndo();
    CacheAddr.addr = want;
}

unsigned char AT::ReadDataByte()
{
    SetOE(0);
    const auto v = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
    SetOE(1);
    pHdw->ResetEndo();
    return v;
}

unsigned char AT::ReadDataByteEEPROM(unsigned long a)
{
    LoadAddress(a);
    SetBS(0);
    return ReadDataByte();
}

unsigned char AT::ReadDataByteFLASH(unsigned long a)
{
    LoadAddress(a >> 1);
    SetOE(0);
    SetBS(static_cast<unsigned char>(a & 1));
    const auto v = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
    SetOE(1);
    pHdw->ResetEndo();
    return v;
}

void AT::WriteDataByteEEPROM(unsigned long a, unsigned char d)
{
    LoadAddress(a);
    SetXA(0, 1);
    pHdw->SetEndo();
    pHdw->LoadDataReg(d);
    cpu.delay(0);
    PulseXTAL1();
    PulseWR();
    wait_4_Ready();
    pHdw->ResetEndo();
}

void AT::wait_4_Ready()
{
    pHdw->SetReadbackChannel(14);
    cpu.delay(0);
    StopClock.Start();
    while (pHdw->Busy() == 0) {
        if (StopClock.End() > kReadyTimeOutMs || Cancel() != 0) {
            Status = -1;
            return;
        }
    }
}

void AT::ReadSetup() { Setup(pCfg->Voltage0, pCfg->Voltage2); }
void AT::VerifySetup() { Setup(pCfg->Voltage0, pCfg->Voltage2); }
void AT::BCheckSetup() { Setup(pCfg->Voltage0, pCfg->Voltage2); }
void AT::ProgramSetup() { Setup(pCfg->Voltage3, pCfg->Voltage2); }
void AT::EraseSetup() { Setup(pCfg->Voltage4, pCfg->Voltage2); }

void AT::EnterMode()
{
    pHdw->ResetRstVpp();
    pHdw->SetEnRstVpp();
    SetBS(0);
    cpu.delay(0);
    pHdw->ResetEnRstVpp();
    SetVpp_OE();
    cpu.delay(0);
    SetXA(1, 1);
    pHdw->ResetXtal1();
    pHdw->ResetEn_Xtal1();
    SetOE(1);
    pHdw->SetP3_3();
}

void AT::LeaveMode()
{
    pHdw->ResetEndo();
    SetXA(1, 1);
    SetBS(0);
    pHdw->SetEn_P3_4();
    pHdw->SetEn_Xtal1();
    pHdw->ResetEnRstVpp();
    pHdw->ResetP3_3();
    SetOE(0);
    ResetVpp_OE();
}

void AT::PowerOn()
{
    pHdw->SelectPgmImpPin(1);
    cpu.delay(0);
    pHdw->SetL2_Q50();
    SetVcc_OE();
    EnterMode();
    cpu.delay(10);
    LoadAddress(0);
}

void AT::PowerOff()
{
    LeaveMode();
    SetXA(0, 0);
    ResetVcc_OE();
    pHdw->ResetL2_Q50();
    pHdw->SelectPgmImpPin(0);
}

void AT::CheckSignature()
{
    if (pCfg->DeviceCode == 0)
        return;
    LoadCommand(0x08);
    SetBS(0);
    uint32_t signature = 0;
    for (unsigned long i = 0; i < 3; ++i) {
        LoadAddress(i);
        signature = signature << 8 | ReadDataByte();
    }
    // The record's top byte marks a device variant and takes no part.
    CompareSignature(signature, pCfg->DeviceCode & 0xFFFFFF);
}

// ---- AT90S ---------------------------------------------------------------------------------

void AT90S::WriteDataByteFLASH(unsigned long a, unsigned char d)
{
    LoadAddress(a >> 1);
    SetXA(0, 1);
    pHdw->SetEndo();
    SetBS(static_cast<unsigned char>(a & 1));
    pHdw->LoadDataReg(d);
    cpu.delay(0);
    PulseXTAL1();
    PulseWR();
    wait_4_Ready();
    pHdw->ResetEndo();
}

void AT90S::WriteFuseBits(unsigned char v)
{
    SetXA(0, 1);
    pHdw->SetEndo();
    pHdw->LoadDataReg(v);
    cpu.delay(0);
    PulseXTAL1();
    PulseWRLong();
    pHdw->ResetEndo();
}

void AT90S::WriteLockBits(unsigned char v)
{
    SetXA(0, 1);
    pHdw->SetEndo();
    pHdw->LoadDataReg(v);
    cpu.delay(0);
    PulseXTAL1();
    PulseWR();
    wait_4_Ready();
    pHdw->ResetEndo();
}
