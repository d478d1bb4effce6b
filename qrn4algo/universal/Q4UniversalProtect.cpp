// Identification and protection operations of the Q4 universal memory algorithm.
#include <algorithm>
#include <iterator>

#include "BasicIo.h"
#include "HdwTiming.h"
#include "Q4UniversalAlgo.h"
#include "UcSupport.h"

namespace q4 {

namespace {

struct CodeRange {
    uint32_t first, last;
};

// Signatures whose identification mode is entered by the record's commands.
// clang-format off
constexpr CodeRange kCommandIdCodes[] = {
    {0x120, 0x120},         {0x123, 0x123},         {0x137, 0x138},         {0x13B, 0x13B},
    {0x13E, 0x13E},         {0x140, 0x140},         {0x149, 0x149},         {0x14F, 0x151},
    {0x153, 0x153},         {0x155, 0x158},         {0x15B, 0x15C},         {0x15F, 0x15F},
    {0x16D, 0x16E},         {0x17E, 0x17E},         {0x1A4, 0x1A4},         {0x1AB, 0x1AB},
    {0x1B5, 0x1B6},         {0x1B9, 0x1BA},         {0x1BF, 0x1BF},         {0x1C2, 0x1C2},
    {0x1C4, 0x1C4},         {0x1D2, 0x1D2},         {0x1D6, 0x1D8},         {0x1DA, 0x1DA},
    {0x1ED, 0x1ED},         {0x1F6, 0x1F6},         {0x1F9, 0x1F9},         {0x449, 0x449},
    {0x45B, 0x45B},         {0x4C4, 0x4C4},         {0x4D2, 0x4D2},         {0x4D8, 0x4D8},
    {0x4DA, 0x4DA},         {0x4F6, 0x4F6},         {0x4F9, 0x4F9},         {0x1F03, 0x1F05},
    {0x1F07, 0x1F08},       {0x1F13, 0x1F13},       {0x1F17, 0x1F17},       {0x1F26, 0x1F26},
    {0x1F35, 0x1F35},       {0x1F3D, 0x1F3D},       {0x1F87, 0x1F87},       {0x1FBA, 0x1FBA},
    {0x1FBC, 0x1FBC},       {0x1FC0, 0x1FC0},       {0x1FC2, 0x1FC2},       {0x1FC4, 0x1FC4},
    {0x1FC8, 0x1FC9},       {0x1FD8, 0x1FD9},       {0x1FE0, 0x1FE1},       {0x2023, 0x2023},
    {0x2026, 0x2026},       {0x2029, 0x2029},       {0x202C, 0x202D},       {0x202F, 0x202F},
    {0x2031, 0x2031},       {0x2049, 0x2049},       {0x2051, 0x2051},       {0x2057, 0x2057},
    {0x205B, 0x205B},       {0x2098, 0x2099},       {0x20C3, 0x20C4},       {0x20D2, 0x20D2},
    {0x20D7, 0x20D7},       {0x20DC, 0x20DC},       {0x20E3, 0x20E3},       {0x20EA, 0x20EB},
    {0x20EE, 0x20EF},       {0x20F8, 0x20F8},       {0x370E, 0x370E},       {0x3731, 0x3731},
    {0x378F, 0x378F},       {0x3792, 0x3792},       {0x37B0, 0x37B0},       {0x7FDA, 0x7FDA},
    {0x8990, 0x8993},       {0x8996, 0x8999},       {0x89AC, 0x89AD},       {0x89C0, 0x89C5},
    {0x89CC, 0x89CD},       {0x9843, 0x9843},       {0x9893, 0x9893},       {0x9895, 0x9895},
    {0x989A, 0x989A},       {0x989C, 0x989C},       {0x98C2, 0x98C2},       {0x9D6A, 0x9D6A},
    {0x9D6D, 0x9D6E},       {0xAD5B, 0xAD5B},       {0xADB9, 0xADBA},       {0xADDA, 0xADDA},
    {0xADFA, 0xADFA},       {0xBF07, 0xBF08},       {0xBF10, 0xBF10},       {0xBF12, 0xBF14},
    {0xBF1B, 0xBF1C},       {0xBF20, 0xBF25},       {0xBF3D, 0xBF3D},       {0xBF51, 0xBF53},
    {0xBF57, 0xBF57},       {0xBF5A, 0xBF5B},       {0xBF5D, 0xBF5D},       {0xBF60, 0xBF61},
    {0xBF80, 0xBF82},       {0xBF88, 0xBF89},       {0xBFB4, 0xBFB7},       {0xBFD4, 0xBFD9},
    {0xC237, 0xC237},       {0xC23E, 0xC23E},       {0xC249, 0xC249},       {0xC24F, 0xC24F},
    {0xC25B, 0xC25B},       {0xC2A7, 0xC2A8},       {0xC2B5, 0xC2B6},       {0xC2B9, 0xC2BA},
    {0xC2C4, 0xC2C4},       {0xC2DA, 0xC2DA},       {0xDA2F, 0xDA2F},       {0xDA32, 0xDA32},
    {0xDA34, 0xDA34},       {0xDA3D, 0xDA3D},       {0xDA46, 0xDA46},       {0xDAB0, 0xDAB0},
    {0x100371A, 0x100371A}, {0x1003734, 0x1003734}, {0x100379B, 0x100379B}, {0x10037B5, 0x10037B5},
};
// clang-format on

// Signatures whose protect and unprotect pulses are switched by hand.
constexpr uint32_t kHandPulseCodes[] = {
    0x149,  0x150,  0x153,  0x155,  0x156,  0x15C,  0x15F,  0x17E,  0x1C4,  0x1D2,  0x1D7,
    0x1D8,  0x1F6,  0x1F9,  0x449,  0x4C4,  0x4D2,  0x4D8,  0x4F6,  0x4F9,  0x2049, 0x20C4,
    0x9843, 0x9893, 0x9895, 0x989A, 0x989C, 0x98C2, 0xC249, 0xC2A7, 0xC2A8, 0xC2C4,
};

constexpr struct {
    uint32_t addr;
    uint8_t data;
} kBootLockSequence[] = {{0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x80},
                         {0x5555, 0xAA}, {0x2AAA, 0x55}, {0x5555, 0x40}};

bool CommandIdCode(uint32_t code)
{
    return std::any_of(std::begin(kCommandIdCodes), std::end(kCommandIdCodes),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

bool OneOf(uint32_t code, std::initializer_list<uint32_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

constexpr int kProtectFailLimit = 25;
constexpr int kUnprotectPassLimit = 1000;

} // namespace

bool Q4UniversalAlgo::ProtectPulseByHand() const
{
    return std::find(std::begin(kHandPulseCodes), std::end(kHandPulseCodes), m_pCfg->DeviceSignature) !=
           std::end(kHandPulseCodes);
}

void Q4UniversalAlgo::ReadIdentData_90()
{
    Q4UC_FIELDS& cfg = *m_pCfg;
    const uint32_t code = cfg.DeviceSignature;
    m_Pulse.SetImpulseLength(cfg.CmdPulse);
    bool highVoltage = false;
    if (CommandIdCode(code)) {
        Disable();
        SendCommands(cfg.IdentifyCmd, true, true, 0);
        Enable();
    } else if (IsHighVoltageIdCode(code)) {
        if (cfg.VppPinsSpecial != 0)
            RaiseVpp(cfg.VppPinsSpecial, 120, highVoltage);
    } else {
        CtrlManager.Q4ShowMessage(kMsgNoSignatureForDevice);
    }
    cpu.delay(20);
    uint32_t id = (static_cast<uint32_t>(ReadDataByte(cfg.IdAddr[0])) << 8) | ReadDataByte(cfg.IdAddr[1]);
    ReleaseVpp(highVoltage);
    if (id == (code & 0xFFFF))
        id = code;
    if (id != code && m_CheckId != 0) {
        Err().ErrExpected = code;
        Err().ErrRead = id;
        Err().ErrKind = 2;
        Err().ErrCode = 1;
        m_CheckId = 0;
        m_Result = -1;
        return;
    }
    m_ProtectMask = 0;
    uint32_t bootCounter = 0x40;
    uint32_t statusAddr = cfg.IdAddr[1];
    for (int i = 0; i < RegionCount(); ++i) {
        const uint32_t attr = cfg.Regions[i].Attr;
        if ((attr & (0x80 | 0x800 | 0x40000)) == 0)
            continue;
        statusAddr = cfg.Regions[i].Start | cfg.IdAddr[2];
        if (attr & 0x80) {
            bootCounter *= 2;
            if (OneOf(id, {0x1F04, 0x1F07}) || (OneOf(id, {0x1F35, 0x1FBA, 0x1FC4}) && bootCounter >= 0x100))
                statusAddr = 0xFFFFF2;
        }
        if (ReadDataByte(statusAddr) & 1)
            m_ProtectMask |= 1u << i;
    }
    if (cfg.PageSize != 0) {
        WriteDataByte(0x5555, 0xAA);
        WriteDataByte(0x2AAA, 0x55);
        WriteDataByte(0x5555, 0xF0);
    } else if (cfg.ResetCmd.Count != 0) {
        WriteDataWord(cfg.ResetCmd.Addr[0], cfg.ResetCmd.Data[0]);
    } else {
        WriteDataByte(m_SetupAddr | 1, 0xF0);
    }
    cpu.delay(20);
}

void Q4UniversalAlgo::BBL_Protect()
{
    const Q4UC_FIELDS& cfg = *m_pCfg;
    if ((cfg.SelectedOptions & (0x80 | 0x100)) == 0)
        return;
    uint32_t request = 0x40;
    const uint32_t code = cfg.DeviceSignature;
    for (int i = 0; i < RegionCount(); ++i) {
        if (cfg.Regions[i].Attr & 0x80)
            request *= 2;
        if ((cfg.SelectedOptions & request) == 0)
            continue;
        if (ProtectedRegion(i))
            return;
        const bool shortLock = OneOf(code, {0x1F35, 0x1FBA, 0x1FC4, 0xDA46});
        if (!shortLock && !OneOf(code, {0x1F04, 0x1F05, 0x1F07, 0x1F08, 0xDA32, 0xDAB0})) {
            cpu.delay(10);
            continue;
        }
        m_pAdapter->SetDirLS();
        Disable();
        for (const auto& step : kBootLockSequence)
            WriteDataByte(step.addr, step.data);
        if (shortLock && i == 0)
            WriteDataByte(0, 0x00);
        if (shortLock && i == 2)
            WriteDataByte(0xFFFFFFFFu, 0xFF);
        Enable();
        cpu.delay(shortLock ? 20 : 1000);
        m_pAdapter->SetDirComp();
    }
}

void Q4UniversalAlgo::SW_Protect()
{
    for (unsigned long a : {0x1823ul, 0x1820ul, 0x1822ul, 0x0418ul, 0x041Bul, 0x0419ul, 0x040Aul})
        ReadDataByte(a);
    cpu.delay(4);
}

void Q4UniversalAlgo::SW_UnProtect()
{
    for (unsigned long a : {0x1823ul, 0x1820ul, 0x1822ul, 0x0418ul, 0x041Bul, 0x0419ul, 0x041Aul})
        ReadDataByte(a);
    cpu.delay(4);
}

bool Q4UniversalAlgo::ReadUnderVpp(uint32_t address, unsigned long pins, bool ceLow, bool ceHighAfter)
{
    m_pAdapter->SetAddr(address);
    m_pAdapter->AddPinVpp(pins);
    cpu.delay(0);
    if (ceLow)
        m_pAdapter->Reset_CE();
    cpu.delay(0);
    m_pAdapter->Reset_OE();
    const unsigned short value = m_pAdapter->ReadDevData();
    m_pAdapter->Set_OE();
    if (ceHighAfter)
        m_pAdapter->Set_CE();
    m_pAdapter->RepairVpp();
    cpu.delay(0);
    return value != 0;
}

void Q4UniversalAlgo::ProtectSectorsHV()
{
    const Q4UC_FIELDS& cfg = *m_pCfg;
    const uint32_t* param =
        cfg.ProtectParam; // Vpp pins, verify Vpp pins, address, verify address, CE low, CE high after verify
    m_Pulse.SetImpulseLength(100);
    m_pAdapter->SetDirComp();
    if (cfg.ProtectSelect == 0 || (cfg.SelectedOptions & 0x800) == 0)
        return;
    int failed = 0;
    for (int i = 0; i < RegionCount() && m_Result == 0; ++i) {
        if (ProtectedRegion(i) || ((cfg.ProtectSelect >> i) & 1u) == 0)
            continue;
        const uint32_t start = cfg.Regions[i].Start;
        for (;;) {
            m_pAdapter->SetAddr(param[2] | m_SetupAddr | start);
            m_pAdapter->AddPinVpp(param[0]);
            cpu.delay(0);
            if (param[4] != 0)
                m_pAdapter->Reset_CE();
            cpu.delay(0);
            if (ProtectPulseByHand()) {
                m_pAdapter->SetPgmImpHIGH_Activ();
                cpu.delay(0);
                m_pAdapter->SetPgmImpLOW_Activ();
            } else {
                ProgrImpulse();
            }
            cpu.delay(0);
            cpu.delay(0);
            m_pAdapter->RepairVpp();
            cpu.delay(0);
            if (m_Result != 0)
                break;
            const bool isProtected = ReadUnderVpp(param[3] | m_SetupAddr | start, param[1], false, param[5] != 0);
            if (isProtected)
                break;
            if (++failed >= kProtectFailLimit) {
                m_Result = -1;
                break;
            }
        }
    }
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
}

bool Q4UniversalAlgo::ProtectAllRegions()
{
    Q4UC_FIELDS& cfg = *m_pCfg;
    const uint32_t keptSelect = cfg.ProtectSelect, keptOptions = cfg.SelectedOptions;
    cfg.ProtectSelect = FullRegionMask();
    cfg.SelectedOptions |= 0x800;
    ProtectSectorsHV();
    cfg.ProtectSelect = keptSelect;
    cfg.SelectedOptions = keptOptions;
    return m_Result == 0;
}

uint32_t Q4UniversalAlgo::FullRegionMask() const
{
    return RegionCount() >= 32 ? 0xFFFFFFFFu : (1u << RegionCount()) - 1;
}

bool Q4UniversalAlgo::AnyRegionStillProtected(bool ceLow)
{
    const uint32_t* param = m_pCfg->UnprotectParam;
    bool stillProtected = false;
    for (int i = 0; i < RegionCount(); ++i)
        stillProtected |= ReadUnderVpp(param[3] | m_SetupAddr | m_pCfg->Regions[i].Start, param[1], ceLow, ceLow);
    return stillProtected;
}

void Q4UniversalAlgo::FinishUnprotect(bool stillProtected)
{
    if (stillProtected && m_Result == 0)
        m_Result = -1;
    if (m_Result == 0)
        m_ProtectMask = 0;
    WriteDataWord(0, 0xF0);
    cpu.delay(0);
}

void Q4UniversalAlgo::UnProtectSectorsHV()
{
    const uint32_t* param =
        m_pCfg->UnprotectParam; // Vpp pins, verify Vpp pins, address, verify address, CE low, verify CE low
    if (m_ProtectMask == 0)
        return;
    if ((m_pCfg->SelectedOptions & 0x2000) == 0) {
        m_SkipMask = m_ProtectMask;
        return;
    }
    if (!ProtectAllRegions())
        return;
    m_Pulse.SetImpulseLength(15000);
    bool stillProtected = true;
    for (int pass = 0; pass < kUnprotectPassLimit && m_Result == 0 && stillProtected; ++pass) {
        // A cancel ends the operation as a failure.
        if (Cancelled()) {
            m_Result = -1;
            return;
        }
        m_pAdapter->SetAddr(m_SetupAddr | param[2]);
        m_pAdapter->AddPinVpp(param[0]);
        cpu.delay(0);
        if (param[4] != 0) {
            m_pAdapter->Reset_CE();
            cpu.delay(0);
        }
        if (ProtectPulseByHand()) {
            m_pAdapter->SetPgmImpHIGH_Activ();
            cpu.delay(15);
            m_pAdapter->SetPgmImpLOW_Activ();
        } else {
            ProgrImpulse();
        }
        cpu.delay(0);
        if (param[4] != 0)
            m_pAdapter->Set_CE();
        m_pAdapter->RepairVpp();
        cpu.delay(0);
        if (m_Result == 0)
            stillProtected = AnyRegionStillProtected(param[5] != 0);
    }
    FinishUnprotect(stillProtected);
}

void Q4UniversalAlgo::UnProtectSectorsHV_98406()
{
    const uint32_t* param = m_pCfg->UnprotectParam;
    if (m_ProtectMask == 0)
        return;
    if ((m_pCfg->SelectedOptions & 0x2000) == 0) {
        m_SkipMask = m_ProtectMask;
        return;
    }
    if (m_ProtectMask != FullRegionMask()) {
        if (!ProtectAllRegions())
            return;
        m_ProtectMask = FullRegionMask();
    }
    m_pAdapter->SetVpp(10.0f);
    cpu.delay(0);
    bool stillProtected = true;
    for (int pass = 0; pass < kUnprotectPassLimit && m_Result == 0 && stillProtected; ++pass) {
        if (Cancelled()) {
            m_pAdapter->SetVpp(m_pCfg->UnprotectRestoreVpp);
            m_Result = -1;
            return;
        }
        m_pAdapter->SetAddr(m_SetupAddr | param[2]);
        m_pAdapter->AddPinVpp(param[0]);
        cpu.delay(0);
        for (int edge = 0; edge < 2; ++edge) {
            m_pAdapter->Reset_CE();
            cpu.delay(5);
            m_pAdapter->Set_CE();
            if (edge == 0)
                cpu.delay(0);
        }
        m_pAdapter->RepairVpp();
        cpu.delay(0);
        stillProtected = AnyRegionStillProtected(true);
    }
    m_pAdapter->SetVpp(m_pCfg->UnprotectRestoreVpp);
    cpu.delay(0);
    FinishUnprotect(stillProtected);
}

} // namespace q4
