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
    Atf16v8(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui);

    void SetPesParam() override { SetPesParamAtf(); }
    short CheckManId() override;
    short ProgramData(unsigned char *map) override { return ProgramDataAtf(map); }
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
};

class Atf20v8 : public Gal20v8 {
public:
    Atf20v8(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui);

    void SetPesParam() override { SetPesParamAtf(); }
    short CheckManId() override;
    short ProgramData(unsigned char *map) override { return ProgramDataAtf(map); }
    short SetAlgoData() override;
    short BulkEraseProg() override { return BulkEraseProgAtf(); }
    void ResetSecurity() override {}
    short AnalyzePes() override { return AnalyzePesAtf(); }
    void MikroStepping(float) override {}
};

class Atf22v10 : public Gal22v10 {
public:
    Atf22v10(Hdw *hdw, TAG_DEVICE_PARA *devicePara, TAG_UI_ALGODATA_QRN3 *ui);

    // Index (1-4) of the signature the nine PES words match, 0 when none.
    short CheckManId() override;
    short ProgramData(unsigned char *map) override;
    short AnalyzePes() override;
    void MikroStepping(float) override {}
    short SetAlgoData();
    short ProgramDat(unsigned char *map) { return Gal22v10::ProgramData(map); }

    const std::array<uint16_t, 9> &PesWords() const { return Words; }

private:
    std::array<uint16_t, 9> Words{};
};
