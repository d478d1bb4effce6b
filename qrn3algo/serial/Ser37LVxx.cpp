#include "Ser37LVxx.h"

#include <algorithm>

#include "BasicIo.h"
#include "Hdw.h"
#include "HdwTiming.h"
#include "RecordHandle.h"

namespace {

constexpr uint32_t kAreaData = 0x1;
constexpr uint32_t kAreaFuse = 0x200;
constexpr uint16_t kOptIdFromRecord = 0x1;
constexpr uint16_t kOptNoBlankStep = 0x4;
constexpr uint16_t kOptVerifyPasses = 0x8;
constexpr int kMsgVerifyVcc = 2386;
constexpr int kMsgVerifyVccVpp = 2387;
constexpr int kMsgProgramAction = 2343;
constexpr unsigned long kCurrent = 0xFFFFFFFFu;
// Clocks before the identification that a record may ask for.
constexpr uint32_t kMaxIdClocks = 0x100000;

} // namespace

Ser37LVxx::Ser37LVxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, devicePara, ui)
{
    if (devicePara != nullptr)
        mpCfg = devicePara->CfgStruct;
    if (hdw != nullptr)
        mpHdw = hdw;
}

Ser37LVxx::~Ser37LVxx()
{
    if (mRegionHandle == 0)
        return;
    // The record outlives this object: it must not keep naming a descriptor that is gone.
    if (Ser37LVxx_CFG_STRUCT* rec = Rec(); rec != nullptr && rec->AreaList == mRegionHandle)
        rec->AreaList = 0;
    ReleaseRecordPointer(mRegionHandle);
}

bool Ser37LVxx::RecordFits() const
{
    const Ser37LVxx_CFG_STRUCT* rec = Rec();
    if (rec == nullptr || rec->DataWidth != 8 || RowBytes() == 0 || RowCount() == 0 || IdClocks() > kMaxIdClocks)
        return false;
    return uint64_t{RowCount()} * RowBytes() == uint64_t{rec->LastAddr} + 1;
}

int Ser37LVxx::Config()
{
    if (AlgoBaseEp::Config() == 0 || Rec() == nullptr)
        return 0;
    // Every object fills its own descriptor: the next device's rows must not see this one's.
    mRegion = {FuseRowStart(), RowBytes(), kAreaFuse, 0, 0, 0};
    if (mRegionHandle == 0)
        mRegionHandle = RegisterRecordPointer(mRegion.data());
    Rec()->AreaList = mRegionHandle;
    return 1;
}

// ---- pins and supplies --------------------------------------------------------------------

void Ser37LVxx::DriveData() { mpHdw->SetEndo(); }
void Ser37LVxx::FloatData() { mpHdw->ResetEndo(); }
void Ser37LVxx::DataBit(unsigned bit) { mpHdw->LoadDataReg(static_cast<unsigned short>(bit & 1)); }
void Ser37LVxx::ResetClock() { mpHdw->SetPgmImpHIGH_Activ(); }
void Ser37LVxx::SetClock() { mpHdw->SetPgmImpLOW_Activ(); }

void Ser37LVxx::ClockPulse()
{
    ResetClock();
    SetClock();
}

unsigned Ser37LVxx::ReadData() { return mpHdw->ReadEpromData() & 1u; }

unsigned Ser37LVxx::StatusOutput()
{
    mpHdw->SetReadbackChannel(10);
    return (mpHdw->Busy() & 0xFF) != 0 ? 1u : 0u;
}

void Ser37LVxx::WaitMs(unsigned long ms) { cpu.delay(ms); }

void Ser37LVxx::ShortWait(unsigned long count)
{
    ShortT.SetDelayCount(count);
    ShortT.delay();
}

void Ser37LVxx::VppPulse(unsigned long count)
{
    ShortT.SetDelayCount(count);
    mpHdw->SetVcp2_OE();
    ShortT.delay();
    mpHdw->ResetVcp2_OE();
}

void Ser37LVxx::AccessSetup()
{
    const Ser37LVxx_CFG_STRUCT* rec = Rec();
    mpHdw->LedBusyOn();
    mpHdw->ResetVcp1_OE();
    mpHdw->ResetVcp2_OE();
    mpHdw->ConfigGndDriverReg(0x8000);
    mpHdw->ConfigVcp1DriverReg(0x20000);
    mpHdw->ConfigVcp2DriverReg(0x1000);
    mpHdw->SetVcp1(rec->Voltage0);
    mpHdw->SetVcp2(rec->Voltage2);
    WaitMs(50);
    mpHdw->SetGnd_OE();
    StartClock();
    mpHdw->SelectPgmImpPin(1);
    mpHdw->Set_Cel();
    mpHdw->Set_Oel();
    mpHdw->SetOetri();
    mpHdw->SetVcp1_OE();
    mpHdw->SetAdress(0x8000);
}

