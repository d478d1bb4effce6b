#include "MB91Fxxx.h"

#include "AlgoDataCtrlManager.h"
#include "Algostrc.h"
#include "HdwTiming.h"
#include "McuGenerationHdw.h"
#include "SocketCycles.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

constexpr int kMsgRead = 2610, kMsgProgram = 2605, kMsgVerify = 2607, kMsgBlank = 2608, kMsgErase = 2348;

// clang-format off
// Buffer words from the range's start word; even and odd words' first device addresses.
constexpr AddrSegment kF361Segments[] = {{0, 0x3FFFF, 0x00000, 0x20000}};
constexpr AddrSegment kF376Segments[] = {{0, 0x3FFFF, 0x40000, 0x60000}, {0x40000, 0x5FFFF, 0x10000, 0x30000}};
constexpr AddrSegment kF109Segments[] = {{0, 0x1FBFF, 0xC0400, 0xE0400}};

constexpr uint16_t kChipErase[][2] = {{0xD555, 0xAA}, {0xAAAA, 0x55}, {0xD555, 0x80},
                                      {0xD555, 0xAA}, {0xAAAA, 0x55}, {0xD555, 0x10}};
constexpr uint16_t kEnterBypass[][2] = {{0x555, 0xAA}, {0x2AA, 0x55}, {0x555, 0x20}};
constexpr uint16_t kLeaveBypass[][2] = {{0, 0x90}, {0, 0xF0}};
constexpr uint32_t kF109ChipErase[][2] = {{0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0x80},
                                          {0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0x10}};
constexpr uint32_t kF109ProgramByte[][2] = {{0x7AAAA, 0xAA}, {0x75554, 0x55}, {0x7AAAA, 0xA0}};
// clang-format on

// The erase addresses carry the upper bits F.
constexpr uint32_t kEraseUpper = 0xF0000;

constexpr uint16_t Swapped(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint16_t BufferWordAt(const unsigned char* buffer, unsigned long word)
{
    return static_cast<uint16_t>(buffer[2 * word] | (buffer[2 * word + 1] << 8));
}

void StoreBufferWord(unsigned char* buffer, unsigned long word, uint16_t v)
{
    buffer[2 * word] = static_cast<unsigned char>(v & 0xFF);
    buffer[2 * word + 1] = static_cast<unsigned char>(v >> 8);
}

} // namespace

// ---- address walk ----------------------------------------------------------------

int AlgoAddrManager::InitSegments(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager,
                                  std::span<const AddrSegment> segments, uint32_t deviceStep)
{
    pCtrlManager = manager;
    mWidth = width;
    mSegCount = 0;
    if (ui == nullptr || ui->ActiveRange >= kBufferRangeCount)
        return 0;
    const unsigned bufWidth = ui->BufWidth;
    const bool fits = (width == 8 && (bufWidth == 8 || bufWidth == 16 || bufWidth == 32)) ||
                      (width == 16 && (bufWidth == 16 || bufWidth == 32));
    if (!fits)
        return 0;
    const TAG_BUFFER_RANGE& range = ui->Range[ui->ActiveRange];
    const uint32_t s = range.BufStart / 2;
    // Every word of the fixed layout must lie in the range's buffer.
    mBufEndByte = range.BufEnd;
    if (2ull * (s + segments.back().last) + 1 > mBufEndByte)
        return 0;
    for (size_t i = 0; i < segments.size() && i < std::size(mSegments); ++i) {
        mSegments[i] = {s + segments[i].first, s + segments[i].last, segments[i].even, segments[i].odd};
        ++mSegCount;
    }
    mDeviceStep = deviceStep;
    StartSegment(0);
    return 1;
}

void AlgoAddrManager::StartSegment(uint16_t index)
{
    mSegment = index;
    mPhase = 1;
    mBufAddr = mSegments[index].first;
    mDevAddr = mSegments[index].even;
    mSegLast = mSegments[index].last;
}

int AlgoAddrManager::StepSegments()
{
    if (mSegCount == 0)
        return 0;
    if (mBufAddr + mBufStep <= mSegLast) {
        mBufAddr += mBufStep;
        mDevAddr += mDeviceStep;
        return 1;
    }
    if (mPhase == 1) {
        mPhase = 2;
        mBufAddr = mSegments[mSegment].first + 1;
        mDevAddr = mSegments[mSegment].odd;
        return 1;
    }
    if (mSegment + 1 < mSegCount) {
        StartSegment(static_cast<uint16_t>(mSegment + 1));
        return 1;
    }
    return 0;
}

