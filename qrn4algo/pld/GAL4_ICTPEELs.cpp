#include "GAL4_ICTPEELs.h"

#include <algorithm>

#include "BitReverse.h"
#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "Qrn4gal.h"

namespace q4 {

namespace {

std::unique_ptr<GAL_ICTHDWInterface> MakePeelPins(uint32_t number, Q4Hdw* hardware)
{
    switch (number) {
    case 40047:
    case 40056:
    case 40062:
        return std::make_unique<GAL_ICT18CV8HDWInterface>(hardware);
    case 40057:
    case 40059:
    case 40060:
    case 40061:
        return std::make_unique<GAL_ICT22CV10HDWInterface>(hardware);
    case 40063:
        return std::make_unique<GAL_ICTPA7024HDWInterface>(hardware);
    default:
        return nullptr;
    }
}

// A nibble's bits 0-3 on device bits 0, 2, 4 and 6, and back.
unsigned char SpreadNibble(unsigned n)
{
    return static_cast<unsigned char>((n & 1) | (n & 2) << 1 | (n & 4) << 2 | (n & 8) << 3);
}
unsigned GatherNibble(unsigned d) { return (d & 1) | (d >> 1 & 2) | (d >> 2 & 4) | (d >> 3 & 8); }

} // namespace

// ---- base -------------------------------------------------------------------------------------

GAL4_ICTPEELs::GAL4_ICTPEELs(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : Q4PldAlgoBase(hardware, deviceParameters, algorithmData)
{
}

GAL4_ICTPEELs::~GAL4_ICTPEELs()
{
    if (mPowered != 0 && mPins)
        ShutDown();
    mPins.reset();
}

int GAL4_ICTPEELs::Init()
{
    mPins.reset();
    if (!MayMakePins())
        return 0;
    // A signature in the fuse map needs an address for every one of its byte groups.
    if (mGeo.UesTerm != 0 && mJd->JD_get_UESfuses() > 0)
        for (int g = mGeo.UesFirstGroup; g <= mGeo.UesLastGroup; ++g)
            if (TermGrToA10_6(static_cast<unsigned char>(g)) == kNoHighAddress)
                return 0;
    return StartPins(mPins, [this] { return MakePeelPins(pDevicePara->AlgoNumber, pHdw); });
}

int GAL4_ICTPEELs::Config()
{
    SetDefaultAlgoData();
    return 1;
}

void GAL4_ICTPEELs::SetDefaultAlgoData()
{
    if (pCfg == nullptr)
        return;
    mEditVolts = pCfg->Voltage2;
    mFirstErasePulse = 100000;
    mSecondErasePulse = pCfg->PldPulseTime;
    mProgramPulse = 10000;
    mReadPulse = 1;
    mPowerUpMs = static_cast<float>(static_cast<int32_t>(pCfg->PldParam)) / 1000.0f;
    mTdMs = static_cast<float>(pCfg->PldMilliValue) / 1000.0f;
}

short GAL4_ICTPEELs::EditInit(short modePattern)
{
    GAL_ICTHDWInterface& p = *mPins;
    pHdw->LedBusyOn();
    p.SetTDdelay(mTdMs);
    p.SetModePins(0);
    p.EnableOeGND();
    p.SelectPgmImpPin(1);
    p.DisableOeVCCP();
    p.SetVccp(pCfg->Voltage0);
    p.SetVls(pCfg->Voltage0);
    p.SetVcomp(pCfg->Voltage0 / 2.0f);
    p.DisableOeVedit();
    p.SetPgmImpHIGH_Activ();
    p.SetALE_L();
    p.SetDirComp();
    p.SetVedit(mEditVolts);
    cpu.delay(10);
    p.EnableOeVCCP();
    WaitMs(mPowerUpMs);
    cpu.delay(1);
    p.EnableOeVedit();
    WaitTd();
    p.SetModePins(modePattern);
    cpu.delay(1);
    return 0;
}

void GAL4_ICTPEELs::ExitEditMode()
{
    GAL_ICTHDWInterface& p = *mPins;
    p.SetDirComp();
    WaitTd();
    p.SetVedit(mEditVolts);
    cpu.delay(10);
    p.DisableOeVedit();
    cpu.delay(1);
    p.DisableOeVCCP();
    cpu.delay(10);
    p.SetDirComp();
    WaitTd();
    p.SetPgmImpHIGH_Activ();
    p.SetALE_L();
    cpu.delay(100);
    pHdw->LedReadyOn();
}

short GAL4_ICTPEELs::BulkEraseProg()
{
    GAL_ICTHDWInterface& p = *mPins;
    WaitTd();
    p.SetModePins(0);
    WaitTd();
    p.InitSTRPuls(mFirstErasePulse);
    p.SetDirComp();
    WaitTd();
    int failed = p.DoSTRPuls();
    WaitTd();
    p.SetModePins(2);
    WaitTd();
    failed |= p.DoSTRPuls();
    p.SetModePins(0);
    p.InitSTRPuls(mSecondErasePulse);
    WaitTd();
    failed |= p.DoSTRPuls();
    p.SetDirLS();
    return failed != 0 ? -1 : 0;
}

short GAL4_ICTPEELs::WriteTerm(unsigned char data, unsigned char group, unsigned short term)
{
    const int high = TermGrToA10_6(group);
    if (high == kNoHighAddress)
        return -1;
    return mPins->WriteByte(static_cast<unsigned short>(high * 256 + GetA5_0(term)), data) != 0 ? -1 : 0;
}

int GAL4_ICTPEELs::ReadTerm(unsigned char group, unsigned short term)
{
    const int high = TermGrToA10_6(group);
    if (high == kNoHighAddress)
        return -1;
    return mPins->ReadByte(static_cast<unsigned short>(high * 256 + GetA5_0(term)));
}

short GAL4_ICTPEELs::ReadGroups(unsigned char first, int count, unsigned short term, unsigned char* bytes)
{
    for (int i = 0; i < count; ++i) {
        const int b = ReadTerm(static_cast<unsigned char>(first + i), term);
        if (b < 0)
            return -1;
        bytes[i] = static_cast<unsigned char>(b);
    }
    return 0;
}

short GAL4_ICTPEELs::WriteArchNibbles(const unsigned char* packed, unsigned char firstGroup, int count)
{
    for (int k = 0; k < count; ++k) {
        const unsigned nibble = (packed[k / 2] >> (k % 2 == 0 ? 0 : 4)) & 0xF;
        if (WriteTerm(SpreadNibble(nibble), static_cast<unsigned char>(firstGroup + k), mGeo.ArchTerm) != 0)
            return -1;
    }
    return 0;
}

void GAL4_ICTPEELs::GetJedecArchive(unsigned char* fuses)
{
    if (mJd)
        mJd->GetFuse_H(mGeo.ArchFirstFuse, mGeo.ArchLength, fuses);
}

void GAL4_ICTPEELs::SetJedecArchive(const unsigned char* fuses)
{
    if (mJd)
        mJd->SetFuse_H(mGeo.ArchFirstFuse, mGeo.ArchLength, fuses);
}

bool GAL4_ICTPEELs::Same(std::size_t n) const { return std::equal(mLine.begin(), mLine.begin() + n, mCompare.begin()); }
bool GAL4_ICTPEELs::Ones(std::size_t n) const
{
    return std::all_of(mLine.begin(), mLine.begin() + n, [](unsigned char f) { return f == 1; });
}

short GAL4_ICTPEELs::Write_UES_Line(unsigned short term, unsigned char* packed)
{
    for (int g = mGeo.UesFirstGroup; g <= mGeo.UesLastGroup; ++g)
        if (WriteTerm(packed[g - mGeo.UesFirstGroup], static_cast<unsigned char>(g), term) != 0)
            return -1;
    return 0;
}

short GAL4_ICTPEELs::Read_UES_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    std::array<unsigned char, 32> bytes{};
    for (int g = mGeo.UesFirstGroup; g <= mGeo.UesLastGroup; ++g) {
        const int b = ReadTerm(static_cast<unsigned char>(g), mGeo.UesTerm);
        if (b < 0)
            return -1;
        bytes[static_cast<std::size_t>(g - mGeo.UesFirstGroup)] = static_cast<unsigned char>(b);
    }
    JD_io::ConvBytetoJed(bytes.data(), fuses, mGeo.UesLength);
    return 0;
}

short GAL4_ICTPEELs::ReadVrfBlnkProg(unsigned char* fuseMap, unsigned char mode, unsigned short archCompareLength)
{
    SetEpNumber(0);
    if (!mJd || !mPins || pCfg == nullptr)
        return Fail(gal4msg::kDeviceRefused);
    BindMap(mode == kPeelBlank ? nullptr : fuseMap);
    if (mode != kPeelBlank && fuseMap == nullptr)
        return -1;
    short result = 0;
    if (mode == kPeelProgram) {
        EditInit(0);
        result = BulkEraseProg();
        cpu.delay(10);
        EditInit(3);
        mPins->InitSTRPuls(mProgramPulse);
    } else {
        EditInit(1);
        mPins->InitSTRPuls(mReadPulse);
        mCompare.fill(1);
    }
    for (int16_t line = 0; line < mGeo.LineCount && result == 0; ++line) {
        CtrlManager.Q4ShowAdr(line);
        const auto l = static_cast<unsigned short>(line);
        if (Cancelled()) {
            result = -1;
        } else if (mode == kPeelProgram) {
            if (mJd->GetFuse_ROW(line, mLine.data()) == nullptr) {
                result = -1;
                break;
            }
            JD_io::ConvJedtoByte(mLine.data(), mCompare.data(), mGeo.LineLength);
            result = Write_Term_Line(l, mCompare.data());
        } else {
            result = Read_Term_Line(l, mLine.data());
            if (result != 0)
                break;
            if (mode == kPeelRead && mJd->SetFuse_ROW(line, mLine.data()) == 0)
                result = -1;
            else if (mode == kPeelVerify &&
                     (mJd->GetFuse_ROW(line, mCompare.data()) == nullptr || !Same(mGeo.LineLength)))
                result = -1;
            else if (mode == kPeelBlank && !Ones(mGeo.LineLength))
                result = -1;
        }
    }
    if (result == 0) {
        CtrlManager.Q4ShowAdr(mGeo.ArchTerm);
        if (mode == kPeelProgram) {
            mLine.fill(1);
            GetJedecArchive(mLine.data());
            JD_io::ConvJedtoByte(mLine.data(), mCompare.data(), mGeo.ArchLength);
            result = Write_Arch_Line(mCompare.data());
        } else {
            Read_Arch_Line(mLine.data());
            if (mode == kPeelRead) {
                SetJedecArchive(mLine.data());
            } else if (mode == kPeelVerify) {
                GetJedecArchive(mCompare.data());
                if (!Same(archCompareLength))
                    result = -1;
            } else if (!Ones(archCompareLength)) {
                result = -1;
            }
        }
    }
    if (result == 0 && mGeo.UesTerm != 0) {
        if (mode == kPeelProgram) {
            if (mJd->GetFuse_UES(mLine.data()) != nullptr) {
                JD_io::ConvJedtoByte(mLine.data(), mCompare.data(), mGeo.UesLength);
                result = Write_UES_Line(mGeo.UesTerm, mCompare.data());
            }
        } else {
            result = Read_UES_Line(mLine.data());
            if (result == 0) {
                if (mode == kPeelRead)
                    mJd->SetFuse_UES(mLine.data());
                else if (mode == kPeelVerify && mJd->GetFuse_UES(mCompare.data()) != nullptr && !Same(mGeo.UesLength))
                    result = -1;
                else if (mode == kPeelBlank && !Ones(mGeo.UesLength))
                    result = -1;
            }
        }
    }
    if (mJd->Fault())
        result = -1;
    ExitEditMode();
    SetEpNumber(0);
    return result;
}

short GAL4_ICTPEELs::Read(unsigned char* fuseMap) { return ReadVrfBlnkProg(fuseMap, kPeelRead, mGeo.ArchLength); }
short GAL4_ICTPEELs::BlankCheck() { return ReadVrfBlnkProg(nullptr, kPeelBlank, mGeo.ArchLength); }
short GAL4_ICTPEELs::ProgramGAL(unsigned char* fuseMap)
{
    return ReadVrfBlnkProg(fuseMap, kPeelProgram, mGeo.ArchLength);
}
short GAL4_ICTPEELs::Verify_nosecbyte(unsigned char* fuseMap, unsigned short archCompareLength)
{
    return ReadVrfBlnkProg(fuseMap, kPeelVerify, archCompareLength);
}

short GAL4_ICTPEELs::Verify(unsigned char* fuseMap)
{
    short result = Verify_nosecbyte(fuseMap, static_cast<unsigned short>(mGeo.ArchLength - 2));
    if (result == 0)
        result = VerifyCP_CS_SecByte();
    if (result != 0) {
        ShutDown();
        return result;
    }
    return 0;
}

short GAL4_ICTPEELs::Erase()
{
    if (!mPins || pCfg == nullptr)
        return -1;
    SetEpNumber(1);
    EditInit(0);
    const short result = BulkEraseProg();
    ExitEditMode();
    SetEpNumber(0);
    return result;
}

short GAL4_ICTPEELs::Program(unsigned char* fuseMap)
{
    if (!mPins || pCfg == nullptr)
        return -1;
    mResult = 0;
    SetEpNumber(0);
    Setup();
    const uint32_t flags = pCfg->SelectedOptions;
    auto failed = [this] {
        ShutDown();
        return static_cast<short>(-1);
    };
    if (flags & 1) {
        mResult = ProgramGAL(fuseMap);
        SetEpNumber(1);
        if (mResult != 0)
            return failed();
        CtrlManager.Q4ShowMessage(gal4msg::kVerify);
        mResult = Verify_nosecbyte(fuseMap, static_cast<unsigned short>(mGeo.ArchLength - 2));
        SetEpNumber(1);
        if (mResult != 0)
            return failed();
    }
    CtrlManager.Q4ShowMessage(gal4msg::kProgramSecurity);
    if (flags & 2) {
        CtrlManager.Q4ShowMessage(gal4msg::kSecurityByte);
        mResult = WriteCP_CS_SecByte(1);
    } else {
        mResult = WriteCP_CS_SecByte(0);
    }
    if (mResult != 0)
        return failed();
    CtrlManager.Q4ShowMessage(gal4msg::kVerify);
    if ((flags & 2) == 0) {
        mResult = VerifyCP_CS_SecByte();
        if (mResult != 0)
            return failed();
    }
    ShutDown();
    return mResult;
}

// ---- PEEL18CV8 ----------------------------------------------------------------------------------

GAL4_ICT18CV8::GAL4_ICT18CV8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_ICTPEELs(hardware, deviceParameters, algorithmData)
{
    mGeo = {113, 4068, 34, 44, 36, 64, 63, 15, 22};
    mSecurityGroup = 23;
    SetRangeWords(44);
}

GAL4_ICT18LV8::GAL4_ICT18LV8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_ICT18CV8(hardware, deviceParameters, algorithmData)
{
    mGeo.UesFirstGroup = 23;
    mGeo.UesLastGroup = 30;
}

unsigned char GAL4_ICT18CV8::GetA5_0(unsigned short term)
{
    // clang-format off
    static constexpr unsigned char kLow[36] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
        20, 21, 18, 19, 24, 25, 22, 23, 28, 29, 26, 27, 32, 33, 30, 31,
        36, 37, 40, 41};
    // clang-format on
    if (term < 36)
        return kLow[term];
    return term == 44 || term == 63 ? static_cast<unsigned char>(term) : 0;
}

