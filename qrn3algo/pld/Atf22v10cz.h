// ATF22V10CZ family (217, 218): a 22V10 that identifies itself by a 9-character signature row,
// with a user signature, the architecture bits, a security bit and a power-down bit. Rows are
// addressed by six bits shifted on the data line (the last left on the line), 132 bits a row,
// every row operation a timed strobe or programming pulse.
#pragma once

#include <array>
#include <cstdint>

#include "AlgoBasePld.h"

class Atf22v10cz : public AlgoBasePld {
public:
    using Record = GalBC_CFG_STRUCT;

    Atf22v10cz(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBasePld::GetJedec;
    using AlgoBasePld::Program;
    using AlgoBasePld::Read;
    using AlgoBasePld::SetJedec;
    using AlgoBasePld::Verify;

    int Init() override;
    int Config() override;
    short Read(unsigned char* map) override;
    short Verify(unsigned char* map) override;
    short Erase() override;
    short BlankCheck() override;
    short Program(unsigned char* map) override;
    void ConfigJedIo(unsigned char* map) override;
    void SetJedec(short row) override;
    void GetJedec(short row) override;
    // The last fuse is the record's fuse count: 5827 (no user signature), 5891, 5892 (with the
    // power-down fuse).
    uint32_t FusesNeeded() const override;
    uint32_t MinFuseCount() const override { return kArchFuse + 2u * 10u - 1u; }

    short ReadSecurityBit();
    short ReadPDNative();
    short ProcessPDState(short mode, unsigned char* map);
    short ReadAndVerify(short mode, unsigned char* map);
    void EnterEditMode(float vcc, float vpp);
    void ExitEditMode();
    short ReadPES();
    short AnalyzePes();
    short Fail(short code);
    void SetRAG(short row);
    short VerifyJedec(short row);
    short CheckManId();
    short BulkErase();
    short ProgramData(unsigned char* map);
    short ProgramSecurity();
    short BulkEraseProg();
    short ProgramDat(unsigned char* map);
    short ProgramPD();
    void ResetSecurity();
    short SetAlgoData();
    void SetAlgoParam();

    static constexpr short kUesRow = 44;
    static constexpr short kArchRow = 45;
    static constexpr short kSecurityReadRow = 46;
    static constexpr short kPesRow = 58;
    static constexpr short kPowerDownRow = 59;
    static constexpr short kSecurityRow = 61;
    static constexpr uint16_t kArchFuse = 5808;
    static constexpr uint16_t kUesFuse = 5828;
    static constexpr uint16_t kPowerDownFuse = 5892;
    static constexpr uint16_t kNoUesLastFuse = 5827;

    // The four signatures (9 characters compared).
    static constexpr std::array<const char*, 4> kPossibleMFIDs = {"1F22V10C1", "1F22V10Z1", "1F22V10C3", "1F22V10Z3"};

    uint32_t SignatureIndex() const { return SigIndex; }
    uint32_t ErasePulseUs() const { return ErasePulse; }
    uint32_t ProgramPulseUs() const { return ProgPulse; }
    uint8_t PowerDownState() const { return PdState; }
    bool Secured() const { return SecurityFlag != 0; }

protected:
    // The record gives the last fuse, which the map holds.
    uint32_t FusesEnd() const override { return FuseCount() + 1; }

private:
    void Delay();
    void StepWait() override { Delay(); }
    void SetBEEP();
    void ResetBEEP();
    // Edit mode with the PES read and checked; a rejected device leaves edit mode as device
    // failNumber, its error recorded when record is set.
    short EnterChecked(unsigned short failNumber, bool record);
    short PassFailed();
    bool Timed(uint32_t us);
    uint16_t LastFuse() const { return static_cast<uint16_t>(LastFuseNum); }

    uint16_t ArchFlag = 0;
    uint32_t ErasePulse = 0;
    uint32_t ProgPulse = 0;
    uint32_t PreProgPulse = 0;
    float ClockDelay = 0;
    std::array<uint8_t, 132> RowBuf{};
    std::array<uint8_t, 20> ArchBuf{};
    std::array<uint8_t, 132> PesBits{};
    std::array<uint8_t, 9> PesBytes{};
    int16_t PesBitOffset = 0;
    uint16_t StrobePulse = 0;
    float Vpp = 0;
    float VppCopy = 0;
    uint16_t ClockDelayUs = 0;
    uint16_t VccSettle = 0;
    int32_t LastFuseNum = 0;
    uint16_t PreProgFlag = 0;
    uint16_t SecurityFlag = 0;
    uint32_t SigIndex = 4;
    uint8_t PdState = 1;
};