void AlgoAddrManager::ShowAddr(unsigned short kind, unsigned long address)
{
    static constexpr uint32_t kMasks[] = {0, 0xE, 0xFE, 0xFFE, 0xFFE};
    if (pCtrlManager == nullptr || kind >= std::size(kMasks) || (address & kMasks[kind]) != 0)
        return;
    pCtrlManager->Q4ShowAdr(static_cast<int>(address));
}

int AlgoAddrManager_F361::Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager)
{
    return InitSegments(width, ui, manager, kF361Segments, 1);
}

int AlgoAddrManager_F376::Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager)
{
    return InitSegments(width, ui, manager, kF376Segments, 1);
}

int AlgoAddrManager_F109::Init(unsigned char width, TAG_UI_ALGODATA_QRN3* ui, AlgoDataCtrlManager* manager)
{
    return InitSegments(width, ui, manager, kF109Segments, 2);
}

// ---- pin interfaces --------------------------------------------------------------

void MB91Fxxx_HDWInterface::Initialize(HDW_CFG_STRUCT* block) { InitializeSocket(block); }

void MB91F376_HDWInterface::SetAddr(unsigned long address)
{
    const auto a = static_cast<uint32_t>(address);
    if (a == mAddr)
        return;
    if (a == mAddr + 1) {
        pHdw->LoadAddrReg(a, 3);
        if (((a ^ mAddr) & 0xFF000) != 0)
            SetUpperAddr(a);
    } else {
        pHdw->LoadAddrReg(a, 1);
        SetUpperAddr(a);
    }
    mAddr = a;
}

void MB91F376_HDWInterface::SetUpperAddr(unsigned long)
{
    void (MB91F376_HDWInterface::*const steps[])() = {
        &MB91F376_HDWInterface::SetSAO,    &MB91F376_HDWInterface::Reset_LOAD, &MB91F376_HDWInterface::Reset_CLOCK,
        &MB91F376_HDWInterface::Set_CLOCK, &MB91F376_HDWInterface::Set_LOAD,   &MB91F376_HDWInterface::ResetSAO};
    for (auto step : steps) {
        (this->*step)();
        ShortT.SetDelayCount(2);
        ShortT.delay();
    }
}

void MB91F376_HDWInterface::SetRST() { pHdw->SetL1_Q51(); }
void MB91F376_HDWInterface::ResetRST() { pHdw->ResetL1_Q51(); }
void MB91F376_HDWInterface::SetOE() { pHdw->SetL1_Q20(); }
void MB91F376_HDWInterface::ResetOE() { pHdw->ResetL1_Q20(); }
void MB91F376_HDWInterface::SetCE() { pHdw->SetL1_Q21(); }
void MB91F376_HDWInterface::ResetCE() { pHdw->ResetL1_Q21(); }
void MB91F376_HDWInterface::SetMDx() { pHdw->SetL2_Q31(); }
void MB91F376_HDWInterface::ResetMDx() { pHdw->ResetL2_Q31(); }
void MB91F376_HDWInterface::Set_LOAD() { pHdw->SetL1_Q60(); }
void MB91F376_HDWInterface::Reset_LOAD() { pHdw->ResetL1_Q60(); }
void MB91F376_HDWInterface::Set_CLOCK() { pHdw->SetL1_Q61(); }
void MB91F376_HDWInterface::Reset_CLOCK() { pHdw->ResetL1_Q61(); }
void MB91F376_HDWInterface::SetSAO() { pHdw->SetL1_Q70(); }
void MB91F376_HDWInterface::ResetSAO() { pHdw->ResetL1_Q70(); }

void MB91F361_HDWInterface::SetAddr(unsigned long address)
{
    const auto a = static_cast<uint32_t>(address);
    if (a == mAddr)
        return;
    if (a == mAddr + 1) {
        pHdw->LoadAddrReg(a, 3);
        // A carry into bit 16 always changes bits 13-14.
        if (((a ^ mAddr) & 0x6000) != 0)
            SetUpperAddr(a);
    } else {
        pHdw->LoadAddrReg(a & 0xFFFF, 0);
        SetUpperAddr(a);
    }
    mAddr = a;
}

void MB91F361_HDWInterface::SetUpperAddr(unsigned long address)
{
    (address & 0x10000) != 0 ? SetA16() : ResetA16();
    (address & 0x20000) != 0 ? SetA17() : ResetA17();
}

