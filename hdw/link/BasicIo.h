// Port I/O back-ends of the link: direct port access (Basic95IO) and the kernel driver
// (tBasicLinuxIO), the selector GenericBasicIo, the command-buffer handle CBH and the
// Enable/Disable section guards.
#pragma once

#include <cstdint>

#include "InterfaceDat.h"
#include "quarndrv/QuarnDriver.h"
#include "tQuarnCmdBuffer.h"

class GenericInterfaceHdw;

// The port primitives every exchange with the programmer is built from.
class Abstract_LPT_IO_Template {
public:
    virtual ~Abstract_LPT_IO_Template() = default;
    virtual void Out(unsigned char b) = 0;
    virtual void Move(unsigned char b) = 0;
    virtual unsigned char in() = 0;
    virtual void Clock() = 0;
    virtual void Fastout(unsigned char b) = 0;
    virtual void Strobe(unsigned char b) = 0;
    virtual unsigned char QuickBusy() = 0;
    virtual void SetINI() = 0;
    virtual unsigned char Busy() = 0;
    virtual void DataOut(unsigned char b) = 0;
    virtual void SetLptDelay(unsigned long n) = 0;
    virtual void SetBusyDelay(unsigned long n) = 0;
    virtual void StartKrnlOperation() = 0;
    virtual void EndKrnlOperation() = 0;
    virtual void SetLptAddress(unsigned short a) = 0;
};

// Direct port access through DRVInPortB / DRVSOutPortB: data = base, status = base + 1,
// control = base + 2.
class Basic95IO final : public Abstract_LPT_IO_Template {
public:
    explicit Basic95IO(uint16_t base);
    void Out(unsigned char b) override;
    void Move(unsigned char b) override;
    unsigned char in() override;
    void Clock() override;
    void Fastout(unsigned char b) override;
    void Strobe(unsigned char b) override;
    unsigned char QuickBusy() override;
    void SetINI() override;
    unsigned char Busy() override;
    void DataOut(unsigned char b) override;
    void SetLptDelay(unsigned long n) override { mLptDelay = static_cast<uint32_t>(n); }
    void SetBusyDelay(unsigned long n) override { mBusyDelay = static_cast<uint16_t>(n); }
    void StartKrnlOperation() override {}
    void EndKrnlOperation() override {}
    void SetLptAddress(unsigned short a) override { mBase = a; }

    uint32_t GetLptDelay() const { return mLptDelay; }
    uint16_t GetBusyDelay() const { return mBusyDelay; }
    uint16_t GetBase() const { return mBase; }

private:
    uint8_t Data() const;
    uint8_t Control() const;

    uint32_t mLptDelay = 0;
    uint16_t mBusyDelay = 0;
    uint16_t mBase;
};

// Kernel-driver back-end: primitives queued as command codes in the driver object's buffer.
class tBasicLinuxIO final : public Abstract_LPT_IO_Template {
public:
    tBasicLinuxIO();
    ~tBasicLinuxIO() override;
    tBasicLinuxIO(const tBasicLinuxIO&) = delete;
    tBasicLinuxIO& operator=(const tBasicLinuxIO&) = delete;

    void Out(unsigned char b) override;
    void Move(unsigned char b) override;
    unsigned char in() override;
    void Clock() override;
    void Fastout(unsigned char b) override;
    void Strobe(unsigned char b) override;
    unsigned char QuickBusy() override;
    void SetINI() override;
    unsigned char Busy() override;
    void DataOut(unsigned char b) override;
    void SetLptDelay(unsigned long n) override;
    void SetBusyDelay(unsigned long n) override;
    void StartKrnlOperation() override;
    void EndKrnlOperation() override;
    void SetLptAddress(unsigned short a) override;

    tQRNBasicIO_LPT* Driver() { return mIO; }

private:
    unsigned char Read(quarndrv::Code code);

    tQRNBasicIO_LPT* mIO;
};

