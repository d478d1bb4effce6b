#include "GAL4_ICTPA7024.h"

#include "HdwTiming.h"
#include "Q4Hdw.h"
#include "Qrn4gal.h"

namespace q4 {

namespace {

constexpr unsigned short kUesLow = 208;
constexpr unsigned short kSecurityAddress = 0x2DA;

// Eight fuses to a byte, least or most significant bit first, and back.
unsigned char PackLsb(const unsigned char* f)
{
    unsigned char b = 0;
    JD_io::ConvJedtoByte(f, &b, 8);
    return b;
}
unsigned char PackMsb(const unsigned char* f)
{
    unsigned char b = 0;
    JD_io::ConvJedtoByte_I(f, &b, 8);
    return b;
}

// Architecture bytes of groups 6 and 9 hold each nibble rotated, of groups 7 and 10 with bits 0
// and 1 and bits 4 and 5 swapped.
unsigned char ArchToDevice(int group, unsigned char b)
{
    if (group == 6 || group == 9)
        return static_cast<unsigned char>(((b & 0xEE) >> 1) | ((b & 0x11) << 3));
    if (group == 7 || group == 10)
        return static_cast<unsigned char>((b & 0xCC) | (b & 0x11) << 1 | (b & 0x22) >> 1);
    return b;
}
unsigned char ArchFromDevice(int group, unsigned char d)
{
    if (group == 6 || group == 9)
        return static_cast<unsigned char>(((d & 0x77) << 1) | ((d & 0x88) >> 3));
    return ArchToDevice(group, d);
}

} // namespace

GAL4_ICTPA7024::GAL4_ICTPA7024(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData)
    : GAL4_ICTPEELs(hardware, deviceParameters, algorithmData)
{
    mGeo = {84, 13776, 248, 213, 84, 64, 208, 0, 8};
    SetRangeWords(213);
}

unsigned char GAL4_ICTPA7024::GetA5_0(unsigned short term)
{
    return term < 128 ? static_cast<unsigned char>(term) : static_cast<unsigned char>((term & 0xFF) | 0x80);
}

int GAL4_ICTPA7024::TermGrToA10_6(unsigned char group)
{
    static constexpr unsigned char kHigh[22] = {0, 1, 5, 2, 3, 4, 6, 7, 8, 9, 10, 6, 7, 8, 9, 10, 5, 4, 3, 2, 1, 0};
    return group < 22 ? kHigh[group] : 0;
}

int GAL4_ICTPA7024::ReadTerm_Adr(unsigned char group, unsigned short term)
{
    return mPins->ReadByte(static_cast<unsigned short>(group * 256 + GetA5_0(term)));
}

short GAL4_ICTPA7024::WriteTerm_Adr(unsigned char data, unsigned char group, unsigned short term)
{
    return mPins->WriteByte(static_cast<unsigned short>(group * 256 + GetA5_0(term)), data) != 0 ? -1 : 0;
}

short GAL4_ICTPA7024::Write_Term_AndLine(unsigned short term, const unsigned char* fuses)
{
    for (unsigned char g = 0; g < 10; ++g) {
        const unsigned char b = PackLsb(fuses + 8 * g);
        if (b != 0xFF && WriteTerm(b, g, term) != 0)
            return -1;
    }
    unsigned char tail = 0;
    JD_io::ConvJedtoByte(fuses + 80, &tail, 4);
    return WriteTerm(tail, 10, term);
}

short GAL4_ICTPA7024::Read_Term_AndLine(unsigned short term, unsigned char* fuses)
{
    if (!mJd)
        return -1;
    for (unsigned char g = 0; g <= 10; ++g) {
        const auto b = static_cast<unsigned char>(ReadTerm(g, term));
        JD_io::ConvBytetoJed(&b, fuses + 8 * g, g < 10 ? 8 : 4);
    }
    return 0;
}

short GAL4_ICTPA7024::Write_Term_OrLine(unsigned short line, const unsigned char* fuses)
{
    const auto term = static_cast<unsigned short>(line + 128);
    unsigned char bytes[11];
    for (int i = 0; i < 5; ++i)
        bytes[i] = PackLsb(fuses + 8 * i);
    bytes[5] = static_cast<unsigned char>((fuses[40] & 1) | (fuses[41] & 1) << 1 | (fuses[42] & 1) << 3 |
                                          (fuses[43] & 1) << 2);
    for (int i = 0; i < 5; ++i)
        bytes[6 + i] = PackMsb(fuses + 44 + 8 * i);
    for (int i = 0; i < 11; ++i)
        if (bytes[i] != 0xFF && WriteTerm(bytes[i], static_cast<unsigned char>(11 + i), term) != 0)
            return -1;
    return 0;
}

short GAL4_ICTPA7024::Read_Term_OrLine(unsigned short line, unsigned char* fuses)
{
    if (!mJd)
        return -1;
    const auto term = static_cast<unsigned short>(line + 128);
    for (int i = 0; i < 11; ++i) {
        const auto b = static_cast<unsigned char>(ReadTerm(static_cast<unsigned char>(11 + i), term));
        if (i < 5) {
            JD_io::ConvBytetoJed(&b, fuses + 8 * i, 8);
        } else if (i == 5) {
            fuses[40] = b & 1;
            fuses[41] = (b >> 1) & 1;
            fuses[42] = (b >> 3) & 1;
            fuses[43] = (b >> 2) & 1;
        } else {
            JD_io::ConvBytetoJed_M(&b, fuses + 44 + 8 * (i - 6), 8);
        }
    }
    return 0;
}

short GAL4_ICTPA7024::Write_UES_Line(const unsigned char* packed)
{
    static constexpr unsigned char kGroups[8] = {0, 1, 2, 3, 4, 6, 7, 8};
    for (int i = 0; i < 8; ++i)
        if (packed[i] != 0xFF &&
            mPins->WriteByte(static_cast<unsigned short>(kGroups[i] * 256 + kUesLow), packed[i]) != 0)
            return -1;
    return 0;
}

short GAL4_ICTPA7024::Read_UES_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    static constexpr unsigned char kGroups[8] = {0, 1, 2, 3, 4, 6, 7, 8};
    for (int i = 0; i < 8; ++i) {
        const unsigned char b = mPins->ReadByte(static_cast<unsigned short>(kGroups[i] * 256 + kUesLow));
        JD_io::ConvBytetoJed(&b, fuses + 8 * i, 8);
    }
    return 0;
}

