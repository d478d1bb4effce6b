#include "MB89Pxxx.h"

#include "Algostrc.h"
#include "BasicIo.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"

namespace q4 {

namespace {

constexpr uint32_t kOptionMain = 0x1;
constexpr int kMsgPass = 2051;
constexpr int kMsgVerifying = 2346;

} // namespace

// ---- pin interface ----------------------------------------------------------------

void MB89P_HDWInterface::Initialize(HDW_CFG_STRUCT* config) { InitializeSocket(config); }

void MB89P_HDWInterface::SetCE() { pHdw->SetL1_Q21(); }
void MB89P_HDWInterface::ResetCE() { pHdw->ResetL1_Q21(); }
void MB89P_HDWInterface::SetOE() { pHdw->SetL1_Q20(); }
void MB89P_HDWInterface::ResetOE() { pHdw->ResetL1_Q20(); }
void MB89P_HDWInterface::SetLVcc() { pHdw->SetL1_Q70(); }
void MB89P_HDWInterface::ResetLVcc() { pHdw->ResetL1_Q70(); }
void MB89P_HDWInterface::SetLVpp() { pHdw->SetL1_Q71(); }
void MB89P_HDWInterface::ResetLVpp() { pHdw->ResetL1_Q71(); }

void MB89P_HDWInterface::ResetAddr()
{
    pHdw->LoadAddrReg(0, 0);
    mAddr = 0;
}

void MB89P_HDWInterface::SetAddr(unsigned long address)
{
    if (address == mAddr)
        return;
    // Compared in 32 bits: a wrap from 0xFFFF to 0 is a load.
    if ((address & 0xFFFF) != (mAddr & 0xFFFF)) {
        if ((mAddr & 0xFFFF) + 1 == (address & 0xFFFF))
            pHdw->LoadAddrReg(address, 3);
        else
            pHdw->LoadAddrReg(address, 0);
    }
    mAddr = address;
}

// ---- algorithm --------------------------------------------------------------------

MB89Pxxx::MB89Pxxx(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), mpCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
}

MB89Pxxx::~MB89Pxxx() { ShutDownIfPowered(); }

void MB89Pxxx::CreateHDWInterface(Q4Hdw* hdw)
{
    mpPins.reset();
    if (mpCfg->Mcu.AdapterSelect == 1)
        mpPins = std::make_unique<MB89P_HDWInterface>(hdw);
}

int MB89Pxxx::Init()
{
    if (mpCfg != nullptr && pHdw != nullptr) {
        if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
            return 0;
        CreateHDWInterface(pHdw);
    }
    if (!mpPins)
        return 0;
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    xWriteImpulsePin::SetHDW(mpPins.get());
    return 1;
}

void MB89Pxxx::ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void MB89Pxxx::Setup()
{
    mpPins->ResetAddr();
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetVpp(mpCfg->Voltage2);
    mpPins->SetGnd_OE();
    cpu.delay(100);
    ShortWait(4);
    mpPins->SetLVcc();
    mpPins->SetVcc_OE();
    mpPins->SetCE();
    mPulse.Select(1, 0);
    mpPins->SetOE();
    mpPins->SetLVpp();
    cpu.delay(400);
    SetupDone = 1;
}

void MB89Pxxx::ShutDown()
{
    mpPins->SetCE();
    cpu.delay(0);
    mpPins->ResetAddr();
    mpPins->ResetVpp_OE();
    mpPins->ResetLVpp();
    Disable();
    mpPins->ResetOE();
    mpPins->ResetVcc_OE();
    mpPins->ResetLVcc();
    mPulse.Select(0, 1);
    mpPins->ResetCE();
    Enable();
    mpPins->SetVpp(5.0f);
    mpPins->SetVcc(5.0f);
    mpPins->LoadDataRegister(0);
    cpu.delay(80);
    mpPins->ResetGnd_OE();
    pHdw->EndKrnlOperation();
    SetupDone = 0;
}

unsigned short MB89Pxxx::ReadDataByte(unsigned long address)
{
    mpPins->SetAddr(address);
    mpPins->ResetCE();
    mpPins->ResetOE();
    ShortWait(2);
    const unsigned short value = mpPins->ReadDataRegister();
    mpPins->SetOE();
    mpPins->SetCE();
    return value;
}

bool MB89Pxxx::VerifyDataByte(unsigned long address)
{
    mpPins->SetAddr(address);
    mpPins->ResetCE();
    mpPins->ResetOE();
    ShortWait(2);
    const bool match = mpPins->Busy() != 0;
    mpPins->SetOE();
    mpPins->SetCE();
    return match;
}

bool MB89Pxxx::VerifyDataByte(unsigned long address, unsigned short value)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(value);
    return VerifyDataByte(address);
}

