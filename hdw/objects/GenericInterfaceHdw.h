// GenericInterfaceHdw: the first concrete hardware-object layer. Every object shares one
// InterfaceHdw (one port back-end, driver node, command buffer and set of latch images), made
// with the first object and deleted with the last.
#pragma once

#include <cstdint>

#include "AbstractHdwBase.h"
#include "InterfaceHdw.h"

class GenericInterfaceHdw : public AbstractHdwBase {
public:
    explicit GenericInterfaceHdw(short hdwFileId);
    ~GenericInterfaceHdw() override;
    GenericInterfaceHdw(const GenericInterfaceHdw&) = delete;
    GenericInterfaceHdw& operator=(const GenericInterfaceHdw&) = delete;

    short GetHdwFileId() override { return mHdwFileId; }
    short GetHdwObjectId() override { return mHdwObjectId; }
    void EndKrnlOperation() override { lpinterfacehdw->EndKrnlOperation(); }
    void SetBusyTimeOutCount(unsigned long n) override { lpinterfacehdw->SetBusyTimeOutCount(n); }
    void SetINI() override { lpinterfacehdw->SetINI(); }
    void QuarnOn() override { lpinterfacehdw->QuarnOn(); }
    void SetLptDelay(unsigned long n) override { lpinterfacehdw->SetLptDelay(n); }
    void SetBusyDelay(unsigned long n) override { lpinterfacehdw->SetBusyDelay(n); }
    short LoadFPGA() override;
    unsigned long GetBusyTimeOutCount() override { return lpinterfacehdw->GetBusyTimeOutCount(); }
    void resetFPGA() override { lpinterfacehdw->resetFPGA(); }
    InterfaceHdw* GetInterfaceHdw() override { return lpinterfacehdw; }

    void SetHdwFileIDtoIntFaceHdw() { lpinterfacehdw->SetHdwFileID(mHdwFileId); }
    unsigned char GetPgmState() { return lpinterfacehdw->GetPgmState(); }
    void SetPgmState(unsigned char s) { lpinterfacehdw->SetPgmState(s); }

    // Forwarders to the shared protocol object and its port back-end.
    void Out(unsigned char b) { lpinterfacehdw->Out(b); }
    void Move(unsigned char b) { lpinterfacehdw->Move(b); }
    unsigned char in() { return lpinterfacehdw->in(); }
    void Clock() { lpinterfacehdw->Clock(); }
    void Fastout(unsigned char b) { lpinterfacehdw->Fastout(b); }
    void Strobe(unsigned char b) { lpinterfacehdw->Strobe(b); }
    unsigned char QuickBusy() { return lpinterfacehdw->QuickBusy(); }
    unsigned char Busy() { return lpinterfacehdw->Busy(); }
    void DataOut(unsigned char b) { lpinterfacehdw->DataOut(b); }
    void StartKrnlOperation() { lpinterfacehdw->StartKrnlOperation(); }
    short WaitForNotBusy() { return lpinterfacehdw->WaitForNotBusy(); }
    short WaitForNotBusyKernel() { return lpinterfacehdw->WaitForNotBusyKernel(); }
    short WaitForNotBusyClassic() { return lpinterfacehdw->WaitForNotBusyClassic(); }
    void SwitchInterfaceMode(unsigned char m) { lpinterfacehdw->SwitchInterfaceMode(m); }
    void SetReadbackChannel(unsigned char ch) { lpinterfacehdw->SetReadbackChannel(ch); }
    unsigned char GetReadbackChannel() { return lpinterfacehdw->GetReadbackChannel(); }
    void SoftwareReset() { lpinterfacehdw->SoftwareReset(); }

#define QRN_LATCH_OP(k, c, o) \
    void SetL##k##_Q##c##o() { lpinterfacehdw->ChangeLatch(k, c, o, true); } \
    void ResetL##k##_Q##c##o() { lpinterfacehdw->ChangeLatch(k, c, o, false); }
    QRN_LATCH_OUTPUTS(QRN_LATCH_OP)
#undef QRN_LATCH_OP

    unsigned char GetL1_Q40() { return lpinterfacehdw->GetL1_Q40(); }
    unsigned char GetL1_Q41() { return lpinterfacehdw->GetL1_Q41(); }
    unsigned char GetL2_Q20() { return lpinterfacehdw->GetL2_Q20(); }
    unsigned char GetL1_Q20() { return lpinterfacehdw->GetL1_Q20(); }
    unsigned char GetL1_Q21() { return lpinterfacehdw->GetL1_Q21(); }
    unsigned char GetL1_Q31() { return lpinterfacehdw->GetL1_Q31(); }

    static int16_t InterfaceHdwObjectCount;
    static InterfaceHdw* lpinterfacehdw;

protected:
    int16_t mHdwFileId;
    int16_t mHdwObjectId;
    DAT_TAG* mDat;
};
