// Byte cycles of the EPROM-like controllers, lock bits, encryption table, security bytes,
// NV-RAM store and recall, and the two test steps of the universal algorithm.
#include "Hdw.h"
#include "HdwTiming.h"
#include "Q3UClass.h"

namespace {

constexpr unsigned long kCurrentAddress = 0xFFFFFFFFul;
constexpr int kByteAttempts = 25;
constexpr int kLockAttempts = 21;
constexpr unsigned kEncryptionTableSize = 64;

// Lock bits are cumulative: bit 3 asks for bit 2, bit 2 for bit 1.
uint32_t WidenLockBits(uint32_t options)
{
    if (options & 0x8)
        options |= 0x4;
    if (options & 0x4)
        options |= 0x2;
    return options;
}

} // namespace

short Q3UClass::WriteDataByte_1(const char* mode, const char* verifyMode, unsigned long a, unsigned char d)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    const bool vppAround = (c.DeviceFlags & 0x1000) != 0;
    api->SetAdress(a | m_SetupAddr);
    api->LoadDataReg(d);
    api->SetDeviceMode(mode);
    if (vppAround) {
        cpu.delay(0);
        api->SetVpp_OE();
        cpu.delay(0);
    }
    api->SetEndo();
    api->Reset_Cel();
    ShortDelay(c.LockPreDelay);
    const short r = ProgrImpulse();
    ShortDelay(c.LockPostDelay);
    api->Set_Cel();
    api->ResetEndo();
    ShortDelay(c.ProgramTime);
    if (vppAround) {
        api->ResetVpp_OE();
        cpu.delay(0);
    }
    if (verifyMode == nullptr)
        return r;
    api->SetDeviceMode(verifyMode);
    if (r != 0)
        return r;
    api->Reset_Cel();
    ShortDelay(c.LockPreDelay);
    api->Reset_Oel();
    const unsigned char equal = api->DataIsEqual();
    api->Set_Oel();
    api->Set_Cel();
    return equal != 0 ? 0 : -1;
}

short Q3UClass::WriteLockBits(unsigned long a, unsigned char d)
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    api->SetReadbackChannel(6);
    api->SetAdress(a | m_SetupAddr);
    api->LoadDataReg(d);
    api->SetDeviceMode(ModeString(5).data());
    api->SetEndo();
    api->Reset_Cel();
    ShortDelay(c.LockPreDelay);
    api->StartPgmImpuls();
    // The pulse runs while the busy line is up: bounded by the stop clock and cancel.
    StopClock.Start();
    bool ended = false;
    while (!(ended = api->Busy() == 0)) {
        if (StopClock.End() > kUcWaitTimeOutMs || Cancel() != 0)
            break;
    }
    ShortDelay(c.LockPostDelay);
    api->Set_Cel();
    api->ResetEndo();
    if (!ended)
        return -1;
    api->SetDeviceMode(ModeString(6).data());
    api->SetAdress(m_SetupAddr);
    api->Reset_Cel();
    ShortDelay(c.LockPreDelay);
    api->Reset_Oel();
    const unsigned char equal = api->DataIsEqual();
    api->Set_Oel();
    api->Set_Cel();
    return equal != 0 ? 0 : -1;
}

short Q3UClass::ProgramArray_1()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((c.SelectedOptions & 1) == 0) {
        FinishEpAction();
        return 0;
    }
    if (m_Buffer == nullptr)
        return -1;
    m_Pulse.SetImpulseLength(c.CmdPulse);
    m_StartEpNumber = GetEpNumber();
    const ModeText mode = ModeString(1);
    const ModeText verify = ModeString(2);
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrentAddress, 0);
            return -1;
        }
        ShowAdr(1, kCurrentAddress, 0);
        short r = -1;
        for (int t = 0; t < kByteAttempts && r != 0; ++t)
            r = WriteDataByte_1(mode.data(), verify.data(), GetEpAdr(), m_Buffer[GetPufferAdr()]);
        if (r != 0) {
            ShowAdr(0, kCurrentAddress, 0);
            return r;
        }
    }
    SetEpNumber(m_StartEpNumber);
    return 0;
}

