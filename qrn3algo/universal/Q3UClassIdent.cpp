// Identification, boot-block and sector protection operations of the universal algorithm.
#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "Q3UClass.h"

namespace {

// Fixed pin words: pins 7 and 9, pin 7, pins 31 and 20, pin 31.
constexpr uint32_t kPins7And9 = 583;
constexpr uint32_t kPin7 = 7;
constexpr uint32_t kPins31And20 = 1311;
constexpr uint32_t kPin31 = 31;
constexpr int kProtectAttempts = 25;
constexpr int kMxProtectAttempts = 100;
constexpr int kUnprotectPasses = 1000;
constexpr int kEonUnprotectPasses = 10;

} // namespace

short Q3UClass::IdMismatchEntry(uint32_t expected, uint32_t read, uint16_t kind, bool clearCheck)
{
    if (m_CheckId == 0)
        return 0;
    ErrorInfo.ErrExpected = expected;
    ErrorInfo.ErrRead = read;
    ErrorInfo.ErrKind = kind;
    ErrorInfo.ErrCode = 1;
    if (clearCheck)
        m_CheckId = 0;
    return -1;
}

short Q3UClass::IdCheck(uint32_t expected, uint32_t read, uint16_t kind, bool clearCheck)
{
    return read != expected ? IdMismatchEntry(expected, read, kind, clearCheck) : 0;
}

void Q3UClass::WriteIdEntry(bool words, bool withSetupAddr)
{
    const UCCmdRec* list = CommandList(8);
    for (unsigned k = 0; k < ListCount(list); ++k) {
        const unsigned long a = withSetupAddr ? (list->Addr[k] | m_SetupAddr) : list->Addr[k];
        if (words)
            WriteDataWord(a, list->Data[k]);
        else
            WriteDataByte(a, static_cast<unsigned char>(list->Data[k]));
    }
}

// ---- identification ------------------------------------------------------------------

short Q3UClass::ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    WriteIdEntry(false);
    const unsigned n = c.IdByteCount > 4 ? 4u : c.IdByteCount;
    uint32_t id = 0;
    for (unsigned j = 0; j < n; ++j)
        id = (id << 8) | ReadDataByte(c.IdAddr[j]);
    cpu.delay(0);
    ShowDeviceID(id, static_cast<short>(n));
    if (const short r = IdCheck(c.DeviceCode & 0xFFFF, id, 2, true); r != 0)
        return r;
    if (c.DeviceFlags & 0x800) {
        m_IdentFlags = 0x80;
    } else if (c.AvailOptions & 0x80) {
        m_IdentFlags = (ReadDataByte(c.BootStatusAddr | m_SetupAddr) & 1) ? 0x80u : 0u;
    } else if (c.AvailOptions & 0x800) {
        for (unsigned i = 0; i < RegionCount(); ++i)
            if (ReadDataByte(c.Regions[i].Start | 2) & 1)
                m_ProtectMask |= 1u << i;
    }
    if (c.IdResetCmd != 0) {
        WriteDataByte(0, c.IdResetCmd);
        cpu.delay(0);
    }
    return 0;
}

short Q3UClass::AT49F001_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    WriteIdEntry(false);
    cpu.delay(0);
    const uint32_t id = (ReadDataByte(0) << 8) | ReadDataByte(1);
    ShowDeviceID(id, 2);
    short r = 0;
    if (id != (c.DeviceCode & 0xFFFF)) {
        r = IdMismatchEntry(c.DeviceCode & 0xFFFF, id, 2, true);
    } else {
        for (unsigned i = 0; i < RegionCount(); ++i)
            if (c.Regions[i].Attr & 0x80) {
                if (ReadDataByte(c.Regions[i].Start | 2) & 1)
                    m_IdentFlags = 0x80;
                break;
            }
    }
    WriteDataByte(0, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::V29C5100x_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    WriteIdEntry(true);
    const uint32_t id = (ReadDataWord(0) << 8) | ReadDataWord(1);
    ShowDeviceID(id, 2);
    if (const short r = IdCheck(c.DeviceCode, id, 1, false); r != 0)
        return r;
    // Boot-block status address by the device byte: high nibble 0 the small parts (0xC002),
    // 0xA the large parts with their boot block at the top of 256K (0x3C002), else address 0.
    const uint32_t high = id & 0xF0;
    const unsigned long status = high == 0 ? 0xC002ul : (high == 0xA0 ? 0x3C002ul : 0ul);
    if (ReadDataWord(status) == 1)
        m_IdentFlags = 0x80;
    WriteDataWord(0, 0xF0);
    return 0;
}

