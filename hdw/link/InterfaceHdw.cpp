#include "InterfaceHdw.h"

#include <cstring>

#include "HdwTiming.h"

InterfaceHdw::InterfaceHdw(DAT_TAG* dat) : mDat(dat) { SoftwareReset(); }

void InterfaceHdw::SoftwareReset()
{
    mInterfaceMode = 0;
    std::memset(mLatch, 0, sizeof(mLatch));
    mPgmState = 0;
}

void InterfaceHdw::SetReadbackChannel(unsigned char ch)
{
    mReadbackChannel = ch;
    SwitchInterfaceMode(0);
    DataOut(static_cast<unsigned char>(ch | 0x50));
}

unsigned char InterfaceHdw::GetLatch(int latch, int cell, int output) const
{
    if (latch < 1 || latch > 3 || cell < 0 || cell > 7 || output < 0 || output > 1)
        return 0;
    return mLatch[latch - 1][cell][output];
}

void InterfaceHdw::resetFPGA()
{
    Out(0xFF);
    Strobe(0);
    cpu.mdelay(2);
    Out(0);
    Strobe(1);
    EndKrnlOperation();
}

void InterfaceHdw::QuarnOn()
{
    Out(0x00);
    Out(0x80);
    Out(0x00);
    cpu.mdelay(40);
}

short InterfaceHdw::WaitForNotBusyClassic()
{
    uint32_t count = 0;
    for (;;) {
        const unsigned char busy = Busy();
        // A read that did not reach the programmer is no sign of a free line.
        if (KernelMode() && !CBH.LastExecutionOk())
            return 0;
        if (busy == 0)
            return 1;
        if (++count > GetBusyTimeOutCount())
            return 0;
    }
}

short InterfaceHdw::WaitForNotBusyKernel()
{
    CBH.SetBusyTimeOutCount(GetBusyTimeOutCount());
    CBH.SetFktNrAndArg(quarndrv::kWaitForNotBusy, 0);
    CBH.SetLastCmd();
    if (!CBH.GoToKernelMode())
        return 0;
    return static_cast<short>(CBH.GetRetVal(0) & 0xFFFF);
}
