#include "St24_25_Seq2.h"

// clang-format off
// Entries 5-7 have no protect register: their positions 0-3 are empty.
const SerialCommandSet X24F_Commands[8] = {{
    "P:S<WST_WA08RBL_WFF8RBL_WFF8RBL_W028RBL_WED_WST_WA08RBL_WFF8RBL_WFF8RBL_W068RBL_WED_WST_WA08RBL_WFF8RBL_WFF8RBL_WR08RBL_WED_M10_>",
    "P:S<WST_WA08RBL_WFF8RBL_WFF8RBL_W028RBL_WED_WST_WA08RBL_WFF8RBL_WFF8RBL_W068RBL_WED_WST_WA08RBL_WFF8RBL_WFF8RBL_W028RBL_WED_M10_>",
    "R:S<WST_WA08RBL_WFF8RBL_WFF8RBL_WST_WA18RBL_RR08WBH_WED_>",
    nullptr,
    "R:S<WST_WA08RBL_WPW9RBL_WA8_RBL_WST_WA18>L<WBL_RD8_>E<WBH_WED_>",
    "P:0X1fI<WST_WA08RBL_WFF8RBL_WFF8RBL_W028RBL_WED_>S<WST_WA08RBL_WPW9RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X1fI<WST_WA08RBL_WFF8RBL_WFF8RBL_W028RBL_WED_>S<WST_WA08RBL_WPW9RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}, {
    "P:S<WST_W022W1F5WBL_RBL_WFF8RBL_W028RBL_WED_WST_W022W1F5WBL_RBL_WFF8RBL_W068RBL_WED_WST_W022W1F5WBL_RBL_WFF8RBL_WR08RBL_WED_M10_>",
    "P:S<WST_W022W1F5WBL_RBL_WFF8RBL_W028RBL_WED_WST_W022W1F5WBL_RBL_WFF8RBL_W068RBL_WED_WST_W022W1F5WBL_RBL_WFF8RBL_W028RBL_WED_M10_>",
    "R:S<WST_W022W1F5WBL_RBL_WFF8RBL_WST_W022WPD9WBH_RBL_RR08WBH_WED_>",
    nullptr,
    "R:S<WST_W022WPD9WBL_RBL_WA8_RBL_WST_W022WPD9WBH_>L<WBL_RD8_>E<WBH_WED_>",
    "P:0X1fI<WST_W022W1F5WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W022WPD9WBL_RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X1fI<WST_W022W1F5WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W022WPD9WBL_RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}, {
    "P:S<WST_W053W0F4WBL_RBL_WFF8RBL_W028RBL_WED_WST_W053W0F4WBL_RBL_WFF8RBL_W068RBL_WED_WST_W053W0F4WBL_RBL_WFF8RBL_WR08RBL_WED_M10_>",
    "P:S<WST_W053W0F4WBL_RBL_WFF8RBL_W028RBL_WED_WST_W053W0F4WBL_RBL_WFF8RBL_W068RBL_WED_WST_W053W0F4WBL_RBL_WFF8RBL_W028RBL_WED_M10_>",
    "R:S<WST_W053W0F4WBL_RBL_WFF8RBL_WST_W053WPC9WBH_RBL_RR08WBH_WED_>",
    nullptr,
    "R:S<WST_W053WPC9WBL_RBL_WA8_RBL_WST_W053WPC9WBH_>L<WBL_RD8_>E<WBH_WED_>",
    "P:0X1fI<WST_W053W0F4WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W053WPC9WBL_RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X1fI<WST_W053W0F4WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W053WPC9WBL_RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}, {
    "P:S<WST_W0A4W073WBL_RBL_WFF8RBL_W028RBL_WED_WST_W0A4W073WBL_RBL_WFF8RBL_W068RBL_WED_WST_W0A4W073WBL_RBL_WFF8RBL_WR08RBL_WED_M10_>",
    "P:S<WST_W0A4W073WBL_RBL_WFF8RBL_W028RBL_WED_WST_W0A4W073WBL_RBL_WFF8RBL_W068RBL_WED_WST_W0A4W073WBL_RBL_WFF8RBL_W028RBL_WED_M10_>",
    "R:S<WST_W0A4W073WBL_RBL_WFF8RBL_WST_W0A4WPB9WBH_RBL_RR08WBH_WED_>",
    nullptr,
    "R:S<WST_W0A4WPB9WBL_RBL_WA8_RBL_WST_W0A4WPB9WBH_>L<WBL_RD8_>E<WBH_WED_>",
    "P:0X1fI<WST_W0A4W073WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W0A4WPB9WBL_RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X1fI<WST_W0A4W073WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W0A4WPB9WBL_RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}, {
    "P:S<WST_W145W032WBL_RBL_WFF8RBL_W028RBL_WED_WST_W145W032WBL_RBL_WFF8RBL_W068RBL_WED_WST_W145W032WBL_RBL_WFF8RBL_WR08RBL_WED_M10_>",
    "P:S<WST_W145W032WBL_RBL_WFF8RBL_W028RBL_WED_WST_W145W032WBL_RBL_WFF8RBL_W068RBL_WED_WST_W145W032WBL_RBL_WFF8RBL_W028RBL_WED_M10_>",
    "R:S<WST_W145W032WBL_RBL_WFF8RBL_WST_W145WPA9WBH_RBL_RR08WBH_WED_>",
    nullptr,
    "R:S<WST_W145WPA9WBL_RBL_WA8_RBL_WST_W145WPA9WBH_>L<WBL_RD8_>E<WBH_WED_>",
    "P:0X1fI<WST_W145W032WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W145WPA9WBL_RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X1fI<WST_W145W032WBL_RBL_WFF8RBL_W028RBL_WED_>S<WST_W145WPA9WBL_RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}, {
    nullptr, nullptr, nullptr, nullptr,
    "R:S<WST_WA08RBL_WPW9RBL_WA8_RBL_WST_WA18>L<WBL_RD8_>E<WBH_WED_>",
    "P:0X1fS<WST_WA08RBL_WPW9RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X1fS<WST_WA08RBL_WPW9RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}, {
    nullptr, nullptr, nullptr, nullptr,
    "R:S<WST_W0A4WPA9W002RBL_WA8_RBL_WST_W0A4WPA9W012>L<WBL_RD8_>E<WED_>",
    "P:S<WST_WA08RBL_W008RBL_WST_WA18WBL_RR08WBH_WED_>L<WST_W0A4WPA9W002RBL_WA8_RBL_WD8_RBL_WED_M20_>",
    "P:S<WST_WA08RBL_W008RBL_WST_WA18WBL_RR08WBH_WED_>L<WST_W0A4WPA9W002RBL_WA8_RBL_WFF8RBL_WED_M20_>",
}, {
    nullptr, nullptr, nullptr, nullptr,
    "R:0XFFS<WST_W0A4WPB9WBL_RBL_WA8_RBL_WST_W0A4WPB9WBH_WBL_>L<RD8_WBL_>E<RRY8WBH_WED_>",
    "P:0X07S<WST_W0A4WPB9WBL_RBL_WA8_RBL_>L<WD8_RBL_>E<WED_M10_>",
    "E:0X07S<WST_W0A4WPB9WBL_RBL_WA8_RBL_>L<WFF8RBL_>E<WED_M10_>",
}};
// clang-format on