short Q3UClass::AM29Fx00_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    WriteIdEntry(true);
    const uint32_t id = (ReadDataWord(0) << 8) | ReadDataWord(2);
    ShowDeviceID(id, 2);
    if (const short r = IdCheck(c.DeviceCode, id, 2, true); r != 0)
        return r;
    for (unsigned i = 0; i < RegionCount(); ++i)
        m_ProtectMask |= static_cast<uint32_t>(ReadDataWord(c.Regions[i].Start | 4) & 1) << i;
    WriteDataWord(0, 0xF0);
    return 0;
}

short Q3UClass::MX29F040_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(c.CmdPulse);
    Disable();
    WriteIdEntry(false);
    Enable();
    cpu.delay(0);
    api->Reset_Cel();
    const auto readAt = [&](unsigned long a) {
        api->SetAdress(a);
        api->Reset_Oel();
        const unsigned v = api->ReadEpromData() & 0xFF;
        api->Set_Oel();
        return v;
    };
    uint32_t id = (readAt(m_SetupAddr) << 8) | readAt(m_SetupAddr | 1);
    readAt(m_SetupAddr | 3);
    if (id == (c.DeviceCode & 0xFFFF))
        id = c.DeviceCode;
    ShowDeviceID(id, 2);
    if (id != c.DeviceCode) {
        api->Set_Cel();
        const short r = IdMismatchEntry(c.DeviceCode, id, 2, true);
        if (r != 0)
            return r;
        api->Reset_Cel();
    }
    for (unsigned i = 0; i < RegionCount(); ++i)
        if (readAt(m_SetupAddr | 2 | c.Regions[i].Start) & 1)
            m_ProtectMask |= 1u << i;
    api->Set_Cel();
    WriteDataByte(0, 0xF0);
    cpu.delay(0);
    return 0;
}

short Q3UClass::I28F010_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(c.CmdPulse);
    Disable();
    WriteCommand(0x90);
    cpu.delay(0);
    Enable();
    api->Reset_Cel();
    const auto readAt = [&](unsigned long a) {
        api->SetAdress(a);
        api->Reset_Oel();
        const unsigned v = api->ReadEpromData() & 0xFF;
        api->Set_Oel();
        return v;
    };
    const uint32_t id = (readAt(m_SetupAddr) << 8) | readAt(m_SetupAddr | 1);
    api->Set_Cel();
    WriteCommand(0xFF);
    WriteCommand(0xFF);
    cpu.delay(0);
    ShowDeviceID(id, 2);
    const short r = IdCheck(c.DeviceCode, id, 2, true);
    m_CheckId = 0;
    return r;
}

short Q3UClass::MB90Fx00_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    WriteIdEntry(true, true);
    for (unsigned i = 0; i < RegionCount(); ++i)
        m_ProtectMask |= static_cast<uint32_t>(ReadDataWord(m_SetupAddr | 4 | c.Regions[i].Start) & 1) << i;
    WriteDataWord(0x70000, 0xF0);
    return 0;
}

short Q3UClass::PA28F200BX_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    WriteIdEntry(false);
    const uint32_t id = (ReadDataByte(0) << 8) | ReadDataByte(2);
    ShowDeviceID(id, 2);
    if (const short r = IdCheck(c.DeviceCode & 0xFFFF, id, 2, true); r != 0)
        return r;
    m_IdentFlags = 0x80;
    WriteDataByte(0, 0xFF);
    return 0;
}