void MB91F361_HDWInterface::SetA16() { pHdw->SetL1_Q51(); }
void MB91F361_HDWInterface::ResetA16() { pHdw->ResetL1_Q51(); }
void MB91F361_HDWInterface::SetA17() { pHdw->SetL1_Q60(); }
void MB91F361_HDWInterface::ResetA17() { pHdw->ResetL1_Q60(); }
void MB91F361_HDWInterface::SetRST() { pHdw->SetL2_Q31(); }
void MB91F361_HDWInterface::ResetRST() { pHdw->ResetL2_Q31(); }
void MB91F361_HDWInterface::SetOE() { pHdw->SetL1_Q20(); }
void MB91F361_HDWInterface::ResetOE() { pHdw->ResetL1_Q20(); }
void MB91F361_HDWInterface::SetCE() { pHdw->SetL1_Q21(); }
void MB91F361_HDWInterface::ResetCE() { pHdw->ResetL1_Q21(); }
void MB91F361_HDWInterface::SetOetri() { pHdw->SetL1_Q71(); }
void MB91F361_HDWInterface::ResetOetri() { pHdw->ResetL1_Q71(); }

void MB91F109_HDWInterface::SetAddr(unsigned long address)
{
    const auto a = static_cast<uint32_t>(address);
    if (a == mAddr)
        return;
    // No address yet: everything is put on the lines.
    const bool unknown = mAddr == kNoAddr;
    if (unknown)
        pHdw->LoadAddrReg(a & 0xFFFF, 0);
    else
        StepAddressRegister(pHdw, mAddr, a);
    if (unknown || ((a ^ mAddr) & 0xF0000) != 0) {
        (a & 0x10000) != 0 ? SetA16() : ResetA16();
        (a & 0x20000) != 0 ? SetA17() : ResetA17();
        (a & 0x40000) != 0 ? SetA18() : ResetA18();
        (a & 0x80000) != 0 ? SetA19() : ResetA19();
    }
    mAddr = a;
}

void MB91F109_HDWInterface::SetA16() { pHdw->SetL1_Q51(); }
void MB91F109_HDWInterface::ResetA16() { pHdw->ResetL1_Q51(); }
void MB91F109_HDWInterface::SetA17() { pHdw->SetL1_Q60(); }
void MB91F109_HDWInterface::ResetA17() { pHdw->ResetL1_Q60(); }
void MB91F109_HDWInterface::SetA18() { pHdw->SetL1_Q61(); }
void MB91F109_HDWInterface::ResetA18() { pHdw->ResetL1_Q61(); }
void MB91F109_HDWInterface::SetA19() { pHdw->SetL1_Q70(); }
void MB91F109_HDWInterface::ResetA19() { pHdw->ResetL1_Q70(); }
void MB91F109_HDWInterface::SetRST() { pHdw->SetL1_Q71(); }
void MB91F109_HDWInterface::ResetRST() { pHdw->ResetL1_Q71(); }
void MB91F109_HDWInterface::SetOE() { pHdw->SetL1_Q20(); }
void MB91F109_HDWInterface::ResetOE() { pHdw->ResetL1_Q20(); }
void MB91F109_HDWInterface::SetCE() { pHdw->SetL1_Q21(); }
void MB91F109_HDWInterface::ResetCE() { pHdw->ResetL1_Q21(); }
void MB91F109_HDWInterface::SetMD0() { pHdw->SetL2_Q50(); }
void MB91F109_HDWInterface::ResetMD0() { pHdw->ResetL2_Q50(); }
void MB91F109_HDWInterface::SetMD1() { pHdw->SetL2_Q51(); }
void MB91F109_HDWInterface::ResetMD1() { pHdw->ResetL2_Q51(); }
void MB91F109_HDWInterface::SetMD2() { pHdw->SetL2_Q60(); }
void MB91F109_HDWInterface::ResetMD2() { pHdw->ResetL2_Q60(); }
void MB91F109_HDWInterface::SetLVcc() { pHdw->SetL2_Q61(); }
void MB91F109_HDWInterface::ResetLVcc() { pHdw->ResetL2_Q61(); }

void MB91F109_HDWInterface::SetMDx()
{
    SetMD0();
    SetMD1();
    SetMD2();
}

void MB91F109_HDWInterface::ResetMDx()
{
    ResetMD0();
    ResetMD1();
    ResetMD2();
}

// ---- algorithm -------------------------------------------------------------------

