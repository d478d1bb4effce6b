#include "St93.h"

#include "BasicIo.h"
#include "Hdw.h"

// clang-format off
const SerialCommandSet St93CS_Commands[2] = {{
    "P:S<PEL_ORH_CSH_W044W306CSL_ORL_M05_PEH_ORH_CSH_W044W306CSL_ORL_PEL_M05_PEH_ORH_CSH_W054WR06CSL_ORL_PEL_M10_>",
    "P:S<PEL_ORH_CSH_W044W306CSL_ORL_M05_PEH_ORH_CSH_W044W306CSL_ORL_PEL_M05_PEH_ORH_CSH_W074W3F6CSL_ORL_PEL_M10_>",
    "R:S<PEH_ORH_CSH_W044W306CSL_ORL_PEL_M05_PEH_ORL_CSH_W064W006RR08CSL_PEL_>",
    "P:S<PEL_ORH_CSH_W044W306CSL_ORL_M05_PEH_ORH_CSH_W044W306CSL_ORL_PEL_M05_PEH_ORH_CSH_W044W006CSL_ORL_PEL_M10_>",
    "R:L<PEL_CSH_W064WA6_WBL_RDW_CSL_PEH_>",
    "P:S<PEL_ORH_CSH_W136W004CSL_M05_>L<CSH_W054WA6_WDW_CSL_M10_>E<ORL_>",
    "E:S<PEL_ORH_CSH_W044W306CSL_M05_CSH_W044W106WFF8WFF8CSL_M10_>E<ORL_>",
}, {
    "P:S<PEL_ORH_CSH_W044WC08CSL_ORL_M05_PEH_ORH_CSH_W044WC08CSL_ORL_PEL_M05_PEH_ORH_CSH_W054WR08CSL_ORL_PEL_M10_>",
    "P:S<PEL_ORH_CSH_W044WC08CSL_ORL_M05_PEH_ORH_CSH_W044WC08CSL_ORL_PEL_M05_PEH_ORH_CSH_W074WFF8CSL_ORL_PEL_M10_>",
    "R:S<PEH_ORH_CSH_W044WC08CSL_ORL_PEL_M05_PEH_ORL_CSH_W064W009RR09CSL_PEL_>",
    "P:S<PEL_ORH_CSH_W044WC08CSL_ORL_M05_PEH_ORH_CSH_W044WC08CSL_ORL_PEL_M05_PEH_ORH_CSH_W044W008CSL_ORL_PEL_M10_>",
    "R:L<PEL_CSH_W064WA8_WBL_RDW_CSL_PEH_>",
    "P:S<PEL_ORH_CSH_W044WC08CSL_M05_>L<CSH_W054WA8_WDW_CSL_M10_>E<ORL_>",
    "E:S<PEL_ORH_CSH_W044WC08CSL_M05_CSH_W044W408WFF8WFF8CSL_M10_>E<ORL_>",
}};
// clang-format on

namespace {

constexpr int kMsgProgramDone = 2346;
constexpr int kMsgEraseDone = 2349;

// Opcodes with their start bit.
constexpr unsigned kOpRead = 0b110;
constexpr unsigned kOpWrite = 0b101;
constexpr unsigned kOpControl = 0b100;

} // namespace