short Q3UClass::TS87C51_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    Api()->SetDeviceMode(ModeString(8).data());
    const uint32_t id = (static_cast<uint32_t>(ReadDataByte(0x30)) << 24) | (ReadDataByte(0x31) << 16) |
                        (ReadDataByte(0x60) << 8) | ReadDataByte(0x61);
    ShowDeviceID(id, 4);
    if (const short r = IdCheck(c.DeviceCode, id >> 8, 2, true); r != 0)
        return r;
    m_IdentFlags = 0;
    return 0;
}

short Q3UClass::C505_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    Api()->SetDeviceMode(ModeString(8).data());
    const uint32_t id = (ReadDataByte(0xFC) << 16) | (ReadDataByte(0xFD) << 8) | ReadDataByte(0xFE);
    ShowDeviceID(id, 3);
    if (const short r = IdCheck(c.DeviceCode, id >> 8, 2, true); r != 0)
        return r;
    m_IdentFlags = 0;
    return 0;
}

short Q3UClass::SST89C5x_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    Api()->SetDeviceMode(ModeString(8).data());
    const uint32_t id = (ReadDataByte(0x30) << 8) | ReadDataByte(0x31);
    ShowDeviceID(id, 2);
    if (const short r = IdCheck(c.DeviceCode, id, 2, true); r != 0)
        return r;
    m_IdentFlags = 0;
    return 0;
}

short Q3UClass::SST89F5x_ReadIdentData() { return SST89C5x_ReadIdentData(); }

short Q3UClass::P89C5x_ReadIdentData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    Api()->SetDeviceMode(ModeString(8).data());
    const uint32_t id = (ReadDataByte(0) << 8) | ReadDataByte(1);
    ShowDeviceID(id, 2);
    if (const short r = IdCheck(c.DeviceCode >> 8, id, 2, true); r != 0)
        return r;
    m_IdentFlags = 0;
    return 0;
}

// ---- boot-block protection --------------------------------------------------------------

short Q3UClass::ProtectBootBlock()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((m_IdentFlags & 0x80) || (c.SelectedOptions & 0x80) == 0)
        return 0;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    static constexpr struct {
        uint32_t a;
        uint16_t d;
    } kCycles[] = {{0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x80}, {0xAAAA, 0xAA}, {0x5554, 0x55}, {0xAAAA, 0x40}};
    for (const auto& cycle : kCycles)
        WriteDataWord(cycle.a, cycle.d);
    cpu.delay(1000);
    return 0;
}

short Q3UClass::AT49F001_WriteProtectBits()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((c.SelectedOptions & 0x80) == 0 || m_IdentFlags == 0x80)
        return 0;
    const UCCmdRec* list = CommandList(5);
    for (unsigned k = 0; k < ListCount(list); ++k)
        WriteDataByte(list->Addr[k], static_cast<unsigned char>(list->Data[k]));
    cpu.delay(1000);
    return 0;
}

short Q3UClass::V29C5100x_ProtectBootBlock()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    short result = 0;
    if ((m_IdentFlags & 0x80) == 0 && (c.SelectedOptions & 0x80) != 0) {
        m_Pulse.SetImpulseLength(100);
        api->SetAdress(m_SetupAddr | c.ProtectParam[2]);
        api->AddPinVpp(c.ProtectParam[0]);
        cpu.delay(0);
        api->Reset_Cel();
        const short r = ProgrImpulse();
        cpu.delay(1);
        api->Set_Cel();
        api->RepairVpp();
        cpu.delay(0);
        if (r == 0) {
            api->SetAdress(m_SetupAddr | c.ProtectParam[3]);
            api->AddPinVpp(c.ProtectParam[1]);
            cpu.delay(0);
            result = ReadDataWord() == 1 ? 0 : -1;
            api->RepairVpp();
            cpu.delay(1);
        }
    }
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return result;
}

short Q3UClass::V29C5100x_UnProtectBootBlock()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    short result = 0;
    if ((m_IdentFlags & 0x80) != 0 && (c.SelectedOptions & 0x400) != 0) {
        m_Pulse.SetImpulseLength(10000);
        api->SetAdress(m_SetupAddr | c.UnprotectParam[2]);
        api->AddPinVpp(c.UnprotectParam[0]);
        cpu.delay(0);
        const short r = ProgrImpulse();
        cpu.delay(1);
        api->RepairVpp();
        cpu.delay(0);
        if (r == 0) {
            api->SetAdress(m_SetupAddr | c.UnprotectParam[3]);
            api->AddPinVpp(c.UnprotectParam[1]);
            cpu.delay(0);
            result = ReadDataWord() != 0 ? -1 : 0;
            api->RepairVpp();
            cpu.delay(1);
            m_IdentFlags &= ~0x80u;
        }
    }
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return result;
}