short Q3UClass::ProgramEncTable_1()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((c.SelectedOptions & 0x10) == 0)
        return 0;
    // The table follows the program array in the buffer: it must be there in full.
    const uint64_t first = static_cast<uint64_t>(c.LastAddr) + 1;
    if (m_Buffer == nullptr || pUiData == nullptr || pUiData->BufSize <= 0 ||
        first + kEncryptionTableSize > static_cast<uint64_t>(pUiData->BufSize)) {
        Q4ShowMessage(kMsgUcEncryptionTableMissing);
        return -1;
    }
    m_Pulse.SetImpulseLength(c.CmdPulse);
    for (unsigned i = 0; i < kEncryptionTableSize; ++i) {
        if (Cancel() != 0) {
            ShowAdr(0, kCurrentAddress, 0);
            return -1;
        }
        ShowAdr(1, kCurrentAddress, 0);
        const short r = WriteDataByte_1("0xxx101", nullptr, i, m_Buffer[first + i]);
        if (r != 0) {
            ShowAdr(0, kCurrentAddress, 0);
            return r;
        }
    }
    return 0;
}

short Q3UClass::EraseArray_1()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    api->SetDeviceMode(ModeString(3).data());
    SetActionText(kMsgUcErase);
    m_Pulse.SetImpulseLength(c.ErasePulse);
    api->Reset_Cel();
    EraseImpulse();
    api->Set_Cel();
    if (c.DeviceFlags2 & 0x2) {
        api->SetDeviceMode(ModeString(7).data());
        return ReadDataByte(0) != 0 ? -1 : 0;
    }
    return 0;
}

short Q3UClass::ReadLockBits()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    Api()->SetDeviceMode(ModeString(4).data());
    const unsigned b = ReadDataByte(0);
    c.SelectedOptions = (c.SelectedOptions & ~0xEu) | (b & 0xEu);
    return 0;
}

short Q3UClass::ProgramLockBits()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    if ((c.SelectedOptions & 0xE) == 0)
        return 0;
    c.SelectedOptions = WidenLockBits(c.SelectedOptions);
    static constexpr struct {
        uint32_t bit;
        unsigned long a;
        unsigned char d;
    } kSteps[] = {{0x2, 0, 2}, {0x4, 1, 6}, {0x8, 2, 14}};
    for (const auto& step : kSteps) {
        if ((c.SelectedOptions & step.bit) == 0)
            continue;
        short r = -1;
        for (int t = 0; t < kLockAttempts && r != 0; ++t)
            r = WriteLockBits(step.a, step.d);
        if (r != 0) {
            Q4ShowMessage(kMsgUcLockBits);
            return -1;
        }
    }
    return 0;
}

short Q3UClass::ProgramLockBits_1()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    const uint32_t bits = c.SelectedOptions & 0xE;
    if (bits == 0)
        return 0;
    const unsigned block = (bits & 0x8) ? 7 : (bits & 0x4) ? 6 : 5;
    api->SetDeviceMode(ModeString(block).data());
    const bool vppAround = (c.DeviceFlags & 0x1000) != 0;
    if (vppAround) {
        cpu.delay(0);
        api->SetVpp_OE();
        cpu.delay(0);
    }
    api->Reset_Cel();
    ShortDelay(c.LockPreDelay);
    const short r = ProgrImpulse();
    ShortDelay(c.LockPostDelay);
    api->Set_Cel();
    ShortDelay(c.ProgramTime);
    if (vppAround) {
        api->ResetVpp_OE();
        cpu.delay(0);
    }
    api->SetDeviceMode(ModeString(0).data());
    return r;
}

short Q3UClass::VerifyLockBits()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    Api()->SetDeviceMode(ModeString(4).data());
    c.SelectedOptions = WidenLockBits(c.SelectedOptions);
    const unsigned b = ReadDataByte(0);
    if (((c.SelectedOptions ^ b) & 0xE) != 0) {
        Q4ShowMessage(kMsgUcLockBits);
        return -1;
    }
    return 0;
}

