// The 20-pin AT89C1051/2051 flash controllers: no address pins in programming mode, an
// internal address counter reset by RST and clocked by XTAL1, modes on P3.3, P3.4, P3.5 and
// P3.7, Vpp on RST.
#pragma once

#include <cstdint>

#include "AlgoBaseEp.h"
#include "AlgostrcMcu.h"

class At89C1051 : public AlgoBaseEp {
public:
    using Record = MicCntrl_CFG_STRUCT;

    At89C1051(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);
    ~At89C1051() override = default;

    using AlgoBaseEp::AB_BlankCheckLoop;
    using AlgoBaseEp::AB_ProgramLoop;
    using AlgoBaseEp::AB_ReadLoop;
    using AlgoBaseEp::AB_VerifyLoop;
    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    bool RecordFits() const override { return RecordIs<Record>(); }
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    unsigned long Signature() override;

    void Setup();
    void ShutDown();
    void ReadSetup();
    void ProgramSetup();
    void EraseSetup();
    short AB_ReadLoop(unsigned char* buffer);
    short AB_VerifyLoop(unsigned char* buffer);
    short AB_BlankCheckLoop();
    short AB_ProgramLoop(unsigned char* buffer);
    void NextAdress();
    void ResetDevice();
    void SetMCUAdress(unsigned long count);
    void ProgByte(short mode);
    void ProgSecBit(short n);

private:
    bool Usable() const { return mpCfg != nullptr && mpHdw != nullptr; }
    // Each action's start: status cleared, Setup and the signature; false when the signature
    // check failed (the socket is then powered down).
    bool Begin();
    // The compare walk of verify (buffer) and blank check (null buffer).
    short CompareLoop(const unsigned char* buffer);
    void ShortDelay();
    // One read-mode pass of an action: set-up, signature, the loop, power-down; mStatus.
    short ReadPass(short (At89C1051::*loop)(const unsigned char*), const unsigned char* buffer);
    short ReadInto(const unsigned char*);

    uint32_t mCheckIdent = 0;
    int16_t mStatus = 0;
    Hdw* mpHdw = nullptr;
    MicCntrl_CFG_STRUCT* mpCfg = nullptr;
    unsigned char* mReadTarget = nullptr;
};