int GAL4_ICT18CV8::TermGrToA10_6(unsigned char group)
{
    if (group <= 13)
        return group;
    if (group <= 22)
        return group + 2;
    return group == 23 ? 27 : kNoHighAddress;
}

short GAL4_ICT18CV8::Write_Term_Line(unsigned short line, unsigned char* packed)
{
    for (unsigned char g = 0; g <= 12; ++g)
        if (WriteTerm(packed[g], g, line) != 0)
            return -1;
    if (WriteTerm(packed[13] & 0x7F, 13, line) != 0)
        return -1;
    const auto last = static_cast<unsigned char>(((packed[13] >> 7) & 1) << 3 | (packed[14] & 1) << 4);
    return WriteTerm(last, 14, line);
}

short GAL4_ICT18CV8::Read_Term_Line(unsigned short line, unsigned char* fuses)
{
    if (!mJd)
        return -1;
    std::array<unsigned char, 15> bytes{};
    if (ReadGroups(0, 15, line, bytes.data()) != 0)
        return -1;
    const unsigned char g14 = static_cast<unsigned char>(bytes[14] >> 3);
    bytes[13] = static_cast<unsigned char>((bytes[13] & 0x7F) | (g14 & 1) << 7);
    bytes[14] = static_cast<unsigned char>((g14 >> 1) & 1);
    JD_io::ConvBytetoJed(bytes.data(), fuses, 113);
    return 0;
}