// ---- sector protection by high voltage ------------------------------------------------------

template <class Attempt>
short Q3UClass::ProtectSelected(Attempt attempt, int limit)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if (c.ProtectStatus == 0 || (c.SelectedOptions & 0x800) == 0)
        return 0;
    int failures = 0;
    for (unsigned i = 0; i < RegionCount(); ++i) {
        const uint32_t bit = 1u << i;
        if ((c.ProtectStatus & bit) == 0 || (m_ProtectMask & bit) != 0)
            continue;
        for (;;) {
            if (attempt(c.Regions[i].Start))
                break;
            if (++failures >= limit)
                return -1;
        }
    }
    return 0;
}

short Q3UClass::HvProtect(bool amic, unsigned long pulse)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(pulse);
    const short r = ProtectSelected(
        [&](uint32_t start) {
            if (amic) {
                api->Reset_Cel();
                cpu.delay(3);
                api->SetAdress(m_SetupAddr | start | c.ProtectParam[2]);
                api->AddPinVpp(c.ProtectParam[0]);
                cpu.delay(5);
                ProgrImpulse();
                api->RepairVpp();
                cpu.delay(0);
                api->SetAdress(m_SetupAddr | start | c.ProtectParam[3]);
                api->AddPinVpp(c.ProtectParam[1]);
                cpu.delay(5);
            } else {
                api->SetAdress(m_SetupAddr | start | c.ProtectParam[2]);
                api->AddPinVpp(c.ProtectParam[0]);
                cpu.delay(0);
                api->Reset_Cel();
                cpu.delay(0);
                ProgrImpulse();
                cpu.delay(0);
                api->Set_Cel();
                api->RepairVpp();
                cpu.delay(0);
                api->SetAdress(m_SetupAddr | start | c.ProtectParam[3]);
                api->AddPinVpp(c.ProtectParam[1]);
                cpu.delay(0);
                api->Reset_Cel();
                cpu.delay(0);
            }
            api->Reset_Oel();
            const bool done = api->ReadEpromData() == 1;
            api->Set_Oel();
            api->Set_Cel();
            api->RepairVpp();
            cpu.delay(0);
            return done;
        },
        kProtectAttempts);
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::ProtectSectorsHV() { return HvProtect(false, 100); }

short Q3UClass::ProtectSectorsHV_AMIC() { return HvProtect(true, 110); }

short Q3UClass::AM29Fx00_ProtectSectors()
{
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(100);
    const short r = ProtectSelected(
        [&](uint32_t start) {
            api->SetAdress(m_SetupAddr | 0x404 | start);
            api->AddPinVpp(kPins31And20);
            cpu.delay(0);
            api->Reset_Cel();
            cpu.delay(0);
            ProgrImpulse();
            api->Set_Cel();
            api->RepairVpp();
            api->SetAdress(start | 0x404);
            api->AddPinVpp(kPin31);
            cpu.delay(0);
            api->Reset_Cel();
            cpu.delay(0);
            api->Reset_Oel();
            cpu.delay(0);
            const bool done = api->ReadEpromData() == 1;
            api->Set_Oel();
            api->Set_Cel();
            api->RepairVpp();
            return done;
        },
        kProtectAttempts);
    WriteDataWord(0, 0xF0);
    return r;
}

