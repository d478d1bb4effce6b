// Word primitives and the array operations of the universal algorithm.
#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "Q3UClass.h"

namespace {

constexpr uint32_t kDeviceCodeGndTrick = 0x10020F1;
constexpr uint32_t kDeviceCodeVccTrick = 0x10022F1;
constexpr unsigned long kLongPulseUs = 130999;
constexpr unsigned long kCurrentAddress = 0xFFFFFFFFul;

unsigned long DummyAddress(unsigned long a) { return a == 0x7FFFF ? 0x7FFFE : 0x7FFFF; }

} // namespace

// ---- primitives ------------------------------------------------------------------

unsigned short Q3UClass::ReadDataWord()
{
    HDWAPI1* api = Api();
    api->Reset_Cel();
    if (m_pCfg->DeviceCode == kDeviceCodeVccTrick) {
        api->VccTrick_VccOff();
        api->Reset_Oel();
        api->VccTrick_VccOn();
    } else {
        api->Reset_Oel();
    }
    const unsigned short r = api->ReadEpromData();
    api->Set_Oel();
    api->Set_Cel();
    return r;
}

unsigned short Q3UClass::ReadDataWord(unsigned long a)
{
    Api()->SetAdress(a | m_SetupAddr);
    return ReadDataWord();
}

unsigned short Q3UClass::ReadDataByte(unsigned long a) { return ReadDataWord(a) & 0xFF; }

unsigned short Q3UClass::ReadDataWord_ST(unsigned long a)
{
    HDWAPI1* api = Api();
    api->Reset_Cel();
    api->SetAdress(DummyAddress(a) | m_SetupAddr);
    api->Reset_Oel();
    api->Set_Oel();
    api->Set_Cel();
    return ReadDataWord(a);
}

short Q3UClass::WriteDataWord(unsigned long a, unsigned short d)
{
    Api()->SetAdress(a | m_SetupAddr);
    Api()->LoadDataReg(d);
    Api()->SetEndo();
    Api()->Reset_Cel();
    ProgrImpulse();
    Api()->Set_Cel();
    Api()->ResetEndo();
    return 0;
}

short Q3UClass::WriteDataByte(unsigned long a, unsigned char d) { return WriteDataWord(a, d); }

short Q3UClass::WriteCommand(unsigned char c)
{
    Api()->LoadDataReg(c);
    Api()->SetEndo();
    Api()->Reset_Cel();
    ProgrImpulse();
    Api()->Set_Cel();
    Api()->ResetEndo();
    return 0;
}

short Q3UClass::ProgrImpulse()
{
    m_Pulse.Pulse();
    return 0;
}

short Q3UClass::EraseImpulse()
{
    if (m_pCfg->ErasePreDelay != 0)
        ShortDelay(m_pCfg->ErasePreDelay);
    if (m_pCfg->ErasePulse > kLongPulseUs) {
        m_Pulse.PulseLong();
        if (m_pCfg->ErasePostDelay / 1000 != 0)
            cpu.delay(m_pCfg->ErasePostDelay / 1000);
    } else {
        m_Pulse.Pulse();
        if (m_pCfg->ErasePostDelay != 0)
            ShortDelay(m_pCfg->ErasePostDelay);
    }
    return 0;
}

void Q3UClass::RaiseVpp(uint32_t pins)
{
    Api()->AddPinVpp(pins);
    cpu.delay(120);
}

void Q3UClass::DropVpp()
{
    Api()->RepairVpp();
    cpu.delay(120);
}

// ---- region walk --------------------------------------------------------------------