short GAL4_ICT18CV8::Write_Arch_Line(unsigned char* packed) { return WriteArchNibbles(packed, 15, 8); }

short GAL4_ICT18CV8::Read_Arch_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    std::array<unsigned char, 5> bytes{};
    for (int k = 0; k < 8; ++k) {
        const int d = ReadTerm(static_cast<unsigned char>(15 + k), mGeo.ArchTerm);
        if (d < 0)
            return -1;
        bytes[static_cast<std::size_t>(k / 2)] |=
            static_cast<unsigned char>(GatherNibble(static_cast<unsigned>(d)) << (k % 2 == 0 ? 0 : 4));
    }
    const int sec = ReadTerm(mSecurityGroup, mGeo.ArchTerm);
    if (sec < 0)
        return -1;
    bytes[4] = static_cast<unsigned char>((sec >> 2 & 1) | (sec >> 4 & 1) << 1);
    JD_io::ConvBytetoJed(bytes.data(), fuses, 34);
    return 0;
}

short GAL4_ICT18CV8::WriteCP_CS_SecByte(unsigned short secure) { return WriteSecurityWithFuses(secure); }
short GAL4_ICT18CV8::VerifyCP_CS_SecByte() { return VerifySecurityWithFuses(); }

// The security byte of the 18CV8 and 22CV10 layouts: the last two architecture fuses in bits 2
// and 4, bit 0 clear when the device is secured.
short GAL4_ICTPEELs::WriteSecurityWithFuses(unsigned short secure)
{
    if (!mJd || !mPins)
        return -1;
    EditInit(3);
    mPins->InitSTRPuls(mProgramPulse);
    unsigned char fuses[2] = {0, 0};
    if (mJd->Bound())
        mJd->GetFuse_H(static_cast<short>(mGeo.ArchFirstFuse + mGeo.ArchLength - 2), 2, fuses);
    const auto byte =
        static_cast<unsigned char>((fuses[0] ? 0x04 : 0) | (fuses[1] ? 0x10 : 0) | (secure == 0 ? 0x01 : 0));
    const short result = WriteTerm(byte, mSecurityGroup, mGeo.ArchTerm);
    ExitEditMode();
    return result;
}

