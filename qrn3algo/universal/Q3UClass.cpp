#include "Q3UClass.h"

#include <cstring>

#include "Hdw.h"
#include "HdwTiming.h"
#include "UcHdwApiVariants.h"

HDWAPI1* UCWriteImpulsePin::_hdw = nullptr;

void UCWriteImpulsePin::SetImpulseLength(unsigned long t)
{
    length = static_cast<uint32_t>(t);
    if (_hdw != nullptr)
        _hdw->LoadTimerSerReg(static_cast<unsigned short>(_hdw->CalcTimerWert(t) & 0xFFFF));
}

void UCWriteImpulsePin::Pulse()
{
    if (_hdw == nullptr || length == 0)
        return;
    _hdw->StartPgmImpuls();
    ShortT.SetDelayCount(length);
    ShortT.delay();
}

void UCWriteImpulsePin::PulseLong()
{
    if (_hdw == nullptr || length == 0)
        return;
    _hdw->SetPgmImpHIGH_Activ();
    cpu.delay(length / 1000);
    _hdw->SetPgmImpLOW_Activ();
}

// ---- life cycle ------------------------------------------------------------------

Q3UClass::Q3UClass(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : AlgoBaseEp(hdw, devicePara, ui), m_pHdw(hdw)
{
    pHdwApi = nullptr;
    if (devicePara != nullptr) {
        m_pCfg = Uc();
        m_pUc = m_pCfg;
    }
}

Q3UClass::~Q3UClass()
{
    if (m_Powered != 0 && Api() != nullptr)
        ShutDown();
    if (UCWriteImpulsePin::BoundHdw() == Api())
        UCWriteImpulsePin::SetHDW(nullptr);
    delete pHdwApi;
    pHdwApi = nullptr;
}

int Q3UClass::Init()
{
    m_InitOk = false;
    if (m_Powered != 0 && Api() != nullptr)
        ShutDown();
    delete pHdwApi;
    pHdwApi = nullptr;
    HDWAPI1* api = m_pCfg != nullptr && m_pHdw != nullptr ? MakeUcHdwApi(m_pCfg->HdwApiVariant, m_pHdw, m_pCfg)
                                                          : new HDWAPI_Null(m_pHdw, m_pCfg);
    if (api == nullptr)
        return 0;
    pHdwApi = api;
    if (api->Init() == 0)
        return 0;
    UCWriteImpulsePin::SetHDW(api);
    m_InitOk = m_pCfg != nullptr && m_pHdw != nullptr;
    return m_InitOk ? 1 : 0;
}

// ---- actions -----------------------------------------------------------------------

short Q3UClass::Read(unsigned char* buffer)
{
    if (!m_InitOk)
        return -1;
    m_SkipMask = 0;
    m_StartEpNumber = GetEpNumber();
    m_Buffer = buffer;
    const short r = ProcessAction(0);
    if (r == 0)
        FinishAction();
    return r;
}

short Q3UClass::Program(unsigned char* buffer)
{
    if (!m_InitOk)
        return -1;
    m_StartEpNumber = GetEpNumber();
    m_Buffer = buffer;
    if (ErrorInfo.ErrWord == 0) {
        m_SkipMask = 0;
        m_SavedErrCode = 0;
        m_SavedErrKind = 0;
        m_ProgramDone = 0;
        ErrorInfo.ErrAddr = 0xFFFFFFFFu;
    } else {
        ErrorInfo.ErrCode = static_cast<uint16_t>(m_SavedErrCode & 0xFFFF);
        ErrorInfo.ErrKind = m_SavedErrKind;
    }
    const short r = ProcessAction(1);
    if (r == 0)
        FinishAction();
    return r;
}

short Q3UClass::Verify(unsigned char* buffer)
{
    if (!m_InitOk)
        return -1;
    m_SkipMask = 0;
    m_StartEpNumber = GetEpNumber();
    m_Buffer = buffer;
    const short r = ProcessAction(2);
    if (r == 0)
        FinishAction();
    return r;
}

short Q3UClass::BlankCheck()
{
    if (!m_InitOk)
        return -1;
    m_Buffer = nullptr;
    m_SkipMask = 0;
    m_StartEpNumber = GetEpNumber();
    const short r = ProcessAction(3);
    if (r == 0)
        FinishEpAction();
    return r == 0 ? 1 : -1;
}

short Q3UClass::Erase()
{
    if (!m_InitOk)
        return -1;
    m_Buffer = nullptr;
    m_SkipMask = 0;
    m_StartEpNumber = GetEpNumber();
    const short r = ProcessAction(4);
    if (r == 0)
        FinishEpAction();
    return r;
}

short Q3UClass::ProcessAction(unsigned short action)
{
    m_IdentFlags = 0;
    m_ProtectMask = 0;
    if (m_pCfg == nullptr || Api() == nullptr)
        return -1;
    const UClassActionScript& s = m_pCfg->ActionScript;
    switch (action) {
    case 0:
        m_Script = s.Read;
        break;
    case 1:
        m_Script = s.Program;
        break;
    case 2:
        m_Script = s.Verify;
        break;
    case 3:
        m_Script = s.BlankCheck;
        break;
    case 4:
        m_Script = s.Erase;
        break;
    default:
        break;
    }
    // An empty script: the device has no such action (a one-time programmable part has no
    // erase), which is no success.
    if (m_Script == nullptr || m_Script[0] == 0)
        return NotSupported(ErrorInfo);
    short result = 0;
    // A script without its closing 0 stops after its own 16 words.
    for (std::size_t i = 0; result == 0 && i < kUcScriptWords; ++i) {
        const uint16_t w = m_Script[i];
        if (w == 0)
            break;
        const uint16_t n = w & 0x0FFF;
        switch (w >> 12) {
        case 0x1:
            result = Setup(n);
            break;
        case 0x2:
            ShutDown();
            break;
        case 0x3: {
            result = -1;
            for (const UClassOpRow* row = OpTable(); row->code != 0xFFFF; ++row) {
                if (row->code == n) {
                    result = (this->*row->op)();
                    break;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    if (result != 0)
        ShutDown();
    // The script's last steps (a store, lock-bit pulses, the power-down) are only queued: they
    // reach the socket before the action reports its result.
    if (m_pHdw != nullptr)
        m_pHdw->EndKrnlOperation();
    return result;
}

short Q3UClass::Setup(unsigned long n)
{
    m_ProgWait = WaitMethod(m_pCfg->ProgramWait);
    m_EraseWait = WaitMethod(m_pCfg->EraseWait);
    float vcc = 0.0f, vpp = 0.0f;
    // Set-up modes 0 read, 1 erase, 2 program, 3 fourth; the address words are stored in
    // the order read, program, erase, fourth.
    static constexpr int kPair[4] = {0, 1, 3, 5};
    static constexpr int kAddrWord[4] = {0, 2, 1, 3};
    if (n < 4) {
        vcc = m_pCfg->VoltagePair[kPair[n]].Vcc;
        vpp = m_pCfg->VoltagePair[kPair[n]].Vpp;
        m_SetupAddr = m_pCfg->ModeWord[kAddrWord[n]];
    }
    if (m_Powered != 0)
        ShutDown();
    Api()->LedBusyOn();
    const short result = Api()->Setup(vcc, vpp, m_SetupAddr, n);
    m_Powered = 1;
    cpu.delay(240);
    return result;
}

void Q3UClass::ShutDown()
{
    HDWAPI1* api = Api();
    api->ResetEndo();
    api->Set_Cel();
    cpu.delay(10);
    api->SetAdress(m_SetupAddr);
    api->ShutDown();
    m_Powered = 0;
    cpu.delay(100);
    api->LedReadyOn();
}

void Q3UClass::FinishAction()
{
    const unsigned short n = GetEpNumber();
    if (n != 0 && n == m_StartEpNumber)
        while (SetNextAdr() != 0) {
        }
    m_CheckId = 1;
}

// ---- operation table ---------------------------------------------------------------

const UClassOpRow* Q3UClass::OpTable()
{
    static constexpr UClassOpRow kTable[] = {
        {0x00, &Q3UClass::test},
        {0x01, &Q3UClass::ReadArray},
        {0x02, &Q3UClass::ProgrArray},
        {0x03, &Q3UClass::VerifyArray},
        {0x04, &Q3UClass::EraseArray},
        {0x05, &Q3UClass::BCheckArray},
        {0x06, &Q3UClass::EraseArray_FF},
        {0x07, &Q3UClass::EraseArray_V2},
        {0x0A, &Q3UClass::ReadArray_ST},
        {0x0B, &Q3UClass::VerifyArray_ST},
        {0x08, &Q3UClass::ProgramArray_1},
        {0x09, &Q3UClass::EraseArray_1},
        {0x0C, &Q3UClass::ReadLockBits},
        {0x0D, &Q3UClass::ProgramLockBits},
        {0x0E, &Q3UClass::ProgramLockBits_1},
        {0x0F, &Q3UClass::VerifyLockBits},
        {0x10, &Q3UClass::BCheckLockBits},
        {0x11, &Q3UClass::ProgramEncTable_1},
        {0x12, &Q3UClass::ReadIdentData},
        {0x13, &Q3UClass::P89C5x_ReadIdentData},
        {0x14, &Q3UClass::SST89C5x_ReadIdentData},
        {0x15, &Q3UClass::SST89C5x_ProtectData},
        {0x16, &Q3UClass::SST89F5x_ReadIdentData},
        {0x17, &Q3UClass::SST89F5x_ProtectData},
        {0x18, &Q3UClass::TS87C51_ReadIdentData},
        {0x19, &Q3UClass::AT49F001_ReadIdentData},
        {0x1A, &Q3UClass::AT49F001_WriteProtectBits},
        {0x1B, &Q3UClass::MX29F040_ReadIdentData},
        {0x1C, &Q3UClass::MX29F040_ProtectSectors},
        {0x1D, &Q3UClass::MX29F040_UnProtectSectors},
        {0x1E, &Q3UClass::AM29Fx00_ReadIdentData},
        {0x1F, &Q3UClass::AM29Fx00_ProtectSectors},
        {0x20, &Q3UClass::AM29Fx00_UnProtectSectors},
        {0x21, &Q3UClass::MB90Fx00_ReadIdentData},
        {0x22, &Q3UClass::MB90Fx00_ProtectSectors},
        {0x23, &Q3UClass::MB90Fx00_UnProtectSectors},
        {0x24, &Q3UClass::MB90Fx00_PreErase},
        {0x25, &Q3UClass::PA28F200BX_ReadIdentData},
        {0x26, &Q3UClass::I28F010_ReadIdentData},
        {0x27, &Q3UClass::test_C164CI},
        {0x28, &Q3UClass::C505_ReadIdentData},
        {0x29, &Q3UClass::C505_ProgrLockBits},
        {0x2A, &Q3UClass::ProtectBootBlock},
        {0x2B, &Q3UClass::V29C5100x_ReadIdentData},
        {0x2C, &Q3UClass::V29C5100x_ProtectBootBlock},
        {0x2D, &Q3UClass::V29C5100x_UnProtectBootBlock},
        {0x2E, &Q3UClass::ProtectSectorsHV},
        {0x2F, &Q3UClass::ProtectSectorsHV_AMIC},
        {0x30, &Q3UClass::UnProtectSectorsHV},
        {0x31, &Q3UClass::UnProtectSectorsHV_AMIC},
        {0x32, &Q3UClass::UnProtectSectorsHV_98406},
        {0x33, &Q3UClass::UnProtectSectorsIS},
        {0x34, &Q3UClass::UnProtectSectorsHV_EON040},
        {0x35, &Q3UClass::SW_Protect},
        {0x36, &Q3UClass::SW_UnProtect},
        {0x37, &Q3UClass::nvRAM_Recall},
        {0x38, &Q3UClass::nvRAM_Store},
        {0x39, &Q3UClass::nvRAM_setReadMode},
        {0x3A, &Q3UClass::nvRAM_setWriteMode},
        {0xFFFF, nullptr},
    };
    static_assert(std::size(kTable) == 60);
    return kTable;
}

UcWaitMethod Q3UClass::WaitMethod(unsigned short code)
{
    // clang-format off
    static constexpr UcWaitMethod kMethods[13] = {
        &Q3UClass::wait_for_READY_Null,
        &Q3UClass::wait_for_READY_Timing,
        &Q3UClass::wait_for_READY_PollingBit7,
        &Q3UClass::wait_for_READY_PollingBit7Q5,
        &Q3UClass::wait_for_READY_PollingBit7Hard,
        &Q3UClass::wait_for_READY_PollingBit7Hard_CEToggle,
        &Q3UClass::wait_for_READY_PollingData,
        &Q3UClass::wait_for_READY_PollingDataHard,
        &Q3UClass::wait_for_READY_PollingDataHard_CEToggle,
        &Q3UClass::wait_for_READY_ToggleBit6,
        &Q3UClass::wait_for_READY_Null,  // 10 has no method
        &Q3UClass::wait_for_READY_RegStatus,
        &Q3UClass::wait_for_READY_VerifyDataHard,
    };
    // clang-format on
    return code < std::size(kMethods) ? kMethods[code] : &Q3UClass::wait_for_READY_Null;
}

// ---- record helpers -------------------------------------------------------------------

Q3UClass::ModeText Q3UClass::ModeString(unsigned k) const
{
    ModeText text{};
    if (m_pCfg != nullptr && k < kUcCmdRecCount)
        std::memcpy(text.data(), m_pCfg->CmdRec[k].Pattern, sizeof(UCCmdRec::Pattern));
    return text;
}

const UCCmdRec* Q3UClass::CommandList(unsigned k) const
{
    if (m_pCfg == nullptr || k == 0 || k > kUcCmdRecCount)
        return nullptr;
    return &m_pCfg->CmdRec[k - 1];
}

unsigned Q3UClass::ListCount(const UCCmdRec* list)
{
    if (list == nullptr)
        return 0;
    return list->Count > 6 ? 6u : list->Count;
}

unsigned Q3UClass::RegionCount() const
{
    const unsigned n = m_pCfg->RegionCount;
    return n > 32 ? 32u : n;
}

uint32_t Q3UClass::AllRegionsMask() const
{
    const unsigned n = RegionCount();
    return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u);
}

uint16_t Q3UClass::BufWord(unsigned long p) const
{
    if (m_Buffer == nullptr)
        return 0;
    uint16_t w = m_Buffer[p];
    if (m_pCfg->DataWidth == 16 && p + 1 <= GetBufferEnd())
        w = static_cast<uint16_t>(w | (m_Buffer[p + 1] << 8));
    return w;
}

unsigned long Q3UClass::DeviceAddressOf(unsigned long bufferAddress)
{
    const unsigned long start = GetBufferStart();
    const unsigned step = AdrStep != 0 ? AdrStep : 1;
    if (bufferAddress < start)
        return GetDeviceStart();
    return GetDeviceStart() + (bufferAddress - start) / step;
}

void Q3UClass::ShortDelay(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}
