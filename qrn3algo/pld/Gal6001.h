// GAL6001 and GAL6002: a programmable AND array and OR array reached in edit mode through one
// 119-bit serial register that carries the row select (an AND-row address after a marker bit,
// or an OR-row select vector) together with the row data; the architecture row by the Arch line.
#pragma once

#include <array>
#include <cstdint>

#include "GalBC.h"

class Gal6001_2 : public GalBC {
public:
    Gal6001_2(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    int Config() override;
    void ConfigJedIo(unsigned char* map) override;
    void SetJedec(short row) override;
    void GetJedec(short row) override;
    using GalBC::GetJedec;
    using GalBC::SetJedec;
    uint32_t FusesNeeded() const override { return kFuses; }

    short ReadAndVerify(short mode, unsigned char* map) override;
    short BulkErase() override;
    short ProgramData(unsigned char* map) override;
    short ProgramSecurity() override;

    void EnterEditMode(float v);
    void ExitEditMode();
    short ReadPES();
    short AnalyzePes();
    short SetAlgoData();
    short VerifyJedec(short row);
    short CheckBlank(short row);
    void Sclk();
    void Sdata(const uint8_t* bits, short i);
    void SetAndRAG(short row);
    void SetOrRAG(short row);
    void SetRagAndData(const uint8_t* bits, short row);
    short BulkEraseProg();
    void ResetSecurity();
    void FloatUpOpPv();
    void UnFloatUpOpPv();
    void FloatPessave();
    void UnFloatPessave();

    static constexpr uint32_t kFuses = 8294;
    static constexpr short kAndRows = 78;
    static constexpr short kOrRows = 64;
    static constexpr short kPesRow = 96;
    static constexpr short kUesRow = 97;
    static constexpr short kSecurityRow = 98;
    static constexpr int kRegBits = 119;
    static constexpr int kArchBits = 68;

    // Register modes.
    static constexpr uint16_t kAndMode = 1;
    static constexpr uint16_t kOrMode = 2;
    static constexpr uint16_t kArchMode = 3;
    static constexpr uint16_t kPesRewrite = 4;

    uint16_t RegisterMode() const { return RegMode; }
    const std::array<uint8_t, kRegBits>& Register() const { return Reg; }
    static const std::array<uint16_t, kArchBits> kArchFuses;

private:
    // The rows of a pass in order: the architecture row, OR rows 0-63, AND rows 0-77 and 97;
    // fn(row, mode) for each, the register mode set before.
    template <class Fn>
    short EachRow(Fn fn);
    short SelectRow(short row);
    // Edit mode at vcc with the PES read and checked; a rejected device leaves edit mode with
    // its error recorded and failNumber as device number.
    short EnterChecked(float vcc, unsigned short failNumber);
    short PassFailed();

    std::array<uint8_t, kRegBits> Reg{};
    std::array<uint8_t, kRegBits> Conv{};
    uint16_t RegMode = kAndMode;
};
