#include "Z86Exxx.h"

#include "Algostrc.h"
#include "BasicIo.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "RecordHandle.h"
#include "Z8PinText.h"

namespace q4 {

namespace {

constexpr uint32_t kFlagProgramVerify = 0x1;
constexpr uint16_t kVariantZ86E041 = 1;
constexpr unsigned long kShortWait = 2;

constexpr int kMsgArray = 2621;
constexpr int kMsgVerifying = 2346;

} // namespace

// ---- pin interface ----------------------------------------------------------------

void Z86Exxx_HDWInterface::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config); }

void Z86Exxx_HDWInterface::SetAClear() { pHdw->SetL2_Q51(); }
void Z86Exxx_HDWInterface::ResetAClear() { pHdw->ResetL2_Q51(); }
void Z86Exxx_HDWInterface::SetAClock() { pHdw->SetL1_Q60(); }
void Z86Exxx_HDWInterface::ResetAClock() { pHdw->ResetL1_Q60(); }
void Z86Exxx_HDWInterface::SetCE() { pHdw->SetL1_Q20(); }
void Z86Exxx_HDWInterface::ResetCE() { pHdw->ResetL1_Q20(); }
void Z86Exxx_HDWInterface::SetOE() { pHdw->SetL1_Q21(); }
void Z86Exxx_HDWInterface::ResetOE() { pHdw->ResetL1_Q21(); }
void Z86Exxx_HDWInterface::SetLVcc() { pHdw->SetL1_Q61(); }
void Z86Exxx_HDWInterface::ResetLVcc() { pHdw->ResetL1_Q61(); }
void Z86Exxx_HDWInterface::SetLVpp() { pHdw->SetL1_Q70(); }
void Z86Exxx_HDWInterface::ResetLVpp() { pHdw->ResetL1_Q70(); }
void Z86Exxx_HDWInterface::SetEPM() { pHdw->SetL1_Q71(); }
void Z86Exxx_HDWInterface::ResetEPM() { pHdw->ResetL1_Q71(); }

void Z86Exxx_HDWInterface::SetAddr(unsigned long address)
{
    if (mAddr == address)
        return;
    // The invalid mark lies above every address, so an unknown counter is cleared first.
    if (mAddr > address) {
        SetAClear();
        ShortT.SetDelayCount(kShortWait);
        ShortT.delay();
        ResetAClear();
        ShortT.delay();
        mAddr = 0;
    }
    while (mAddr < address) {
        SetAClock();
        ResetAClock();
        ++mAddr;
    }
}

// ---- algorithm --------------------------------------------------------------------

Z86Exxx::Z86Exxx(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), mpCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
}

Z86Exxx::~Z86Exxx() { ShutDownIfPowered(); }

void Z86Exxx::CreateHDWInterface(Q4Hdw* hdw)
{
    mpPins.reset();
    if ((mpCfg->PinClassSelect & 0xFFFF) == kVariantZ86E041)
        mpPins = std::make_unique<Z86E041_HDWInterface>(hdw);
}

int Z86Exxx::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
        return 0;
    // The interface counts the device's counter up to each address: keep to the addresses
    // the counter holds.
    if (mpCfg->LastAddr >= kCounterSize)
        return 0;
    CreateHDWInterface(pHdw);
    if (!mpPins)
        return 0;
    if (!SetPinWordsOfTexts(mpCfg->Hdw)) {
        mpPins.reset();
        return 0;
    }
    mpPins->Initialize(&mpCfg->Hdw);
    return 1;
}

void Z86Exxx::ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void Z86Exxx::Setup()
{
    mpPins->ResetEndo();
    mpPins->LedBusyOn();
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetVpp(mpCfg->Voltage0);
    mpPins->SetVpp2(mpCfg->Voltage2);
    mpPins->SetGnd_OE();
    mpPins->SetLVcc();
    mpPins->SetVcc_OE();
    mpPins->SetVpp_OE();
    mpPins->SetVpp2_OE();
    mpPins->SetEPM();
    mpPins->AddPinVpp2(kEpmPin);
    mpPins->SetCE();
    mpPins->GetWritePin().Select(1, 0);
    mpPins->SetOE();
    mpPins->SetLVpp();
    cpu.delay(100);
    mpPins->InvalidateAddr();
    SetupDone = 1;
}

void Z86Exxx::ShutDown()
{
    mpPins->GetWritePin().Select(0, 0);
    mpPins->ResetOE();
    mpPins->SubPinVpp2(kEpmPin);
    mpPins->ResetVpp_OE();
    mpPins->ResetVpp2_OE();
    mpPins->ResetCE();
    mpPins->ResetEPM();
    mpPins->ResetLVpp();
    mpPins->ResetVcc_OE();
    mpPins->ResetLVcc();
    mpPins->SetVcc(5.0f);
    mpPins->SetVpp(5.0f);
    mpPins->LoadDataRegister(0);
    cpu.delay(100);
    mpPins->ResetGnd_OE();
    mpPins->LedReadyOn();
    pHdw->EndKrnlOperation();
    SetupDone = 0;
}

unsigned char Z86Exxx::ReadDataByte(unsigned short address)
{
    mpPins->SetAddr(address);
    mpPins->ResetOE();
    ShortWait(kShortWait);
    const unsigned short value = mpPins->ReadDataRegister();
    mpPins->SetOE();
    return static_cast<unsigned char>(value & 0xFF);
}

void Z86Exxx::VerifyDataByte(unsigned short address, unsigned char expected)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(expected);
    mpPins->ResetOE();
    ShortWait(kShortWait);
    if (mpPins->Busy() == 0)
        Fail();
    mpPins->SetOE();
}

