// PALCE16V8 (213) and PALCE20V8 (214) of the register-protocol kind: four internal registers
// (mode, row address, column address, data) loaded serially, eight data bytes a row read back
// bit by bit on the serial output. Erasing and programming keep the signature and counter rows
// and count each cycle in the program counter.
#pragma once

#include <array>
#include <cstdint>

#include "AlgoBasePld.h"

// Line size, last array row and the fuses of the architecture, signature and disable rows.
struct CyPalceGeometry {
    uint16_t LineSize;
    uint16_t LastArrayRow;
    uint16_t Ac1Fuse, XorFuse, SynFuse, Ac0Fuse, UesFuse, PtdFuse;
};
inline constexpr CyPalceGeometry kCyPalce16v8Geometry{32, 31, 2120, 2048, 2192, 2193, 2056, 2128};
inline constexpr CyPalceGeometry kCyPalce20v8Geometry{40, 39, 2632, 2560, 2704, 2705, 2568, 2640};

// Which supply carries Vcc (the other one Vpp) and the pin masks.
struct CyPalceSupplies {
    bool VccOnVcp1;
    uint32_t VccMask;
    uint32_t VppMask;
};

namespace cypalcemsg {
inline constexpr uint16_t kVerify = 2346;
inline constexpr uint16_t kSecurity = 2355;
inline constexpr uint16_t kCounterOverLimit = 2328;
} // namespace cypalcemsg

class CyPalce16v8 : public AlgoBasePld {
public:
    using Record = CyPalce_CFG_STRUCT;

    CyPalce16v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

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
    void SetJedec(unsigned char* map) override;
    void GetJedec(unsigned char* map) override;
    // A blank device reads all zeros.
    FuseMapPtr MakeEmptyBuffer() override { return AllocFuseMap(MapSize(), 0); }
    uint32_t FusesNeeded() const override { return Geo.Ac0Fuse + 1u; }

    virtual void SetVpp(float v);
    virtual void CfgVppDrvReg();
    virtual void EnableVpp();
    virtual void DisableVpp();
    virtual void SetVcc(float v);
    virtual void CfgVccDrvReg();
    virtual void EnableVcc();
    virtual void DisableVcc();
    // Moves the row counter past the rows the device does not have.
    virtual void CalcRow(short* row);
    virtual short ProgSecurity();

    // Register numbers and modes.
    static constexpr uint8_t kModeReg = 0, kRowReg = 1, kColumnReg = 2, kDataReg = 3;
    static constexpr uint8_t kModeErase = 1, kModeProgram = 2, kModeRead = 3;
    static constexpr short kUesRow = 40, kArchRow = 41, kPtdRow = 42, kSignatureRow = 43, kCounterRow = 44;
    static constexpr short kSecurityRow = 56, kLastRow = 63;

    void RegSelect(uint8_t reg);
    void LoadRegX(int bits, uint8_t reg, uint8_t value);
    void SetMode(uint8_t mode) { LoadRegX(4, kModeReg, mode); }
    void SetRowAdr(uint8_t row) { LoadRegX(6, kRowReg, row); }
    void SetColumnAdr(uint8_t column) { LoadRegX(3, kColumnReg, column); }
    void SetDataReg(uint8_t data);
    uint8_t ReadSDO();
    uint8_t ReadDataReg();
    void EnterEditMode();
    void LeaveEditMode();
    void ReadKrnl();
    short ProgKrnl(short mode);
    short ProgSignatureOnly();
    short BulkEraseKrnl();
    short ProgSecurityKrnl();
    short ProgFkt(unsigned char* map);
    short VerifyJedec(unsigned char* map);
    void ScanAndSetCfgBits();
    void EraseDatArray();
    short CheckForBankPattern() const;
    void UpdateProgCounter();
    short Fail(short code);
    void CheckCounterLimit();
    void SetFver();
    void ResetFver();
    void EnableRsel();
    void DisableRsel();

    const std::array<uint8_t, 8>& Row(short logical) const { return RowData[static_cast<std::size_t>(logical)]; }
    uint8_t DeviceRow(short logical) const { return RowMap[static_cast<std::size_t>(logical)]; }

protected:
    bool SecurityRead() const override { return (RowData[kSecurityRow][0] & 1) != 0; }
    const CyPalce_CFG_STRUCT* Cfg() const { return CfgRecordAs<CyPalce_CFG_STRUCT>(pCfgStruct); }
    void BitDelay() { WaitMs(static_cast<unsigned long>(BitDelayMs)); }
    void SetSupply(bool vcp1, float v);
    // The logical row after row in the walk; -1 after the last one.
    short NextRow(short row);
    // One programming pulse with its 2000 ms wait: false (edit mode left, device number 1) on a
    // time-out or cancel.
    bool PulseOrLeave();
    // Calls f(byte, bit, fuse) for every fuse a logical row holds.
    template <class F>
    void ForEachFuse(short row, F f) const;

    float BitDelayMs = 0.001f;
    CyPalceGeometry Geo = kCyPalce16v8Geometry;
    CyPalceSupplies Pins{false, 0x20, 0x10000};
    std::array<std::array<uint8_t, 8>, 64> RowData{};
    std::array<uint8_t, 64> Bits{};
    std::array<uint8_t, 4> CfgBits{};
    std::array<uint8_t, 64> RowMap{};
};

class CyPalce20v8 : public CyPalce16v8 {
public:
    CyPalce20v8(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    void CalcRow(short* row) override;
};
