#include "T87C5101.h"

#include <algorithm>

#include "Algostrc.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "RecordHandle.h"

namespace q4 {

namespace {

constexpr unsigned long kShortWaitUs = 180;
constexpr uint32_t kFlagEprom = 0x1;
constexpr uint32_t kFlagEncryption = 0x2;
constexpr uint32_t kFlagLockBits = 0x4;

constexpr unsigned short kModeSignature = 0x00;
constexpr unsigned short kModeRead = 0xC0;
constexpr unsigned short kModeProgram = 0xCC;
constexpr unsigned short kModeEncryption = 0x8C;
constexpr unsigned short kModeLockRead = 0x80;
constexpr unsigned short kModeLevel1 = 0xCE;
constexpr unsigned short kModeLevel2 = 0x0E;

constexpr int kMsgArray = 2621;
constexpr int kMsgEncryption = 2622;
constexpr int kMsgLockBits = 2317;
constexpr int kMsgConfig = 2343;
constexpr int kMsgVerifying = 2346;

bool IsProgramMode(unsigned short m)
{
    return m == kModeProgram || m == kModeEncryption || m == kModeLevel1 || m == kModeLevel2;
}

} // namespace

// ---- pin interface ----------------------------------------------------------------

void T87C5101_HDWInterface::Initialize(HDW_CFG_STRUCT* block) { InitializeSocket(block); }

void T87C5101_HDWInterface::SetRST() { pHdw->SetL1_Q60(); }
void T87C5101_HDWInterface::ResetRST() { pHdw->ResetL1_Q60(); }
void T87C5101_HDWInterface::SetTEST() { pHdw->SetL1_Q51(); }
void T87C5101_HDWInterface::ResetTEST() { pHdw->ResetL1_Q51(); }
void T87C5101_HDWInterface::SetLVpp() { pHdw->SetL1_Q71(); }
void T87C5101_HDWInterface::ResetLVpp() { pHdw->ResetL1_Q71(); }
void T87C5101_HDWInterface::SetAddr(unsigned short value) { pHdw->LoadAddrReg(value, 0); }

void T87C5101_HDWInterface::SetQuarz(unsigned short n)
{
    if (n == 1) {
        pHdw->SetL2_Q51();
        pHdw->SetL2_Q31();
    } else if (n == 2) {
        pHdw->SetL2_Q60();
        pHdw->SetL2_Q40();
    }
}

void T87C5101_HDWInterface::ResetQuarz()
{
    pHdw->ResetL2_Q31();
    pHdw->ResetL2_Q40();
    pHdw->ResetL2_Q41();
    pHdw->ResetL2_Q51();
    pHdw->ResetL2_Q60();
}

// ---- algorithm --------------------------------------------------------------------

T87C5101::T87C5101(Q4Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), mpCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
    McuFlag = 1;
}

T87C5101::~T87C5101() { ShutDownIfPowered(); }

void T87C5101::CreateHDWInterface(Q4Hdw* hdw)
{
    mpPins.reset();
    if (mpCfg->Mcu.AdapterSelect == 1)
        mpPins = std::make_unique<T87C5101_24Pin_HDWInterface>(hdw);
    else if (mpCfg->Mcu.AdapterSelect == 2)
        mpPins = std::make_unique<T87C5101_28Pin_HDWInterface>(hdw);
}

int T87C5101::Init()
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

void T87C5101::ShortWait()
{
    ShortT.SetDelayCount(kShortWaitUs);
    ShortT.delay();
}

void T87C5101::Setup()
{
    mpPins->ResetEndo();
    mpPins->LedBusyOn();
    mpPins->SetVcc(mpCfg->Voltage0);
    mpPins->SetVpp(mpCfg->Voltage2);
    mpPins->SetGnd_OE();
    cpu.delay(100);
    mpPins->SetVcc_OE();
    mpPins->SetRST();
    mPulse.Select(1, 0);
    mpPins->SetTEST();
    mpPins->SetQuarz(1);
    cpu.delay(100);
    mpPins->ResetTEST();
    SetupDone = 1;
}

void T87C5101::ShutDown()
{
    DownVpp();
    mpPins->ResetEndo();
    mpPins->SetAddr(0);
    mPulse.Select(0, 0);
    mpPins->ResetQuarz();
    mpPins->ResetRST();
    mpPins->ResetVcc_OE();
    mpPins->SetVcc(5.0f);
    mpPins->SetVpp(5.0f);
    mpPins->LoadDataRegister(0);
    cpu.delay(100);
    mpPins->ResetGnd_OE();
    mpPins->LedReadyOn();
    pHdw->EndKrnlOperation();
    SetupDone = 0;
}