template <class Decide, class Word, class After>
Q3UClass::WalkEnd Q3UClass::WalkRegions(Decide decide, Word word, After afterRegion, short& wordResult)
{
    for (unsigned i = 0; i < RegionCount(); ++i) {
        const UCRegion& region = m_pCfg->Regions[i];
        const unsigned long start = region.Start;
        const unsigned long end = start + region.Last;
        if (GetEpAdr() < start && ForceAdr(start) == 0)
            return WalkEnd::ForceFailed;
        switch (decide(i)) {
        case RegionStep::StepOver:
            while (GetEpAdr() <= end)
                if (SetNextAdr() == 0)
                    return WalkEnd::Finished;
            continue;
        case RegionStep::JumpOver:
            if (ForceAdr(end + 1) == 0)
                return WalkEnd::Finished;
            continue;
        case RegionStep::Words:
            break;
        }
        bool walkEnded = false;
        while (GetEpAdr() <= end) {
            if (Cancel() != 0) {
                ShowAdr(0, kCurrentAddress, 0);
                return WalkEnd::Cancelled;
            }
            ShowAdr(1, kCurrentAddress, 0);
            wordResult = word(GetEpAdr(), GetPufferAdr());
            if (wordResult != 0)
                return WalkEnd::WordFailed;
            if (SetNextAdr() == 0) {
                walkEnded = true;
                break;
            }
        }
        if (afterRegion(i) || walkEnded)
            return WalkEnd::Finished;
    }
    return WalkEnd::Finished;
}

// ---- read -----------------------------------------------------------------------------

short Q3UClass::ReadAll(bool dummyAccess)
{
    if (m_Buffer == nullptr || SetNextAdr() == 0)
        return -1;
    Api()->SetDeviceMode(ModeString(0).data());
    // The range's words that no region holds read as the erased value.
    for (unsigned long p = GetBufferStart(); p <= GetBufferEnd(); ++p)
        m_Buffer[p] = static_cast<unsigned char>(
            m_pCfg->DataWidth == 16 && (p - GetBufferStart()) % 2 != 0 ? m_pCfg->ErasedValue >> 8 : m_pCfg->ErasedValue);
    short failed = 0;
    const WalkEnd end = WalkRegions([](unsigned) { return RegionStep::Words; },
                                    [&](unsigned long a, unsigned long p) -> short {
                                        const unsigned short w = dummyAccess ? ReadDataWord_ST(a) : ReadDataWord(a);
                                        m_Buffer[p] = static_cast<unsigned char>(w & 0xFF);
                                        if (m_pCfg->DataWidth == 16 && p + 1 <= GetBufferEnd())
                                            m_Buffer[p + 1] = static_cast<unsigned char>(w >> 8);
                                        return 0;
                                    },
                                    [](unsigned) { return false; }, failed);
    if (end == WalkEnd::ForceFailed)
        return 0;
    if (end == WalkEnd::Cancelled)
        return -1;
    m_pCfg->SelectedOptions = (m_pCfg->SelectedOptions & ~0x40E0u) | m_IdentFlags;
    m_pCfg->ProtectStatus = m_ProtectMask;
    return 0;
}

short Q3UClass::ReadArray() { return ReadAll(false); }

short Q3UClass::ReadArray_ST() { return ReadAll(true); }

// ---- program ----------------------------------------------------------------------------

