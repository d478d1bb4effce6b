#include "Flash28FMcu.h"

#include "Algostrc.h"
#include "BasicIo.h"
#include "HdwTiming.h"
#include "McuGenerationHdw.h"
#include "SocketCycles.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr unsigned short kMsgPreProgram = 2052, kMsgErase = 2348, kMsgVerify = 2346;
constexpr int kMsgBlankAfterErase = 2349;
constexpr uint8_t kCmdProgramSetup = 0x40, kCmdProgramVerify = 0xC0, kCmdErase = 0x20, kCmdEraseVerify = 0xA0,
                  kCmdIdentifier = 0x90, kCmdRead = 0x00;
constexpr int kProgramTries = 25, kEraseTries = 1000;

} // namespace

// ---- pin interface ---------------------------------------------------------------

void Flash28FHDWInterface::Initialize(HDW_CFG_STRUCT* block)
{
    HDWInterface::Initialize(block);
    ResetAddr();
    ConfigLogicPins();
    ConfigPowerPins();
    ResetAddr();
    cpu.delay(100);
}

void Flash28FHDWInterface::ResetAddr()
{
    pHdw->LoadAddrReg(0, 0);
    ResetA16();
    mAddr = 0;
}

void Flash28FHDWInterface::SetAddr(unsigned long address)
{
    const auto a = static_cast<uint32_t>(address);
    if (a == mAddr)
        return;
    StepAddressRegister(pHdw, mAddr, a);
    if ((a & 0xF0000) != (mAddr & 0xF0000))
        (a & 0x10000) != 0 ? SetA16() : ResetA16();
    mAddr = a;
}

void Flash28FHDWInterface::SetA16() { pHdw->SetL1_Q51(); }
void Flash28FHDWInterface::ResetA16() { pHdw->ResetL1_Q51(); }
void Flash28FHDWInterface::SetCE() { pHdw->SetL1_Q21(); }
void Flash28FHDWInterface::ResetCE() { pHdw->ResetL1_Q21(); }
void Flash28FHDWInterface::SetOE() { pHdw->SetL1_Q20(); }
void Flash28FHDWInterface::ResetOE() { pHdw->ResetL1_Q20(); }
void Flash28FHDWInterface::SetLVcc() { pHdw->SetL1_Q70(); }
void Flash28FHDWInterface::ResetLVcc() { pHdw->ResetL1_Q70(); }
void Flash28FHDWInterface::SetLVpp() { pHdw->SetL1_Q71(); }
void Flash28FHDWInterface::ResetLVpp() { pHdw->ResetL1_Q71(); }

// ---- algorithm -------------------------------------------------------------------

Flash28FMcuAlgo::Flash28FMcuAlgo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui,
                                 Differences differences)
    : MCUAlgo(hdw, devicePara, ui), mDiff(differences)
{
    McuFlag = differences.checkSignature ? 1 : 0;
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

Flash28FMcuAlgo::~Flash28FMcuAlgo() { ShutDownIfPowered(); }

flashM5M28F101_Algo::flashM5M28F101_Algo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Flash28FMcuAlgo(hdw, devicePara, ui, {false, 10, false})
{
}

std::unique_ptr<Flash28FHDWInterface> flashM5M28F101_Algo::CreateHDWInterface(McuHdw* hdw)
{
    return std::make_unique<flashM5M28F101_HDWInterface>(hdw);
}

mcM37753_Algo::mcM37753_Algo(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Flash28FMcuAlgo(hdw, devicePara, ui, {true, 40, true})
{
}

std::unique_ptr<Flash28FHDWInterface> mcM37753_Algo::CreateHDWInterface(McuHdw* hdw)
{
    return std::make_unique<mcM37753_HDWInterface>(hdw);
}

int Flash28FMcuAlgo::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr)
        return 0;
    if (BindWalk(mpCfg->DataWidth, mpCfg->AreaLast) == 0)
        return 0;
    // Only adapter 1 is known.
    if (mpCfg->Mcu.AdapterSelect != 1)
        return 0;
    mpPins = CreateHDWInterface(pHdw);
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    xWriteImpulsePin::SetHDW(mpPins.get());
    return 1;
}