short Q3UClass::MB90Fx00_ProtectSectors()
{
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(100);
    uint32_t lastStart = 0xFFFFFFFFu;
    const short r = ProtectSelected(
        [&](uint32_t start) {
            if (lastStart != 0xFFFFFFFFu && lastStart != start) {
                api->RepairVpp();
                cpu.delay(1);
            }
            lastStart = start;
            api->SetAdress(start | m_SetupAddr);
            api->AddPinVpp(kPins7And9);
            cpu.delay(0);
            api->Reset_Cel();
            ProgrImpulse();
            api->Set_Cel();
            api->AddPinVpp(kPin7);
            cpu.delay(0);
            return ReadDataWord(start | 4) == 1;
        },
        kProtectAttempts);
    if (lastStart != 0xFFFFFFFFu) {
        api->RepairVpp();
        cpu.delay(1);
    }
    WriteDataWord(0x70000, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::MX29F040_ProtectSectors()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(c.CmdPulse);
    const UCCmdRec* list = CommandList(5);
    short waitResult = 0;
    const short r = ProtectSelected(
        [&](uint32_t start) {
            for (unsigned k = 0; k < ListCount(list); ++k)
                WriteDataByte(list->Addr[k], static_cast<unsigned char>(list->Data[k]));
            api->SetAdress(m_SetupAddr | 0x200 | start);
            api->Reset_Cel();
            ProgrImpulse();
            waitResult = wait_for_READY_ToggleBit6(2, 0);
            return waitResult == 0 && ReadDataByte(start | 0x202) == 1;
        },
        kMxProtectAttempts);
    WriteDataByte(0, 0xF0);
    cpu.delay(0);
    return r != 0 ? r : waitResult;
}

// ---- sector unprotection ------------------------------------------------------------------------

bool Q3UClass::UnprotectNotWanted(short& result, bool mb90)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    result = 0;
    if (m_ProtectMask == 0)
        return true;
    if (mb90 && (c.SelectedOptions & 0x1000))
        return true;
    if ((c.SelectedOptions & 0x2000) == 0) {
        m_SkipMask = m_ProtectMask;
        return true;
    }
    return false;
}

short Q3UClass::ProtectAll(short (Q3UClass::*protect)(), uint32_t all)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if (m_ProtectMask == all)
        return 0;
    const uint32_t savedMask = c.ProtectStatus;
    const uint32_t savedOptions = c.SelectedOptions;
    c.ProtectStatus = all;
    c.SelectedOptions |= 0x800;
    const short r = (this->*protect)();
    c.ProtectStatus = savedMask;
    c.SelectedOptions = savedOptions;
    return r;
}

template <class Pass>
short Q3UClass::UnprotectPasses(Pass pass, int limit)
{
    for (int passes = 0; passes < limit; ++passes) {
        if (Cancel() != 0)
            return -1;
        const int stillProtected = pass();
        if (stillProtected < 0)
            return -1;
        if (stillProtected == 0) {
            m_ProtectMask = 0;
            return 0;
        }
    }
    return -1;
}

bool Q3UClass::VerifyRegionUnprotected(uint32_t start, unsigned long delayAfterPins, bool delayAfterCe,
                                       unsigned long delayAfterRepair)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    api->SetAdress(m_SetupAddr | start | c.UnprotectParam[3]);
    api->AddPinVpp(c.UnprotectParam[1]);
    cpu.delay(delayAfterPins);
    api->Reset_Cel();
    if (delayAfterCe)
        cpu.delay(0);
    api->Reset_Oel();
    const bool unprotected = api->ReadEpromData() == 0;
    api->Set_Oel();
    api->Set_Cel();
    api->RepairVpp();
    cpu.delay(delayAfterRepair);
    return unprotected;
}

namespace {

// Regions of the mask that still verify protected.
template <class Verify>
int CountStillProtected(unsigned regions, Verify verify)
{
    int n = 0;
    for (unsigned i = 0; i < regions; ++i)
        if (!verify(i))
            ++n;
    return n;
}

} // namespace