short Q3UClass::ProgrArray()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((c.SelectedOptions & 1) == 0)
        return 0;
    // A script of an action without a buffer (erase, blank check) has nothing to program.
    if (m_Buffer == nullptr)
        return -1;
    if (ErrorInfo.ErrWord != 0 && ErrorInfo.ErrAddr >= c.LastAddr)
        return 0;
    if (ErrorInfo.BatchSub != 0) {
        // The resume position is a buffer address; the walk moves by device addresses.
        if (SetNextAdr() == 0 || ForceAdr(DeviceAddressOf(ErrorInfo.BatchSub)) == 0) {
            SetEpNumber(m_StartEpNumber);
            return 0;
        }
    }
    if (c.DeviceFlags & 0x200) {
        ShutDown();
        Setup(0);
        short r = BCheckArray();
        ShutDown();
        if (r != 0) {
            ErrorInfo.ErrAddr = 0xFFFFFFFFu;
            ErrorInfo.ErrCode = 0;
            Setup(1);
            EraseArray();
            ShutDown();
            SetEpNumber(m_StartEpNumber);
            Setup(0);
            r = BCheckArray();
            ShutDown();
            if (r != 0) {
                ErrorInfo.ErrKind = kErrKindUcNotBlank;
                ErrorInfo.ErrCode = kErrUcNotBlankAfterErase;
                return r;
            }
        }
        Setup(2);
    }
    if (ErrorInfo.BatchSub == 0 && SetNextAdr() == 0)
        return -1;
    SetActionText(kMsgUcProgram);
    Api()->SetDeviceMode(ModeString(1).data());
    m_Pulse.SetImpulseLength(c.CmdPulse);
    m_StartEpNumber = GetEpNumber();
    const UCCmdRec* prefix = CommandList(1);
    bool raised = false;
    unsigned long lastBuffer = GetPufferAdr();
    short failed = 0;
    const auto decide = [&](unsigned i) {
        const uint32_t flags = c.Regions[i].Attr;
        const bool bootBlock = (flags & 0x80) && (m_IdentFlags & 0x80);
        const bool protectedSector = (flags & 0x800) && (m_ProtectMask & (1u << i));
        if (bootBlock) {
            if (c.SelectedOptions & 0x200) {
                RaiseVpp(c.ProtectVppPins);
                raised = true;
                return RegionStep::Words;
            }
            Q4ShowMessage(kMsgUcBootBlockNotProgrammed);
            m_SkipMask |= 1u << i;
            return RegionStep::StepOver;
        }
        if (protectedSector) {
            const bool capable = c.AvailOptions & 0x1000;
            const bool chosen = c.SelectedOptions & 0x1000;
            if (capable && !chosen) {
                Q4ShowMessage(kMsgUcSectorNotProgrammed);
                m_SkipMask |= 1u << i;
                return RegionStep::StepOver;
            }
            if (capable && chosen) {
                RaiseVpp(c.ProtectVppPins);
                raised = true;
                m_SkipMask = 0;
            }
        }
        return RegionStep::Words;
    };
    const auto word = [&](unsigned long a, unsigned long p) -> short {
        lastBuffer = p;
        const uint16_t d = BufWord(p);
        if (d == c.ErasedValue)
            return 0;
        const unsigned tries = c.ProgramTries == 0 ? 1u : c.ProgramTries;
        short r = -1;
        for (unsigned t = 0; t < tries; ++t) {
            Disable();
            for (unsigned k = 0; k < ListCount(prefix); ++k)
                WriteDataWord(prefix->Addr[k], prefix->Data[k]);
            WriteDataWord(a, d);
            Enable();
            r = (this->*m_ProgWait)(c.ProgramTime, d);
            if (r == 0)
                break;
        }
        if (r != 0)
            ShowAdr(0, kCurrentAddress, 0);
        return r;
    };
    const auto after = [&](unsigned) {
        if (raised)
            DropVpp();
        return m_ProgramDone != 0;
    };
    const WalkEnd end = WalkRegions(decide, word, after, failed);
    if (end == WalkEnd::ForceFailed) {
        if (raised)
            DropVpp();
        SetEpNumber(m_StartEpNumber);
        return 0;
    }
    if (end == WalkEnd::Finished) {
        SetEpNumber(m_StartEpNumber);
        m_ProgramDone = 1;
        return 0;
    }
    if (raised)
        DropVpp();
    const short r = end == WalkEnd::Cancelled ? short(-1) : failed;
    m_SavedErrCode = ErrorInfo.ErrCode;
    m_SavedErrKind = ErrorInfo.ErrKind;
    ErrorInfo.BatchSub = static_cast<uint32_t>(lastBuffer);
    ErrorInfo.ErrCode = 0;
    return r;
}

// ---- verify and blank check ----------------------------------------------------------------