void Flash28FMcuAlgo::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

// ---- bus cycles ------------------------------------------------------------------

void Flash28FMcuAlgo::WriteCycle(unsigned short value)
{
    Flash28FHDWInterface& p = *mpPins;
    p.LoadDataRegister(value);
    p.SetEndo();
    p.ResetCE();
    mWritePin.Pulse();
    p.SetCE();
    p.ResetEndo();
}

uint16_t Flash28FMcuAlgo::ReadDataByte(unsigned long address)
{
    return GatedReadCycle(*mpPins, address, [](Flash28FHDWInterface& p) { return p.ReadDataRegister(); });
}

bool Flash28FMcuAlgo::Sample(unsigned long address)
{
    return GatedReadCycle(*mpPins, address, [](Flash28FHDWInterface& p) { return p.Busy() != 0; });
}

bool Flash28FMcuAlgo::VerifyDataByte(unsigned long address) { return Sample(address); }

bool Flash28FMcuAlgo::VerifyDataByte(unsigned long address, unsigned short value)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(value);
    return Sample(address);
}

void Flash28FMcuAlgo::WriteDataByte(unsigned long address, unsigned short data)
{
    Flash28FHDWInterface& p = *mpPins;
    p.SetAddr(address);
    for (int tries = 0; tries < kProgramTries; ++tries) {
        WriteCycle(kCmdProgramSetup);
        ShortDelay(2);
        WriteCycle(data);
        ShortDelay(10);
        WriteCycle(kCmdProgramVerify);
        p.LoadDataRegister(data);
        ShortDelay(6);
        p.ResetCE();
        p.ResetOE();
        ShortDelay(2);
        const bool equal = p.Busy() != 0;
        p.SetOE();
        p.SetCE();
        if (equal)
            return;
        ShortDelay(2);
    }
    // The byte the cell holds, read back in read mode, names the failure.
    WriteCycle(kCmdRead);
    ShortDelay(6);
    Mismatch(static_cast<unsigned char>(data), ReadDataByte(address) & 0xFF);
}

// ---- identifier ------------------------------------------------------------------

void Flash28FMcuAlgo::CheckSignature()
{
    if (McuFlag == 0 || mpCfg->Mcu.ExpectedSignature == 0)
        return;
    Flash28FHDWInterface& p = *mpPins;
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    p.SetVpp_OE();
    ShortDelay(40);
    p.SetAddr(0);
    WriteCycle(kCmdIdentifier);
    ShortDelay(6);
    const uint16_t high = ReadDataByte(0) & 0xFF;
    p.SetAddr(1);
    WriteCycle(kCmdIdentifier);
    ShortDelay(6);
    const uint16_t low = ReadDataByte(1) & 0xFF;
    WriteCycle(kCmdRead);
    ShortDelay(6);
    p.ResetVpp_OE();
    ShortDelay(240);
    const uint32_t id = static_cast<uint32_t>(high << 8 | low);
    if (id == mpCfg->Mcu.ExpectedSignature)
        return;
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrExpected = mpCfg->Mcu.ExpectedSignature;
    e->ErrRead = id;
    e->ErrCode = 1;
    e->ErrKind = 2;
    // Later actions of this object go ahead without the check.
    McuFlag = 0;
    Fail();
}

// ---- passes ----------------------------------------------------------------------

bool Flash28FMcuAlgo::InRange()
{
    const unsigned long a = AddrManager.GetDevAddr();
    return a >= mpCfg->AreaStart && a <= mpCfg->AreaLast;
}

