#include "Pic17.h"

#include "AlgoAddressManager.h"
#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "RecordHandle.h"

namespace {

constexpr uint32_t kAll = 0xFFFFFFFFu;
constexpr unsigned long kShortCount = 11;
constexpr unsigned short kModeRead = 0;
constexpr unsigned short kModeVerify = 3;
constexpr unsigned short kModeBlank = 4;
constexpr unsigned short kVerifyLow = 5;
constexpr unsigned short kVerifyHigh = 6;
constexpr uint32_t kConfigResumed = kPic17ConfigAddr + 1;
// Pulses that program one configuration bit before the strobed one.
constexpr int kConfigPulses = 99;
// Readback channel of the running program pulse.
constexpr unsigned char kPulseChannel = 6;

auto Step(short (Pic17Cxx::*op)(unsigned char*, unsigned short)) { return AsBatchOperation<Pic17Cxx>(op); }

// clang-format off
const TagBatch kReadBatch[] = {
    {kPicAreaProgram, Step(&Pic17Cxx::ReadProgMem), kModeRead},
    {kPicAreaIdConfig, Step(&Pic17Cxx::ReadConfigurationWord), kModeRead},
    {0, nullptr, 0},
};
const TagBatch kProgramBatch[] = {
    {kPicAreaProgram, Step(&Pic17Cxx::ProgramProgMem), 0},
    {kPicAreaProgram, Step(&Pic17Cxx::VerifyAtVdd), kVerifyLow},
    {kPicAreaProgram, Step(&Pic17Cxx::VerifyAtVdd), kVerifyHigh},
    {kPicAreaIdConfig, Step(&Pic17Cxx::ProgramConfigurationWord), 0},
    {0, nullptr, 0},
};
const TagBatch kVerifyBatch[] = {
    {kPicAreaProgram, Step(&Pic17Cxx::ReadProgMem), kModeVerify},
    {kPicAreaIdConfig, Step(&Pic17Cxx::ReadConfigurationWord), kModeVerify},
    {0, nullptr, 0},
};
const TagBatch kBlankCheckBatch[] = {
    {kPicAreaProgram, Step(&Pic17Cxx::ReadProgMem), kModeBlank},
    {kPicAreaIdConfig, Step(&Pic17Cxx::ReadConfigurationWord), kModeBlank},
    {0, nullptr, 0},
};
// clang-format on

} // namespace

Pic17Cxx::Pic17Cxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : Pic16C6x(hdw, devicePara, ui), pHdw17(hdw)
{
    if (hdw != nullptr) {
        pProgramBatch = kProgramBatch;
        pBlankCheckBatch = kBlankCheckBatch;
        pVerifyBatch = kVerifyBatch;
        pReadBatch = kReadBatch;
    }
}

Pic17Cxx::~Pic17Cxx() = default;

int Pic17Cxx::Init()
{
    if (Pic() == nullptr || Pic()->LastAddr >= kPic17ConfigAddr)
        return 0;
    return Pic16C6x::Init();
}

int Pic17Cxx::Config()
{
    if (Pic() == nullptr)
        return 0;
    AreaList[0] = kPic17ConfigByte;
    AreaList[1] = 2;
    AreaList[2] = kPicAreaIdConfig;
    AreaList[3] = 0;
    if (AreaListHandle == 0)
        AreaListHandle = RegisterRecordPointer(AreaList);
    Pic()->AreaList = AreaListHandle;
    return 1;
}

// ---- lines and mode -----------------------------------------------------------------

void Pic17Cxx::PulseRA1()
{
    pHdw17->SetRA1();
    Delay();
    pHdw17->ResetRA1();
    Delay();
}

