// Multiple-time programmable EPROMs erased in the socket (MX26C512A, MX26C1000A, MX26C2000B)
// on the pin-list base: signature check against the record, cell programming with a compare
// after each pulse, erase attempts each followed by a blank check. A record whose device
// identifier the family does not know is refused.
#pragma once

#include "Bclass.h"

class MX26CxxxP : public I_BaseClass {
public:
    // The configuration record this class reads, as the loader of its number stamps it.
    using Record = MX26CxxxP_CFG_STRUCT;
    bool RecordFits() const override { return RecordIs<Record>(); }
    MX26CxxxP(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui);

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    int Init() override;
    short BlankCheck() override;
    short Erase() override;
    short Program(unsigned char* buffer) override;
    short Verify(unsigned char* buffer) override;
    short Read(unsigned char* buffer) override;

    virtual void ReadSetup() {}
    virtual void ProgramSetup() {}
    virtual void EraseSetup() {}
    virtual void VerifySetup() {}
    virtual short ProgramLoop(unsigned char* buffer);
    virtual short WriteDataByte(unsigned long, unsigned char) { return -1; }

    short CheckSignature();
    // False for a device identifier outside the family's table.
    bool Setup(float vcc, float vpp);
    void ShutDown();
    // The idle address and compare flag of an identifier; false when it is unknown.
    static bool IdentifierSettings(uint32_t id, uint32_t& idle, bool& vppOffDuringCompare);

protected:
    MX26CxxxP_CFG_STRUCT* MxCfg() const { return CfgRecordAs<MX26CxxxP_CFG_STRUCT>(pCfg); }
    bool KnownDevice() const;
    unsigned char ReadDataByte(unsigned long adr);
    short CompareLoop(unsigned char* buffer);
    void FinishAction();
    void ThinShowAdr(unsigned short mode);
    void PlainVppPins() { ConfigVppDriverReg(GetPinVpp()); }
    void VppPinsWithPin30();
    void ReadSetupWithVpp();
    void ProgramSetupOn(unsigned char pulsePin, bool clearA18);
    void EraseSetupOn(unsigned char pulsePin, bool clearA18);
    // Writes every address of the walk by `write`, shown at `granularity`; -1 when cancelled,
    // else the first write's failure or 0.
    template <class Write>
    short WriteEach(unsigned char* buffer, unsigned short granularity, Write write)
    {
        short r = 0;
        while (SetNextAdr() != 0) {
            if (Cancel() != 0) {
                ThinShowAdr(0);
                return -1;
            }
            ThinShowAdr(granularity);
            r = write(GetEpAdr(), buffer[GetPufferAdr()]);
            if (r != 0) {
                ThinShowAdr(0);
                break;
            }
        }
        return r;
    }

    uint32_t SignaturePending = 1;
    uint32_t IdleAddress = 0;
    uint32_t VppOffDuringCompare = 0;
    unsigned short StartDevice = 0;
};

class MX26C512A : public MX26CxxxP {
public:
    using MX26CxxxP::MX26CxxxP;
    void ReadSetup() override;
    void ProgramSetup() override { ProgramSetupOn(3, false); }
    void EraseSetup() override { EraseSetupOn(3, false); }
    void VerifySetup() override;
    short WriteDataByte(unsigned long adr, unsigned char b) override;
};

class MX26C1000A : public MX26CxxxP {
public:
    using MX26CxxxP::MX26CxxxP;
    void ReadSetup() override { ReadSetupWithVpp(); }
    void ProgramSetup() override { ProgramSetupOn(2, true); }
    void EraseSetup() override { EraseSetupOn(2, true); }
    void VerifySetup() override;
    short WriteDataByte(unsigned long adr, unsigned char b) override;
};

class MX26C2000B : public MX26CxxxP {
public:
    using MX26CxxxP::MX26CxxxP;
    short Erase() override;
    void ReadSetup() override { ReadSetupWithVpp(); }
    void ProgramSetup() override { ProgramSetupOn(2, true); }
    void EraseSetup() override;
    void VerifySetup() override;
    short ProgramLoop(unsigned char* buffer) override;
    short ProgrDataByte(unsigned long adr, unsigned char b);
};
