#include "SerSpi.h"

#include "BasicIo.h"
#include "Hdw.h"

namespace {
// The status-register sequences (write enable, then write; clear; read) and the data read
// that every SPI command set shares.
constexpr const char* kStatusWrite = "P:S<ORH_CSL_W068CSH_CSL_W018WR08CSH_M10_ORL_>";
constexpr const char* kStatusClear = "P:S<ORH_CSL_W068CSH_CSL_W018W008CSH_M10_ORL_>";
constexpr const char* kStatusRead = "R:S<CSL_W058RR08CSH_>";
constexpr const char* kSpiRead = "R:S<CSL_W038WPW1>L<RD8_>E<CSH_>";
} // namespace

// clang-format off
const SerialCommandSet X250_Commands[3] = {{
    kStatusWrite, kStatusClear, kStatusRead, nullptr, kSpiRead,
    "P:0x1fS<ORH_CSL_W068CSH_CSL_W028WPW1>L<WD8_>E<CSH_M10_ORL_>",
    "P:0x1fS<ORH_CSL_W068CSH_CSL_W028WPW1>L<WFF8>E<CSH_M10_ORL_>",
}, {
    kStatusWrite, kStatusClear, kStatusRead, nullptr, kSpiRead,
    "P:0x0fS<ORH_CSL_W068CSH_CSL_W028WPW1>L<WD8_>E<CSH_M10_ORL_>",
    "P:0x0fS<ORH_CSL_W068CSH_CSL_W028WPW1>L<WFF8>E<CSH_M10_ORL_>",
}, {
    kStatusWrite, kStatusClear, kStatusRead, nullptr, kSpiRead,
    "P:0DEFS<ORH_CSL_W068CSH_CSL_W028WPW1>L<WD8_>E<CSH_M10_ORL_>",
    "P:0DEFS<ORH_CSL_W068CSH_CSL_W028WPW1>L<WFF8>E<CSH_M10_ORL_>",
}};

// Data program and erase are coded loops of At250xx.
const SerialCommandSet At250_Commands[1] = {{
    kStatusWrite, kStatusClear, kStatusRead, nullptr,
    "R:L<CSL_W002WPB9W033WA8_RD8_CSH_>",
    nullptr,
    nullptr,
}};

// Positions 0-2 of an entry: data read, program, erase (one entry per address width 7, 8, 9).
const SerialCommandSet At59Cxx_Commands[3] = {{
    "R:L<CSH_W186WA7_WBL_RD8_CSL_>",
    "P:S<CSH_W136W007CSL_>L<CSH_W146WA7_WD8_CSL_M10_>E<CSH_W106W007CSL_>",
    "E:S<CSH_W136W007CSL_CSH_W126W007CSL_M10_CSH_W106W007CSL_>",
}, {
    "R:L<CSH_W186WA8_WBL_RD8_CSL_>",
    "P:S<CSH_W136W008CSL_>L<CSH_W146WA8_WD8_CSL_M10_>E<CSH_W106W008CSL_>",
    "E:S<CSH_W136W008CSL_CSH_W126W008CSL_M10_CSH_W106W008CSL_>",
}, {
    "R:L<CSH_W186WA9_WBL_RD8_CSL_>",
    "P:S<CSH_W136W009CSL_>L<CSH_W146WA9_WD8_CSL_M10_>E<CSH_W106W009CSL_>",
    "E:S<CSH_W136W009CSL_CSH_W126W009CSL_M10_CSH_W106W009CSL_>",
}};
// clang-format on