short Q3UClass::UnProtectSectorsHV()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::ProtectSectorsHV, AllRegionsMask())) != 0)
        return r;
    m_Pulse.SetImpulseLength(12000);
    r = UnprotectPasses(
        // clang-format off
        [&] {
            api->SetAdress(m_SetupAddr | c.UnprotectParam[2]);
            api->AddPinVpp(c.UnprotectParam[0]);
            cpu.delay(0);
            if (c.UnprotectOpt[0] != 0) {
                api->Reset_Cel();
                cpu.delay(0);
            }
            ProgrImpulse();
            cpu.delay(0);
            api->RepairVpp();
            cpu.delay(0);
            return CountStillProtected(RegionCount(), [&](unsigned i) {
                return VerifyRegionUnprotected(c.Regions[i].Start, 0, true, 0);
            });
        },
        // clang-format on
        kUnprotectPasses);
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::UnProtectSectorsHV_AMIC()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(110);
    r = UnprotectPasses(
        // clang-format off
        [&] {
            api->SetAdress(m_SetupAddr | c.UnprotectParam[2]);
            api->AddPinVpp(c.UnprotectParam[0]);
            cpu.delay(5);
            ProgrImpulse();
            api->RepairVpp();
            return CountStillProtected(RegionCount(), [&](unsigned i) {
                return VerifyRegionUnprotected(c.Regions[i].Start, 5, false, 0);
            });
        },
        // clang-format on
        kUnprotectPasses);
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::UnProtectSectorsHV_98406()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::ProtectSectorsHV, AllRegionsMask())) != 0)
        return r;
    m_ProtectMask = AllRegionsMask();
    api->SetVpp(10.0f);
    cpu.delay(0);
    r = UnprotectPasses(
        // clang-format off
        [&] {
            api->SetAdress(m_SetupAddr | c.UnprotectParam[2]);
            api->AddPinVpp(c.UnprotectParam[0]);
            cpu.delay(0);
            api->Reset_Cel();
            cpu.delay(5);
            api->Set_Cel();
            cpu.delay(0);
            api->Reset_Cel();
            cpu.delay(5);
            api->Set_Cel();
            api->RepairVpp();
            cpu.delay(0);
            return CountStillProtected(RegionCount(), [&](unsigned i) {
                return VerifyRegionUnprotected(c.Regions[i].Start, 0, true, 0);
            });
        },
        // clang-format on
        kUnprotectPasses);
    if (r == -1 && Cancel() != 0)
        return r;
    api->SetVpp(c.VoltagePair[3].Vpp);
    cpu.delay(0);
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::UnProtectSectorsIS()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::ProtectSectorsHV, AllRegionsMask())) != 0)
        return r;
    api->SetAdress(m_SetupAddr | c.UnprotectParam[2]);
    api->AddPinVpp(c.UnprotectParam[0]);
    cpu.delay(0);
    WriteDataWord(c.UnprotectParam[2], 0x60);
    r = UnprotectPasses(
        [&] {
            WriteDataWord(c.UnprotectParam[2], 0x60);
            cpu.delay(12);
            return CountStillProtected(RegionCount(), [&](unsigned i) {
                api->SetAdress(m_SetupAddr | c.Regions[i].Start | c.UnprotectParam[2]);
                api->LoadDataReg(0x40);
                api->SetEndo();
                api->Reset_Cel();
                ProgrImpulse();
                api->ResetEndo();
                cpu.delay(0);
                api->Reset_Oel();
                const bool unprotected = api->ReadEpromData() == 0;
                api->Set_Oel();
                api->Set_Cel();
                return unprotected;
            });
        },
        kUnprotectPasses);
    api->RepairVpp();
    cpu.delay(1);
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::UnProtectSectorsHV_EON040()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::ProtectSectorsHV, AllRegionsMask())) != 0)
        return r;
    if (m_Powered != 0)
        ShutDown();
    api->LedBusyOn();
    r = api->Setup(5.75f, 10.0f, m_SetupAddr, 2);
    if (r != 0)
        return r;
    m_Powered = 1;
    cpu.delay(240);
    return UnprotectPasses(
        // clang-format off
        [&] {
            api->SetAdress(m_SetupAddr | c.UnprotectParam[2]);
            api->AddPinVpp(c.UnprotectParam[0]);
            cpu.delay(0);
            api->Reset_Cel();
            cpu.delay(500);
            api->Set_Cel();
            api->RepairVpp();
            cpu.delay(0);
            return CountStillProtected(RegionCount(), [&](unsigned i) {
                return VerifyRegionUnprotected(c.Regions[i].Start, 1, true, 1);
            });
        },
        // clang-format on
        kEonUnprotectPasses);
}

