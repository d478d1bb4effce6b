// PALCE16V8 (200) and PALCE20V8 (212): electrically erasable PALs programmed row by row through
// a 6-bit serial row register and a 64-bit serial column register, four mode lines choosing what
// the device does with them; the identification byte picks the programming voltage, and the
// programmed map is verified at two supply levels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "AlgoBasePld.h"

// Fuse numbers of a PALCE16V8/20V8 beyond its array rows.
struct PalceGeometry {
    uint16_t Inputs;  // array rows (the JEDEC line size)
    uint16_t UesFuse; // user signature (row Inputs)
    uint16_t PtdFuse; // product-term disable (row Inputs + 1)
    uint16_t XorFuse; // row 60
    uint16_t Ac1Fuse; // row 61
    uint16_t SynFuse; // row 62
    uint16_t Ac0Fuse; // row 63
};
inline constexpr PalceGeometry kPalce16v8Geometry{32, 2056, 2128, 2048, 2120, 2192, 2193};
inline constexpr PalceGeometry kPalce20v8Geometry{40, 2568, 2640, 2560, 2632, 2704, 2705};

// Where the supplies go: Vcc on VCP1 (else VCP2, Vpp on the other one) and the pin masks.
struct PalceSupplies {
    bool VccOnVcp1;
    uint32_t VccMask;
    uint32_t VppMask;
};
inline constexpr PalceSupplies kPalce16v8Supplies{false, 0x20, 0x20000};
inline constexpr PalceSupplies kPalce20v8Supplies{true, 0x1000, 0x2000};

namespace palcemsg {
inline constexpr int kVerifyLow = 2323;
inline constexpr int kVerifyHigh = 2324;
inline constexpr int kProgramming = 2343;
inline constexpr int kBlankTest = 2353;
inline constexpr int kSecurity = 2355;
inline constexpr uint16_t kNotBlank = 2356;
} // namespace palcemsg

// The error record of a PALCE failure code: 101 not blank (the blank check's answer 0), 100 a
// verify mismatch, 102 not blank before programming, the PES code refused; any other code only
// fails.
short PalceFailure(AlgoBasePld& algo, short code);

class Palce16v8 : public AlgoBasePld {
public:
    using Record = PALCE_CFG_STRUCT;

    Palce16v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBasePld::GetJedec;
    using AlgoBasePld::Program;
    using AlgoBasePld::Read;
    using AlgoBasePld::SetJedec;
    using AlgoBasePld::Verify;

    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* map) override;
    short Verify(unsigned char* map) override;
    short Read(unsigned char* map) override;
    unsigned long GetEpEndAdr() override { return 63; }
    void GetJedec(short row) override;
    void SetJedec(unsigned char* map) override;
    // A blank PALCE reads all ones, whatever empty value the record holds.
    FuseMapPtr MakeEmptyBuffer() override { return AllocFuseMap(MapSize(), 1); }
    uint32_t FusesNeeded() const override { return Geo.Ac0Fuse + 1u; }

    virtual void SelectMode(short mode);
    virtual void ResetColumnData();
    virtual void LeaveEditMode();
    virtual short BlankCheckRows();
    virtual short ProgDataKrnl(unsigned char* map);
    virtual void LoadRowRegister(uint8_t row);
    virtual void LoadColumnRegister();
    // The identification byte, or 0xFFFF when refused.
    virtual uint16_t ReadId();
    virtual bool VerifyDeviceId(uint8_t id);
    virtual void ChangeVppValue();
    virtual void EnableVcc(float v);
    virtual void EnableVpp(float v);
    virtual void DisableVpp();
    virtual void DisableVcc();
    virtual void RowProgControl(short& row);
    virtual short ReadRows();
    virtual short VerifyJedec(unsigned char* map);
    virtual void JedLineSize() { JD_set_linesize(static_cast<short>(Geo.Inputs)); }
    virtual bool CheckForEE2Device();
    virtual void SetVcc(float v);
    virtual short Fail(short code);
    virtual short BulkErase(short mode);
    virtual short BulkProg();
    virtual short ProgData(unsigned char* map);
    virtual short ProgSecurity();

    int EnterEditMode(float vpp);

    static constexpr short kExtraRow = 57;
    static constexpr short kIdRow = 58;
    static constexpr short kSecurityRow = 59;
    static constexpr uint16_t kRefused = 0xFFFF;
    // Mode-line codes.
    static constexpr short kIdle = 0, kLoadRow = 1, kLoadColumn = 2, kProgram = 3, kReadMode = 4, kBulkProgram = 14;

    uint8_t Identification() const { return Id; }
    float ProgrammingVpp() const { return ProgVpp; }
    uint16_t FirstSpecialRow() const { return FirstSpecial; }

protected:
    const PALCE_CFG_STRUCT* Cfg() const { return CfgRecordAs<PALCE_CFG_STRUCT>(pCfgStruct); }
    void Delay0() { WaitMs(0); }
    // The row after row, in the read order: 0 .. first special row - 1, then 60 - 63; -1 after 63.
    short NextReadRow(short row) const;
    // The column buffer of a read row, and the fuses it covers (first, line form, count).
    int BuildColumns(short row, short& first, short& column);
    // One pulse of us with its 2000 ms wait: false on a time-out or cancel (edit mode left).
    bool PulseOrLeave(uint32_t us);
    // A walk over the read rows: the row after row (-1 after the last) and the column bytes of a
    // row with the fuses they cover.
    struct RowWalk {
        std::function<short(short)> next;
        std::function<int(short, short&, short&)> build;
        const uint8_t* columns;
    };
    RowWalk ReadRowWalk();
    // Writes the walked rows into map, or compares them with it (kGalOk, or kGalFailed at the
    // first differing row, shown).
    void WriteRowsToMap(unsigned char* map, const RowWalk& walk);
    short CompareRowsWithMap(unsigned char* map, const RowWalk& walk);
    void SetSupply(bool vcp1, float v);
    void SupplyOn(bool vcp1, float v, uint32_t mask);
    void SupplyOe(bool vcp1, bool on);

    PalceGeometry Geo;
    PalceSupplies Pins = kPalce16v8Supplies;
    uint8_t Id = 0;
    uint16_t FirstSpecial = 34;
    float ProgVpp = 0;
    std::array<uint8_t, 64> Column{};
    std::array<std::array<uint8_t, 8>, 64> RowData{};
};

class Palce20v8 : public Palce16v8 {
public:
    Palce20v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    uint16_t ReadId() override;
    bool VerifyDeviceId(uint8_t id) override;
    void RowProgControl(short& row) override;
    bool CheckForEE2Device() override { return Id == 0x01; }
};
