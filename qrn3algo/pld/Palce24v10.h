// PALCE24V10 (216): the PALCE20V8 scheme of mode lines, row and column registers grown to 48
// array rows of 80 fuses and ten outputs read as 10-bit words; each edit mode is handed its Vcc
// and Vpp, and the Vcc pin is released and clamped around it.
#pragma once

#include <array>
#include <cstdint>

#include "Palce16v8.h"

class Palce24v10 : public Palce20v8 {
public:
    Palce24v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using Palce16v8::BulkErase;
    using Palce16v8::GetJedec;
    using Palce16v8::Program;
    using Palce16v8::Read;
    using Palce16v8::Verify;

    short BlankCheck() override;
    short Erase() override;
    short Verify(unsigned char* map) override;
    short Read(unsigned char* map) override;
    void SetJedec(unsigned char* map) override;
    void ConfigJedIo(unsigned char* map) override;
    void SetJedec(short row) override;
    void GetJedec(short row) override;
    uint32_t FusesNeeded() const override { return kUesFuse + 80u; }

    void LeaveEditMode() override;
    short BlankCheckRows() override;
    short ProgDataKrnl(unsigned char* map) override;
    void LoadRowRegister(uint8_t row) override;
    void LoadColumnRegister() override;
    uint16_t ReadId() override;
    void EnableVcc(float v) override;
    void EnableVpp(float v) override;
    void DisableVpp() override;
    void DisableVcc() override;
    short ReadRows() override;
    short VerifyJedec(unsigned char* map) override;
    void JedLineSize() override { JD_set_linesize(48); }
    short Fail(short code) override;
    short ProgData(unsigned char* map) override;
    short ProgSecurity() override;

    void SetVccVppValueForEnterEditMode(float vcc, float vpp);
    int EnterEditMode();
    void InitColumnData(short kind);
    short ReadRows(float vcc, float vpp);
    void GetJedec(short row, unsigned char* map);
    short BulkErase();
    void SetVccPinLow();
    void SetVccPinHighZ();

    static constexpr uint16_t kMacroFuse = 3840; // rows 60-63: 3840, 3850, 3860, 3861
    static constexpr uint16_t kUesFuse = 3862;   // row 48
    static constexpr uint16_t kIdentification = 7;

    uint16_t Identification24() const { return Id24; }

private:
    static constexpr int kRows = 48;
    // Column bytes of a read row (80 for rows 0-48, 10 for rows 60-63) and the fuses they cover.
    int BuildColumns(short row, short& first, short& column);
    RowWalk RowWalk24();
    // The read and program order: 0 .. last, then 60 - 63; -1 after 63.
    static short NextRow(short row, short last);
    float Volts(float PALCE_CFG_STRUCT::*field) const;
    // Edit mode at the record's Vpp and the Vcc of field.
    void EditModeFromRecord();
    short ReadAt(float PALCE_CFG_STRUCT::*vcc);

    uint16_t Id24 = 0;
    float EditVpp = -1.0f;
    float EditVcc = -1.0f;
    std::array<std::array<uint16_t, 8>, 64> Words{};
    std::array<uint8_t, 80> Columns{};
};