short GAL4_ICTPA7024::Write_Arch_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    for (int g = 3; g <= 4; ++g) {
        unsigned char nibble = 0;
        JD_io::ConvJedtoByte(fuses + 4 * (g - 3), &nibble, 4);
        if (WriteTerm_Adr(nibble, static_cast<unsigned char>(g), mGeo.ArchTerm) != 0)
            return -1;
    }
    for (unsigned short term = 213; term <= 217; ++term)
        for (int g = 5; g <= 10; ++g) {
            const unsigned char b = PackLsb(fuses + 8 + 48 * (term - 213) + 8 * (g - 5));
            if (b != 0xFF && WriteTerm_Adr(ArchToDevice(g, b), static_cast<unsigned char>(g), term) != 0)
                return -1;
        }
    return 0;
}

short GAL4_ICTPA7024::Read_Arch_Line(unsigned char* fuses)
{
    if (!mJd)
        return -1;
    for (int g = 3; g <= 4; ++g) {
        const auto b = static_cast<unsigned char>(ReadTerm_Adr(static_cast<unsigned char>(g), mGeo.ArchTerm));
        JD_io::ConvBytetoJed(&b, fuses + 4 * (g - 3), 4);
    }
    for (unsigned short term = 213; term <= 217; ++term)
        for (int g = 5; g <= 10; ++g) {
            const auto d = static_cast<unsigned char>(ReadTerm_Adr(static_cast<unsigned char>(g), term));
            const unsigned char b = ArchFromDevice(g, d);
            JD_io::ConvBytetoJed(&b, fuses + 8 + 48 * (term - 213) + 8 * (g - 5), 8);
        }
    return 0;
}

short GAL4_ICTPA7024::WriteCP_CS_SecByte()
{
    EditInit(3);
    mPins->InitSTRPuls(mProgramPulse);
    const short result = mPins->WriteByte(kSecurityAddress, 0) != 0 ? -1 : 0;
    ExitEditMode();
    return result;
}