St93::St93(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : StdSeriel(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg93 = Cfg93();
    if (hdw != nullptr)
        mPinState = 0xFFFF;
}

void St93::SetClk() { mpHdw->SetSclk(); }
void St93::ResetClk() { mpHdw->ResetSclk(); }
void St93::SetDI() { mpHdw->SetSdin(); }
void St93::ResetDI() { mpHdw->ResetSdin(); }
void St93::SetORG() { mpHdw->SetW(); }
void St93::ResetORG() { mpHdw->ResetW(); }
void St93::SetCS() { mpHdw->SetCs(); }
void St93::ResetCS() { mpHdw->ResetCs(); }
void St93::SetPRE() { mpHdw->SetPre(); }
void St93::ResetPRE() { mpHdw->ResetPre(); }
unsigned char St93::GetD0() { return mpHdw->Busy() ? 1 : 0; }

void St93::Setup() { Apply(0); }

void St93::PowerUp(uint32_t groundMask, bool groundOn)
{
    mpHdw->ConfigGndDriverReg(groundMask);
    if (groundOn)
        mpHdw->SetGnd_OE();
    mpHdw->ConfigVcp1DriverReg(0x4000);
    mpHdw->SetVcp1(mpCfg93->Voltage0);
    WaitMs(150);
    mpHdw->SetVcp1_OE();
}

void St93::ReadSetup()
{
    Setup();
    Apply(mpCfg93->DataWidth == 16 ? serpin::ORG : 0);
    mpHdw->LedBusyOn();
    PowerUp();
    mpHdw->SetPre();
    mpHdw->SetReadbackChannel(10);
    WaitMs(10);
}

void St93::AfterReadSetup()
{
    mpHdw->ResetVcp1_OE();
    mpHdw->SetVcp1(5.0f);
    mpHdw->ResetPre();
    Apply(0);
    WaitMs(50);
    mpHdw->ResetPre_En();
    mpHdw->LedReadyOn();
}

unsigned short St93::Frame(unsigned opcode, unsigned long address, int addressBits, unsigned long data, int dataBits,
                           bool read)
{
    using namespace serpin;
    unsigned short w = mpCfg93->DataWidth == 16 ? ORG : 0;
    Disable();
    w |= CS;
    Apply(w);
    Apply(static_cast<unsigned short>(w | CLK));
    Apply(w);
    // Each bit goes onto DI with the falling edge before its rising edge.
    const auto send = [&](unsigned long value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            w = static_cast<unsigned short>((w & ~(DI | CLK)) | (((value >> i) & 1) ? DI : 0));
            Apply(w);
            Apply(static_cast<unsigned short>(w | CLK));
        }
    };
    send(opcode, 3);
    send(address, addressBits);
    unsigned short value = 0;
    if (read) {
        w = static_cast<unsigned short>(w & ~(DI | CLK));
        Apply(w);
        for (int i = dataBits - 1; i >= 0; --i) {
            Apply(static_cast<unsigned short>(w | CLK));
            Apply(w);
            if (GetD0() != 0)
                value = static_cast<unsigned short>(value | (1u << i));
        }
        Apply(static_cast<unsigned short>(w | CLK));
    } else {
        send(data, dataBits);
    }
    w = static_cast<unsigned short>(w & ~(DI | CLK));
    Apply(w);
    Apply(static_cast<unsigned short>(w & ~CS));
    Enable();
    return value;
}

unsigned short St93::ReadSData(unsigned long address, unsigned short width)
{
    return Frame(kOpRead, address, mpCfg93->MwCommandBits, 0, width > 8 ? 16 : 8, true);
}

void St93::WriteSData(unsigned long address, unsigned short data, unsigned short width)
{
    Frame(kOpWrite, address, mpCfg93->MwCommandBits, data, width > 8 ? 16 : 8, false);
}

void St93::WriteEWEN(unsigned short)
{
    const int bits = mpCfg93->MwCommandBits;
    Frame(kOpControl, 0b11ul << (bits - 1), bits + 1, 0, 0, false);
}

void St93::WriteERALL(unsigned short)
{
    const int bits = mpCfg93->MwCommandBits;
    Frame(kOpControl, 0b10ul << (bits - 1), bits + 1, 0, 0, false);
}

short St93::Read(unsigned char* buffer)
{
    if (mpCfg93 == nullptr || (mpCfg93->SelectedOptions & 1) == 0)
        return 0;
    Setup();
    ReadSetup();
    while (SetNextAdr() != 0) {
        SetDataWord(buffer, ReadSData(GetEpAdr(), mpCfg93->DataWidth));
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            AfterReadSetup();
            return -1;
        }
        ShowAdr(2, 0xFFFFFFFFu, 0);
    }
    AfterReadSetup();
    return static_cast<short>(GetEpNumber());
}

short St93::CompareWalk(unsigned char* buffer, bool blank)
{
    Setup();
    ReadSetup();
    while (SetNextAdr() != 0) {
        const unsigned short read = ReadSData(GetEpAdr(), mpCfg93->DataWidth);
        const unsigned short expected = blank ? mpCfg93->BlankValue : GetDataWord(buffer);
        if (read != expected) {
            RecordCompareError(static_cast<uint32_t>(GetEpAdr()), expected, read);
            ShowAdr(0, 0xFFFFFFFFu, 0);
            AfterReadSetup();
            return -1;
        }
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            AfterReadSetup();
            SetEpNumber(100);
            return -1;
        }
        ShowAdr(2, 0xFFFFFFFFu, 0);
    }
    AfterReadSetup();
    return static_cast<short>(GetEpNumber());
}

short St93::Verify(unsigned char* buffer)
{
    if (mpCfg93 == nullptr || (mpCfg93->SelectedOptions & 1) == 0)
        return 0;
    return CompareWalk(buffer, false);
}

