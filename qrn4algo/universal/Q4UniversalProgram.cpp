// Program and erase operations of the Q4 universal memory algorithm.
#include <array>

#include "HdwTiming.h"
#include "Q4UniversalAlgo.h"
#include "UcSupport.h"

namespace q4 {

namespace {

// Flash parts that program 0x0000 in two steps.
bool IsTwoStepZeroCode(uint32_t code)
{
    return (code >= 0x8990 && code <= 0x8993) || code == 0x8996 || code == 0x8997 || (code >= 0x89C0 && code <= 0x89C5);
}

bool IsPinErasedCode(uint32_t code)
{
    static constexpr uint32_t kCodes[] = {0x150, 0x153, 0x155, 0x156, 0x15C, 0x15F,
                                          0x449, 0x4C4, 0x4D2, 0x4D8, 0x4F6, 0x4F9};
    for (uint32_t c : kCodes)
        if (c == code)
            return true;
    return false;
}

} // namespace

void Q4UniversalAlgo::RewindWalk()
{
    m_Walk.Init();
    m_Walk.SetEpNumber(m_StartEpNumber);
}

void Q4UniversalAlgo::RaiseVpp(unsigned long pins, unsigned long settleMs, bool& highVoltage)
{
    m_pAdapter->AddPinVpp(pins);
    if (settleMs != 0)
        cpu.delay(settleMs);
    highVoltage = true;
}

void Q4UniversalAlgo::ReleaseVpp(bool& highVoltage)
{
    if (!highVoltage)
        return;
    m_pAdapter->RepairVpp();
    cpu.delay(120);
}

void Q4UniversalAlgo::ProgramCommands(unsigned long a)
{
    const Q4UCCmdRec& cmd = m_pCfg->ProgramCmd;
    if (cmd.Addr[0] == 0) {
        WriteDataWord(a, cmd.Data[0]);
        return;
    }
    SendCommands(cmd, false, true, 0);
}

bool Q4UniversalAlgo::SkipRegionForProgram(int i, bool& highVoltage, bool& done)
{
    const Q4UC_FIELDS& cfg = *m_pCfg;
    const uint32_t attr = cfg.Regions[i].Attr;
    bool skip = false;
    if ((attr & 0x80) && ProtectedRegion(i)) {
        if (cfg.SelectedOptions & 0x200) {
            RaiseVpp(cfg.EraseVppPins, 120, highVoltage);
        } else {
            CtrlManager.Q4ShowMessage(kMsgBootBlockNotProgrammed);
            skip = true;
        }
    } else if ((attr & 0x800) && ProtectedRegion(i) && (cfg.AvailOptions & 0x1000)) {
        if ((cfg.SelectedOptions & 0x1000) == 0) {
            CtrlManager.Q4ShowMessage(kMsgSectorNotProgrammed);
            skip = true;
        } else {
            RaiseVpp(cfg.EraseVppPins, 120, highVoltage);
            m_SkipMask = 0;
        }
    }
    if (!skip)
        return false;
    m_SkipMask |= 1u << i;
    const uint32_t end = RegionEnd(i);
    while (!done && m_Walk.GetEpAdr() <= end)
        done = m_Walk.SetNextAdr() == 0;
    return true;
}

void Q4UniversalAlgo::ProgrArray()
{
    Q4UC_FIELDS& cfg = *m_pCfg;
    if ((cfg.SelectedOptions & 1) == 0 || (Err().ErrWord != 0 && Err().ErrAddr >= cfg.LastAddr))
        return;
    // The resume position is a buffer address: the walk takes the device address it maps to.
    if (Err().BatchStep != 0 && m_Walk.ForceAdr(DeviceAddressOf(Err().BatchStep)) == 0) {
        RewindWalk();
        return;
    }
    if (cfg.DeviceFlags & 0x200) {
        ShutDown();
        Setup(0);
        BCheckArray();
        ShutDown();
        if (m_Result != 0) {
            Err().ErrAddr = 0xFFFFFFFFu;
            Err().ErrCode = 0;
            m_Result = 0;
            Setup(1);
            EraseArray();
            ShutDown();
            RewindWalk();
            Setup(0);
            BCheckArray();
            ShutDown();
            if (m_Result != 0) {
                Err().ErrKind = 5;
                Err().ErrCode = kErrStillNotBlank;
                return;
            }
        }
        Setup(2);
    }
    if (m_Walk.SetNextAdr() == 0) {
        m_Result = -1;
        return;
    }
    m_Pulse.SetImpulseLength(cfg.CmdPulse);
    m_StartEpNumber = GetEpNumber();
    bool highVoltage = false;
    bool done = false;
    unsigned long lastBuffer = m_Walk.GetPufferAdr();
    const uint32_t pageSize = cfg.PageSize;
    for (int i = 0; i < RegionCount() && !done && m_Result == 0; ++i) {
        if (!WalkToRegion(cfg.Regions[i].Start)) {
            RewindWalk();
            ReleaseVpp(highVoltage);
            return;
        }
        const uint32_t end = RegionEnd(i);
        if (SkipRegionForProgram(i, highVoltage, done))
            continue;
        if (IsHighVoltageIdCode(cfg.DeviceSignature))
            m_pAdapter->AddPinVpp(cfg.VppPinsProgram);
        uint32_t mask = 0, rangeStart = 0, rangeEnd = 0xFFFFFFFFu;
        unsigned long a = m_Walk.GetEpAdr();
        if (pageSize != 0) {
            mask = pageSize - 1;
            rangeStart = static_cast<uint32_t>(m_Walk.GetEpAdr());
            rangeEnd = static_cast<uint32_t>(m_Walk.GetEpEndAdr());
            a = rangeStart & ~mask;
        }
        std::array<uint16_t, 512> page{};
        Window window;
        uint16_t data = 0;
        while (!done && a <= end) {
            if (Cancelled()) {
                m_Walk.ShowAdr(0, m_Walk.GetEpAdr());
                m_Result = -1;
                break;
            }
            if (rangeStart <= a && a <= rangeEnd) {
                a = m_Walk.GetEpAdr();
                lastBuffer = m_Walk.GetPufferAdr();
                data = BufferWord(lastBuffer);
            }
            if (pageSize == 0) {
                if (CountOf(cfg.ProgramCmd) != 0) {
                    window.Close();
                    ProgramCommands(a);
                    window.Open();
                }
                if (IsTwoStepZeroCode(cfg.DeviceSignature) && data == 0) {
                    WriteDataWord(a, 0x00FF);
                    if (m_Result == 0)
                        (this->*m_ProgWait)(cfg.ProgramTime, 0x00FF);
                    if (m_Result == 0) {
                        WriteDataWord(a, cfg.ProgramCmd.Data[0]);
                        WriteDataWord(a, 0xFF00);
                    }
                } else {
                    WriteDataWord(a, data);
                }
                if (m_Result == 0)
                    (this->*m_ProgWait)(cfg.ProgramTime, data);
                if ((a & 0xFF) == 0)
                    m_Walk.ShowAdr(1, m_Walk.GetEpAdr());
            } else {
                if ((a & mask) == 0) {
                    m_Walk.ShowAdr(1, m_Walk.GetEpAdr());
                    if ((rangeStart & mask) != 0 || a + pageSize - 1 > m_Walk.GetEpEndAdr())
                        for (uint32_t j = 0; j <= mask; ++j)
                            page[j] = ReadDataWord((a & ~mask) + j);
                    if (CountOf(cfg.ProgramCmd) != 0) {
                        window.Close();
                        ProgramCommands(a);
                    }
                }
                if (a < rangeStart || a > rangeEnd)
                    data = page[a & mask];
                WriteDataWord(a, data);
                if ((a & mask) == mask) {
                    window.Open();
                    ShortDelay(150);
                    if (m_Result == 0)
                        (this->*m_ProgWait)(cfg.ProgramTime, data);
                }
            }
            if (m_Result != 0) {
                m_Walk.ShowAdr(0, a);
                break;
            }
            if (m_ProgramDone == 1) {
                done = true;
            } else if (a < rangeStart) {
                ++a;
            } else if (m_Walk.SetNextAdr() == 0) {
                if ((a & mask) == mask)
                    done = true;
                else
                    ++a;
            } else {
                a = m_Walk.GetEpAdr();
            }
        }
        window.Open();
        m_Walk.ShowAdr(0, a);
        ReleaseVpp(highVoltage);
    }
    if (m_Result == 0) {
        RewindWalk();
        m_ProgramDone = 1;
    } else {
        m_SavedErrCode = Err().ErrCode;
        m_SavedErrKind = Err().ErrKind;
        Err().BatchStep = static_cast<uint32_t>(lastBuffer);
        Err().ErrCode = 0;
    }
    m_pAdapter->ResetEndo();
    m_pAdapter->SetDirComp();
}

void Q4UniversalAlgo::EraseRegions()
{
    const Q4UC_FIELDS& cfg = *m_pCfg;
    for (int i = 0; i < RegionCount() && m_Result == 0; ++i) {
        if ((m_SkipMask >> i) & 1u)
            continue;
        {
            Window window;
            window.Close();
            SendCommands(cfg.EraseCmd, false, false, cfg.Regions[i].Start);
        }
        (this->*m_EraseWait)(cfg.EraseTime, cfg.ErasedValue);
    }
    const LockBlockRun* run = LockBlocksOf(cfg.DeviceSignature);
    for (int k = 0; run != nullptr && k < run->blocks && m_Result == 0; ++k) {
        const uint32_t block = run->first + static_cast<uint32_t>(k) * 0x8000;
        {
            Window window;
            window.Close();
            WriteDataWord(block, 0x20);
            WriteDataWord(block, 0xD0);
        }
        (this->*m_EraseWait)(cfg.EraseTime, cfg.ErasedValue);
    }
}

void Q4UniversalAlgo::EraseSteppedBlocks()
{
    const Q4UC_FIELDS& cfg = *m_pCfg;
    const int count = CountOf(cfg.EraseCmd);
    if (count == 0)
        return;
    const uint64_t step = static_cast<uint64_t>(cfg.SectorEraseStep) + 1;
    for (uint64_t b = cfg.Regions[0].Start; m_Result == 0 && b < cfg.LastAddr; b += step) {
        const auto block = static_cast<uint32_t>(b);
        {
            Window window;
            window.Close();
            for (int j = 0; j + 1 < count; ++j)
                WriteDataWord(cfg.EraseCmd.Addr[0] == 0 ? block : cfg.EraseCmd.Addr[j], cfg.EraseCmd.Data[j]);
        }
        WriteDataWord(block, cfg.EraseCmd.Data[count - 1]);
        m_pAdapter->SetData(cfg.ErasedValue);
        (this->*m_EraseWait)(cfg.EraseTime, cfg.ErasedValue);
    }
}

void Q4UniversalAlgo::EraseArray()
{
    const Q4UC_FIELDS& cfg = *m_pCfg;
    bool highVoltage = false;
    // Every way out takes the added Vpp pins off again.
    struct Release {
        Q4UniversalAlgo& self;
        bool& hv;
        ~Release() { self.ReleaseVpp(hv); }
    } release{*this, highVoltage};

    m_pAdapter->SetAddr(m_SetupAddr);
    if (cfg.SelectedOptions & 0x200)
        RaiseVpp(cfg.EraseVppPins, 120, highVoltage);
    uint32_t first = 0;
    bool firstSet = false;
    for (int i = 0; i < RegionCount(); ++i) {
        if ((cfg.Regions[i].Attr & 0x80) && ProtectedRegion(i)) {
            CtrlManager.Q4ShowMessage(kMsgBootBlockNotErased);
            m_SkipMask = 1u << i;
        } else if (!firstSet) {
            first = cfg.Regions[i].Start;
            firstSet = true;
        }
    }
    if (cfg.AvailOptions & 0x800) {
        first = cfg.Regions[0].Start;
        if (m_ProtectMask != 0) {
            const bool refused = ((cfg.AvailOptions & 0x1000) && !(cfg.SelectedOptions & 0x1000)) ||
                                 ((cfg.AvailOptions & 0x2000) && !(cfg.SelectedOptions & 0x2000));
            if (refused) {
                CtrlManager.Q4ShowMessage(kMsgSectorsNotErased);
                m_SkipMask = m_ProtectMask;
                int unprotected = -1;
                for (int i = 0; i < RegionCount() && unprotected < 0; ++i)
                    if (!ProtectedRegion(i))
                        unprotected = i;
                if (unprotected < 0)
                    return;
                first = cfg.Regions[unprotected].Start;
            } else if ((cfg.AvailOptions & 0x1000) && (cfg.SelectedOptions & 0x1000)) {
                RaiseVpp(cfg.EraseVppPins, 120, highVoltage);
                m_SkipMask = 0;
            }
        }
    }
    if (IsHighVoltageIdCode(cfg.DeviceSignature))
        RaiseVpp(cfg.VppPinsProgram, 0, highVoltage);
    if (cfg.VppPinsErase != 0)
        RaiseVpp(cfg.VppPinsErase, 120, highVoltage);
    if (cfg.DeviceFlags & 0x400) {
        m_Pulse.SetImpulseLength(cfg.CmdPulse);
        if (cfg.SectorEraseStep == 0)
            EraseRegions();
        else
            EraseSteppedBlocks();
    } else {
        if (IsPinErasedCode(cfg.DeviceSignature))
            RaiseVpp(0x15, 50, highVoltage);
        if (CountOf(cfg.EraseCmd) == 0) {
            m_Pulse.SetImpulseLength(cfg.ErasePulse);
            m_pAdapter->Reset_CE();
            EraseImpulse();
            m_pAdapter->Set_CE();
        } else {
            m_Pulse.SetImpulseLength(cfg.CmdPulse);
            Window window;
            window.Close();
            SendCommands(cfg.EraseCmd, false, cfg.EraseCmd.Addr[0] != 0, cfg.Regions[0].Start);
            m_pAdapter->SetAddr(m_SetupAddr | first);
        }
        m_pAdapter->SetData(cfg.ErasedValue);
        (this->*m_EraseWait)(cfg.EraseTime, cfg.ErasedValue);
    }
    m_Walk.ShowAdr(0, 0xFFFFFFFFu);
    if (m_Result != 0)
        Err().ErrCode = 0;
}

} // namespace q4