// Picks the back-end from KH when made; base of InterfaceHdw.
class GenericBasicIo {
public:
    GenericBasicIo();
    ~GenericBasicIo();
    GenericBasicIo(const GenericBasicIo&) = delete;
    GenericBasicIo& operator=(const GenericBasicIo&) = delete;

    void Out(unsigned char b) { mBackEnd->Out(b); }
    void Move(unsigned char b) { mBackEnd->Move(b); }
    unsigned char in() { return mBackEnd->in() & 0xFF; }
    void Clock() { mBackEnd->Clock(); }
    void Fastout(unsigned char b) { mBackEnd->Fastout(b); }
    void Strobe(unsigned char b) { mBackEnd->Strobe(b); }
    unsigned char QuickBusy() { return mBackEnd->QuickBusy() & 0xFF; }
    void SetINI() { mBackEnd->SetINI(); }
    unsigned char Busy() { return mBackEnd->Busy() & 0xFF; }
    void DataOut(unsigned char b)
    {
        if (mQueue != nullptr)
            mQueue->queue(quarndrv::kDataOut, b);
        else
            mBackEnd->DataOut(b);
    }
    void SetLptDelay(unsigned long n) { mBackEnd->SetLptDelay(n); }
    void SetBusyDelay(unsigned long n) { mBackEnd->SetBusyDelay(n); }
    void StartKrnlOperation() { mBackEnd->StartKrnlOperation(); }
    void EndKrnlOperation() { mBackEnd->EndKrnlOperation(); }
    void SetBusyTimeOutCount(unsigned long n) { mBusyTimeOutCount = static_cast<uint32_t>(n); }
    unsigned long GetBusyTimeOutCount() const { return mBusyTimeOutCount; }

    Abstract_LPT_IO_Template* BackEnd() { return mBackEnd; }
    bool KernelMode() const { return mKernel; }

private:
    uint32_t mBusyTimeOutCount;
    Abstract_LPT_IO_Template* mBackEnd;
    // The kernel back-end's driver object (null in direct-port mode): a data byte is queued on
    // it as tBasicLinuxIO::DataOut queues it.
    tQRNBasicIO* mQueue = nullptr;
    bool mKernel;
};

// Stateless handle on the driver object in KH: queue codes, read return words, execute.
class CmdBufHandle {
public:
    void SetFktNrAndArg(quarndrv::Code code, unsigned long argument)
    {
        if (KH.aIO == nullptr)
            return NoDriver();
        KH.aIO->queue(code, argument);
    }
    void SetLastCmd();
    unsigned long GetRetVal(int i);
    void EndKrnlOperation();
    // Executes with the delays of InterfaceDat; false when the buffer did not run cleanly
    // (no device, request refused, driver error flag), which is recorded as error 2022.
    bool GoToKernelMode();
    // Executes as it stands; failures recorded like GoToKernelMode.
    bool Execute();
    void SetLptAddress(unsigned long a);
    void SetLptDelay(unsigned long n);
    void SetBusyDelay(unsigned long n);
    void SetBusyTimeOutCount(unsigned long n);
    void CheckUsedCmdBufferSize() {}
    void SetInterfaceStatusToCmdBuf(GenericInterfaceHdw* hdw);
    void ReadInterfaceStatusFromCmdBuf(GenericInterfaceHdw* hdw);
    // Whether the last execution through this handle ran cleanly, together with the automatic
    // runs of the driver object since the one before.
    bool LastExecutionOk() const { return mLastOk; }
    // Executions that did not run cleanly so far; a read made while it rose is not valid.
    uint32_t FailedExecutions() const { return mFailures; }

private:
    static void NoDriver();

    bool mLastOk = true;
    uint32_t mFailures = 0;
};

extern CmdBufHandle CBH;

// Bracket programmer-line changes that must run together (kernel-driver mode only).
void Disable();
void Enable();