short Q3UClass::BCheckLockBits()
{
    Api()->SetDeviceMode(ModeString(4).data());
    if (ReadDataByte(0) == 0)
        return 0;
    Q4ShowMessage(kMsgUcLockBits);
    FinishEpAction();
    return -1;
}

short Q3UClass::C505_ProgrLockBits()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    if ((c.SelectedOptions & 0x6) == 0)
        return 0;
    api->SetVpp_OE();
    cpu.delay(10);
    api->SetDeviceMode(ModeString(5).data());
    m_Pulse.SetImpulseLength(c.CmdPulse);
    unsigned char v = 0xFF;
    if (c.SelectedOptions & 0x2)
        v &= ~0x1;
    if (c.SelectedOptions & 0x4)
        v &= ~0x2;
    api->LoadDataReg(v);
    api->SetEndo();
    ProgrImpulse();
    api->ResetEndo();
    api->ResetVpp_OE();
    cpu.delay(10);
    if ((ReadDataByte(0) & 0x3) == (v & 0x3))
        return 0;
    Q4ShowMessage(kMsgUcLockBits);
    return -1;
}

short Q3UClass::SST89C5x_ProtectData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    m_Pulse.SetImpulseLength(c.CmdPulse);
    const auto step = [&](const char* mode, unsigned char data) -> short {
        api->SetDeviceMode(mode);
        short r = WriteDataByte(0, data);
        if (r == 0)
            r = wait_for_READY_Timing(160, 0);
        if (r != 0)
            Q4ShowMessage(kMsgUcSecurity);
        return r;
    };
    short r = 0;
    if (c.AvailOptions & 0x20000) {
        if ((c.ProtectByte & 1) == 0 && (r = step("00xxx01", 0)) != 0)
            return r;
        if ((c.ProtectByte & 2) == 0 && (r = step("10xxx01", 0)) != 0)
            return r;
    }
    static constexpr struct {
        uint32_t bit;
        unsigned block;
    } kBits[] = {{0x2, 5}, {0x4, 6}, {0x8, 7}};
    for (const auto& b : kBits)
        if ((c.SelectedOptions & b.bit) && (r = step(ModeString(b.block).data(), 0xFF)) != 0)
            return r;
    return 0;
}

short Q3UClass::SST89F5x_ProtectData()
{
    UC_CFG_STRUCT& c = *m_pCfg;
    HDWAPI1* api = Api();
    unsigned char v = 0;
    switch (c.SelectedOptions & 0x1C000) {
    case 0:
        return 0;
    case 0x4000:
        v = 0x55;
        break;
    case 0x8000:
        v = 0xF5;
        break;
    case 0x10000:
        v = 0x05;
        break;
    default:
        v = 0x00;
        break;
    }
    api->SetDeviceMode(ModeString(1).data());
    m_Pulse.SetImpulseLength(c.CmdPulse);
    short r = WriteDataByte(0xFFFF, v);
    if (r == 0)
        r = (this->*m_ProgWait)(c.ProgramTime, v);
    api->SetDeviceMode(ModeString(0).data());
    if (r == 0 && ReadDataByte(0xFFFF) != v)
        r = 1;
    if (r != 0)
        Q4ShowMessage(kMsgUcSecurity);
    return r;
}

short Q3UClass::nvRAM_Recall()
{
    Api()->ResetRecallPin();
    cpu.delay(0);
    Api()->SetRecallPin();
    cpu.delay(0);
    return 0;
}

short Q3UClass::nvRAM_Store()
{
    Api()->ResetStorePin();
    cpu.delay(0);
    Api()->SetStorePin();
    cpu.delay(100);
    return 0;
}

short Q3UClass::nvRAM_setReadMode()
{
    Api()->SetPgmImpLOW_Activ();
    cpu.delay(0);
    return 0;
}

short Q3UClass::nvRAM_setWriteMode()
{
    Api()->SetPgmImpHIGH_Activ();
    cpu.delay(0);
    return 0;
}

short Q3UClass::test_C164CI()
{
    cpu.delay(10);
    Api()->SetVpp_OE();
    cpu.delay(10);
    return 0;
}

short Q3UClass::test() { return -1; }