void Pic17Cxx::AccessSetup(float vcc)
{
    if (vcc == 0.0f)
        vcc = Pic()->Voltage0;
    pHdw17->LedBusyOn();
    SelectGndPins();
    pHdw17->SetGnd_OE();
    SetVcc(vcc);
    SetVpp(Pic()->Voltage2);
    SelectVccPins();
    SelectVppPin(1);
    pHdw17->SelectPgmImpPin(1);
    pHdw17->SetPgmImpHIGH_Activ();
    pHdw17->LoadTimerSerReg(static_cast<unsigned short>(pHdw17->CalcTimerWert(Pic()->PulseTime) & 0xFFFF));
    cpu.delay(10);
    pHdw17->ResetEndo();
    pHdw17->ResetMclr();
    pHdw17->ResetTEST();
    pHdw17->ResetEN_RA1();
    pHdw17->ResetRA0();
    pHdw17->ResetRA1();
    pHdw17->ResetRA2();
    pHdw17->ResetRA3();
    pHdw17->SetRA4();
    SetVccOe();
    cpu.delay(10);
    pHdw17->SetTEST();
    pHdw17->LoadDataReg(kPic17ModeWord);
    pHdw17->SetEndo();
    pHdw17->SetMclr();
    SetVppOe();
    cpu.delay(1);
    pHdw17->ResetEndo();
}

void Pic17Cxx::AfterAccessCleanup()
{
    pHdw17->ResetEndo();
    ResetVppOe();
    pHdw17->ResetMclr();
    pHdw17->ResetRA0();
    pHdw17->ResetRA1();
    pHdw17->ResetRA2();
    pHdw17->ResetRA3();
    pHdw17->ResetRA4();
    cpu.delay(10);
    ResetVccOe();
    cpu.delay(10);
    pHdw17->ResetGnd_OE();
    pHdw17->LedReadyOn();
}

void Pic17Cxx::EnterAt(uint32_t address)
{
    AccessSetup(0.0f);
    SetShortCount(kShortCount);
    pHdw17->LoadDataReg(static_cast<unsigned short>(address & 0xFFFF));
    pHdw17->SetEndo();
    PulseRA1();
    pHdw17->ResetEndo();
}

bool Pic17Cxx::EnterAtWalkStart()
{
    if (SetNextAdr() == 0) {
        // Nothing to walk: the mode is still entered and left, as for a walk.
        AccessSetup(0.0f);
        return false;
    }
    EnterAt(static_cast<uint32_t>(GetEpAdr()));
    return true;
}

bool Pic17Cxx::PulseEnded()
{
    StopClock.Start();
    while (pHdw17->Busy() != 0) {
        if (StopClock.End() > kPulseTimeOutMs || Cancel() != 0)
            return false;
    }
    return true;
}

bool Pic17Cxx::FreePulse()
{
    pHdw17->StartPgmImpuls();
    if (!PulseEnded())
        return false;
    Delay();
    return true;
}

bool Pic17Cxx::StrobedPulse()
{
    pHdw17->SetRA0();
    pHdw17->StartPgmImpuls();
    Delay();
    pHdw17->SetRA1();
    pHdw17->ResetRA0();
    const bool ended = PulseEnded();
    pHdw17->ResetEndo();
    pHdw17->ResetRA1();
    Delay();
    return ended;
}

unsigned short Pic17Cxx::ReadLocation()
{
    PulseRA1();
    const unsigned short r = pHdw17->ReadEpromData();
    PulseRA1();
    return r;
}

// ---- program memory ---------------------------------------------------------------------

