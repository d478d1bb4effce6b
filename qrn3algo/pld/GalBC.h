// Common base of the GAL-type algorithms (GAL16V8/20V8, 22V10, 6001/6002 and the ATF devices
// on them): the timing tables, the decoding of the device's electronic signature (PES), the
// maker check, the stepping of the programming supply and the action frame over the family's
// ReadAndVerify, BulkErase, ProgramData and ProgramSecurity.
#pragma once

#include <array>
#include <cstdint>

#include "AlgoBasePld.h"

class GalBC : public AlgoBasePld {
public:
    using Record = GalBC_CFG_STRUCT;

    GalBC(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~GalBC() override = default;

    using AlgoBasePld::Program;
    using AlgoBasePld::Read;
    using AlgoBasePld::Verify;

    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* map) override;
    short Verify(unsigned char* map) override;
    short Read(unsigned char* map) override;

    virtual void SetAlgoParam();
    virtual void SetPesParam();
    virtual short CheckManId();
    virtual short ReadAndVerify(short mode, unsigned char* map) = 0;
    virtual short BulkErase() = 0;
    virtual short ProgramData(unsigned char* map) = 0;
    virtual short ProgramSecurity() = 0;
    virtual short Fail(short id);

    // Parameters of algorithm 5 from the packed PES: 0, or -3 for a field out of range.
    short SetAlgo5Data();
    // Steps VCP1 or VCP2 from the base voltage up to target in 0.1 V steps of 1 ms.
    void MikroSteppingVcp1(float target);
    void MikroSteppingVcp2(float target);

    // Read-outs for tests and the families.
    const std::array<uint8_t, 9>& PackedPes() const { return Pes; }
    float Vpp() const { return VppVolts; }
    float ReadVoltage() const { return ReadVolts; }
    uint32_t EraseTimeUs() const { return EraseTime; }
    uint32_t ProgramPulseUs() const { return ProgPulse; }
    int32_t ReadPulseUs() const { return ReadPulse; }
    uint32_t SecondPulseUs() const { return SecondPulse; }
    float StepDelayMs() const { return StepDelay; }

    // Action modes of ReadAndVerify.
    static constexpr short kRead = 0;
    static constexpr short kVerify = 1;
    static constexpr short kBlank = 2;

    static constexpr std::array<uint32_t, 14> kPulseWidthUs = {500,   1000,  5000,  10000, 20000, 30000,  40000,
                                                               50000, 60000, 70000, 80000, 90000, 100000, 200000};
    static constexpr std::array<uint32_t, 7> kEraseTimeMs = {10, 25, 50, 100, 200, 400, 800};
    static constexpr std::array<int16_t, 4> kReadPulseUs = {5, 10, 50, 100};

protected:
    const GalBC_CFG_STRUCT* GalCfg() const { return CfgRecordAs<GalBC_CFG_STRUCT>(pCfgStruct); }
    float EditVcc() const; // record byte 52
    float ReadVcc() const; // record byte 60
    uint32_t ActionFlags() const;

    // Waits one step delay (truncated to whole ms).
    void WaitS();
    void StepWait() override { WaitS(); }
    std::array<uint8_t, 9> Pes{};
    uint16_t PesReadPulse = 0;
    float BaseVoltage = 0;
    int16_t StepSource = 0;
    int16_t SettleTime = 0;
    float VppVolts = 0;
    float ReadVolts = 0;
    uint32_t EraseTime = 0;
    uint32_t ProgPulse = 0;
    int32_t ReadPulse = 0;
    uint32_t SecondPulse = 0;
    std::array<uint32_t, 14> PulseWidthTable{};
    std::array<uint32_t, 7> EraseTimeTable{};
    std::array<int16_t, 4> ReadPulseTable{};
    float StepDelay = 0;
    std::array<uint8_t, 132> PesBits{};
    uint16_t PesOffset = 0;

private:
    void MikroStepping(float target, void (GalBC::*set)(float));
    void SetVcp1Of(float v);
    void SetVcp2Of(float v);
};