void Ser37LVxx::AfterAccessCleanup()
{
    mpHdw->Reset_Cel();
    mpHdw->Reset_Oel();
    ResetClock();
    ShortWait(1000);
    mpHdw->SetVcp2(2.5f);
    mpHdw->SetAdress(0);
    WaitMs(100);
    mpHdw->ResetVcp2_OE();
    mpHdw->ResetVcp1_OE();
    mpHdw->LedReadyOn();
}

void Ser37LVxx::EnterProgrammingMode()
{
    AccessSetup();
    mpHdw->SetVcp2_OE();
    ShortWait(1);
    ClockPulse();
    ClockPulse();
    ShortWait(1);
    mpHdw->ResetVcp2_OE();
    WaitMs(10);
    ClockPulse();
}

// ---- identification ---------------------------------------------------------------------

unsigned long Ser37LVxx::ReadId()
{
    EnterProgrammingMode();
    mpHdw->Reset_Oel();
    for (uint32_t i = 0; i < IdClocks(); ++i)
        ClockPulse();
    mpHdw->Set_Oel();
    mpHdw->Reset_Cel();
    ResetClock();
    ShortWait(1);
    uint32_t value = 0;
    for (int i = 0; i < 16; ++i) {
        value = (value >> 1) | (ReadData() << 15);
        ClockPulse();
        ShortWait(1);
    }
    mResetPolarity = static_cast<unsigned short>(StatusOutput());
    AfterAccessCleanup();
    return value & 0xFFFF;
}

int Ser37LVxx::VerifyDeviceId(unsigned long expected)
{
    const unsigned long id = ReadId();
    if (id == expected)
        return 1;
    ErrorInfo.ErrExpected = static_cast<uint32_t>(expected);
    ErrorInfo.ErrRead = static_cast<uint32_t>(id);
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrKind = 1;
    return 0;
}

// ---- read, verify, blank check ---------------------------------------------------------

unsigned char Ser37LVxx::BufferByte(const unsigned char* buffer, unsigned long p) const
{
    const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
    if (buffer == nullptr || size <= 0 || p >= static_cast<unsigned long>(size))
        return static_cast<unsigned char>(BlankValue());
    return buffer[p];
}

short Ser37LVxx::ReadAction(unsigned char* buffer, unsigned short mode, unsigned short continued)
{
    bool failed = false;
    if (continued == 0) {
        failed = VerifyDeviceId(DeviceIdent()) == 0;
        if (!failed)
            AccessSetup();
    }
    if (!failed) {
        mpHdw->Reset_Cel();
        // A short pulse towards the reset level the fuse selects clears the device's counter.
        if (mResetPolarity != 0) {
            mpHdw->Reset_Oel();
            WaitMs(1);
            mpHdw->Set_Oel();
        } else {
            mpHdw->Set_Oel();
            WaitMs(1);
            mpHdw->Reset_Oel();
        }
        const int32_t size = pUiData != nullptr ? pUiData->BufSize : 0;
        bool first = true;
        bool handled = false;
        unsigned long lastPosition = 0;
        while (!failed && SetNextAdr() != 0) {
            if (first) {
                for (unsigned long i = 0; i < 8 * GetEpAdr(); ++i)
                    ClockPulse();
                first = false;
            }
            if ((AreaMask() & kAreaData) != 0 || mode == 2) {
                unsigned value = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    value = (value >> 1) | (ReadData() << 7);
                    ClockPulse();
                }
                const unsigned long p = GetPufferAdr();
                if (mode == 0) {
                    if (buffer != nullptr && size > 0 && p < static_cast<unsigned long>(size))
                        buffer[p] = static_cast<unsigned char>(value);
                } else {
                    const unsigned expected = mode == 1 ? BufferByte(buffer, p) : (BlankValue() & 0xFFu);
                    if (value != expected) {
                        failed = true;
                        RecordCompareError(static_cast<uint32_t>(p), expected, value);
                    }
                }
                lastPosition = p;
                handled = true;
                ShowAdr(1, kCurrent, 0);
            }
            if (Cancel() != 0)
                failed = true;
            if (failed)
                ShowAdr(0, kCurrent, 0);
        }
        // Past the last byte the status output reports the end of the data.
        if (!failed && handled && lastPosition == Rec()->LastAddr && StatusOutput() != 0)
            failed = true;
        // A read shows the fuse in its row whatever the areas: the row is in the range it fills.
        if (!failed && ((AreaMask() & kAreaFuse) != 0 || mode == 0 || mode == 2)) {
            const unsigned long q = FuseRowStart();
            const unsigned char shown = mResetPolarity != 0 ? 0x00 : 0xFF;
            if (mode != 2)
                ShowAdr(0, q, 0);
            if (mode == 0) {
                for (unsigned long i = 0; i < RowBytes(); ++i)
                    if (buffer != nullptr && size > 0 && q + i < static_cast<unsigned long>(size))
                        buffer[q + i] = shown;
            } else {
                for (unsigned long i = 0; i < RowBytes() && !failed; ++i) {
                    const unsigned expected = mode == 1 ? BufferByte(buffer, q + i) : (BlankValue() & 0xFFu);
                    failed = expected != shown;
                    if (failed)
                        RecordCompareError(static_cast<uint32_t>(q + i), expected, shown);
                }
            }
        }
    }
    AfterAccessCleanup();
    return failed ? 1 : 0;
}