short Q3UClass::VerifyAll(bool dummyAccess)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((c.SelectedOptions & 1) == 0)
        return 0;
    if (m_Buffer == nullptr)
        return -1;
    if (ErrorInfo.ErrWord != 0 && ErrorInfo.ErrAddr >= c.LastAddr)
        return 0;
    HDWAPI1* api = Api();
    SetActionText(kMsgUcVerify);
    api->SetReadbackChannel(0);
    api->SetDeviceMode(ModeString(0).data());
    if (SetNextAdr() == 0)
        return -1;
    ShowAdr(0, kCurrentAddress, 0);
    short failed = 0;
    const auto decide = [&](unsigned i) { return (m_SkipMask & (1u << i)) ? RegionStep::JumpOver : RegionStep::Words; };
    const auto word = [&](unsigned long a, unsigned long p) -> short {
        const uint16_t d = BufWord(p);
        if (dummyAccess) {
            api->Reset_Cel();
            api->LoadDataReg(d);
            api->SetAdress(DummyAddress(a) | m_SetupAddr);
            api->Reset_Oel();
            api->Set_Oel();
            api->SetAdress(a | m_SetupAddr);
            api->Reset_Oel();
        } else {
            api->SetAdress(a | m_SetupAddr);
            api->LoadDataReg(d);
            api->Reset_Cel();
            api->Reset_Oel();
            if (c.DeviceCode == kDeviceCodeGndTrick) {
                api->GndTrick_GndOff();
                api->GndTrick_GndOn();
            }
        }
        cpu.delay(0);
        const unsigned char equal = api->Busy();
        if (equal == 0)
            ShowAdr(0, kCurrentAddress, 0);
        api->Set_Oel();
        api->Set_Cel();
        if (equal != 0)
            return 0;
        m_SavedErrCode = ErrorInfo.ErrCode;
        m_SavedErrKind = ErrorInfo.ErrKind;
        ErrorInfo.BatchSub = static_cast<uint32_t>(p);
        ErrorInfo.ErrAddr = static_cast<uint32_t>(a);
        ErrorInfo.ErrUnit = kErrUnitDeviceWord;
        ErrorInfo.ErrExpected = d;
        ErrorInfo.ErrRead = dummyAccess ? ReadDataWord_ST(a) : ReadDataWord(a);
        ErrorInfo.ErrKind = 0;
        ErrorInfo.ErrCode = 1;
        ShowAdr(0, kCurrentAddress, 0);
        return -1;
    };
    const WalkEnd end = WalkRegions(
        decide, word, [](unsigned) { return false; }, failed);
    if (end == WalkEnd::ForceFailed && m_SkipMask != 0)
        SetEpNumber(m_StartEpNumber);
    if (end == WalkEnd::Cancelled)
        return -1;
    return end == WalkEnd::WordFailed ? failed : short(0);
}

short Q3UClass::VerifyArray() { return VerifyAll(false); }

short Q3UClass::VerifyArray_ST() { return VerifyAll(true); }

short Q3UClass::BCheckArray()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_StartEpNumber = GetEpNumber();
    SetActionText(kMsgUcBlankCheck);
    api->SetReadbackChannel(0);
    api->SetDeviceMode(ModeString(0).data());
    if (SetNextAdr() == 0)
        return -1;
    short failed = 0;
    bool steppedToEnd = false;
    const auto decide = [&](unsigned i) { return (m_SkipMask & (1u << i)) ? RegionStep::StepOver : RegionStep::Words; };
    const auto word = [&](unsigned long a, unsigned long) -> short {
        api->SetAdress(a | m_SetupAddr);
        api->LoadDataReg(c.ErasedValue);
        api->Reset_Cel();
        api->Reset_Oel();
        cpu.delay(0);
        const unsigned char equal = api->Busy();
        api->Set_Oel();
        api->Set_Cel();
        if (equal != 0)
            return 0;
        ErrorInfo.ErrAddr = static_cast<uint32_t>(a);
        ErrorInfo.ErrUnit = kErrUnitDeviceWord;
        ErrorInfo.ErrExpected = c.ErasedValue;
        ErrorInfo.ErrRead = ReadDataWord(a);
        ErrorInfo.ErrCode = 1;
        ErrorInfo.ErrKind = 0;
        ShowAdr(0, kCurrentAddress, 0);
        return -1;
    };
    const WalkEnd end = WalkRegions(
        decide, word, [](unsigned) { return false; }, failed);
    (void)steppedToEnd;
    if (end == WalkEnd::WordFailed || end == WalkEnd::Cancelled)
        return -1;
    if (end == WalkEnd::ForceFailed)
        return 0;
    SetEpNumber(m_StartEpNumber);
    return 0;
}