short St93::BlankCheck()
{
    if (mpCfg93 == nullptr)
        return -1;
    return CompareWalk(nullptr, true) < 0 ? -1 : 1;
}

short St93::Program(unsigned char* buffer)
{
    const unsigned short device = GetEpNumber();
    if (mpCfg93 == nullptr || (mpCfg93->SelectedOptions & 1) == 0)
        return 0;
    Setup();
    ProgramSetup();
    WriteEWEN(mpCfg93->DataWidth);
    WaitMs(1);
    while (SetNextAdr() != 0) {
        WriteSData(GetEpAdr(), GetDataWord(buffer), mpCfg93->DataWidth);
        if (Cancel() != 0) {
            ShowAdr(0, 0xFFFFFFFFu, 0);
            AfterReadSetup();
            return -1;
        }
        ShowAdr(2, 0xFFFFFFFFu, 0);
        WaitMs(static_cast<unsigned long>(mpCfg93->WriteTime));
    }
    AfterProgramSetup();
    SetEpNumber(device);
    SetActionText(kMsgProgramDone);
    return Verify(buffer);
}

short St93::Erase()
{
    const unsigned short device = GetEpNumber();
    if (mpCfg93 == nullptr)
        return -1;
    Setup();
    ProgramSetup();
    WriteEWEN(mpCfg93->DataWidth);
    WaitMs(1);
    WriteERALL(mpCfg93->DataWidth);
    WaitMs(static_cast<unsigned long>(mpCfg93->WriteTime));
    AfterProgramSetup();
    SetEpNumber(device);
    SetActionText(kMsgEraseDone);
    return BlankCheck();
}

// ---- St93_Seq -----------------------------------------------------------------------------