short Pic17Cxx::ReadProgMem(unsigned char* buffer, unsigned short mode)
{
    const unsigned short mask = DataMask();
    bool failed = false;
    if (EnterAtWalkStart()) {
        for (;;) {
            PulseRA1();
            const uint32_t offset = static_cast<uint32_t>(GetPufferAdr());
            if (mode != kModeBlank && !BufferHas(offset, 2)) {
                failed = true;
                break;
            }
            unsigned short expected = mask;
            unsigned short read = mask;
            if (mode == kModeBlank) {
                pHdw17->LoadDataReg(mask);
                if (pHdw17->DataIsEqual() == 0)
                    read = pHdw17->ReadEpromData() & mask;
            } else {
                read = pHdw17->ReadEpromData() & mask;
                if (mode == kModeRead) {
                    StoreWord(buffer, offset, read);
                    expected = read;
                } else {
                    expected = Word(buffer, offset) & mask;
                }
            }
            if (read != expected) {
                StoreMismatch(offset, expected, read);
                failed = true;
            }
            PulseRA1();
            ShowAdr(1, kAll, 0);
            if (failed || Cancel() != 0) {
                failed = true;
                break;
            }
            if (SetNextAdr() == 0)
                break;
            PulseRA1();
        }
    }
    if (failed)
        ShowAdr(0, kAll, 0);
    AfterAccessCleanup();
    return failed ? 1 : 0;
}

short Pic17Cxx::ProgramProgMem(unsigned char* buffer, unsigned short)
{
    const unsigned short mask = DataMask();
    bool failed = false;
    if (EnterAtWalkStart()) {
        for (;;) {
            const uint32_t offset = static_cast<uint32_t>(GetPufferAdr());
            if (!BufferHas(offset, 2)) {
                failed = true;
                break;
            }
            PulseRA1();
            const unsigned short word = Word(buffer, offset);
            pHdw17->LoadDataReg(mask);
            bool equal = false;
            if (pHdw17->DataIsEqual() == 0) {
                // Not blank: a word that already holds the data needs no pulse; one that needs a
                // programmed bit back at 1 cannot be programmed.
                const unsigned short held = pHdw17->ReadEpromData() & mask;
                equal = held == (word & mask);
                if (!equal && (~held & word & mask) != 0) {
                    StoreMismatch(offset, word & mask, held);
                    failed = true;
                    break;
                }
            }
            unsigned pulses = 0;
            while (!equal && pulses < MaxCycles()) {
                PulseRA1();
                pHdw17->LoadDataReg(word);
                pHdw17->SetEndo();
                pHdw17->SetReadbackChannel(kPulseChannel);
                ++pulses;
                if (!StrobedPulse()) {
                    failed = true;
                    break;
                }
                PulseRA1();
                equal = pHdw17->DataIsEqual() != 0;
            }
            if (failed)
                break;
            if (!equal) {
                StoreMismatch(offset, word, pHdw17->ReadEpromData());
                failed = true;
                break;
            }
            PulseRA1();
            pHdw17->SetEndo();
            pHdw17->SetReadbackChannel(kPulseChannel);
            for (unsigned i = 0; i < 3 * pulses && !failed; ++i)
                failed = !FreePulse();
            pHdw17->ResetEndo();
            ShowAdr(2, kAll, 0);
            if (failed || Cancel() != 0) {
                failed = true;
                break;
            }
            PulseRA1();
            if (SetNextAdr() == 0)
                break;
        }
    }
    if (failed)
        ShowAdr(0, kAll, 0);
    AfterAccessCleanup();
    return failed ? -1 : 0;
}

short Pic17Cxx::VerifyAtVdd(unsigned char* buffer, unsigned short which)
{
    const float saved = Pic()->Voltage0;
    if (which == kVerifyLow) {
        SetActionText(kMsgPicVerifyLow);
        Pic()->Voltage0 = Pic()->Voltage1;
    } else if (which == kVerifyHigh) {
        SetActionText(kMsgPicVerifyHigh);
        Pic()->Voltage0 = Pic()->HighVerifyLevel;
    }
    Q4ShowMessage(kMsgPicVerifyVcc, Pic()->Voltage0);
    SetEpNumber(1);
    const short r = ReadProgMem(buffer, kModeVerify);
    Pic()->Voltage0 = saved;
    return r;
}

// ---- configuration word -----------------------------------------------------------------