// ---- erase --------------------------------------------------------------------------------------

short Q3UClass::EraseArray()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    SetActionText(kMsgUcErase);
    api->SetAdress(m_SetupAddr);
    api->SetDeviceMode(ModeString(3).data());
    unsigned long eraseAddress = 0;
    bool raised = false;
    // Extra Vpp pins go back on every way out.
    struct Release {
        Q3UClass& self;
        bool& raised;
        ~Release()
        {
            if (raised)
                self.DropVpp();
        }
    } release{*this, raised};

    if (c.SelectedOptions & 0x200) {
        RaiseVpp(c.ProtectVppPins);
        raised = true;
    } else if (m_IdentFlags & 0x80) {
        for (unsigned i = 0; i < RegionCount(); ++i)
            if (c.Regions[i].Attr & 0x80) {
                Q4ShowMessage(kMsgUcBootBlockNotErased);
                m_SkipMask = 1u << i;
                break;
            }
        for (unsigned i = 0; i < RegionCount(); ++i)
            if ((c.Regions[i].Attr & 0x80) == 0) {
                eraseAddress = c.Regions[i].Start;
                break;
            }
    }
    if (c.AvailOptions & 0x800) {
        eraseAddress = RegionCount() > 0 ? c.Regions[0].Start : 0;
        if (m_ProtectMask != 0) {
            const uint32_t cap = c.AvailOptions, opt = c.SelectedOptions;
            const bool refuse =
                ((cap & 0x1000) && !(opt & 0x1000)) || ((cap & 0x2000) && !(opt & 0x2000)) || !(cap & 0x3000);
            if (refuse) {
                Q4ShowMessage(kMsgUcSectorsNotErased);
                m_SkipMask = m_ProtectMask;
                if ((m_ProtectMask & AllRegionsMask()) == AllRegionsMask())
                    return 0;
                for (unsigned i = 0; i < RegionCount(); ++i)
                    if ((m_ProtectMask & (1u << i)) == 0) {
                        eraseAddress = c.Regions[i].Start;
                        break;
                    }
            } else if ((cap & 0x1000) && (opt & 0x1000)) {
                RaiseVpp(c.ProtectVppPins);
                raised = true;
                m_SkipMask = 0;
            }
        }
    }
    if (c.EraseVppPins != 0) {
        RaiseVpp(c.EraseVppPins);
        raised = true;
    }
    const UCCmdRec* list = CommandList(3);
    const unsigned count = ListCount(list);
    short result = 0;
    if (c.DeviceFlags & 0x400) {
        m_Pulse.SetImpulseLength(c.CmdPulse);
        if (c.EraseBlockLast != 0) {
            // count - 1 set-up pairs, then the last data word at the block; no list, no step.
            if (count > 0) {
                const unsigned long firstStart = RegionCount() > 0 ? c.Regions[0].Start : 0;
                for (unsigned long s = firstStart; result == 0 && s < c.LastAddr; s += 1ul + c.EraseBlockLast) {
                    if (Cancel() != 0) {
                        result = -1;
                        break;
                    }
                    Disable();
                    for (unsigned k = 0; k + 1 < count; ++k)
                        WriteDataWord(list->Addr[k], list->Data[k]);
                    WriteDataWord(s, list->Data[count - 1]);
                    Enable();
                    api->LoadDataReg(c.ErasedValue);
                    result = (this->*m_EraseWait)(c.EraseTime, c.ErasedValue);
                    if (s + 1ul + c.EraseBlockLast <= s)
                        break;
                }
            }
        } else {
            for (unsigned i = 0; result == 0 && i < RegionCount(); ++i) {
                if (m_SkipMask & (1u << i))
                    continue;
                Disable();
                for (unsigned k = 0; k < count; ++k)
                    WriteDataWord(c.Regions[i].Start, list->Data[k]);
                Enable();
                result = (this->*m_EraseWait)(c.EraseTime, c.ErasedValue);
            }
        }
    } else {
        if (count > 0) {
            m_Pulse.SetImpulseLength(c.CmdPulse);
            Disable();
            for (unsigned k = 0; k < count; ++k)
                WriteDataWord(list->Addr[k], list->Data[k]);
            Enable();
            api->SetAdress(eraseAddress | m_SetupAddr);
        } else {
            m_Pulse.SetImpulseLength(c.ErasePulse);
            api->Reset_Cel();
            EraseImpulse();
            api->Set_Cel();
        }
        api->LoadDataReg(c.ErasedValue);
        result = (this->*m_EraseWait)(c.EraseTime, c.ErasedValue);
    }
    if (result != 0)
        ErrorInfo.ErrCode = 0;
    return result;
}

