// 8051-type flash controllers written by a command byte and the data byte, with toggle-bit
// completion and a two-cycle chip erase with data polling; P2.7 is the output enable, P3.3
// the chip enable and the pulse output, switched by its polarity, the write enable.
#pragma once

#include <cstdint>

#include "AlgostrcMcu.h"
#include "Bclass.h"

class PH89CxxP : public I_BaseClass {
public:
    using Record = PH89CxxP_CFG_STRUCT;

    PH89CxxP(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using I_BaseClass::Program;
    using I_BaseClass::Read;
    using I_BaseClass::Verify;

    bool RecordFits() const override { return RecordIs<Record>(); }
    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    void Setup(float vcc, float vpp);
    void ShutDown();
    void ReadSetup() { Setup(mpCfg->Voltage0, mpCfg->Voltage2); }
    void VerifySetup() { ReadSetup(); }
    void BlankCheckSetup() { ReadSetup(); }
    void ProgramSetup();
    void EraseSetup() { Setup(mpCfg->Voltage4, mpCfg->Voltage2); }
    short ReadLoopFLASH(unsigned char* buffer);
    uint8_t ReadDataByteFLASH(uint16_t address);
    short ProgramLoopFLASH(unsigned char* buffer);
    short WriteDataByteFLASH(uint16_t address, uint8_t data);
    short wait_for_READY();
    short CompareLoopFLASH(unsigned char* buffer);
    void SetOE(uint8_t level);
    void SetCE(uint8_t level);
    void SetWE(uint8_t level);
    void PulseWE();

    static constexpr uint8_t kProgramCommand = 0x40;
    static constexpr uint8_t kEraseCommand = 0x30;

private:
    bool Usable() const { return mpCfg != nullptr && mpHdw != nullptr && mReady; }
    void Pause() const;

    PH89CxxP_CFG_STRUCT* mpCfg = nullptr;
    Hdw* mpHdw = nullptr;
    bool mReady = false;
};