short Ser37LVxx::Read(unsigned char* buffer)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    return ReadAction(buffer, 0, 0) == 0 ? 0 : -1;
}

short Ser37LVxx::Verify(unsigned char* buffer)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    return ReadAction(buffer, 1, 0) == 0 ? 0 : -1;
}

short Ser37LVxx::BlankCheck()
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    return ReadAction(nullptr, 2, 0) == 0 ? 1 : -1;
}

// ---- programming ---------------------------------------------------------------------------

bool Ser37LVxx::RowBlank(const unsigned char* buffer, unsigned long p) const
{
    for (unsigned long i = 0; i < RowBytes(); ++i)
        if (BufferByte(buffer, p + i) != static_cast<unsigned char>(BlankValue()))
            return false;
    return true;
}

bool Ser37LVxx::FuseWanted(const unsigned char* buffer) const { return !RowBlank(buffer, FuseRowStart()); }

void Ser37LVxx::ShiftRowIn(const unsigned char* buffer, unsigned long p)
{
    for (unsigned long i = 0; i < RowBytes(); ++i) {
        const unsigned b = BufferByte(buffer, p + i);
        for (int bit = 0; bit < 8; ++bit) {
            DataBit(b >> bit);
            ClockPulse();
        }
    }
}

void Ser37LVxx::NextRow()
{
    mpHdw->Reset_Oel();
    ClockPulse();
    mpHdw->Set_Oel();
}

bool Ser37LVxx::ProgramRow(const unsigned char* buffer, unsigned long p, unsigned long pulse)
{
    if (RowBlank(buffer, p) || (AreaMask() & kAreaData) == 0)
        return false;
    mpHdw->Reset_Cel();
    mpHdw->Set_Cel();
    DriveData();
    ShiftRowIn(buffer, p);
    VppPulse(pulse);
    return true;
}

bool Ser37LVxx::EndRow(unsigned long reached, bool& walkOver)
{
    NextRow();
    if ((reached & 0xFF) == 0)
        ShowAdr(0, reached, 0);
    walkOver = false;
    for (unsigned i = 1; i < RowBytes() && !walkOver; ++i)
        walkOver = SetNextAdr() == 0;
    const bool cancelled = Cancel() != 0;
    if (cancelled)
        ShowAdr(0, kCurrent, 0);
    FloatData();
    return !cancelled;
}

void Ser37LVxx::FuseRowFromBuffer(const unsigned char* buffer, unsigned long rowCounter)
{
    for (; rowCounter < RowCount(); ++rowCounter)
        NextRow();
    if (FuseWanted(buffer))
        ProgramResetFuse();
}

short Ser37LVxx::ProgramAction(unsigned char* buffer)
{
    if (VerifyDeviceId(DeviceIdent()) == 0)
        return -1;
    const unsigned attempts = std::max<unsigned>(1, Rec()->XcCount);
    const unsigned long pulse = Rec()->XcPulseTime & 0xFFFF;
    unsigned attempt = 0;
    bool verified = false;
    while (!verified && attempt < attempts) {
        AccessSetup();
        EnterProgrammingMode();
        unsigned long rowCounter = 0;
        bool stopped = false;
        bool walkOver = false;
        while (!stopped && !walkOver && SetNextAdr() == 1) {
            const unsigned long p = GetPufferAdr();
            const bool program = ProgramRow(buffer, p, pulse);
            stopped = !EndRow(program ? p + RowBytes() : p, walkOver);
            ++rowCounter;
        }
        if (!stopped && (AreaMask() & kAreaFuse) != 0)
            FuseRowFromBuffer(buffer, rowCounter);
        AfterAccessCleanup();
        ++attempt;
        // A cancelled attempt ends programming: no verify, no further attempt.
        if (stopped)
            return -1;
        verified = AfterProgVerify(buffer) != 0;
        if (!verified) {
            if (Cancel() != 0)
                return -1;
            SetEpNumber(1);
        }
    }
    return verified ? 0 : -1;
}