short Q3UClass::EraseArray_FF()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(c.CmdPulse);
    api->LoadDataReg(c.ErasedValue);
    for (unsigned long a = 0; a <= c.LastAddr; ++a) {
        if (Cancel() != 0) {
            ShowAdr(0, a, 0);
            return -1;
        }
        ShowAdr(1, a, 0);
        api->SetAdress(a | m_SetupAddr);
        api->SetEndo();
        api->Reset_Cel();
        short r = ProgrImpulse();
        api->Set_Cel();
        api->ResetEndo();
        if (r == 0)
            r = (this->*m_ProgWait)(c.ProgramTime, c.ErasedValue);
        if (r != 0) {
            ShowAdr(0, a, 0);
            return r;
        }
        if (a == 0xFFFFFFFFul)
            break;
    }
    return 0;
}

short Q3UClass::EraseArray_V2()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(c.CmdPulse);
    const UCCmdRec* prefix = CommandList(1);
    const UCCmdRec* erase = CommandList(3);
    const unsigned tries = c.ProgramTries == 0 ? 1u : c.ProgramTries;
    for (unsigned long a = 0; a <= c.LastAddr; ++a) {
        short r = -1;
        if (Cancel() == 0) {
            ShowAdr(1, a, 0);
            for (unsigned t = 0; t < tries; ++t) {
                Disable();
                for (unsigned k = 0; k < ListCount(prefix); ++k)
                    WriteCommand(static_cast<unsigned char>(prefix->Data[k]));
                WriteDataWord(a, 0);
                Enable();
                r = (this->*m_ProgWait)(c.ProgramTime, 0);
                if (r == 0)
                    break;
            }
        }
        if (r != 0) {
            ShowAdr(0, a, 0);
            return r;
        }
    }
    unsigned long a = 0;
    const unsigned maxPasses = c.EraseTries == 0 ? 1u : c.EraseTries;
    for (unsigned passes = 0; passes < maxPasses;) {
        Disable();
        for (unsigned k = 0; k < ListCount(erase); ++k)
            WriteCommand(static_cast<unsigned char>(erase->Data[k]));
        Enable();
        cpu.delay(20);
        ++passes;
        api->SetReadbackChannel(0);
        for (;;) {
            if (a > c.LastAddr)
                return 0;
            if (Cancel() != 0) {
                ShowAdr(0, a, 0);
                return -1;
            }
            ShowAdr(1, a, 0);
            api->SetAdress(a | m_SetupAddr);
            WriteCommand(0xA0);
            ShortDelay(6);
            api->LoadDataReg(c.ErasedValue);
            api->Reset_Cel();
            api->Reset_Oel();
            const unsigned char equal = api->Busy();
            api->Set_Oel();
            api->Set_Cel();
            if (equal == 0)
                break;
            ++a;
        }
    }
    ShowAdr(0, a, 0);
    return -1;
}
