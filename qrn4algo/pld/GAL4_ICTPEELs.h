// The Q4 PEEL algorithms: in edit mode a PEEL device is a small byte-wide memory addressed by a
// byte group (high address) and a term (low address). GAL4_ICTPEELs holds the fuse-map
// accessor, the pin interface, the timing, the edit mode, the bulk erase and the pass that
// reads, verifies, blank-checks or programs the whole device; each device class gives its
// address maps and the byte layout of a term line, the architecture line, the signature and
// the security byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Algostrc.h"
#include "Jd_fuseIO.h"
#include "PeelHdwInterface.h"
#include "Q4PldAlgoBase.h"

class Q4Hdw;

namespace q4 {

// Geometry words of a PEEL device class.
struct PeelGeometry {
    uint16_t LineLength;
    int16_t ArchFirstFuse;
    uint16_t ArchLength;
    uint16_t ArchTerm;
    int16_t LineCount;
    uint16_t UesLength;
    uint16_t UesTerm; // 0: no signature
    uint8_t UesFirstGroup;
    uint8_t UesLastGroup;
};

// Modes of the pass.
enum PeelMode : unsigned char { kPeelRead = 0, kPeelVerify = 1, kPeelBlank = 2, kPeelProgram = 3 };

// A byte group without a device address.
inline constexpr int kNoHighAddress = -1;

class GAL4_ICTPEELs : public Q4PldAlgoBase {
public:
    GAL4_ICTPEELs(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    ~GAL4_ICTPEELs() override;

    using Q4PldAlgoBase::Program;
    using Q4PldAlgoBase::Read;
    using Q4PldAlgoBase::Verify;

    // Makes the pin interface of the algorithm number; 0 without record, hardware object or a
    // known number, or when the definition's fuse count or the buffer does not hold the map.
    int Init() override;
    int Config() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* fuseMap) override;
    short Verify(unsigned char* fuseMap) override;
    short Read(unsigned char* fuseMap) override;
    virtual short ReadVrfBlnkProg(unsigned char* fuseMap, unsigned char mode, unsigned short archCompareLength);
    virtual short WriteCP_CS_SecByte(unsigned short) { return 0; }
    virtual short VerifyCP_CS_SecByte() { return 0; }
    virtual short Read_Term_Line(unsigned short, unsigned char*) { return 0; }
    virtual short Write_Term_Line(unsigned short, unsigned char*) { return 0; }
    virtual short Read_UES_Line(unsigned char* fuses);
    virtual short Write_UES_Line(unsigned short term, unsigned char* packed);
    virtual short Read_Arch_Line(unsigned char* fuses) = 0;
    virtual short Write_Arch_Line(unsigned char* packed) = 0;
    virtual unsigned char GetA5_0(unsigned short term) = 0;
    // High address byte of a byte group, or kNoHighAddress.
    virtual int TermGrToA10_6(unsigned char group) = 0;

    void SetDefaultAlgoData();
    short EditInit(short modePattern);
    void ExitEditMode();
    short BulkEraseProg();
    short ProgramGAL(unsigned char* fuseMap);
    short Verify_nosecbyte(unsigned char* fuseMap, unsigned short archCompareLength);
    void GetJedecArchive(unsigned char* fuses);
    void SetJedecArchive(const unsigned char* fuses);
    // One byte at the device address of group and term: 0, or -1 (strobe time-out, or a group
    // without an address).
    short WriteTerm(unsigned char data, unsigned char group, unsigned short term);
    // One byte read, or -1 for a group without an address.
    int ReadTerm(unsigned char group, unsigned short term);