short GAL4_ICTPEELs::VerifySecurityWithFuses()
{
    if (!mJd || !mPins)
        return -1;
    EditInit(1);
    mPins->InitSTRPuls(mReadPulse);
    unsigned char fuses[2] = {0, 0};
    const bool known = mJd->Bound() && mJd->GetFuse_H(static_cast<short>(mGeo.ArchFirstFuse + mGeo.ArchLength - 2), 2,
                                                      fuses) != nullptr;
    const int byte = ReadTerm(mSecurityGroup, mGeo.ArchTerm);
    ExitEditMode();
    if (byte < 0)
        return -1;
    if ((byte & 1) != 0 && known && (((byte >> 2) & 1) != fuses[0] || ((byte >> 4) & 1) != fuses[1]))
        return -1;
    return 0;
}

// ---- PEEL22CV10 family --------------------------------------------------------------------------

GAL4_ICT22CV10::GAL4_ICT22CV10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_ICTPEELs(hardware, deviceParameters, algorithmData)
{
    mGeo = {133, 5852, 42, 44, 44, 64, 63, 17, 24};
    mSecurityGroup = 27;
    SetRangeWords(44);
}

unsigned char GAL4_ICT22CV10::GetA5_0(unsigned short term)
{
    if (term <= 44 || term == 63)
        return static_cast<unsigned char>(term);
    return 0;
}