short Q3UClass::AM29Fx00_UnProtectSectors()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::ProtectSectorsHV, AllRegionsMask())) != 0)
        return r;
    m_Pulse.SetImpulseLength(10000);
    r = UnprotectPasses(
        [&] {
            api->SetAdress(m_SetupAddr | 0x484);
            api->AddPinVpp(kPins31And20);
            cpu.delay(0);
            api->Reset_Cel();
            ProgrImpulse();
            api->Set_Cel();
            api->RepairVpp();
            return CountStillProtected(RegionCount(), [&](unsigned i) {
                api->SetAdress(c.Regions[i].Start | 0x484);
                api->AddPinVpp(kPin31);
                cpu.delay(0);
                const bool unprotected = ReadDataWord() == 0;
                api->RepairVpp();
                return unprotected;
            });
        },
        kUnprotectPasses);
    WriteDataWord(0, 0xF0);
    return r;
}

short Q3UClass::MB90Fx00_UnProtectSectors()
{
    short r = 0;
    if (UnprotectNotWanted(r, true))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::MB90Fx00_ProtectSectors, AllRegionsMask())) != 0)
        return r;
    m_Pulse.SetImpulseLength(10000);
    r = UnprotectPasses(
        [&] {
            api->SetAdress(m_SetupAddr | 0x104);
            api->AddPinVpp(kPins7And9);
            cpu.delay(0);
            api->Reset_Cel();
            ProgrImpulse();
            api->Set_Cel();
            api->AddPinVpp(kPin7);
            cpu.delay(0);
            return CountStillProtected(RegionCount(),
                                       [&](unsigned i) { return ReadDataWord(c.Regions[i].Start | 0x104) == 0; });
        },
        kUnprotectPasses);
    api->RepairVpp();
    cpu.delay(1);
    WriteDataWord(0x70000, 0xF0);
    cpu.delay(0);
    return r;
}

short Q3UClass::MX29F040_UnProtectSectors()
{
    short r = 0;
    if (UnprotectNotWanted(r))
        return r;
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((r = ProtectAll(&Q3UClass::MX29F040_ProtectSectors, 0xFF)) != 0)
        return r;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    const UCCmdRec* list = CommandList(5);
    r = UnprotectPasses(
        [&] {
            for (unsigned k = 0; k < ListCount(list); ++k)
                WriteDataByte(list->Addr[k], static_cast<unsigned char>(list->Data[k]));
            api->SetAdress(m_SetupAddr | 0x240);
            api->Reset_Cel();
            ProgrImpulse();
            if (wait_for_READY_ToggleBit6(2, 0) != 0)
                return RegionCount() > 0 ? static_cast<int>(RegionCount()) : 1;
            return CountStillProtected(RegionCount(),
                                       [&](unsigned i) { return ReadDataByte(c.Regions[i].Start | 2) == 0; });
        },
        kUnprotectPasses);
    WriteDataByte(0, 0xF0);
    cpu.delay(0);
    return r;
}

// ---- software data protection and the MB90F pre-erase ---------------------------------------

namespace {

constexpr unsigned long kSwProtectReads[] = {0x1823, 0x1820, 0x1822, 0x418, 0x41B, 0x419, 0x40A};
constexpr unsigned long kSwUnprotectReads[] = {0x1823, 0x1820, 0x1822, 0x418, 0x41B, 0x419, 0x41A};

} // namespace

short Q3UClass::SW_Protect()
{
    for (unsigned long a : kSwProtectReads)
        ReadDataByte(a);
    cpu.delay(4);
    return 0;
}

short Q3UClass::SW_UnProtect()
{
    for (unsigned long a : kSwUnprotectReads)
        ReadDataByte(a);
    cpu.delay(4);
    return 0;
}

short Q3UClass::MB90Fx00_PreErase()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    const UCCmdRec* list = CommandList(3);
    Disable();
    for (unsigned k = 0; k < ListCount(list); ++k)
        WriteDataWord(list->Addr[k], list->Data[k]);
    Enable();
    Api()->SetAdress(m_SetupAddr);
    Api()->LoadDataReg(c.ErasedValue);
    return wait_for_READY_ToggleBit6(c.EraseTime, c.ErasedValue);
}
