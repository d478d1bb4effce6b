// Boot-block flash with a status register (I28FxxxP): commands written by one write-enable
// pulse each, byte program and block erase polled on status bit 7, boot block handled by bit 15
// of the second action flag word. A record whose identifier has no block layout is refused.
#pragma once

#include "Bclass.h"

struct I28BlockLayout {
    uint32_t Id[2];
    uint16_t BootIndex;
    struct {
        uint32_t Message;
        uint32_t Start;
    } Blocks[5];
};

class I28FxxxP : public I_BaseClass {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = I28FxxxP_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    I28FxxxP(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    // The layout of an identifier, or null.
    static const I28BlockLayout* LayoutOf(uint32_t id);
    short wait_for_READY(unsigned long n);

private:
    I28FxxxP_CFG_STRUCT* ICfg() const { return CfgRecordAs<I28FxxxP_CFG_STRUCT>(pCfg); }
    bool BootIncluded() const { return (ICfg()->SelectedOptions & 0x8000) != 0; }
    bool InBoot(unsigned long a) const { return a >= BootFirst && a <= BootLast; }
    void Setup(float vcc, float vpp);
    void ShutDown();
    void VerifySetup();
    void PulseWE();
    void Write(unsigned char b);
    unsigned char ReadDataByteFLASH(unsigned long adr);
    short WriteDataByteFLASH(unsigned long adr, unsigned char b);
    short ProgramLoopFLASH(unsigned char* buffer);
    short CompareLoopFLASH(unsigned char* buffer);
    bool Equal();
    void FinishAction();
    void AddPin11();
    void RestoreVppPins();

    const I28BlockLayout* Layout = nullptr;
    unsigned long BootFirst = 0;
    unsigned long BootLast = 0;
    unsigned short StartDevice = 0;
    bool BootSkipped = false;
};
