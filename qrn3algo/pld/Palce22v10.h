// PALCE22V10 (205) and PALCE26V12 (215): a device row is one input column of the fuse map (one
// fuse per product term), addressed through a 6-bit row register; a column register carries the
// row's fuses when programming, or a pattern that puts one product term of each output on the
// outputs when reading. The fuse map is walked output by output in the device's order to build,
// verify or blank-check it; the macrocell rows follow.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "AlgoBasePld.h"

// The shape of one device: array rows, product terms, outputs and their product terms, the
// read groups with their column patterns, the macrocell rows and the pins of the programming
// supply.
struct Palce22Geometry {
    uint16_t Inputs;  // array rows (the JEDEC line size)
    uint16_t Terms;   // product terms (bits of the column register)
    uint16_t Outputs; // outputs read at once
    // Last word number of output b (its product terms - 1), b = 0 .. Outputs - 1.
    std::array<uint8_t, 12> LastWord;
    // Read groups: column pattern, first and last word number.
    struct Group {
        uint8_t Pattern, First, Last;
    };
    std::array<Group, 6> Groups;
    uint8_t GroupCount;
    uint8_t MacroRows;                  // rows 60 .. 60 + MacroRows - 1
    std::array<uint16_t, 4> MacroFirst; // fuse of the highest output in each macrocell row
    uint16_t MacroStride;               // fuse step from one output to the next lower one
    std::array<uint8_t, 12> MacroPos;   // column position of output b's macrocell bit
    uint16_t ArrayMask;                 // bits kept of an array read
    uint32_t EditMask, ProgramMask;     // VCP2 pins in edit mode and while a pulse runs
    bool GuardVp;                       // the programming pin is switched inside Disable/Enable
};

class Palce22v10 : public AlgoBasePld {
public:
    using Record = PALCE_CFG_STRUCT;

    Palce22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBasePld::Program;
    using AlgoBasePld::Read;
    using AlgoBasePld::Verify;

    short Read(unsigned char* map) override;
    short Program(unsigned char* map) override;
    short Erase() override;
    short Verify(unsigned char* map) override;
    short BlankCheck() override;
    unsigned long GetEpEndAdr() override { return 61; }
    FuseMapPtr MakeEmptyBuffer() override { return AllocFuseMap(MapSize(), 1); }
    uint32_t FusesNeeded() const override;

    virtual int EnterEditMode(float vpp);
    virtual void LeaveEditMode();
    virtual void LoadRowRegister(uint8_t row);
    virtual void LoadRow(uint8_t row);
    virtual void LoadColumnRegister();
    virtual void ConfigInitPattern(short pattern);
    virtual void InitColumnReg(short pattern);
    virtual short Fail(short code);
    // The identification code, or -1 when refused.
    virtual short ReadId();
    virtual short BulkProgAndErase(short mode);
    virtual short ProgData(unsigned char* map);
    virtual short ProgDataKrnl(unsigned char* map);
    // Reads every row at the edit-mode Vcc (level 0) or a verify Vcc (1, 2); -1 without an
    // identification.
    virtual short ReadRows(short level);
    // Mode 0 writes the rows read into map, 1 compares them with it, 2 blank-checks them: the
    // first differing (mode 1) or programmed (mode 2) fuse, else -1.
    virtual long JedecMode(short mode, unsigned char* map);
    virtual short ProgSecurity();

    static constexpr uint8_t kExtraRow = 57;
    static constexpr uint8_t kIdRow = 58;
    static constexpr uint8_t kSecurityRow = 59;
    static constexpr uint8_t kMacroRow = 60;

    uint16_t Identification() const { return Id; }
    float ProgrammingVpp() const { return ProgVpp; }

protected:
    // For the derived device: its geometry and row-data words.
    Palce22v10(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui, const Palce22Geometry& geometry);

    const PALCE_CFG_STRUCT* Cfg() const { return CfgRecordAs<PALCE_CFG_STRUCT>(pCfgStruct); }
    float CfgVolts(float PALCE_CFG_STRUCT::*field) const { return Cfg() != nullptr ? Cfg()->*field : 0.0f; }
    void Delay0() { WaitMs(0); }
    // Shifts the first n column bits, index 0 first, then SDIN low.
    void ShiftColumn(std::size_t n);
    // Whether the device has the extra row (read and programmed after the array).
    virtual bool HasExtraRow() const { return Id == 8; }
    // The column of a macrocell row: all zero, loaded.
    virtual void ZeroColumn() { InitColumnReg(10); }
    // The column register's load frame: row register released, column preload on.
    virtual void LoadRowColumns(uint8_t row);
    // Programming pin to Vpp and back.
    void VpOn();
    void VpOff();
    // Edit-mode entry and exit around the device's own steps: ground and the record's Vcc on
    // VCP1 with every programming line low; VCP2 released and the lines low, then VCP1 and ground.
    void LinesLow();
    void GroundAndVcc(uint32_t gndMask, uint32_t vccMask);
    void VppOffLinesLow();
    void VccOffAndGround();
    // End of a pass in edit mode (edit mode left).
    virtual void EndPass();
    // The erase that precedes programming.
    virtual short PreProgramErase() { return BulkProgAndErase(1); }
    // One pulse of us with its 2000 ms wait; on a time-out or cancel edit mode is left.
    bool PulseOrLeave(uint32_t us);
    short EraseKrnl(bool bulkProgramFirst);
    // The fuse of output b's macrocell bit in macrocell row m.
    long MacroFuse(int m, int b) const;

    const Palce22Geometry& Geo;
    float ProgVpp = 1.5f;
    uint16_t Id = 0;
    std::array<uint8_t, 150> Column{};
    std::array<std::array<uint16_t, 17>, 64> RowData{};
};

class Palce26v12 : public Palce22v10 {
public:
    Palce26v12(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    unsigned long GetEpEndAdr() override { return 63; }

    int EnterEditMode(float vpp) override;
    void LeaveEditMode() override;
    void LoadRowRegister(uint8_t row) override;
    void LoadColumnRegister() override;
    short ReadId() override;
    short BulkProgAndErase(short mode) override;

    void SetColumnDataToOne() { Column.fill(1); }
    void SetColumnDataToZero() { Column.fill(0); }
    void InitColumnData(short pattern);
    void InitColumnReg(short pattern) override;
    short BulkErase_4() { return EraseKrnl(false); }
    void SetVccPinLow();
    void SetVccPinHighZ();

protected:
    bool HasExtraRow() const override { return false; }
    void ZeroColumn() override;
    void LoadRowColumns(uint8_t row) override;
    void EndPass() override { LeaveEditMode(); }
    short PreProgramErase() override { return BulkProgAndErase(0); }
};
