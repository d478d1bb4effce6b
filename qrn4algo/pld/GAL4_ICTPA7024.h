// The PA7024 on the PEEL base: a programmable AND array (84 lines of 84 fuses) and OR array (80
// lines of 84 fuses) addressed in bytes, with its own pass over AND lines, OR lines, the
// signature and the architecture, and a security write of one fixed byte.
#pragma once

#include "GAL4_ICTPEELs.h"

namespace q4 {

class GAL4_ICTPA7024 final : public GAL4_ICTPEELs {
public:
    GAL4_ICTPA7024(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);

    using GAL4_ICTPEELs::Program;
    using GAL4_ICTPEELs::Read;
    using GAL4_ICTPEELs::Verify;
    using GAL4_ICTPEELs::WriteCP_CS_SecByte;
    using GAL4_ICTPEELs::Write_UES_Line;

    short Program(unsigned char* fuseMap) override;
    short Verify(unsigned char* fuseMap) override;
    short ReadVrfBlnkProg(unsigned char* fuseMap, unsigned char mode, unsigned short archCompareLength) override;
    short Read_UES_Line(unsigned char* fuses) override;
    short Read_Arch_Line(unsigned char* fuses) override;
    short Write_Arch_Line(unsigned char* fuses) override;
    unsigned char GetA5_0(unsigned short term) override;
    int TermGrToA10_6(unsigned char group) override;

    short Read_Term_AndLine(unsigned short term, unsigned char* fuses);
    short Write_Term_AndLine(unsigned short term, const unsigned char* fuses);
    short Read_Term_OrLine(unsigned short line, unsigned char* fuses);
    short Write_Term_OrLine(unsigned short line, const unsigned char* fuses);
    short Write_UES_Line(const unsigned char* packed);
    short WriteCP_CS_SecByte();
    int ReadTerm_Adr(unsigned char group, unsigned short term);
    short WriteTerm_Adr(unsigned char data, unsigned char group, unsigned short term);

private:
    // The four AND fuses of term t beyond the first 80 inputs.
    static short AndTail(unsigned short term, int m) { return static_cast<short>(13440 + 84 * m + term); }
};

} // namespace q4