template <class Op>
void Flash28FMcuAlgo::Walk(Op op)
{
    unsigned long last = AddrManager.GetDevAddr();
    for (;;) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        AddrManager.ShowAddr(1, 0xFFFFFFFFu);
        last = AddrManager.GetDevAddr();
        if (!op(last, AddrManager.GetBufAddr()) || AddrManager.SetNextAddr() == 0 || last >= mpCfg->AreaLast)
            break;
    }
    AddrManager.ShowAddr(0, last);
}

void Flash28FMcuAlgo::Mismatch(unsigned char expected, uint16_t read)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(AddrManager.GetBufAddr());
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrCode = 1;
    e->ErrKind = 0;
    Fail();
}

void Flash28FMcuAlgo::ReadFLASH(unsigned char* buffer)
{
    if (!InRange())
        return;
    Walk([&](unsigned long a, unsigned long b) {
        buffer[b] = static_cast<unsigned char>(ReadDataByte(a) & 0xFF);
        return true;
    });
}

void Flash28FMcuAlgo::VerifyFLASH(unsigned char* buffer)
{
    if (!InRange())
        return;
    mpPins->SetReadbackChannel(0);
    Walk([&](unsigned long a, unsigned long b) {
        if (VerifyDataByte(a, buffer[b]))
            return true;
        Mismatch(buffer[b], ReadDataByte(a));
        return false;
    });
}

void Flash28FMcuAlgo::BCheckFLASH()
{
    if (!InRange())
        return;
    const auto blank = static_cast<unsigned char>(mpCfg->Mcu.BlankValue & 0xFF);
    mpPins->LoadDataRegister(mpCfg->Mcu.BlankValue);
    mpPins->SetReadbackChannel(0);
    Walk([&](unsigned long a, unsigned long) {
        if (VerifyDataByte(a))
            return true;
        Mismatch(blank, ReadDataByte(a));
        return false;
    });
}

void Flash28FMcuAlgo::ProgrFLASH(unsigned char* buffer)
{
    if (!InRange())
        return;
    Flash28FHDWInterface& p = *mpPins;
    p.SetVpp_OE();
    ShortDelay(40);
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    p.SetReadbackChannel(0);
    Walk([&](unsigned long a, unsigned long b) {
        if (buffer[b] != mpCfg->Mcu.BlankValue)
            WriteDataByte(a, buffer[b]);
        return !Failed();
    });
    WriteCycle(kCmdRead);
    ShortDelay(6);
    p.ResetVpp_OE();
    ShortDelay(240);
}

void Flash28FMcuAlgo::EraseFLASH()
{
    Flash28FHDWInterface& p = *mpPins;
    p.SetVpp_OE();
    ShortDelay(40);
    mWritePin.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    p.SetReadbackChannel(0);
    // Every byte to 0 first.
    AddrManager.SetEpAdr(mpCfg->AreaStart - 1);
    AddrManager.SetNextAddr();
    ActionMessage(kMsgPreProgram);
    Walk([&](unsigned long a, unsigned long) {
        WriteDataByte(a, 0);
        return !Failed();
    });
    // A pre-programming that stopped keeps the place it posted: no erase runs after it.
    const bool preProgrammed = !Failed();
    SetEpNumber(1);
    AddrManager.SetEpAdr(mpCfg->AreaStart - 1);
    AddrManager.SetNextAddr();
    ActionMessage(kMsgErase);
    bool erased = false;
    unsigned long last = mpCfg->AreaStart;
    for (int attempt = 0; attempt < kEraseTries && !Failed() && !erased; ++attempt) {
        if (mDiff.eraseInWindow)
            Disable();
        WriteCycle(kCmdErase);
        ShortDelay(2);
        WriteCycle(kCmdErase);
        if (mDiff.eraseInWindow)
            Enable();
        ShortDelay(10000);
        // Erase verify from where the last attempt stopped.
        for (;;) {
            if (McuCtrlManager.Q4Cancel() != 0) {
                Fail();
                break;
            }
            AddrManager.ShowAddr(1, 0xFFFFFFFFu);
            last = AddrManager.GetDevAddr();
            p.SetAddr(last);
            WriteCycle(kCmdEraseVerify);
            ShortDelay(6);
            p.LoadDataRegister(0xFF);
            erased = Sample(last);
            if (!erased || last >= mpCfg->AreaLast || AddrManager.SetNextAddr() == 0)
                break;
        }
        if (!erased && !Failed())
            ShortDelay(2);
    }
    if (!erased)
        Fail();
    WriteCycle(kCmdRead);
    ShortDelay(6);
    p.ResetVpp_OE();
    ShortDelay(240);
    if (preProgrammed)
        AddrManager.ShowAddr(0, last);
}