short GAL4_ICTPA7024::ReadVrfBlnkProg(unsigned char* fuseMap, unsigned char mode, unsigned short archCompareLength)
{
    SetEpNumber(0);
    if (!mJd || !mPins || pCfg == nullptr)
        return Fail(gal4msg::kDeviceRefused);
    if (mode != kPeelBlank && fuseMap == nullptr)
        return -1;
    BindMap(mode == kPeelBlank ? nullptr : fuseMap);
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
    // Fetches AND line t from the map (80 fuses of its device row, then the four beyond).
    auto andLine = [this](unsigned short t, unsigned char* out) {
        bool ok = mJd->GetFuse_ROW(static_cast<short>(t), out) != nullptr;
        for (int m = 0; m < 4; ++m)
            ok = ok && mJd->GetFuse_H(AndTail(t, m), 1, out + 80 + m) != nullptr;
        return ok;
    };
    for (unsigned short t = 0; t < 84 && result == 0; ++t) {
        CtrlManager.Q4ShowAdr(t);
        if (Cancelled()) {
            result = -1;
        } else if (mode == kPeelProgram) {
            result = andLine(t, mLine.data()) ? Write_Term_AndLine(t, mLine.data()) : -1;
        } else if ((result = Read_Term_AndLine(t, mLine.data())) == 0) {
            if (mode == kPeelRead) {
                bool ok = mJd->SetFuse_ROW(static_cast<short>(t), mLine.data()) != 0;
                for (int m = 0; m < 4; ++m)
                    ok = ok && mJd->SetFuse_H(AndTail(t, m), 1, mLine.data() + 80 + m) != 0;
                result = ok ? 0 : -1;
            } else if (mode == kPeelVerify) {
                result = andLine(t, mCompare.data()) && Same(84) ? 0 : -1;
            } else {
                result = Ones(84) ? 0 : -1;
            }
        }
    }
    for (unsigned short k = 0; k < 80 && result == 0; ++k) {
        CtrlManager.Q4ShowAdr(128 + k);
        const auto first = static_cast<short>(168 * k + 84);
        if (Cancelled()) {
            result = -1;
        } else if (mode == kPeelProgram) {
            result = mJd->GetFuse_H(first, 84, mLine.data()) != nullptr ? Write_Term_OrLine(k, mLine.data()) : -1;
        } else if ((result = Read_Term_OrLine(k, mLine.data())) == 0) {
            if (mode == kPeelRead)
                result = mJd->SetFuse_H(first, 84, mLine.data()) != 0 ? 0 : -1;
            else if (mode == kPeelVerify)
                result = mJd->GetFuse_H(first, 84, mCompare.data()) != nullptr && Same(84) ? 0 : -1;
            else
                result = Ones(84) ? 0 : -1;
        }
    }
    if (result == 0 && mGeo.UesTerm != 0) {
        CtrlManager.Q4ShowAdr(mGeo.UesTerm);
        if (mode == kPeelProgram) {
            if (mJd->GetFuse_UES(mLine.data()) != nullptr) {
                JD_io::ConvJedtoByte(mLine.data(), mCompare.data(), 64);
                result = Write_UES_Line(mCompare.data());
            }
        } else if ((result = Read_UES_Line(mLine.data())) == 0) {
            if (mode == kPeelRead)
                mJd->SetFuse_UES(mLine.data());
            else if (mode == kPeelVerify && mJd->GetFuse_UES(mCompare.data()) != nullptr && !Same(64))
                result = -1;
            else if (mode == kPeelBlank && !Ones(64))
                result = -1;
        }
    }
    if (result == 0) {
        CtrlManager.Q4ShowAdr(mGeo.ArchTerm);
        if (mode == kPeelProgram) {
            mLine.fill(1);
            GetJedecArchive(mLine.data());
            result = Write_Arch_Line(mLine.data());
        } else {
            Read_Arch_Line(mLine.data());
            if (mode == kPeelRead) {
                mJd->SetFuse_H(mGeo.ArchFirstFuse, mGeo.ArchLength, mLine.data());
            } else if (mode == kPeelVerify) {
                GetJedecArchive(mCompare.data());
                if (!Same(archCompareLength))
                    result = -1;
            } else if (!Ones(archCompareLength)) {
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

short GAL4_ICTPA7024::Verify(unsigned char* fuseMap) { return ReadVrfBlnkProg(fuseMap, kPeelVerify, 248); }

short GAL4_ICTPA7024::Program(unsigned char* fuseMap)
{
    if (!mPins || pCfg == nullptr)
        return -1;
    mResult = 0;
    SetEpNumber(0);
    Setup();
    const uint32_t flags = pCfg->SelectedOptions;
    if (flags & 1) {
        mResult = ProgramGAL(fuseMap);
        SetEpNumber(1);
        if (mResult == 0) {
            CtrlManager.Q4ShowMessage(gal4msg::kVerify);
            mResult = Verify(fuseMap);
            SetEpNumber(1);
        }
        if (mResult != 0) {
            ShutDown();
            return -1;
        }
    }
    CtrlManager.Q4ShowMessage(gal4msg::kProgramSecurity);
    if (flags & 2)
        mResult = WriteCP_CS_SecByte();
    ShutDown();
    return mResult != 0 ? -1 : 0;
}

} // namespace q4