void T87C5101::RaiseVpp() { mpPins->SetLVpp(); }

void T87C5101::DownVpp()
{
    if (mVppOn == 1) {
        mpPins->ResetVpp_OE();
        mVppOn = 0;
    }
    mpPins->ResetLVpp();
}

void T87C5101::PulseTEST()
{
    ShortT.SetDelayCount(kShortWaitUs);
    mpPins->SetTEST();
    ShortT.delay();
    mpPins->ResetTEST();
}

void T87C5101::SetDeviceMode(unsigned short modeWord)
{
    ShortT.SetDelayCount(kShortWaitUs);
    DownVpp();
    ShortT.delay();
    mpPins->SetAddr(modeWord);
    ShortT.delay();
    RaiseVpp();
    if (IsProgramMode(modeWord)) {
        mpPins->SetVpp_OE();
        ShortT.delay();
        mVppOn = 1;
    }
    mCacheValid = 0;
}

void T87C5101::LoadAddress(unsigned short address)
{
    if (mCacheValid == 0) {
        mCachedAddr = static_cast<unsigned short>(~address);
        mCacheValid = 1;
    }
    if (mCachedAddr == address)
        return;
    const bool newHigh = (mCachedAddr & 0xFF00) != (address & 0xFF00);
    if (newHigh) {
        mpPins->SetAddr(static_cast<unsigned short>(address >> 8));
        PulseTEST();
    }
    if (newHigh || (mCachedAddr & 0xFF) != (address & 0xFF))
        mpPins->SetAddr(address);
    mCachedAddr = address;
}

unsigned char T87C5101::ReadDataByte(unsigned short address)
{
    LoadAddress(address);
    ShortWait();
    return static_cast<unsigned char>(mpPins->ReadDataRegister() & 0xFF);
}

bool T87C5101::VerifyDataByte(unsigned short address)
{
    LoadAddress(address);
    ShortWait();
    return mpPins->Busy() != 0;
}

bool T87C5101::VerifyDataByte(unsigned short address, unsigned char value)
{
    LoadAddress(address);
    mpPins->LoadDataRegister(value);
    ShortWait();
    return mpPins->Busy() != 0;
}

void T87C5101::WriteDataByte(unsigned short address, unsigned char data)
{
    if (data == mpCfg->Mcu.BlankValue)
        return;
    LoadAddress(address);
    mpPins->LoadDataRegister(data);
    mpPins->SetEndo();
    ShortWait();
    mPulse.Pulse();
    mpPins->ResetEndo();
}

void T87C5101::CheckSignature()
{
    const uint32_t expected = mpCfg->Mcu.ExpectedSignature;
    if (expected == 0)
        return;
    mSignature = 0;
    SetDeviceMode(kModeSignature);
    for (unsigned short a : {0x30, 0x31, 0x60, 0x61})
        mSignature = (mSignature << 8) | ReadDataByte(a);
    ShowDeviceID(mSignature, 4);
    if (McuFlag != 0 && (mSignature >> 8) != expected) {
        TAG_ALGO_ERRORINFO* e = ErrorBlock();
        e->ErrExpected = expected;
        e->ErrRead = mSignature >> 8;
        e->ErrKind = 2;
        e->ErrCode = 1;
        Fail();
    }
    McuFlag = 0;
}

unsigned short T87C5101::GetSecurityLevel(unsigned char lockByte)
{
    if ((lockByte & 0x20) == 0)
        return 3;
    if ((lockByte & 0x40) == 0)
        return 2;
    if ((lockByte & 0x80) == 0)
        return 1;
    return 0;
}

void T87C5101::ReadLockBits()
{
    SetDeviceMode(kModeLockRead);
    ShortWait();
    mLockByte = static_cast<unsigned char>(mpPins->ReadDataRegister() & 0xFF);
}

void T87C5101::WriteLockBits()
{
    mPulse.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    const unsigned short level = SecurityLevel();
    if (level == 0)
        return;
    if (level == 1)
        SetDeviceMode(kModeLevel1);
    else if (level == 2)
        SetDeviceMode(kModeLevel2);
    else {
        Fail();
        return;
    }
    ShortWait();
    mPulse.Pulse();
    ShortWait();
    DownVpp();
    ShortWait();
    ReadLockBits();
    if (GetSecurityLevel(mLockByte) != level)
        Fail();
}

