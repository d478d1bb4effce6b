#include "BasicIo.h"

#include <cstdio>
#include <cstring>

#include "GenericInterfaceHdw.h"
#include "InterfaceDat.h"
#include "InterfaceHdw.h"
#include "PortIo.h"
#include "tQuarnCmdBuffer.h"

CmdBufHandle CBH;

// ---- direct port access ----

Basic95IO::Basic95IO(uint16_t base) : mBase(base) {}

uint8_t Basic95IO::Data() const { return static_cast<uint8_t>(DRVInPortB(mBase)); }
uint8_t Basic95IO::Control() const { return static_cast<uint8_t>(DRVInPortB(mBase + 2)); }

void Basic95IO::Out(unsigned char b) { DRVSOutPortB(mBase, b); }
void Basic95IO::Move(unsigned char b) { DRVSOutPortB(mBase, (Data() & 0x80) | b); }
unsigned char Basic95IO::in() { return Data(); }
void Basic95IO::Clock() { DRVSOutPortB(mBase, Data() ^ 0x80); }
void Basic95IO::Fastout(unsigned char b) { DRVSOutPortB(mBase, ((Data() ^ 0x80) & 0x80) | b); }
void Basic95IO::Strobe(unsigned char b) { DRVSOutPortB(mBase + 2, b | (Control() & 0xDE)); }

unsigned char Basic95IO::QuickBusy() { return static_cast<unsigned char>((DRVInPortB(mBase + 1) & 0x80) ^ 0x80); }

void Basic95IO::SetINI() { DRVSOutPortB(mBase + 2, (Control() | 4) & 0xDF); }

unsigned char Basic95IO::Busy()
{
    for (uint16_t i = 0; i < mBusyDelay; ++i)
        DRVInPortB(mBase + 1);
    return QuickBusy();
}

void Basic95IO::DataOut(unsigned char b)
{
    if (mLptDelay > 0) {
        for (uint32_t i = 0; i <= mLptDelay; ++i)
            Move(b);
        Clock();
    } else {
        Fastout(b);
    }
}

// ---- kernel driver ----

tBasicLinuxIO::tBasicLinuxIO() : mIO(new tQRNBasicIO_LPT())
{
    const bool ok = mIO->init();
    std::fprintf(stderr, "tBasicLinuxIO::tBasicLinuxIO() / result of init: %d.\n", ok ? 1 : 0);
    KH.aIO = mIO;
}

tBasicLinuxIO::~tBasicLinuxIO()
{
    delete mIO;
    KH.aIO = nullptr;
}

unsigned char tBasicLinuxIO::Read(quarndrv::Code code)
{
    CBH.SetFktNrAndArg(code, 0);
    CBH.SetLastCmd();
    if (!CBH.GoToKernelMode())
        return 0;
    return static_cast<unsigned char>(CBH.GetRetVal(0) & 0xFF);
}

void tBasicLinuxIO::Out(unsigned char b) { mIO->addInstruction(quarndrv::kOut, b); }
void tBasicLinuxIO::Move(unsigned char b) { mIO->addInstruction(quarndrv::kMove, b); }
unsigned char tBasicLinuxIO::in() { return Read(quarndrv::kIn); }
void tBasicLinuxIO::Clock() { mIO->addInstruction(quarndrv::kClock, 0); }
void tBasicLinuxIO::Fastout(unsigned char b) { mIO->addInstruction(quarndrv::kFastOut, b); }
void tBasicLinuxIO::Strobe(unsigned char b) { mIO->addInstruction(quarndrv::kStrobe, b); }
unsigned char tBasicLinuxIO::QuickBusy() { return Read(quarndrv::kQuickBusy); }
void tBasicLinuxIO::SetINI() { mIO->addInstruction(quarndrv::kSetIni, 0); }
unsigned char tBasicLinuxIO::Busy() { return Read(quarndrv::kBusy); }
void tBasicLinuxIO::DataOut(unsigned char b) { mIO->addInstruction(quarndrv::kDataOut, b); }
void tBasicLinuxIO::SetLptDelay(unsigned long n) { mIO->configureLPTDelay(n); }
void tBasicLinuxIO::SetBusyDelay(unsigned long n) { mIO->configureLPTBusyDelay(n); }
void tBasicLinuxIO::StartKrnlOperation() { CBH.Execute(); }
void tBasicLinuxIO::EndKrnlOperation() { CBH.Execute(); }
void tBasicLinuxIO::SetLptAddress(unsigned short a) { mIO->setBasePortAdr(a); }

// ---- selector ----

