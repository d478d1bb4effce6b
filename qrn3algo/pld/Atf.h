// The ATF16V8, ATF20V8 and ATF22V10: GAL16V8, GAL20V8 and GAL22V10 variants that identify
// themselves by their own PES, take their timing from per-type tables and are programmed with
// two zero passes and an extra erase before the real pass.
#pragma once

#include <array>
#include <cstdint>

#include "Gal16v8.h"
#include "Gal22v10.h"

class Atf16v8 : public Gal16v8 {
public:
    Atf16v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    void SetPesParam() override { SetPesParamAtf(); }
    short CheckManId() override;
    short ProgramData(unsigned char* map) override { return ProgramDataAtf(map); }
    short ProgramSecurity() override { return ProgramSecurityAtf(false); }
    short SetAlgoData() override;
    short ReadPES() override;
    short BulkEraseProg() override { return BulkEraseProgAtf(); }
    void ResetSecurity() override {}
    short AnalyzePes() override { return AnalyzePesAtf(); }
    void MikroStepping(float) override {}
    // A fuse count of 2193 marks a device without the power-down fuse.
    uint32_t MinFuseCount() const override { return 2193; }

    uint32_t PesLowWord() const { return PesLow; }
    uint32_t PesHighWord() const { return PesHigh; }
    float AtfEraseBaseVolts() const { return AtfEraseBase; }

protected:
    // The 64 PES bits, each before its clock; with pv the P/V line is held high meanwhile.
    short ReadPesBits(bool pv);
};

// The ATF16V8CZ family: the CZ edit-mode entry and row reads, programming with the pulse on the
// last bit's clock, and the power-down cell (row 59, fuse 2194; a fuse count of 2193 marks a
// device without it).
class Atf16v8cz : public Atf16v8 {
public:
    Atf16v8cz(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    short ReadAndVerify(short mode, unsigned char* map) override;
    short ProgramSecurity() override { return ProgramSecurityAtf(true); }
    short ReadPES() override { return ReadPesBits(true); }
    short ProgramDataCZ(unsigned char* map) override;
    uint32_t FusesNeeded() const override { return HasPowerDown() ? kPowerDownFuse + 1u : kPowerDownFuse; }

    short ReadAndVerifyPD(short mode, unsigned char* map);
    short ProgramPD();

    static constexpr short kPowerDownRow = 59;
    static constexpr uint16_t kPowerDownFuse = 2194;

    bool HasPowerDown() const { return FuseCount() != 2193; }
    uint16_t PowerDownVerify() const { return PdVerifyFlag; }

private:
    uint16_t PdVerifyFlag = 0;
};

class Atf20v8 : public Gal20v8 {
public:
    Atf20v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    void SetPesParam() override { SetPesParamAtf(); }
    short CheckManId() override;
    short ProgramData(unsigned char* map) override { return ProgramDataAtf(map); }
    short SetAlgoData() override;
    short BulkEraseProg() override { return BulkEraseProgAtf(); }
    void ResetSecurity() override {}
    short AnalyzePes() override { return AnalyzePesAtf(); }
    void MikroStepping(float) override {}
};

class Atf22v10 : public Gal22v10 {
public:
    Atf22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    // Index (1-4) of the signature the nine PES words match, 0 when none.
    short CheckManId() override;
    short ProgramData(unsigned char* map) override;
    short AnalyzePes() override;
    void MikroStepping(float) override {}
    short SetAlgoData();
    short ProgramDat(unsigned char* map) { return Gal22v10::ProgramData(map); }

    const std::array<uint16_t, 9>& PesWords() const { return Words; }

private:
    std::array<uint16_t, 9> Words{};
};