// ---- actions ---------------------------------------------------------------------

template <class Steps>
short Flash28FMcuAlgo::Action(Steps steps)
{
    if (mpPins == nullptr)
        return -1;
    McuWord = 0;
    Setup();
    if (!Failed())
        CheckSignature();
    if (!Failed())
        steps();
    ShutDown();
    return static_cast<short>(McuWord);
}

short Flash28FMcuAlgo::Read(unsigned char* buffer)
{
    return Action([&] {
        AddrManager.SetNextAddr();
        AddrManager.ForceAddrAt(mpCfg->AreaStart);
        ReadFLASH(buffer);
    });
}

short Flash28FMcuAlgo::Verify(unsigned char* buffer)
{
    return Action([&] {
        AddrManager.SetNextAddr();
        AddrManager.ForceAddrAt(mpCfg->AreaStart);
        VerifyFLASH(buffer);
    });
}

short Flash28FMcuAlgo::BlankCheck()
{
    return Action([&] {
        AddrManager.SetNextAddr();
        AddrManager.ForceAddrAt(mpCfg->AreaStart);
        BCheckFLASH();
    });
}

short Flash28FMcuAlgo::Program(unsigned char* buffer)
{
    const unsigned short device = GetEpNumber();
    const bool memory = mpCfg != nullptr && (mpCfg->MbSelected & 1) != 0;
    return Action([&] {
        AddrManager.SetNextAddr();
        if (memory) {
            AddrManager.ForceAddrAt(mpCfg->AreaStart);
            ProgrFLASH(buffer);
        }
        if (Failed())
            return;
        SetEpNumber(device);
        AddrManager.SetNextAddr();
        if (memory) {
            ActionMessage(kMsgVerify);
            AddrManager.ForceAddrAt(mpCfg->AreaStart);
            VerifyFLASH(buffer);
        }
    });
}

short Flash28FMcuAlgo::Erase()
{
    const unsigned short device = GetEpNumber();
    return Action([&] {
        EraseFLASH();
        if (Failed())
            return;
        SetEpNumber(device);
        McuCtrlManager.Q4ShowMessage(kMsgBlankAfterErase);
        AddrManager.ForceAddrAt(mpCfg->AreaStart);
        BCheckFLASH();
    });
}

// ---- power -----------------------------------------------------------------------

void Flash28FMcuAlgo::Setup()
{
    Flash28FHDWInterface& p = *mpPins;
    SuppliesUp(p, mpCfg->Voltage0, mpCfg->Voltage2);
    p.SetLVcc();
    p.SetVcc_OE();
    p.SetLVpp();
    p.SetCE();
    mWritePin.Select(1, 0);
    p.SetOE();
    Enable();
    cpu.delay(mDiff.setupWaitMs);
    SetupDone = 1;
}

void Flash28FMcuAlgo::ShutDown()
{
    Flash28FHDWInterface& p = *mpPins;
    p.SetCE();
    cpu.delay(0);
    p.ResetAddr();
    p.ResetVpp_OE();
    p.ResetLVpp();
    Disable();
    p.ResetOE();
    p.ResetVcc_OE();
    p.ResetLVcc();
    mWritePin.Select(0, 1);
    SuppliesDown(p);
    SetupDone = 0;
}

QRN_MCU_NAMESPACE_END