bool T87C5101::InRange()
{
    const unsigned long a = AddrManager.GetDevAddr();
    return a >= mpCfg->Area.AreaStart && a <= mpCfg->Area.AreaLast;
}

template <class Step>
void T87C5101::ArrayLoop(Step step)
{
    unsigned long a = AddrManager.GetDevAddr();
    for (;;) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        AddrManager.ShowAddr(1, 0xFFFFFFFFu);
        a = AddrManager.GetDevAddr();
        if (!step(static_cast<unsigned short>(a), AddrManager.GetBufAddr()))
            break;
        if (AddrManager.SetNextAddr() == 0 || a >= mpCfg->Area.AreaLast)
            break;
    }
    AddrManager.ShowAddr(0, a);
}

void T87C5101::Mismatch(unsigned long bufAddr, unsigned expected, unsigned short address)
{
    RecordMismatch(bufAddr, expected, ReadDataByte(address));
}

void T87C5101::RecordMismatch(unsigned long bufAddr, unsigned expected, unsigned read)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(bufAddr);
    e->ErrExpected = expected;
    e->ErrRead = read;
    e->ErrCode = 1;
    Fail();
}

void T87C5101::ReadEPROM(unsigned char* buffer)
{
    if (!InRange())
        return;
    SetDeviceMode(kModeRead);
    ArrayLoop([&](unsigned short a, unsigned long b) {
        buffer[b] = ReadDataByte(a);
        return true;
    });
}

void T87C5101::ProgramEPROM(unsigned char* buffer)
{
    if (!InRange())
        return;
    mPulse.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    SetDeviceMode(kModeProgram);
    ArrayLoop([&](unsigned short a, unsigned long b) {
        WriteDataByte(a, buffer[b]);
        return !Failed();
    });
}

void T87C5101::VerifyEPROM(unsigned char* buffer)
{
    if (!InRange())
        return;
    mpPins->SetReadbackChannel(0);
    SetDeviceMode(kModeRead);
    ArrayLoop([&](unsigned short a, unsigned long b) {
        if (!VerifyDataByte(a, buffer[b]))
            Mismatch(b, buffer[b], a);
        return !Failed();
    });
}

void T87C5101::BCheckEPROM()
{
    if (!InRange())
        return;
    const uint16_t blank = mpCfg->Mcu.BlankValue;
    mpPins->SetReadbackChannel(0);
    mpPins->LoadDataRegister(blank);
    SetDeviceMode(kModeRead);
    ArrayLoop([&](unsigned short a, unsigned long b) {
        if (!VerifyDataByte(a))
            Mismatch(b, blank, a);
        return !Failed();
    });
}

bool T87C5101::KeyFits() const
{
    const uint32_t size = KeySize();
    const uint64_t end = uint64_t{mpCfg->LastAddr} + 1 + size;
    const int32_t bufSize = pStdUiData != nullptr ? pStdUiData->BufSize : 0;
    return size != 0 && (size & (size - 1)) == 0 && bufSize > 0 && end <= static_cast<uint64_t>(bufSize);
}

void T87C5101::ProgramEncrArray(unsigned char* buffer)
{
    const unsigned char* key = buffer + mpCfg->LastAddr + 1;
    mPulse.SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    SetDeviceMode(kModeEncryption);
    for (unsigned i = 0; i < KeySize(); ++i) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            return;
        }
        WriteDataByte(static_cast<unsigned short>(i), key[i]);
        if (Failed())
            return;
    }
}

void T87C5101::VerifyEncrArray(unsigned char* buffer)
{
    if (!InRange())
        return;
    const unsigned char* key = buffer + mpCfg->LastAddr + 1;
    const unsigned mask = KeySize() - 1u;
    mpPins->SetReadbackChannel(0);
    SetDeviceMode(kModeRead);
    for (unsigned i = 0; i < KeySize(); ++i) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            return;
        }
        const unsigned long a = AddrManager.GetDevAddr();
        const unsigned char cell = buffer[AddrManager.GetBufAddr()];
        const unsigned k = a & mask;
        const auto expected = static_cast<unsigned char>(~(cell ^ key[k]));
        if (!VerifyDataByte(static_cast<unsigned short>(a), expected)) {
            // Named as the key byte behind the image, with the key the device applied.
            const auto applied = static_cast<unsigned char>(~ReadDataByte(static_cast<unsigned short>(a)) ^ cell);
            RecordMismatch(mpCfg->LastAddr + 1ul + k, key[k], applied);
            return;
        }
        if (AddrManager.SetNextAddr() == 0 || a >= mpCfg->Area.AreaLast)
            return;
    }
}