MB91Fxxx::MB91Fxxx(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MCUAlgo(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = CfgRecordAs<Record>(devicePara->CfgStruct);
}

MB91Fxxx::~MB91Fxxx() { ShutDownIfPowered(); }

MB91F376::MB91F376(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MB91Fxxx(hdw, devicePara, ui)
{
    mpWalk = std::make_unique<AlgoAddrManager_F376>();
}

MB91F361::MB91F361(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MB91Fxxx(hdw, devicePara, ui)
{
    mpWalk = std::make_unique<AlgoAddrManager_F361>();
}

MB91F109::MB91F109(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : MB91Fxxx(hdw, devicePara, ui)
{
    mpWalk = std::make_unique<AlgoAddrManager_F109>();
}

void MB91Fxxx::SetSinglNullMode()
{
    if (mpWalk != nullptr)
        mpWalk->SetSinglNullMode();
}

void MB91Fxxx::CreateHDWInterface(McuHdw* hdw)
{
    switch (mpCfg->Mcu.AdapterSelect) {
    case 1:
        mpPins = std::make_unique<MB91F376_HDWInterface>(hdw);
        break;
    case 2:
        mpPins = std::make_unique<MB91F361_HDWInterface>(hdw);
        break;
    case 3:
        mpPins = std::make_unique<MB91F109_HDWInterface>(hdw);
        break;
    default:
        break;
    }
}

int MB91Fxxx::Init()
{
    mpPins.reset();
    if (mpCfg == nullptr || pHdw == nullptr || mpWalk == nullptr)
        return 0;
    if (mpWalk->Init(mpCfg->DataWidth, pStdUiData, &McuCtrlManager) == 0)
        return 0;
    CreateHDWInterface(pHdw);
    if (mpPins == nullptr)
        return 0;
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    return 1;
}

void MB91Fxxx::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

// ---- bus cycles of the 16-bit devices --------------------------------------------

uint16_t MB91Fxxx::ReadDataWord(unsigned long address)
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.SetAddr(address);
    p.ResetCE();
    p.ResetOE();
    const uint16_t v = p.ReadDataRegister();
    p.SetOE();
    p.SetCE();
    return Swapped(v);
}

void MB91Fxxx::VerifyDataWord(unsigned long address, unsigned short value)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(Swapped(value));
    VerifyDataWord(address);
}

void MB91Fxxx::VerifyDataWord(unsigned long address)
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.SetAddr(address);
    p.ResetCE();
    p.ResetOE();
    ShortDelay(2);
    if (p.Busy() == 0)
        Fail();
    p.SetOE();
    p.SetCE();
}

void MB91Fxxx::WriteCommand(unsigned long address, unsigned short value)
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.SetAddr(address);
    p.LoadDataRegister(value);
    p.SetEndo();
    p.ResetCE();
    p.GetWritePin().Pulse();
    p.SetCE();
    p.ResetEndo();
}

void MB91Fxxx::ProgrDataWord(unsigned long address, unsigned short value) { WriteCommand(address, Swapped(value)); }

void MB91Fxxx::wait_for_READY_PollingDataHard(unsigned short value)
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    ShortDelay(8);
    StopClock.Start();
    p.ResetCE();
    p.ResetOE();
    bool dq5 = false;
    for (;;) {
        p.SetReadbackChannel(10);
        if (p.Busy() != 0)
            break;
        if (dq5) {
            Fail();
            break;
        }
        // DQ5 allows one more poll; otherwise the time limit applies.
        if ((p.ReadDataRegister() & 0x20) != 0) {
            dq5 = true;
        } else if (StopClock.End() > kReadyTimeOutMs || McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        p.LoadDataRegister(Swapped(value));
    }
    p.SetOE();
    p.SetCE();
}

// ---- passes ----------------------------------------------------------------------

template <class Op>
void MB91Fxxx::WalkWords(unsigned short kind, Op op)
{
    AlgoAddrManager& w = *mpWalk;
    unsigned long last = w.GetBufAddr();
    for (;;) {
        if (McuCtrlManager.Q4Cancel() != 0 || !w.InBuffer()) {
            Fail();
            break;
        }
        w.ShowAddr(kind, w.GetBufAddr());
        last = w.GetBufAddr();
        if (!op(w.GetDevAddr(), w.GetBufAddr()) || w.SetNextAddr() == 0)
            break;
    }
    if (!Failed())
        w.ShowAddr(0, last);
}