namespace {

constexpr unsigned kProtectBits = 0x98; // WPEN, BP1, BP0
constexpr unsigned kWriteEnable = 0x02;

const TagBatch kProgramBatch[] = {
    {0x1, AsBatchOperation(&St24_25_Seq2::ProgramDataMem), 0},
    {0x1000, AsBatchOperation(&St24_25_Seq2::ProgramProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kVerifyBatch[] = {
    {0x1, AsBatchOperation(&St24_25_Seq2::VerifyDataMem), 0},
    {0x1000, AsBatchOperation(&St24_25_Seq2::VerifyProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kReadBatch[] = {
    {0x1, AsBatchOperation(&St24_25_Seq2::ReadDataMem), 0},
    {0x1000, AsBatchOperation(&St24_25_Seq2::ReadProtectReg), 0},
    {0, nullptr, 0},
};
const TagBatch kEraseBatch[] = {
    {0x1000, AsBatchOperation(&St24_25_Seq2::EraseProtectReg), 0},
    {kBatchAlways, AsBatchOperation(&St24_25_Seq2::EraseDataMem), 0},
    {0, nullptr, 0},
};
const TagBatch kBlankCheckBatch[] = {
    {kBatchAlways, AsBatchOperation(&St24_25_Seq2::BlankCheckDataMem), 0},
    {kBatchAlways, AsBatchOperation(&St24_25_Seq2::BlankCheckProtectReg), 0},
    {0, nullptr, 0},
};

} // namespace

St24_25_Seq2::St24_25_Seq2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : St24_25(hdw, devicePara, ui)
{
    pProgramBatch = kProgramBatch;
    pBlankCheckBatch = kBlankCheckBatch;
    pVerifyBatch = kVerifyBatch;
    pReadBatch = kReadBatch;
    pEraseBatch = kEraseBatch;
    pCmdTable = X24F_Commands;
    mpCommands = X24F_Commands;
    mCommandCount = std::size(X24F_Commands);
}

int St24_25_Seq2::Config()
{
    if (St24_25::Config() == 0 || mpCfg24 == nullptr)
        return 0;
    SetRegion((mpCfg24->LastAddr + 1) * mpCfg24->DataWidth / 8, mpCfg24->ExtraAreaWord != 0);
    return 1;
}

short St24_25_Seq2::Read(unsigned char* buffer) { return ReadBatchAction(pReadBatch, buffer); }
short St24_25_Seq2::Verify(unsigned char* buffer) { return ReadBatchAction(pVerifyBatch, buffer); }
short St24_25_Seq2::Program(unsigned char* buffer) { return ProgramBatchAction(buffer); }
short St24_25_Seq2::Erase() { return EraseBatchAction(); }
short St24_25_Seq2::BlankCheck() { return BlankCheckBatchAction(); }

short St24_25_Seq2::ReadDataMem(unsigned char* buffer, unsigned short)
{
    return RunCommand(buffer, sercmd::DataRead, 0);
}

short St24_25_Seq2::VerifyDataMem(unsigned char* buffer, unsigned short)
{
    return CompareDataMem(buffer, sercmd::DataRead);
}

short St24_25_Seq2::BlankCheckDataMem(unsigned char*, unsigned short)
{
    return CompareDataMem(BlankBuffer(), sercmd::DataRead);
}

short St24_25_Seq2::ProgramDataMem(unsigned char* buffer, unsigned short)
{
    return RunCommand(buffer, sercmd::DataProgram, 0);
}

short St24_25_Seq2::EraseDataMem(unsigned char*, unsigned short) { return RunCommand(nullptr, sercmd::DataErase, 0); }

bool St24_25_Seq2::ReadProtect()
{
    EnterProtectStep();
    return RunCommand(nullptr, sercmd::ProtectRead, 0) == kSerStepOk;
}

short St24_25_Seq2::ReadProtectReg(unsigned char* buffer, unsigned short)
{
    unsigned char* bytes = ProtectRegBytes(buffer, 1);
    if (bytes == nullptr || !ReadProtect())
        return kSerStepFailed;
    bytes[0] = static_cast<unsigned char>(mReg[0] & 0xFF);
    return kSerStepOk;
}

short St24_25_Seq2::VerifyProtectReg(unsigned char* buffer, unsigned short)
{
    const unsigned char* bytes = ProtectRegBytes(buffer, 1);
    if (bytes == nullptr)
        return kSerStepFailed;
    if (ProtectStepDone())
        return kSerStepOk;
    if (!ReadProtect())
        return kSerStepFailed;
    const unsigned expected = bytes[0] & kProtectBits;
    const unsigned read = mReg[0] & kProtectBits;
    if (read != expected) {
        RecordCompareError(ProtectAddress(), expected, read);
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short St24_25_Seq2::BlankCheckProtectReg(unsigned char*, unsigned short)
{
    if (mpCfg24 == nullptr || mpCfg24->ExtraAreaWord == 0)
        return kSerStepOk;
    if (ProtectStepDone())
        return kSerStepOk;
    if (!ReadProtect())
        return kSerStepFailed;
    if ((mReg[0] & kProtectBits) != 0) {
        RecordCompareError(ProtectAddress(), 0, mReg[0] & kProtectBits);
        return kSerStepFailed;
    }
    return kSerStepOk;
}

short St24_25_Seq2::ProgramProtectReg(unsigned char* buffer, unsigned short)
{
    const unsigned char* bytes = ProtectRegBytes(buffer, 1);
    if (bytes == nullptr)
        return kSerStepFailed;
    EnterProtectStep();
    mReg[0] = static_cast<unsigned short>((bytes[0] & kProtectBits) | kWriteEnable);
    return RunCommand(nullptr, sercmd::ProtectWrite, 0);
}

short St24_25_Seq2::EraseProtectReg(unsigned char*, unsigned short)
{
    EnterProtectStep();
    return RunCommand(nullptr, sercmd::ProtectErase, 0);
}