short GAL4_ICT22CV10::Write_Term_Line(unsigned short line, unsigned char* packed)
{
    for (unsigned char g = 0; g <= 15; ++g)
        if (WriteTerm(packed[g], g, line) != 0)
            return -1;
    return WriteTerm(packed[16] & 0x1F, 16, line);
}

short GAL4_ICT22CV10::Read_Term_Line(unsigned short line, unsigned char* fuses)
{
    if (!mJd)
        return -1;
    std::array<unsigned char, 17> bytes{};
    if (ReadGroups(0, 17, line, bytes.data()) != 0)
        return -1;
    bytes[16] &= 0x1F;
    JD_io::ConvBytetoJed(bytes.data(), fuses, 133);
    return 0;
}

short GAL4_ICT22CV10::Write_Arch_Line(unsigned char* packed) { return WriteArchNibbles(packed, 17, 10); }

short GAL4_ICT22CV10::Read_Arch_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    for (int k = 0; k < 10; ++k) {
        const int d = ReadTerm(static_cast<unsigned char>(17 + k), mGeo.ArchTerm);
        if (d < 0)
            return -1;
        for (int b = 0; b < 4; ++b)
            fuses[4 * k + b] = static_cast<unsigned char>((d >> (2 * b)) & 1);
    }
    if (mGeo.ArchLength > 40) {
        const int sec = ReadTerm(mSecurityGroup, mGeo.ArchTerm);
        if (sec < 0)
            return -1;
        fuses[40] = static_cast<unsigned char>((sec >> 2) & 1);
        fuses[41] = static_cast<unsigned char>((sec >> 4) & 1);
    }
    return 0;
}