namespace {

// Arguments of the status-register and data steps.
constexpr unsigned short kArgClear = 1;
constexpr unsigned short kArgFromBuffer = 2;
constexpr unsigned short kArgVerify = 3;

const TagBatch kX250ProgramBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ProgramDataMem), kArgFromBuffer},
    {0x1000, AsBatchOperation(&St93_Seq::ProgramProtectReg), kArgFromBuffer},
    {0, nullptr, 0},
};
const TagBatch kX250VerifyBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ReadDataMem), kArgVerify},
    {0x1000, AsBatchOperation(&St93_Seq::VerifyProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kX250ReadBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ReadDataMem), 0},
    {0x1000, AsBatchOperation(&St93_Seq::ReadProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kX250EraseBatch[] = {
    {0x1000, AsBatchOperation(&St93_Seq::ProgramProtectReg), kArgClear},
    {0x1, AsBatchOperation(&St93_Seq::EraseDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kAt250xxEraseBatch[] = {
    {0x1000, AsBatchOperation(&St93_Seq::ProgramProtectReg), kArgClear},
    {kBatchAlways, AsBatchOperation(&St93_Seq::ProgramDataMem), kArgClear},
    {0, nullptr, 0},
};
const TagBatch kAt59ProgramBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ProgramDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kAt59VerifyBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::VerifyDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kAt59ReadBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::ReadDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kAt59EraseBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::EraseDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kAt59BlankCheckBatch[] = {
    {0x1, AsBatchOperation(&St93_Seq::BlankCheckDataMem), 0},
    {0, nullptr, 0},
};

bool PowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

} // namespace

// ---- Ser_SPI ------------------------------------------------------------------------------

Ser_SPI::Ser_SPI(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St93_Seq(hdw, devicePara, ui)
{
    pProgramBatch = kX250ProgramBatch;
    pVerifyBatch = kX250VerifyBatch;
    pReadBatch = kX250ReadBatch;
    pEraseBatch = kX250EraseBatch;
    pCmdTable = X250_Commands;
    mpCommands = X250_Commands;
    mCommandCount = std::size(X250_Commands);
}

bool Ser_SPI::RecordFits() const
{
    // The third command set takes its pass bound from the page size.
    const St93_CFG_STRUCT* rec = Cfg93();
    return rec != nullptr && (rec->SeqLimit != 2 || PowerOfTwo(rec->SeqWord));
}

unsigned short Ser_SPI::SpiLevelWord(unsigned levels)
{
    using namespace serpin;
    static constexpr SerLevelBit kBits[] = {{0x01, CS}, {0x04, ORG}, {0x20, CLK}, {0x40, PRE}};
    return LevelWordOf(levels, kBits);
}

void Ser_SPI::ReadSetup()
{
    Setup();
    mpHdw->LedBusyOn();
    PowerUp(0x800, true);
    WaitMs(10);
    mpHdw->SetReadbackChannel(10);
    Apply(SpiLevelWord(mpCfg93->SetupWord >> 8));
    WaitMs(10);
}

void Ser_SPI::ProgramSetup() { ReadSetup(); }

short Ser_SPI::ReadDataMem(unsigned char* buffer, unsigned short argument)
{
    short r = kSerStepOk;
    if (argument == 0)
        r = RunCommand(buffer, sercmd::DataRead, 0);
    else if (argument == kArgVerify)
        r = RunCommand(buffer, sercmd::DataRead, 1);
    if (r == kSerStepOk)
        SetEpNumber(1);
    return r;
}

bool Ser_SPI::ReadStatus()
{
    if (mpCfg93 == nullptr || mpCfg93->SeqLimit >= std::size(X250_Commands))
        return false;
    return Sequencor(nullptr, X250_Commands[mpCfg93->SeqLimit][sercmd::ProtectRead], 0) == 1;
}

short Ser_SPI::ReadProtectReg(unsigned char* buffer, unsigned short)
{
    unsigned char* bytes = ProtectBytes(buffer);
    if (bytes == nullptr)
        return kSerStepFailed;
    EnterProtectStep();
    if (RunCommand(nullptr, sercmd::ProtectRead, 0) != kSerStepOk)
        return kSerStepFailed;
    bytes[0] = static_cast<unsigned char>(mReg[0] & 0xFF);
    return kSerStepOk;
}

short Ser_SPI::VerifyProtectReg(unsigned char* buffer, unsigned short)
{
    const unsigned char* bytes = ProtectBytes(buffer);
    if (bytes == nullptr)
        return kSerStepFailed;
    if (ProtectStepDone())
        return kSerStepOk;
    EnterProtectStep();
    const unsigned expected = bytes[0] & mpCfg93->ProtectMask;
    if (!ReadStatus())
        return kSerStepFailed;
    const unsigned read = mReg[0] & mpCfg93->ProtectMask;
    if (read != expected) {
        RecordCompareError(ProtectAddress(), expected, read);
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short Ser_SPI::BlankCheckProtectReg(unsigned char*, unsigned short)
{
    if (ProtectStepDone())
        return kSerStepOk;
    EnterProtectStep();
    if (!ReadStatus())
        return kSerStepFailed;
    if (mReg[0] != 0) {
        RecordCompareError(ProtectAddress(), 0, mReg[0]);
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short Ser_SPI::ProgramProtectReg(unsigned char* buffer, unsigned short argument)
{
    if (argument == kArgFromBuffer) {
        const unsigned char* bytes = ProtectBytes(buffer);
        if (bytes == nullptr)
            return kSerStepFailed;
        mReg[0] = bytes[0];
    } else if (argument == kArgClear) {
        mReg[0] = 0;
    } else {
        return kSerStepFailed;
    }
    EnterProtectStep();
    return RunCommand(nullptr, sercmd::ProtectWrite, 0);
}

// ---- At250xx ------------------------------------------------------------------------------

At250xx::At250xx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Ser_SPI(hdw, devicePara, ui)
{
    pEraseBatch = kAt250xxEraseBatch;
    pCmdTable = At250_Commands;
    mpCommands = At250_Commands;
    mCommandCount = std::size(At250_Commands);
}

bool At250xx::RecordFits() const
{
    // The page loop ends at page boundaries of PageLength bytes.
    const St93_CFG_STRUCT* rec = Cfg93();
    return rec != nullptr && PowerOfTwo(rec->ProgramBlock);
}

short At250xx::ProgramDataMem(unsigned char* buffer, unsigned short argument)
{
    if (argument != kArgClear && argument != kArgFromBuffer)
        return kSerStepFailed;
    ProgramSetup();
    bool failed = false;
    bool done = SetNextAdr() == 0;
    const unsigned long pageMask = mpCfg93->ProgramBlock - 1u;
    static constexpr unsigned char kFill[] = "WFF8";
    static constexpr unsigned char kData[] = "WD8_";
    while (!done && !failed) {
        if (Sequencor(nullptr, "-:S<ORH_CSL_W068CSH_CSL_W002WPB9W023WA8_>", 0) != 1) {
            failed = true;
            break;
        }
        do {
            const int r = argument == kArgClear ? Commander(nullptr, kFill, 4, 0) : Commander(buffer, kData, 4, 0);
            failed = r == 0;
            done = SetNextAdr() == 0;
            failed = failed || Cancel() != 0;
        } while ((GetEpAdr() & pageMask) != 0 && !failed && !done);
        if (!done)
            ShowAdr(2, 0xFFFFFFFFu, 0);
        if (!failed)
            failed = Sequencor(nullptr, "-:E<CSH_M10_ORL_>", 0) != 1;
        failed = failed || Cancel() != 0;
    }
    AfterProgramSetup();
    return failed ? kSerStepFailed : kSerStepOk;
}

short At250xx::ProgramProtectReg(unsigned char* buffer, unsigned short argument)
{
    EnterProtectStep();
    const SerialCommandSet* cmd = Commands();
    if (cmd == nullptr)
        return kSerStepFailed;
    if (argument == kArgClear)
        return Sequencor(nullptr, (*cmd)[sercmd::ProtectErase], 0) == 1 ? kSerStepOk : kSerStepFailed;
    if (argument != kArgFromBuffer)
        return kSerStepFailed;
    const unsigned char* bytes = ProtectBytes(buffer);
    if (bytes == nullptr)
        return kSerStepFailed;
    mReg[0] = bytes[0];
    return Sequencor(nullptr, (*cmd)[sercmd::ProtectWrite], 0) == 1 ? kSerStepOk : kSerStepFailed;
}

// ---- At59Cxx ------------------------------------------------------------------------------

At59Cxx::At59Cxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : St93_Seq(hdw, devicePara, ui)
{
    pProgramBatch = kAt59ProgramBatch;
    pBlankCheckBatch = kAt59BlankCheckBatch;
    pVerifyBatch = kAt59VerifyBatch;
    pReadBatch = kAt59ReadBatch;
    pEraseBatch = kAt59EraseBatch;
    pCmdTable = At59Cxx_Commands;
    mpCommands = At59Cxx_Commands;
    mCommandCount = std::size(At59Cxx_Commands);
    mDataReadPos = 0;
    mDataProgramPos = 1;
    mDataErasePos = 2;
}

void At59Cxx::ReadSetup()
{
    mpHdw->SetPre_En();
    St93_Seq::ReadSetup();
}

void At59Cxx::ProgramSetup()
{
    mpHdw->SetPre_En();
    St93_Seq::ProgramSetup();
}

// The verify without St93_Seq's error-block marker.
short At59Cxx::VerifyDataMem(unsigned char* buffer, unsigned short) { return CompareDataMem(buffer, mDataReadPos); }