unsigned short Ser37LVxx::ProgramResetFuse()
{
    mpHdw->Reset_Cel();
    mpHdw->Set_Cel();
    DriveData();
    DataBit(0);
    for (unsigned long i = 0; i < 8ul * RowBytes(); ++i)
        ClockPulse();
    VppPulse(Rec()->XcPulseTime & 0xFFFF);
    mResetPolarity = 1;
    return 1;
}

short Ser37LVxx::AfterProgVerify(unsigned char* buffer) { return VerifyAt(Rec()->VerifyLevel, 0.0f, buffer); }

short Ser37LVxx::VerifyAt(float vcc, float, unsigned char* buffer)
{
    Q4ShowMessage(kMsgVerifyVcc, vcc);
    SetEpNumber(1);
    AccessSetup();
    mpHdw->SetVcp1(vcc);
    return ReadAction(buffer, 1, 1) == 0 ? 1 : 0;
}

short Ser37LVxx::Program(unsigned char* buffer)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    return ProgramAction(buffer);
}

// ---- SerXC17xx -------------------------------------------------------------------------

SerXC17xx::SerXC17xx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : Ser37LVxx(hdw, devicePara, ui)
{
}

short SerXC17xx::Program(unsigned char* buffer)
{
    if (!RecordFits() || mpHdw == nullptr)
        return -1;
    const unsigned short device = GetEpNumber();
    if ((AreaMask() & kAreaData) != 0 && (Options() & kOptNoBlankStep) == 0) {
        SetActionText(kMsgBlankCheckAction);
        SetSinglNullMode();
    }
    SetEpNumber(device);
    SetActionText(kMsgProgramAction);
    return ProgramAction(buffer);
}

unsigned long SerXC17xx::ReadId()
{
    EnterProgrammingMode();
    ShortWait(1);
    mpHdw->Reset_Oel();
    DataBit(1);
    DriveData();
    uint32_t clocks = 0;
    for (; clocks < RowCount(); ++clocks)
        ClockPulse();
    mpHdw->Set_Oel();
    mpHdw->Reset_Cel();
    ShortT.delay();
    FloatData();
    mResetPolarity = static_cast<unsigned short>(StatusOutput());
    mpHdw->Set_Cel();
    mpHdw->Reset_Oel();
    for (; clocks < IdClocks(); ++clocks)
        ClockPulse();
    mpHdw->Set_Oel();
    mpHdw->Reset_Cel();
    ResetClock();
    ShortT.delay();
    uint32_t value = 0;
    for (int i = 0; i < 16; ++i) {
        value = value * 2 + ReadData();
        ClockPulse();
        ShortT.delay();
    }
    AfterAccessCleanup();
    return (Options() & kOptIdFromRecord) != 0 ? DeviceIdent() : value & 0xFFFF;
}

void SerXC17xx::FusePulseHeld()
{
    mpHdw->Reset_Cel();
    mpHdw->Set_Cel();
    DriveData();
    DataBit(0);
    for (unsigned long i = 0; i < 8ul * RowBytes(); ++i)
        ClockPulse();
    ShortT.SetDelayCount(5ul * (Rec()->XcPulseTime & 0xFFFF));
    mpHdw->SetVcp2_OE();
    ShortT.delay();
    mpHdw->SetVcp2(Rec()->Voltage0 + 0.4f);
    WaitMs(500);
    WaitMs(50);
}

unsigned short SerXC17xx::ProgramResetFuse()
{
    FusePulseHeld();
    Disable();
    FloatData();
    mpHdw->Reset_Cel();
    unsigned any = 0;
    for (unsigned long i = 0; i < 8ul * RowBytes(); ++i) {
        any |= ReadData();
        ClockPulse();
        ShortWait(1);
    }
    mpHdw->Set_Cel();
    Enable();
    mpHdw->ResetVcp2_OE();
    mpHdw->SetVcp2(Rec()->Voltage2);
    WaitMs(50);
    mResetPolarity = 1;
    return any == 0 ? 1 : 0;
}

void SerXC17xx::PrepareVerify()
{
    mpHdw->SetVcp2(2.5f);
    mpHdw->SetAdress(0);
    mpHdw->SetVcp2_OE();
    WaitMs(500);
}

