// The HN28F101 flash: commands (0x40 program set-up, 0xC0 program verify, 0x20 erase) written
// as data bytes with one programming pulse each, on the pin-list base.
#pragma once

#include "Bclass.h"

inline constexpr uint32_t kHnIdleAddress = 0x80000;

class HN28F101 : public I_BaseClass {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = MX26CxxxP_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    HN28F101(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    int Init() override { return I_BaseClass::Init() != 0 ? 1 : 0; }
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;
    unsigned long Signature() override;

    void Setup(float vcc, float vpp);
    void ShutDown();
    short WriteDataByte(unsigned long adr, unsigned char b);

private:
    MX26CxxxP_CFG_STRUCT* HnCfg() const { return CfgRecordAs<MX26CxxxP_CFG_STRUCT>(pCfg); }
    void VerifySetup();
    unsigned char ReadDataByte(unsigned long adr);
    short CompareLoop(unsigned char* buffer);
    void FinishAction();
    // Posts the address and fails when the user cancelled.
    bool Cancelled();

    uint32_t IdleAddress = kHnIdleAddress;
    unsigned short StartDevice = 0;
};