namespace {

const TagBatch kProgramBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ProgramDataMem), 0},
    {0x1000, AsBatchOperation(&St93_Seq::ProgramProtectReg), 0},
    {0x2000, AsBatchOperation(&St93_Seq::LockProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kVerifyBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::VerifyDataMem), 0},
    {0x1000, AsBatchOperation(&St93_Seq::VerifyProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kReadBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ReadDataMem), 0},
    {0x1000, AsBatchOperation(&St93_Seq::ReadProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kEraseBatch[] = {
    {kBatchAlways, AsBatchOperation(&St93_Seq::EraseProtectReg), 0},
    {kBatchAlways, AsBatchOperation(&St93_Seq::EraseDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kBlankCheckBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::BlankCheckDataMem), 0},
    {0x1000, AsBatchOperation(&St93_Seq::BlankCheckProtectReg), 0},
    {0, nullptr, 0},
};

constexpr uint16_t kVerifyMarker = 109;

} // namespace

St93_Seq::St93_Seq(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St93(hdw, devicePara, ui)
{
    pProgramBatch = kProgramBatch;
    pBlankCheckBatch = kBlankCheckBatch;
    pVerifyBatch = kVerifyBatch;
    pReadBatch = kReadBatch;
    pEraseBatch = kEraseBatch;
    pCmdTable = St93CS_Commands;
    mpCommands = St93CS_Commands;
    mCommandCount = std::size(St93CS_Commands);
}

int St93_Seq::Config()
{
    if (mpCfg93 == nullptr)
        return 0;
    SetRegion((mpCfg93->LastAddr + 1) * mpCfg93->DataWidth / 8, (mpCfg93->AvailOptions & 0x1000) != 0);
    return 1;
}

unsigned short St93_Seq::LevelWord(unsigned levels)
{
    using namespace serpin;
    static constexpr SerLevelBit kBits[] = {{0x01, CS}, {0x02, CLK}, {0x04, DI}, {0x20, ORG}, {0x40, PRE}};
    return LevelWordOf(levels, kBits);
}

unsigned char* St93_Seq::ProtectBytes(unsigned char* buffer) const
{
    return ProtectRegBytes(buffer, mpCfg93 != nullptr && mpCfg93->ProtectRegWord != 0 ? 2 : 1);
}

void St93_Seq::ReadSetup()
{
    Setup();
    mpHdw->LedBusyOn();
    mpHdw->SetReadbackChannel(10);
    PowerUp();
    mpHdw->SetReadbackChannel(10);
    WaitMs(10);
    Apply(LevelWord(mpCfg93->SetupWord >> 8));
    WaitMs(10);
}

void St93_Seq::ProgramSetup()
{
    Setup();
    StdSeriel::ProgramSetup();
    mpHdw->SetReadbackChannel(10);
    Apply(LevelWord(mpCfg93->SetupWord & 0xFF));
    WaitMs(10);
}

short St93_Seq::ReadDataMem(unsigned char* buffer, unsigned short) { return RunCommand(buffer, mDataReadPos, 0); }

short St93_Seq::VerifyDataMem(unsigned char* buffer, unsigned short)
{
    ErrorInfo.ErrTail = kVerifyMarker;
    return CompareDataMem(buffer, mDataReadPos);
}

short St93_Seq::BlankCheckDataMem(unsigned char*, unsigned short)
{
    return CompareDataMem(BlankBuffer(), mDataReadPos);
}

short St93_Seq::ProgramDataMem(unsigned char* buffer, unsigned short) { return RunCommand(buffer, mDataProgramPos, 0); }

short St93_Seq::EraseDataMem(unsigned char*, unsigned short) { return RunCommand(nullptr, mDataErasePos, 0); }

short St93_Seq::EraseProtectReg(unsigned char*, unsigned short) { return RunCommand(nullptr, sercmd::ProtectErase, 0); }

short St93_Seq::ReadProtectReg(unsigned char* buffer, unsigned short)
{
    unsigned char* bytes = ProtectBytes(buffer);
    if (bytes == nullptr)
        return kSerStepFailed;
    EnterProtectStep();
    if (RunCommand(nullptr, sercmd::ProtectRead, 0) != kSerStepOk)
        return kSerStepFailed;
    bytes[0] = static_cast<unsigned char>(mReg[0] >> 1);
    if (mpCfg93->ProtectRegWord != 0)
        bytes[1] = (mReg[0] & 1) ? 0xFF : 0x00;
    return kSerStepOk;
}

short St93_Seq::VerifyProtectReg(unsigned char* buffer, unsigned short)
{
    unsigned char* bytes = ProtectBytes(buffer);
    if (bytes == nullptr)
        return kSerStepFailed;
    if (ProtectStepDone())
        return kSerStepOk;
    EnterProtectStep();
    if (RunCommand(nullptr, sercmd::ProtectRead, 0) != kSerStepOk)
        return kSerStepFailed;
    const bool flag = mpCfg93->ProtectRegWord != 0;
    const unsigned read = static_cast<unsigned>(mReg[0] >> 1) | ((mReg[0] & 1) ? 0xFF00u : 0u);
    const unsigned expected = bytes[0] | ((flag && bytes[1] != 0) ? 0xFF00u : 0u);
    bool differs = false;
    if (flag) {
        differs = (read & 0xFF00) != (expected & 0xFF00);
        if (!differs && (read & 0xFF00) == 0)
            differs = (read & 0xFF) != (expected & 0xFF);
    } else {
        differs = (read & 0xFF) != (expected & 0xFF);
    }
    if (differs) {
        RecordCompareError(ProtectAddress(), expected, read);
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short St93_Seq::BlankCheckProtectReg(unsigned char*, unsigned short)
{
    if (ProtectStepDone())
        return kSerStepOk;
    EnterProtectStep();
    if (RunCommand(nullptr, sercmd::ProtectRead, 0) != kSerStepOk)
        return kSerStepFailed;
    if (mpCfg93->ProtectRegWord != 0 && (mReg[0] & 1) == 0) {
        RecordCompareError(ProtectAddress(), 0xFF00, mReg[0]);
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short St93_Seq::ProgramProtectReg(unsigned char* buffer, unsigned short)
{
    unsigned char* bytes = ProtectBytes(buffer);
    if (bytes == nullptr)
        return kSerStepFailed;
    EnterProtectStep();
    mReg[0] = bytes[0];
    if (mpCfg93->ProtectRegWord != 0)
        bytes[1] = 0;
    return RunCommand(nullptr, sercmd::ProtectWrite, 0);
}

short St93_Seq::LockProtectReg(unsigned char*, unsigned short)
{
    EnterProtectStep();
    return RunCommand(nullptr, sercmd::ProtectLock, 0);
}

short St93_Seq::Read(unsigned char* buffer) { return ReadBatchAction(pReadBatch, buffer); }

short St93_Seq::Verify(unsigned char* buffer) { return ReadBatchAction(pVerifyBatch, buffer); }

short St93_Seq::Program(unsigned char* buffer) { return ProgramBatchAction(buffer); }

short St93_Seq::Erase() { return EraseBatchAction(); }

short St93_Seq::BlankCheck() { return BlankCheckBatchAction(); }