short GAL4_ICT22CV10::WriteCP_CS_SecByte(unsigned short secure) { return WriteSecurityWithFuses(secure); }
short GAL4_ICT22CV10::VerifyCP_CS_SecByte() { return VerifySecurityWithFuses(); }

GAL4_ICT22CV10AP::GAL4_ICT22CV10AP(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters,
                                   TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_ICT22CV10(hardware, deviceParameters, algorithmData)
{
    mGeo = {132, 5808, 40, 44, 44, 24, 63, 29, 31};
}

// Secured when the byte at group 27, term 44 is programmed to 0.
short GAL4_ICT22CV10AP::WriteCP_CS_SecByte(unsigned short secure)
{
    if (!mJd || !mPins)
        return -1;
    EditInit(3);
    mPins->InitSTRPuls(mProgramPulse);
    const short result = WriteTerm(secure == 0 ? 1 : 0, 27, mGeo.ArchTerm);
    ExitEditMode();
    return result;
}

// The signature bytes with their bit order reversed.
short GAL4_ICT22CV10AP::Write_UES_Line(unsigned short term, unsigned char* packed)
{
    for (int g = 29; g <= 31; ++g)
        if (WriteTerm(ReverseBitOrder(packed[g - 29]), static_cast<unsigned char>(g), term) != 0)
            return -1;
    return 0;
}

short GAL4_ICT22CV10AP::Read_UES_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    for (int g = 29; g <= 31; ++g) {
        const int b = ReadTerm(static_cast<unsigned char>(g), mGeo.UesTerm);
        if (b < 0)
            return -1;
        const auto byte = static_cast<unsigned char>(b);
        JD_io::ConvBytetoJed_M(&byte, fuses + 8 * (g - 29), 8);
    }
    return 0;
}

GAL4_ICT22CV10A::GAL4_ICT22CV10A(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters,
                                 TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_ICT22CV10AP(hardware, deviceParameters, algorithmData)
{
    mGeo = {132, 5808, 20, 44, 44, 0, 0, 0, 0};
}

// Pair k of the packed row: its first fuse on device bit 0, its second on bit 2.
short GAL4_ICT22CV10A::Write_Arch_Line(unsigned char* packed)
{
    for (int k = 0; k < 10; ++k) {
        const unsigned pair = (packed[k / 4] >> (2 * (k % 4))) & 3;
        if (WriteTerm(static_cast<unsigned char>((pair & 1) | (pair & 2) << 1), static_cast<unsigned char>(17 + k),
                      mGeo.ArchTerm) != 0)
            return -1;
    }
    return 0;
}

short GAL4_ICT22CV10A::Read_Arch_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    for (int k = 0; k < 10; ++k) {
        const int d = ReadTerm(static_cast<unsigned char>(17 + k), mGeo.ArchTerm);
        if (d < 0)
            return -1;
        fuses[2 * k] = static_cast<unsigned char>(d & 1);
        fuses[2 * k + 1] = static_cast<unsigned char>((d >> 2) & 1);
    }
    return 0;
}

} // namespace q4