// ---- actions ----------------------------------------------------------------------

bool T87C5101::Begin()
{
    McuWord = 0;
    // Without a successful Init nothing may touch the socket.
    if (mpCfg == nullptr || !mpPins) {
        Fail();
        return false;
    }
    AddrManager.Init();
    Setup();
    CheckSignature();
    if (Failed()) {
        ShutDown();
        return false;
    }
    return true;
}

short T87C5101::Read(unsigned char* buffer)
{
    if (buffer == nullptr || !Begin())
        return -1;
    AddrManager.SetNextAddr();
    McuCtrlManager.Q4ShowMessage(kMsgArray);
    AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
    ReadEPROM(buffer);
    // The key behind the image cannot be read back: a Read gives it the erased value, the
    // unprogrammed key, under which the part puts out its code as this Read gave it.
    if (!Failed() && KeyFits())
        std::fill_n(buffer + mpCfg->LastAddr + 1, KeySize(), static_cast<unsigned char>(mpCfg->Mcu.BlankValue & 0xFF));
    if (!Failed()) {
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        ReadLockBits();
        SecurityLevel() = GetSecurityLevel(mLockByte);
    }
    ShutDown();
    return Result();
}

short T87C5101::Verify(unsigned char* buffer)
{
    if (buffer == nullptr || !Begin())
        return -1;
    AddrManager.SetNextAddr();
    if ((Flags() & kFlagEprom) != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgArray);
        AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
        VerifyEPROM(buffer);
    }
    if ((Flags() & kFlagLockBits) != 0 && !Failed()) {
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        ReadLockBits();
        if (GetSecurityLevel(mLockByte) != SecurityLevel())
            Fail();
    }
    ShutDown();
    return Result();
}

short T87C5101::BlankCheck()
{
    if (!Begin())
        return -1;
    AddrManager.SetNextAddr();
    McuCtrlManager.Q4ShowMessage(kMsgArray);
    AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
    BCheckEPROM();
    if (!Failed()) {
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        ReadLockBits();
        if (mLockByte != 0xFF)
            Fail();
    }
    ShutDown();
    return Result();
}

short T87C5101::Program(unsigned char* buffer)
{
    if (buffer == nullptr || mpCfg == nullptr)
        return -1;
    // The key lies behind the EPROM image: refused before anything is programmed when the
    // buffer does not hold it.
    if ((Flags() & kFlagEncryption) != 0 && !KeyFits())
        return -1;
    const unsigned short device = AddrManager.GetEpNumber();
    if (!Begin())
        return -1;
    AddrManager.SetNextAddr();
    // Back to the walk's start, also when a loop stopped at the last device address.
    const auto restart = [&] {
        AddrManager.Init();
        SetEpNumber(device);
        AddrManager.SetNextAddr();
    };
    if ((Flags() & kFlagEprom) != 0) {
        McuCtrlManager.Q4ShowMessage(kMsgArray);
        AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
        ProgramEPROM(buffer);
    }
    if (!Failed()) {
        restart();
        ActionMessage(kMsgVerifying);
        if ((Flags() & kFlagEprom) != 0) {
            McuCtrlManager.Q4ShowMessage(kMsgArray);
            AddrManager.ForceAddrAt(mpCfg->Area.AreaStart);
            VerifyEPROM(buffer);
        }
    }
    if (!Failed() && (Flags() & kFlagEncryption) != 0) {
        restart();
        ActionMessage(kMsgConfig);
        McuCtrlManager.Q4ShowMessage(kMsgEncryption);
        ProgramEncrArray(buffer);
        if (!Failed() && (Flags() & kFlagEprom) != 0)
            VerifyEncrArray(buffer);
    }
    if (!Failed() && (Flags() & kFlagLockBits) != 0) {
        ActionMessage(kMsgConfig);
        McuCtrlManager.Q4ShowMessage(kMsgLockBits);
        WriteLockBits();
    }
    ShutDown();
    return Result();
}

} // namespace q4