short Pic17Cxx::ReadConfigurationWord(unsigned char* buffer, unsigned short mode)
{
    SetBoundary(kPic17ConfigAddr, kPic17ConfigAddr);
    ShowAdr(0, kPic17ConfigAddr, 1);
    if (ErrorInfo.BatchSub > kPic17ConfigAddr)
        return 0;
    if (mode != kModeBlank && !BufferHas(kPic17ConfigByte, 2))
        return 1;
    EnterAt(kPic17ConfigAddr);
    PulseRA1();
    const unsigned low = pHdw17->ReadEpromData() & 0xFF;
    for (int i = 0; i < 24; ++i)
        PulseRA1();
    const unsigned high = pHdw17->ReadEpromData() & 0xFF;
    const auto read = static_cast<unsigned short>(low | high << 8);
    bool failed = false;
    if (mode == kModeRead) {
        StoreWord(buffer, kPic17ConfigByte, read);
    } else {
        const unsigned short expected = mode == kModeVerify ? Word(buffer, kPic17ConfigByte) : DataMask();
        const unsigned short mask = Pic()->ConfigMask;
        if ((read & mask) != (expected & mask)) {
            StoreMismatch(kPic17ConfigByte, expected, read);
            ErrorInfo.BatchSub = kConfigResumed;
            failed = true;
        }
    }
    PulseRA1();
    if (failed)
        SetEpNumber(1);
    AfterAccessCleanup();
    return failed ? 1 : 0;
}

short Pic17Cxx::ProgramConfigurationWord(unsigned char* buffer, unsigned short)
{
    SetBoundary(kPic17ConfigAddr, kPic17ConfigAddr + 15);
    if (!BufferHas(kPic17ConfigByte, 2))
        return -1;
    const unsigned short wanted = Word(buffer, kPic17ConfigByte);
    const unsigned short mask = Pic()->ConfigMask;
    EnterAt(kPic17ConfigAddr);
    bool failed = false;
    for (unsigned i = 0; i < 16 && !failed; ++i) {
        ShowAdr(0, kPic17ConfigAddr + i, 1);
        const unsigned bit = 1u << (i % 8);
        const bool set = (ReadLocation() & bit) != 0;
        if ((mask >> i & 1) != 0) {
            if ((wanted >> i & 1) != 0) {
                failed = !set; // a programmed bit cannot be undone
            } else if (set) {
                pHdw17->SetReadbackChannel(kPulseChannel);
                for (int k = 0; k < kConfigPulses && !failed; ++k)
                    failed = !FreePulse();
                failed = failed || !StrobedPulse() || (ReadLocation() & bit) != 0;
            }
        }
        PulseRA1();
        if (!failed && Cancel() != 0)
            failed = true;
    }
    AfterAccessCleanup();
    return failed ? -1 : 0;
}

// ---- actions --------------------------------------------------------------------------------

short Pic17Cxx::ActionResult(short batchResult)
{
    if (batchResult == 0) {
        FinishEpAction();
        return 0;
    }
    if (batchResult == 1)
        return static_cast<short>(GetEpNumber());
    return batchResult;
}

short Pic17Cxx::Program(unsigned char* buffer) { return ActionResult(BatchRun(pProgramBatch, buffer)); }

short Pic17Cxx::Verify(unsigned char* buffer) { return ActionResult(BatchRun(pVerifyBatch, buffer)); }

void Pic17Cxx::DefineGaps(unsigned char* buffer)
{
    if (Pic() != nullptr)
        FillWords(buffer, 2 * (Pic()->LastAddr + 1), 2 * kPic17ConfigAddr, kPic17ErasedWord);
}

short Pic17Cxx::Read(unsigned char* buffer)
{
    DefineGaps(buffer);
    return ActionResult(BatchRun(pReadBatch, buffer));
}

short Pic17Cxx::BlankCheck()
{
    if (BatchRun(pBlankCheckBatch, nullptr) != 0)
        return -1;
    FinishEpAction();
    return 1;
}
