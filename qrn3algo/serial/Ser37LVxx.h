// One-time-programmable serial configuration PROMs (37LVxx and XC17xx kinds): a bit stream
// shifted out least significant bit first per byte, programmed row by row under Vpp, with an
// identification row and a reset-polarity fuse shown as one extra row after the data.
#pragma once

#include <array>
#include <cstdint>

#include "AlgoBaseEp.h"
#include "Algostrc.h"

class Hdw;

class Ser37LVxx : public AlgoBaseEp {
public:
    using Record = Ser37LVxx_CFG_STRUCT;

    Ser37LVxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~Ser37LVxx() override;
    Ser37LVxx(const Ser37LVxx&) = delete;
    Ser37LVxx& operator=(const Ser37LVxx&) = delete;

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    // A byte-wide record whose rows make up the memory exactly.
    bool RecordFits() const override;
    int Config() override;
    short Read(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short BlankCheck() override;
    short Program(unsigned char* buffer) override;

    virtual void AccessSetup();
    virtual short ProgramAction(unsigned char* buffer);
    virtual unsigned short ProgramResetFuse();
    virtual short AfterProgVerify(unsigned char* buffer);
    virtual short VerifyAt(float vcc, float vpp, unsigned char* buffer);
    virtual unsigned long ReadId();
    virtual short ReadAction(unsigned char* buffer, unsigned short mode, unsigned short continued);

    void EnterProgrammingMode();
    int VerifyDeviceId(unsigned long expected);

protected:
    Ser37LVxx_CFG_STRUCT* Rec() const { return CfgRecordAs<Ser37LVxx_CFG_STRUCT>(pCfg); }
    // Record fields under the names the actions use.
    uint32_t DeviceIdent() const { return Rec()->XcIdMode & 0xFFFF; }
    uint16_t Options() const { return static_cast<uint16_t>(Rec()->XcDeviceId); }
    uint16_t RowBytes() const { return Rec()->XcMode; }
    uint32_t RowCount() const { return Rec()->XcLimitA; }
    uint32_t IdClocks() const { return Rec()->XcLimitB; }
    uint16_t BlankValue() const { return Rec()->XcBlock; }
    uint32_t AreaMask() const { return Rec()->SelectedOptions; }
    uint32_t FuseRowStart() const { return RowCount() * RowBytes(); }

    void DriveData();
    void FloatData();
    void DataBit(unsigned bit);
    void ResetClock();
    void SetClock();
    void ClockPulse();
    unsigned ReadData();
    unsigned StatusOutput();
    void WaitMs(unsigned long ms);
    void ShortWait(unsigned long count);
    void VppPulse(unsigned long count);
    void AfterAccessCleanup();
    // The clock level AccessSetup starts from.
    virtual void StartClock() { SetClock(); }

    // Byte p of the buffer, the blank value past its end.
    unsigned char BufferByte(const unsigned char* buffer, unsigned long p) const;
    bool RowBlank(const unsigned char* buffer, unsigned long p) const;
    // Shifts the row at p into the device, least significant bit first.
    void ShiftRowIn(const unsigned char* buffer, unsigned long p);
    // Clocks the device on to the next row.
    void NextRow();
    // Shifts the row at p in and gives it one pulse, unless it is blank or the data rows are
    // not selected; true when it did.
    bool ProgramRow(const unsigned char* buffer, unsigned long p, unsigned long pulse);
    // Steps to the next row, reports the position reached at a 256-byte boundary and takes
    // the walk over the rest of the row (walkOver once it ends); false when cancelled.
    bool EndRow(unsigned long reached, bool& walkOver);
    // Clocks rows on to the fuse row and programs the fuse when the buffer asks for it.
    void FuseRowFromBuffer(const unsigned char* buffer, unsigned long rowCounter);
    bool FuseWanted(const unsigned char* buffer) const;

    Hdw* mpHdw = nullptr;
    void* mpCfg = nullptr;
    unsigned short mResetPolarity = 0;

private:
    std::array<uint32_t, 6> mRegion{};
    uint32_t mRegionHandle = 0;
};

class SerXC17xx : public Ser37LVxx {
public:
    SerXC17xx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using Ser37LVxx::Program;

    short Program(unsigned char* buffer) override;
    unsigned long ReadId() override;
    unsigned short ProgramResetFuse() override;
    short AfterProgVerify(unsigned char* buffer) override;
    short VerifyAt(float vcc, float vpp, unsigned char* buffer) override;

protected:
    void StartClock() override { ResetClock(); }
    // The raised Vpp after a fuse pulse of five pulse times, at Vcc + 0.4 V.
    void FusePulseHeld();
    void PrepareVerify();
};

class SerXC17xxE : public SerXC17xx {
public:
    SerXC17xxE(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    short ProgramAction(unsigned char* buffer) override;
    unsigned short ProgramResetFuse() override;
    short AfterProgVerify(unsigned char* buffer) override;

protected:
    // Reads the row at p back and compares it with the buffer.
    bool RowMatches(const unsigned char* buffer, unsigned long p);
    // The row programming of the E and S classes; the S class takes its progress position at
    // the start of the row.
    short ProgramRows(unsigned char* buffer, bool progressAtRowStart);
};

class SerXC17Sxx : public SerXC17xxE {
public:
    SerXC17Sxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    short ProgramAction(unsigned char* buffer) override;
};