void Z86Exxx::WriteDataByte(unsigned short address, unsigned char data)
{
    Disable();
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(data);
    bool written = false;
    for (int attempt = 0; attempt < kWriteAttempts && !written; ++attempt) {
        // The byte onto the device with its outputs off, one program pulse under Vpp.
        mpPins->SetEndo();
        ShortWait(kShortWait);
        mpPins->GetWritePin().Pulse();
        mpPins->ResetEndo();
        ShortWait(kShortWait);
        // Then the verify read through the comparator.
        mpPins->ResetOE();
        ShortWait(kShortWait);
        written = mpPins->Busy() != 0;
        if (!written) {
            // Reading took the device's byte into the data register: the data goes back in
            // for the next pulse.
            mpPins->ReadDataRegister();
            mpPins->SetReadbackChannel(0);
            mpPins->LoadDataRegister(data);
        }
        mpPins->SetOE();
        ShortWait(kShortWait);
    }
    Enable();
    if (!written)
        Fail();
}

template <class Step>
void Z86Exxx::Walk(Step step)
{
    unsigned long last = AddrManager.GetDevAddr();
    do {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        AddrManager.ShowAddr(1, 0xFFFFFFFFu);
        last = AddrManager.GetDevAddr();
        if (!step(last, AddrManager.GetBufAddr()))
            break;
    } while (AddrManager.SetNextAddr() != 0);
    AddrManager.ShowAddr(0, last);
}

void Z86Exxx::ReadEPROM(unsigned char* buffer)
{
    mpPins->ResetCE();
    Walk([&](unsigned long a, unsigned long b) {
        buffer[b] = ReadDataByte(static_cast<unsigned short>(a));
        return true;
    });
    mpPins->SetCE();
}

void Z86Exxx::CompareEPROM(const unsigned char* buffer)
{
    const auto blank = static_cast<unsigned char>(mpCfg->BlankValue & 0xFF);
    mpPins->SetReadbackChannel(0);
    mpPins->ResetCE();
    Walk([&](unsigned long a, unsigned long b) {
        const unsigned char expected = buffer != nullptr ? buffer[b] : blank;
        const auto address = static_cast<unsigned short>(a);
        VerifyDataByte(address, expected);
        if (Failed()) {
            TAG_ALGO_ERRORINFO* e = ErrorBlock();
            e->ErrAddr = static_cast<uint32_t>(b);
            e->ErrExpected = expected;
            e->ErrRead = ReadDataByte(address);
            e->ErrKind = 0;
            e->ErrCode = 1;
        }
        return !Failed();
    });
    mpPins->SetCE();
}

void Z86Exxx::VerifyEPROM(unsigned char* buffer) { CompareEPROM(buffer); }

void Z86Exxx::BCheckEPROM() { CompareEPROM(nullptr); }

void Z86Exxx::ProgramEPROM(unsigned char* buffer)
{
    mpPins->SetReadbackChannel(0);
    mpPins->SetCE();
    mpPins->SetVcc(mpCfg->Voltage3);
    cpu.delay(40);
    mpPins->SetVpp(mpCfg->Voltage3);
    mpPins->AddPinVpp2(kVppPin);
    cpu.delay(40);
    mpPins->SubPinVpp(kEpmPin);
    mpPins->SetVpp(mpCfg->Voltage3);
    mpPins->GetWritePin().SetImpulseLength(kPulseUs);
    cpu.delay(140);
    mpPins->ResetCE();
    Walk([&](unsigned long a, unsigned long b) {
        WriteDataByte(static_cast<unsigned short>(a), buffer[b]);
        return !Failed();
    });
    mpPins->SetCE();
    mpPins->SubPinVpp(kEpmPin);
    mpPins->AddPinVpp2(kEpmPin);
    cpu.delay(40);
    mpPins->SubPinVpp2(kVppPin);
    cpu.delay(140);
    mpPins->SetVcc(mpCfg->Voltage0);
    cpu.delay(40);
}

// ---- actions ----------------------------------------------------------------------

template <class WalkFn>
short Z86Exxx::Action(bool run, WalkFn walk)
{
    McuWord = 0;
    // Without a successful Init nothing may touch the socket.
    if (!mpPins)
        return -1;
    AddrManager.Init();
    Setup();
    if (!Failed() && run && AddrManager.SetNextAddr() != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgArray);
        walk();
    }
    ShutDown();
    return Result();
}

short Z86Exxx::Read(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return Action(true, [&] { ReadEPROM(buffer); });
}

short Z86Exxx::Verify(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return Action((Flags() & kFlagProgramVerify) != 0, [&] { VerifyEPROM(buffer); });
}

short Z86Exxx::BlankCheck()
{
    return Action(true, [&] { BCheckEPROM(); });
}

short Z86Exxx::Program(unsigned char* buffer)
{
    McuWord = 0;
    if (buffer == nullptr || !mpPins)
        return -1;
    AddrManager.Init();
    const unsigned short device = GetEpNumber();
    const bool programVerify = (Flags() & kFlagProgramVerify) != 0;
    Setup();
    bool ok = !Failed() && AddrManager.SetNextAddr() != 0;
    if (ok && programVerify) {
        McuCtrlManager.Q4ShowMessage(kMsgArray);
        ProgramEPROM(buffer);
        ok = !Failed();
    }
    if (ok && programVerify) {
        SetEpNumber(device);
        AddrManager.SetNextAddr();
        ActionMessage(kMsgVerifying);
        McuCtrlManager.Q4ShowMessage(kMsgArray);
        VerifyEPROM(buffer);
        ok = !Failed();
    }
    if (ok) {
        SetEpNumber(device);
        AddrManager.SetNextAddr();
    }
    ShutDown();
    if (!ok)
        Fail();
    return Result();
}

} // namespace q4