    const PeelGeometry& Geometry() const { return mGeo; }
    GAL_ICTHDWInterface* Pins() const { return mPins.get(); }

protected:
    uint32_t ArchFusesEnd() const override { return static_cast<uint32_t>(mGeo.ArchFirstFuse) + mGeo.ArchLength; }
    // The last progress address, into words 3 and 4 of the current buffer range.
    void SetRangeWords(uint32_t word) { Q4PldAlgoBase::SetRangeWords(word, word); }
    // count bytes of the groups from first on at term; -1 when a group has no address.
    short ReadGroups(unsigned char first, int count, unsigned short term, unsigned char* bytes);
    // count nibbles of the packed architecture, each spread over device bits 0, 2, 4 and 6, to
    // the groups from firstGroup on at the architecture term.
    short WriteArchNibbles(const unsigned char* packed, unsigned char firstGroup, int count);
    // The security byte that also carries the last two architecture fuses (bits 2 and 4; bit 0
    // clear: secured), written and checked against the bound fuse map.
    short WriteSecurityWithFuses(unsigned short secure);
    short VerifySecurityWithFuses();
    // Compares n bytes of the line buffer with the compare buffer (or with 1s).
    bool Same(std::size_t n) const;
    bool Ones(std::size_t n) const;

    uint16_t mLastMessage = 0;
    std::array<unsigned char, 256> mLine{};
    std::array<unsigned char, 256> mCompare{};
    float mEditVolts = 0;
    unsigned long mFirstErasePulse = 100000;
    unsigned long mSecondErasePulse = 0;
    unsigned long mProgramPulse = 10000;
    unsigned long mReadPulse = 1;
    std::unique_ptr<GAL_ICTHDWInterface> mPins;
    PeelGeometry mGeo{};
    uint8_t mSecurityGroup = 0;
};

class GAL4_ICT18CV8 : public GAL4_ICTPEELs {
public:
    GAL4_ICT18CV8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short WriteCP_CS_SecByte(unsigned short secure) override;
    short VerifyCP_CS_SecByte() override;
    short Read_Term_Line(unsigned short line, unsigned char* fuses) override;
    short Write_Term_Line(unsigned short line, unsigned char* packed) override;
    short Read_Arch_Line(unsigned char* fuses) override;
    short Write_Arch_Line(unsigned char* packed) override;
    unsigned char GetA5_0(unsigned short term) override;
    int TermGrToA10_6(unsigned char group) override;
};

// Its signature lies in groups 23-30, beyond the groups the 18CV8 address table gives: those
// groups have no address, and a transfer of the signature fails.
class GAL4_ICT18LV8 final : public GAL4_ICT18CV8 {
public:
    GAL4_ICT18LV8(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
};

class GAL4_ICT22CV10 : public GAL4_ICTPEELs {
public:
    GAL4_ICT22CV10(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short WriteCP_CS_SecByte(unsigned short secure) override;
    short VerifyCP_CS_SecByte() override;
    short Read_Term_Line(unsigned short line, unsigned char* fuses) override;
    short Write_Term_Line(unsigned short line, unsigned char* packed) override;
    short Read_Arch_Line(unsigned char* fuses) override;
    short Write_Arch_Line(unsigned char* packed) override;
    unsigned char GetA5_0(unsigned short term) override;
    int TermGrToA10_6(unsigned char group) override { return group < 32 ? group : kNoHighAddress; }
};

class GAL4_ICT22CV10AP : public GAL4_ICT22CV10 {
public:
    GAL4_ICT22CV10AP(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short WriteCP_CS_SecByte(unsigned short secure) override;
    short VerifyCP_CS_SecByte() override { return 0; }
    short Read_UES_Line(unsigned char* fuses) override;
    short Write_UES_Line(unsigned short term, unsigned char* packed) override;
};

class GAL4_ICT22CV10A final : public GAL4_ICT22CV10AP {
public:
    GAL4_ICT22CV10A(Q4Hdw* hardware, TAG_DEVICE_PARA* deviceParameters, TAG_UI_ALGODATA_QRN3* algorithmData);
    short Read_Arch_Line(unsigned char* fuses) override;
    short Write_Arch_Line(unsigned char* packed) override;
};

} // namespace q4
