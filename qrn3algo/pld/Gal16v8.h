// GAL16V8 and GAL20V8 through their serial edit mode: a row address on the data register
// clocked by RagClk, the row's bits shifted on SDIN/SCLK and read on read-back channel 10, and
// a pulse of the pulse timer that reads, programs or erases the row. Gal16_20v8BC holds the
// protocol; the leaves give the type word, the rows and the fuse-map geometry. The ATF16V8 and
// ATF20V8 operations (AtfGal8.cpp) live here too, as their leaves build on these classes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "GalBC.h"

// Fuse-map geometry of a 16V8/20V8 leaf.
struct Gal8Geometry {
    uint16_t DeviceType;                // 201 GAL16V8 pin-out, 202 GAL20V8 pin-out
    uint16_t RowCount;                  // consecutive rows from 0 (the architecture row 60 follows)
    uint16_t LineSize;                  // array rows 0 to LineSize - 1
    uint16_t UesFuse;                   // first fuse of the user signature row (row LineSize)
    uint16_t ArchFuse;                  // first architecture fuse (the output XOR bits)
    bool OrderB;                        // row 60 bit order of the Std leaves
    std::span<const uint8_t> TypeCodes; // accepted PES type codes
};

// One run of row 60: bits first..first+length-1 are fuses ArchFuse+offset on.
struct Row60Run {
    uint8_t FirstBit;
    uint8_t Length;
    uint8_t FuseOffset;
};
inline constexpr std::array<Row60Run, 7> kRow60OrderA = {
    {{0, 4, 0}, {78, 4, 4}, {5, 4, 72}, {73, 4, 76}, {9, 64, 80}, {77, 1, 144}, {4, 1, 145}}};
inline constexpr std::array<Row60Run, 8> kRow60OrderB = {
    {{32, 4, 0}, {46, 4, 4}, {37, 4, 72}, {41, 4, 76}, {0, 32, 80}, {50, 32, 112}, {45, 1, 144}, {36, 1, 145}}};

class Gal16_20v8BC : public GalBC {
public:
    Gal16_20v8BC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const Gal8Geometry& geometry);

    int Config() override;
    short Erase() override;
    void ConfigJedIo(unsigned char* map) override;
    void SetJedec(short row) override;
    void GetJedec(short row) override;
    using GalBC::GetJedec;
    using GalBC::SetJedec;
    uint32_t FusesNeeded() const override { return Geo.ArchFuse + 146u; }

    short ReadAndVerify(short mode, unsigned char* map) override;
    short BulkErase() override;
    short ProgramData(unsigned char* map) override;
    short ProgramSecurity() override;

    virtual short SetAlgoData();
    virtual void EnterEditMode(float v);
    virtual short ReadPES();
    virtual short BulkEraseProg();
    virtual void ResetSecurity();
    virtual short AnalyzePes();
    virtual short VerifyJedec(short row);
    virtual void MikroStepping(float v);
    virtual short ProgramDataCZ(unsigned char*) { return 0; }

    void ExitEditMode();
    void SetRAG(short row);

    static constexpr short kPesRow = 58;
    static constexpr short kArchRow = 60;
    static constexpr short kSecurityRow = 61;
    static constexpr short kEraseRow = 63;

    const Gal8Geometry& Geometry() const { return Geo; }
    uint16_t AtfMode() const { return AtfModeFlag; }

protected:
    // Supplies of the pin-out: the programming supply on the edit pin and the device supply.
    void ProgSupplySlope(float v);
    void ProgSupplySet(float v);
    void ProgSupplyOe(bool on);
    void ProgSupplyMask();
    void DevSupplySlope(float v);
    void DevSupplySet(float v);
    void DevSupplyOe(bool on);
    void DevSupplyMask();
    // Row length in bits: 82 for row 60, else 64.
    static int RowBits(short row) { return row == kArchRow ? 82 : 64; }
    uint8_t* RowBuffer(short row) { return row == kArchRow ? ArchBits.data() : RowBitsBuf.data(); }
    // The rows of a pass: 0 to row count - 1, then row 60.
    template <class Fn>
    short EachRow(Fn fn);
    // The PES check and one pass over the rows (result: its result); false when the pass
    // failed and has left edit mode.
    bool ReadRows(short mode, unsigned char* map, short& result);
    // Binds map, erases and opens the programming pass (pulse loaded); a failed erase closes
    // the accessor and gives its result.
    short StartProgramPass(unsigned char* map);
    // Shifts the row's bits in on SDIN.
    void ShiftIn(short row);
    short PassFailed(short number);

    // The ATF operations of the 16V8/20V8 group (AtfGal8.cpp).
    short BulkEraseProgAtf();
    void ResetSecAtf();
    // The security program of the family; the ATF devices skip the power cycle of the edit
    // pin (resetSecurity) and the CE parts hold the clock high (ce).
    short ProgramSecurityAtf(bool ce, bool resetSecurity = false);
    void SetPesParamAtf();
    short AnalyzePesAtf();
    short ProgramDataAtf(unsigned char* map);

    Gal8Geometry Geo;
    uint16_t RowCount;
    std::array<uint8_t, 64> RowBitsBuf{};
    std::array<uint8_t, 82> ArchBits{};
    uint16_t DeviceType;
    float AtfEraseBase = 0;
    uint32_t PesLow = 0;
    uint32_t PesHigh = 0;
    uint16_t AtfModeFlag = 0;
    bool AtfReading = false; // ATF read pass: bits before the clock, no read-voltage step
    bool AtfCzEntry = false; // ATF16V8CZ edit-mode entry: no closing 100 ms wait
    bool CzRows = false;     // ATF16V8CZ rows: strobe with P/V low, bits after the clock
};

template <class Fn>
short Gal16_20v8BC::EachRow(Fn fn)
{
    for (short row = 0;; ++row) {
        if (row == RowCount)
            row = kArchRow;
        const short r = fn(row);
        if (r != 0)
            return r;
        if (row == kArchRow)
            return 0;
    }
}

inline constexpr uint8_t kGal16v8Types[] = {26, 27, 31};
inline constexpr uint8_t kGal16v8StdTypes[] = {0, 31};
inline constexpr uint8_t kGal20v8Types[] = {58};
inline constexpr uint8_t kGal20v8StdTypes[] = {32};
inline constexpr Gal8Geometry kGal16v8Geometry{201, 33, 32, 2056, 2048, false, kGal16v8Types};
inline constexpr Gal8Geometry kGal16v8StdGeometry{201, 33, 32, 2056, 2048, true, kGal16v8StdTypes};
inline constexpr Gal8Geometry kGal20v8Geometry{202, 41, 40, 2568, 2560, false, kGal20v8Types};
inline constexpr Gal8Geometry kGal20v8StdGeometry{202, 41, 40, 2568, 2560, true, kGal20v8StdTypes};

class Gal16v8 : public Gal16_20v8BC {
public:
    Gal16v8(Hdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : Gal16_20v8BC(h, d, u, kGal16v8Geometry) {}
};
class Gal16v8Std : public Gal16_20v8BC {
public:
    Gal16v8Std(Hdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : Gal16_20v8BC(h, d, u, kGal16v8StdGeometry) {}
};
class Gal20v8 : public Gal16_20v8BC {
public:
    Gal20v8(Hdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : Gal16_20v8BC(h, d, u, kGal20v8Geometry) {}
};
class Gal20v8Std : public Gal16_20v8BC {
public:
    Gal20v8Std(Hdw* h, TAG_DEVICE_PARA* d, TAG_UI_ALGODATA_QRN3* u) : Gal16_20v8BC(h, d, u, kGal20v8StdGeometry) {}
};
