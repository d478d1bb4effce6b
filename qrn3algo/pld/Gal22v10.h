// GAL22V10 through its serial edit mode: the 6-bit row address shifted on SDIN/SCLK with the
// row data (after the data when writing), the architecture row reached with the Arch line, and
// bulk erase selected by the control lines Pessave, AndBe, Arch, Be and Clr.
#pragma once

#include <array>
#include <cstdint>

#include "GalBC.h"

class Gal22v10 : public GalBC {
public:
    Gal22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    int Config() override;
    void ConfigJedIo(unsigned char* map) override;
    void SetJedec(short row) override;
    void GetJedec(short row) override;
    using GalBC::GetJedec;
    using GalBC::SetJedec;
    uint32_t FusesNeeded() const override { return kUesFuse + 64u; }

    short ReadAndVerify(short mode, unsigned char* map) override;
    short BulkErase() override;
    short ProgramData(unsigned char* map) override;
    short ProgramSecurity() override;

    virtual short AnalyzePes();
    virtual void MikroStepping(float v);
    virtual short BulkEraseProg();
    virtual short VerifyJedec(short row);

    void EnterEditMode(float v);
    void ExitEditMode();
    void SetRAG(short row);
    short ReadPES();
    short SetAlgoData();
    void ResetSecurity();
    void ScanJed();
    void FloatUp();
    void LowerUp();

    static constexpr short kUesRow = 44;
    static constexpr short kArchRowNumber = 45;
    static constexpr short kPesRow = 58;
    static constexpr short kSecurityRow = 61;
    static constexpr uint16_t kArchFuse = 5808;
    static constexpr uint16_t kUesFuse = 5828;

    uint16_t Variant() const { return VariantCode; }
    const std::array<uint8_t, 132>& RowBits() const { return RowBitsBuf; }

protected:
    // One row transfer of a programming pass: the bits, the address after them, the pulse.
    short ProgramRow(short row);
    short PassFailed(short number);
    // ATF22V10 signature row: fuse 5828 + m is row bit 131 - m.
    bool UesReversed = false;
    // ATF22V10 programming passes (zero passes with the second pulse, no verify).
    uint16_t AtfModeFlag22 = 0;
    // Whether a failed erase inside programming records the PES error (not on the ATF22V10).
    bool RecordEraseFailure = true;

    uint16_t VariantCode = 0;
    uint16_t ArchMode = 0;
    std::array<uint8_t, 132> RowBitsBuf{};
    std::array<uint8_t, 20> ArchBits{};
};