void MB91Fxxx::Miscompare(uint16_t expected)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = static_cast<uint32_t>(mpWalk->GetBufAddr());
    e->ErrExpected = expected;
    e->ErrRead = ReadDataWord(mpWalk->GetDevAddr());
    e->ErrCode = 1;
    e->ErrKind = 0;
    Fail();
}

void MB91Fxxx::ReadMemory(unsigned char* buffer)
{
    WalkWords(3, [&](unsigned long a, unsigned long b) {
        StoreBufferWord(buffer, b, ReadDataWord(a));
        return true;
    });
}

void MB91Fxxx::VerifyMemory(unsigned char* buffer)
{
    // Resuming after a reported miscompare: past the failing word.
    if (ErrorBlock()->ErrWord != 0 && mpWalk->SetNextAddr() == 0)
        return;
    mpPins->SetReadbackChannel(0);
    WalkWords(3, [&](unsigned long a, unsigned long b) {
        const uint16_t word = BufferWordAt(buffer, b);
        VerifyDataWord(a, word);
        if (Failed())
            Miscompare(word);
        return !Failed();
    });
}

void MB91Fxxx::BCheckMemory()
{
    if (ErrorBlock()->ErrWord != 0 && mpWalk->SetNextAddr() == 0)
        return;
    const uint16_t blank = mpCfg->Mcu.BlankValue;
    mpPins->LoadDataRegister(Swapped(blank));
    mpPins->SetReadbackChannel(0);
    WalkWords(3, [&](unsigned long a, unsigned long) {
        VerifyDataWord(a);
        if (Failed())
            Miscompare(blank);
        return !Failed();
    });
}

void MB91Fxxx::ProgrMemory(unsigned char* buffer)
{
    mpPins->GetWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    for (const auto& c : kEnterBypass)
        WriteCommand(c[0], c[1]);
    WalkWords(3, [&](unsigned long a, unsigned long b) {
        const uint16_t word = BufferWordAt(buffer, b);
        if (word == 0xFFFF)
            return true;
        WriteCommand(a, 0xA0);
        ProgrDataWord(a, word);
        wait_for_READY_PollingDataHard(word);
        return !Failed();
    });
    for (const auto& c : kLeaveBypass)
        WriteCommand(c[0], c[1]);
}

void MB91Fxxx::EraseDevice()
{
    mpPins->GetWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    for (const auto& c : kChipErase)
        WriteCommand(kEraseUpper | c[0], c[1]);
    mpPins->LoadDataRegister(Swapped(mpCfg->Mcu.BlankValue));
    wait_for_READY_PollingDataHard(mpCfg->Mcu.BlankValue);
}

// ---- the MB91F109 on its 8-bit bus -------------------------------------------------

uint8_t MB91F109::ReadByte(unsigned long address)
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.SetAddr(address);
    p.ResetCE();
    p.ResetOE();
    const auto v = static_cast<uint8_t>(p.ReadDataRegister() & 0xFF);
    p.SetOE();
    p.SetCE();
    return v;
}

uint16_t MB91F109::ReadDataWord(unsigned long address)
{
    const uint8_t first = ReadByte(address);
    const uint8_t second = ReadByte(address + 1);
    return Swapped(static_cast<uint16_t>(first | (second << 8)));
}

bool MB91F109::CompareByte(unsigned long address)
{
    return GatedReadCycle(*mpPins, address, [this](MB91Fxxx_HDWInterface& p) {
        if (p.Busy() != 0)
            return true;
        Fail();
        return false;
    });
}

void MB91F109::VerifyDataWord(unsigned long address, unsigned short value)
{
    mpPins->SetAddr(address);
    mpPins->LoadDataRegister(Swapped(value));
    if (!CompareByte(address))
        return;
    mpPins->SetAddr(address + 1);
    mpPins->LoadDataRegister(value);
    CompareByte(address + 1);
}

void MB91F109::VerifyDataWord(unsigned long address)
{
    if (CompareByte(address))
        CompareByte(address + 1);
}

void MB91F109::ProgrDataWord(unsigned long address, unsigned short value)
{
    // The high byte at the even address first; the low byte only after it completed.
    const uint8_t bytes[] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
    for (unsigned i = 0; i < 2 && !Failed(); ++i) {
        for (const auto& c : kF109ProgramByte)
            WriteCommand(c[0], static_cast<unsigned short>(c[1]));
        WriteCommand(address + i, bytes[i]);
        wait_for_READY_PollingDataHard8(bytes[i]);
    }
}