GenericBasicIo::GenericBasicIo() : mBusyTimeOutCount(5000000), mKernel(KH.KernelMode != 0)
{
    if (mKernel) {
        auto* kernelIo = new tBasicLinuxIO();
        mBackEnd = kernelIo;
        mQueue = kernelIo->Driver();
    } else
        mBackEnd = new Basic95IO(InterfaceDat.PortAdr);
}

GenericBasicIo::~GenericBasicIo() { delete mBackEnd; }

// ---- command-buffer handle ----

void CmdBufHandle::NoDriver() { std::fputs("!!!!!!!!!! no aIO !!!!!!!!! \n", stderr); }

void CmdBufHandle::SetLastCmd()
{
    if (KH.aIO)
        KH.aIO->lastCmd();
}

unsigned long CmdBufHandle::GetRetVal(int i)
{
    if (!KH.aIO || i < 0 || i >= quarndrv::kReturnWords)
        return 0;
    return KH.aIO->getReturnBuffer()[i];
}

void CmdBufHandle::EndKrnlOperation()
{
    SetLastCmd();
    GoToKernelMode();
}

bool CmdBufHandle::Execute()
{
    if (!KH.aIO) {
        mLastOk = false;
        ++mFailures;
        return false;
    }
    const bool ran = KH.aIO->executeBuffer();
    const uint32_t flag = KH.aIO->getErrorFlag();
    // An automatic run that failed since the last execution was recorded when it happened.
    const bool flushFailed = KH.aIO->takeFlushFailure();
    if (!ran || flag != 0)
        ErrFkt(2022);
    mLastOk = ran && flag == 0 && !flushFailed;
    if (!mLastOk)
        ++mFailures;
    return mLastOk;
}

bool CmdBufHandle::GoToKernelMode()
{
    if (!KH.aIO) {
        mLastOk = false;
        ++mFailures;
        return false;
    }
    quarndrv::StateArea* state = KH.aIO->getStateBuffer();
    // A negative delay (bad settings) would make the driver repeat for ever: 0 instead.
    state->lptDelay = InterfaceDat.LptDelay > 0 ? static_cast<uint32_t>(InterfaceDat.LptDelay) : 0;
    state->busyDelay = InterfaceDat.BusyDelay > 0 ? static_cast<uint32_t>(InterfaceDat.BusyDelay) : 0;
    const bool ok = Execute();
    InterfaceDat.LptDelay = static_cast<int16_t>(state->lptDelay);
    InterfaceDat.BusyDelay = static_cast<int16_t>(state->busyDelay);
    return ok;
}

void CmdBufHandle::SetLptAddress(unsigned long a)
{
    std::fprintf(stderr, "SetLPTAddress (%lx).\n", a);
    if (KH.aIO)
        KH.aIO->setBasePortAdr(static_cast<int>(a));
}

void CmdBufHandle::SetLptDelay(unsigned long n)
{
    if (KH.aIO)
        KH.aIO->configureLPTDelay(n);
}

void CmdBufHandle::SetBusyDelay(unsigned long n)
{
    if (KH.aIO)
        KH.aIO->configureLPTBusyDelay(n);
}

void CmdBufHandle::SetBusyTimeOutCount(unsigned long n)
{
    if (KH.aIO)
        KH.aIO->configureLPTBusyTimeOutCount(n);
}

void CmdBufHandle::SetInterfaceStatusToCmdBuf(GenericInterfaceHdw*)
{
    InterfaceHdw* shared = GenericInterfaceHdw::lpinterfacehdw;
    if (!KH.aIO || !shared)
        return;
    quarndrv::StateArea* state = KH.aIO->getStateBuffer();
    std::memcpy(&state->l1, shared->LatchImage(1), sizeof(state->l1));
    std::memcpy(&state->l2, shared->LatchImage(2), sizeof(state->l2));
    state->interfaceMode = shared->GetInterfaceMode();
}

void CmdBufHandle::ReadInterfaceStatusFromCmdBuf(GenericInterfaceHdw*)
{
    InterfaceHdw* shared = GenericInterfaceHdw::lpinterfacehdw;
    if (!KH.aIO || !shared)
        return;
    const quarndrv::StateArea* state = KH.aIO->getStateBuffer();
    std::memcpy(shared->LatchImage(1), &state->l1, sizeof(state->l1));
    std::memcpy(shared->LatchImage(2), &state->l2, sizeof(state->l2));
    shared->SetInterfaceModeImage(state->interfaceMode);
}

void Disable()
{
    if (!KH.KernelMode)
        return;
    CBH.EndKrnlOperation();
    CBH.SetFktNrAndArg(quarndrv::kDisable, 0);
}

void Enable()
{
    if (!KH.KernelMode)
        return;
    CBH.SetFktNrAndArg(quarndrv::kEnable, 0);
}
