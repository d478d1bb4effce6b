// Ready-wait methods of the universal algorithm, chosen by code for program and erase steps.
#include "HdwTiming.h"
#include "Q3UClass.h"

template <class Prepare, class PollOnce, class CleanUp>
short Q3UClass::PollFrame(unsigned long p, Prepare prepare, PollOnce poll, CleanUp cleanUp)
{
    if (p != 0)
        ShortDelay(p);
    prepare();
    StopClock.Start();
    short result = -1;
    for (;;) {
        if (StopClock.End() > kUcWaitTimeOutMs || Cancel() != 0)
            break;
        const int r = poll();
        if (r > 0) {
            result = 0;
            break;
        }
        if (r < 0)
            break;
    }
    cleanUp();
    return result;
}

short Q3UClass::wait_for_READY_Null(unsigned long, unsigned short) { return 0; }

short Q3UClass::wait_for_READY_Timing(unsigned long p, unsigned short)
{
    if (p != 0)
        ShortDelay(p);
    return 0;
}

short Q3UClass::wait_for_READY_PollingBit7(unsigned long p, unsigned short d)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p, [&] { api->Reset_Cel(); },
        [&] {
            api->Reset_Oel();
            const unsigned b = api->ReadEpromData() & 0x80;
            api->Set_Oel();
            return b == (d & 0x80u) ? 1 : 0;
        },
        [&] { api->Set_Cel(); });
}

short Q3UClass::wait_for_READY_PollingBit7Q5(unsigned long p, unsigned short d)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p, [&] { api->Reset_Cel(); },
        [&] {
            api->Reset_Oel();
            const unsigned s = api->ReadEpromData() & 0xFF;
            if ((s & 0x80) == (d & 0x80u)) {
                api->Set_Oel();
                return 1;
            }
            if (s & 0x20) {
                // DQ5: time limit exceeded inside the device; one more read decides.
                const unsigned again = api->ReadEpromData() & 0x80;
                api->Set_Oel();
                return again == (d & 0x80u) ? 1 : -1;
            }
            api->Set_Oel();
            return 0;
        },
        [&] { api->Set_Cel(); });
}

short Q3UClass::wait_for_READY_PollingBit7Hard(unsigned long p, unsigned short d)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p,
        [&] {
            api->SetReadbackChannel(2);
            api->Reset_Cel();
        },
        [&] {
            api->Reset_Oel();
            const bool ready = api->Busy() == (d & 0x80u);
            api->Set_Oel();
            return ready ? 1 : 0;
        },
        [&] { api->Set_Cel(); });
}

short Q3UClass::wait_for_READY_PollingBit7Hard_CEToggle(unsigned long p, unsigned short d)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p, [&] { api->SetReadbackChannel(2); },
        [&] {
            api->Reset_Cel();
            api->Reset_Oel();
            const bool ready = api->Busy() == (d & 0x80u);
            api->Set_Oel();
            api->Set_Cel();
            return ready ? 1 : 0;
        },
        [] {});
}

short Q3UClass::wait_for_READY_PollingData(unsigned long p, unsigned short d)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p, [&] { api->Reset_Cel(); },
        [&] {
            api->Reset_Oel();
            const bool ready = (api->ReadEpromData() & 0xFFu) == d;
            api->Set_Oel();
            return ready ? 1 : 0;
        },
        [&] { api->Set_Cel(); });
}

short Q3UClass::wait_for_READY_PollingDataHard(unsigned long p, unsigned short)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p,
        [&] {
            api->SetReadbackChannel(0);
            api->Reset_Cel();
        },
        [&] {
            api->Reset_Oel();
            const bool ready = api->Busy() != 0;
            api->Set_Oel();
            return ready ? 1 : 0;
        },
        [&] { api->Set_Cel(); });
}

short Q3UClass::wait_for_READY_PollingDataHard_CEToggle(unsigned long p, unsigned short)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p, [&] { api->SetReadbackChannel(0); },
        [&] {
            api->Reset_Cel();
            api->Reset_Oel();
            const bool ready = api->Busy() != 0;
            api->Set_Oel();
            api->Set_Cel();
            return ready ? 1 : 0;
        },
        [] {});
}

short Q3UClass::wait_for_READY_ToggleBit6(unsigned long p, unsigned short)
{
    HDWAPI1* api = Api();
    return PollFrame(
        p,
        [&] {
            api->Reset_Cel();
            api->Reset_Oel();
            m_PrevRead = api->ReadEpromData() & 0xFF;
            api->Set_Oel();
        },
        [&] {
            api->Reset_Oel();
            const unsigned short current = api->ReadEpromData() & 0xFF;
            api->Set_Oel();
            const bool ready = (m_PrevRead & 0x40) == (current & 0x40);
            m_PrevRead = current;
            return ready ? 1 : 0;
        },
        [&] { api->Set_Cel(); });
}

short Q3UClass::wait_for_READY_RegStatus(unsigned long p, unsigned short)
{
    HDWAPI1* api = Api();
    m_LastStatus = 0;
    const short r = PollFrame(
        p, [&] { api->Reset_Cel(); },
        [&] {
            api->Reset_Oel();
            m_LastStatus = api->ReadEpromData() & 0xFF;
            api->Set_Oel();
            return (m_LastStatus & 0x80) ? 1 : 0;
        },
        [&] { api->Set_Cel(); });
    return (r == 0 && (m_LastStatus & 0x38) == 0) ? short(0) : short(-1);
}

short Q3UClass::wait_for_READY_VerifyDataHard(unsigned long p, unsigned short d)
{
    HDWAPI1* api = Api();
    if (p != 0)
        ShortDelay(p);
    WriteCommand(0xC0);
    api->LoadDataReg(d);
    ShortDelay(6);
    api->SetReadbackChannel(0);
    api->Reset_Cel();
    api->Reset_Oel();
    const unsigned char equal = api->Busy();
    api->Set_Oel();
    api->Set_Cel();
    return equal != 0 ? 0 : -1;
}