void MB89Pxxx::WriteDataByte(unsigned long address, unsigned short value)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(value);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        mpPins->SetEndo();
        mpPins->ResetCE();
        mPulse.Pulse();
        mpPins->SetCE();
        mpPins->ResetEndo();
        ShortWait(10);
        mpPins->ResetCE();
        mpPins->ResetOE();
        ShortWait(2);
        const bool match = mpPins->Busy() != 0;
        mpPins->SetOE();
        mpPins->SetCE();
        if (match)
            return;
        ShortWait(10);
    }
    Fail();
}

template <class Step>
void MB89Pxxx::Pass(Step step)
{
    unsigned long a = AddrManager.GetDevAddr();
    if (a < mpCfg->AreaStart || a > mpCfg->AreaLast)
        return;
    for (;;) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        AddrManager.ShowAddr(1, 0xFFFFFFFFu);
        a = AddrManager.GetDevAddr();
        if (!step(a, AddrManager.GetBufAddr()))
            break;
        if (a >= mpCfg->AreaLast || AddrManager.SetNextAddr() == 0)
            break;
    }
    AddrManager.ShowAddr(0, a);
}

void MB89Pxxx::Mismatch(unsigned long bufAddr, unsigned expected, unsigned long address)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(bufAddr);
    e->ErrExpected = expected;
    e->ErrRead = ReadDataByte(address) & 0xFFFFu;
    e->ErrCode = 1;
    Fail();
}

void MB89Pxxx::ReadOTPROM(unsigned char* buffer)
{
    Pass([&](unsigned long a, unsigned long b) {
        buffer[b] = static_cast<unsigned char>(ReadDataByte(a) & 0xFF);
        return true;
    });
}

void MB89Pxxx::ProgrOTPROM(unsigned char* buffer)
{
    mpPins->SetVpp_OE();
    cpu.delay(40);
    mPulse.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    mpPins->SetReadbackChannel(0);
    Pass([&](unsigned long a, unsigned long b) {
        if (buffer[b] != mpCfg->Mcu.BlankValue)
            WriteDataByte(a, buffer[b]);
        return !Failed();
    });
    mpPins->ResetVpp_OE();
    cpu.delay(140);
}

void MB89Pxxx::VerifyOTPROM(unsigned char* buffer)
{
    mpPins->SetReadbackChannel(0);
    Pass([&](unsigned long a, unsigned long b) {
        if (!VerifyDataByte(a, buffer[b]))
            Mismatch(b, buffer[b], a);
        return !Failed();
    });
}

void MB89Pxxx::BCheckOTPROM()
{
    const uint16_t blank = mpCfg->Mcu.BlankValue;
    mpPins->LoadDataRegister(blank);
    mpPins->SetReadbackChannel(0);
    Pass([&](unsigned long a, unsigned long b) {
        if (!VerifyDataByte(a))
            Mismatch(b, blank, a);
        return !Failed();
    });
}

template <class PassFn>
short MB89Pxxx::Action(PassFn pass)
{
    McuWord = 0;
    // Without a successful Init nothing may touch the socket.
    if (mpCfg == nullptr || !mpPins)
        return -1;
    AddrManager.Init();
    Setup();
    AddrManager.SetNextAddr();
    McuCtrlManager.Q4ShowMessage(kMsgPass);
    AddrManager.ForceAddrAt(mpCfg->AreaStart);
    pass();
    ShutDown();
    return Result();
}

short MB89Pxxx::Read(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return Action([&] { ReadOTPROM(buffer); });
}

short MB89Pxxx::Verify(unsigned char* buffer)
{
    if (buffer == nullptr)
        return -1;
    return Action([&] { VerifyOTPROM(buffer); });
}

short MB89Pxxx::BlankCheck()
{
    return Action([&] { BCheckOTPROM(); });
}

short MB89Pxxx::Program(unsigned char* buffer)
{
    McuWord = 0;
    if (buffer == nullptr || mpCfg == nullptr || !mpPins)
        return -1;
    AddrManager.Init();
    const unsigned short device = AddrManager.GetEpNumber();
    Setup();
    AddrManager.SetNextAddr();
    const bool main = (mpCfg->MbSelected & kOptionMain) != 0;
    if (main) {
        McuCtrlManager.Q4ShowMessage(kMsgPass);
        AddrManager.ForceAddrAt(mpCfg->AreaStart);
        ProgrOTPROM(buffer);
    }
    if (!Failed()) {
        // Back to the walk's start, also when the pass stopped at the end address.
        AddrManager.Init();
        SetEpNumber(device);
        AddrManager.SetNextAddr();
        if (main) {
            ActionMessage(kMsgVerifying);
            McuCtrlManager.Q4ShowMessage(kMsgPass);
            AddrManager.ForceAddrAt(mpCfg->AreaStart);
            VerifyOTPROM(buffer);
        }
    }
    ShutDown();
    return Result();
}

} // namespace q4