short SerXC17xx::AfterProgVerify(unsigned char* buffer)
{
    const Ser37LVxx_CFG_STRUCT* rec = Rec();
    PrepareVerify();
    if (VerifyAt(rec->Voltage1, rec->Voltage1, buffer) != 0)
        return 0;
    if (VerifyAt(rec->VerifyLevel, rec->VerifyLevel, buffer) != 0)
        return 0;
    return VerifyAt(rec->Voltage0, rec->Voltage0 + 0.4f, buffer) == 0 ? 1 : 0;
}

short SerXC17xx::VerifyAt(float vcc, float vpp, unsigned char* buffer)
{
    Ser37LVxx_CFG_STRUCT* rec = Rec();
    const float savedVcc = rec->Voltage0;
    const float savedVpp = rec->Voltage2;
    rec->Voltage0 = vcc;
    rec->Voltage2 = vpp;
    Q4ShowMessage(kMsgVerifyVccVpp, vcc, vpp);
    SetEpNumber(1);
    AccessSetup();
    mpHdw->SetVcp2_OE();
    WaitMs(1000);
    const short result = ReadAction(buffer, 1, 1);
    rec->Voltage0 = savedVcc;
    rec->Voltage2 = savedVpp;
    return (Options() & kOptVerifyPasses) != 0 ? 0 : result;
}

// ---- SerXC17xxE and SerXC17Sxx -------------------------------------------------------------

SerXC17xxE::SerXC17xxE(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : SerXC17xx(hdw, devicePara, ui)
{
}

bool SerXC17xxE::RowMatches(const unsigned char* buffer, unsigned long p)
{
    FloatData();
    mpHdw->Reset_Cel();
    bool all = true;
    for (unsigned long i = 0; i < RowBytes(); ++i) {
        unsigned value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value >> 1) | (ReadData() << 7);
            ClockPulse();
        }
        if (value != BufferByte(buffer, p + i))
            all = false;
    }
    mpHdw->Set_Cel();
    return all;
}

short SerXC17xxE::ProgramRows(unsigned char* buffer, bool progressAtRowStart)
{
    if (VerifyDeviceId(DeviceIdent()) == 0)
        return -1;
    const unsigned long pulse = Rec()->XcPulseTime & 0xFFFF;
    AccessSetup();
    EnterProgrammingMode();
    unsigned long rowCounter = 0;
    bool failed = false;
    bool walkOver = false;
    while (!failed && !walkOver && SetNextAdr() == 1) {
        const unsigned long p = GetPufferAdr();
        const bool program = ProgramRow(buffer, p, pulse);
        if (program) {
            // Extra pulses of five pulse times while the row reads back wrong.
            unsigned extra = 0;
            bool matches = false;
            for (;;) {
                matches = RowMatches(buffer, p);
                if (matches)
                    break;
                VppPulse(5 * pulse);
                if (++extra >= Rec()->XcCount)
                    break;
            }
            failed = !matches;
        }
        if (!EndRow(progressAtRowStart || !program ? p : p + RowBytes(), walkOver))
            failed = true;
        ++rowCounter;
    }
    if (!failed && (AreaMask() & kAreaFuse) != 0) {
        for (; rowCounter < RowCount(); ++rowCounter)
            NextRow();
        if (FuseWanted(buffer)) {
            const uint32_t saved = Rec()->XcPulseTime;
            Rec()->XcPulseTime = 1000;
            ProgramResetFuse();
            Rec()->XcPulseTime = saved;
        }
    }
    AfterAccessCleanup();
    return AfterProgVerify(buffer) != 0 ? 0 : -1;
}

short SerXC17xxE::ProgramAction(unsigned char* buffer) { return ProgramRows(buffer, false); }

unsigned short SerXC17xxE::ProgramResetFuse()
{
    FusePulseHeld();
    FloatData();
    mpHdw->Reset_Cel();
    const unsigned status = StatusOutput();
    mpHdw->Set_Cel();
    mpHdw->ResetVcp2_OE();
    mpHdw->SetVcp2(Rec()->Voltage2);
    WaitMs(50);
    mResetPolarity = 1;
    return status != 0 ? 1 : 0;
}

short SerXC17xxE::AfterProgVerify(unsigned char* buffer)
{
    const Ser37LVxx_CFG_STRUCT* rec = Rec();
    PrepareVerify();
    return VerifyAt(rec->Voltage0, rec->Voltage0 + 0.4f, buffer) == 0 ? 1 : 0;
}

SerXC17Sxx::SerXC17Sxx(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : SerXC17xxE(hdw, devicePara, ui)
{
}

short SerXC17Sxx::ProgramAction(unsigned char* buffer) { return ProgramRows(buffer, true); }