void MB91F109::wait_for_READY_PollingDataHard8(unsigned short value)
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.SetReadbackChannel(0);
    p.ResetCE();
    StopClock.Start();
    for (;;) {
        if (StopClock.End() > kReadyTimeOutMs || McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        p.ResetOE();
        ShortDelay(2);
        bool done = p.Busy() != 0;
        if (!done) {
            const uint16_t read = p.ReadDataRegister();
            if ((read & 0xFF) == (value & 0xFF)) {
                done = true;
            } else if ((read & 0x20) != 0) {
                Fail();
            } else {
                p.LoadDataRegister(value);
                p.SetReadbackChannel(0);
            }
        }
        p.SetOE();
        if (done || Failed())
            break;
    }
    p.SetCE();
}

void MB91F109::ProgrMemory(unsigned char* buffer)
{
    mpPins->GetWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    WalkWords(2, [&](unsigned long a, unsigned long b) {
        const uint16_t word = BufferWordAt(buffer, b);
        if (word != 0xFFFF)
            ProgrDataWord(a, word);
        return !Failed();
    });
    WriteCommand(0x4000, 0xF0);
}

void MB91F109::EraseDevice()
{
    mpPins->GetWritePin().SetImpulseLength(mpCfg->Mcu.ImpulseLength);
    for (const auto& c : kF109ChipErase)
        WriteCommand(c[0], static_cast<unsigned short>(c[1]));
    const uint16_t blank = Swapped(mpCfg->Mcu.BlankValue);
    mpPins->LoadDataRegister(blank);
    wait_for_READY_PollingDataHard8(blank);
}

// ---- actions ---------------------------------------------------------------------

template <class Steps>
short MB91Fxxx::Action(int message, Steps steps)
{
    if (mpPins == nullptr)
        return -1;
    McuWord = 0;
    Setup(mpCfg->Voltage0, mpCfg->Voltage2);
    CheckSignature();
    if (!Failed()) {
        McuCtrlManager.Q4ShowMessage(message);
        steps();
    }
    ShutDown();
    return static_cast<short>(McuWord);
}

short MB91Fxxx::Read(unsigned char* buffer)
{
    return Action(kMsgRead, [&] { ReadMemory(buffer); });
}

short MB91Fxxx::Verify(unsigned char* buffer)
{
    return Action(kMsgVerify, [&] { VerifyMemory(buffer); });
}

short MB91Fxxx::BlankCheck()
{
    return Action(kMsgBlank, [&] { BCheckMemory(); });
}

short MB91Fxxx::Erase()
{
    return Action(kMsgErase, [&] {
        EraseDevice();
        if (!Failed())
            BCheckMemory();
    });
}

short MB91Fxxx::Program(unsigned char* buffer)
{
    return Action(kMsgProgram, [&] {
        ProgrMemory(buffer);
        if (Failed())
            return;
        mpWalk->ResetAddr();
        McuCtrlManager.Q4ShowMessage(kMsgVerify);
        VerifyMemory(buffer);
    });
}

// ---- power -----------------------------------------------------------------------

void MB91Fxxx::Setup(float vcc, float vpp)
{
    if (SetupDone != 0)
        ShutDown();
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.LedBusyOn();
    if (vcc != 0.0f)
        p.SetVcc(vcc);
    if (vpp != 0.0f)
        p.SetVpp(vpp);
    p.SetGnd_OE();
    cpu.delay(100);
    PowerOn();
    SetupDone = 1;
}

void MB91Fxxx::PowerOn()
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.DisChargeVcc();
    p.SetLVcc();
    p.SetVcc_OE();
    p.SetMDx();
    cpu.delay(0);
    p.SetCE();
    p.GetWritePin().Select(1, 0);
    p.SetOE();
    p.SetRST();
    p.Set_CLOCK();
    p.Set_LOAD();
    cpu.delay(40);
}

void MB91Fxxx::PowerOff()
{
    MB91Fxxx_HDWInterface& p = *mpPins;
    p.SetAddr(0);
    p.Reset_LOAD();
    p.Reset_CLOCK();
    p.GetWritePin().Select(0, 0);
    p.ResetOE();
    p.ResetCE();
    p.ResetRST();
    p.ResetMDx();
    p.ResetVcc_OE();
    p.ResetLVcc();
}

void MB91Fxxx::ShutDown()
{
    if (SetupDone == 0 || mpPins == nullptr)
        return;
    PowerOff();
    mpPins->ResetGnd_OE();
    SetupDone = 0;
    cpu.delay(40);
    mpPins->LedReadyOn();
}

QRN_MCU_NAMESPACE_END
