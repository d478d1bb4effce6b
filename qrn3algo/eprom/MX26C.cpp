#include "MX26C.h"

#include <bit>

#include "HdwTiming.h"

namespace {

constexpr int kMsgProgramVerify = 2346;
constexpr int kMsgEraseAttempt = 2348;
constexpr int kMsgEraseBlankCheck = 2349;
constexpr int kEraseAttempts = 200;
constexpr int kWriteAttempts = 25;

struct IdentifierRow {
    uint32_t id;
    uint32_t idle;
    bool vppOff;
};
constexpr IdentifierRow kIdentifiers[] = {
    {0xC280, 0x00000, true},  {0xC2C0, 0x80000, false}, {0xC2C3, 0xC0000, false},
    {0xC2CF, 0xE0000, false}, {0xC2D2, 0xE0000, false}, {0xC2D1, 0xE0000, true},
};

// The address lines a device of this last address has (A0-A17 for a 2-Mbit part).
uint32_t DeviceAddressLines(uint32_t lastAddr)
{
    const int lines = std::bit_width(lastAddr);
    return lines >= 32 ? ~0u : (1u << lines) - 1;
}

} // namespace

MX26CxxxP::MX26CxxxP(Hdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui) : I_BaseClass(hdw, devicePara, ui)
{
}

bool MX26CxxxP::IdentifierSettings(uint32_t id, uint32_t& idle, bool& vppOffDuringCompare)
{
    for (const IdentifierRow& r : kIdentifiers) {
        if (r.id == id) {
            idle = r.idle;
            vppOffDuringCompare = r.vppOff;
            return true;
        }
    }
    return false;
}

bool MX26CxxxP::KnownDevice() const
{
    uint32_t idle = 0;
    bool off = false;
    return MxCfg() != nullptr && pHdw != nullptr && IdentifierSettings(MxCfg()->DeviceCode, idle, off);
}

int MX26CxxxP::Init()
{
    // An identifier outside the table would leave the idle address undefined in every address.
    if (!KnownDevice())
        return 0;
    return I_BaseClass::Init() != 0 ? 1 : 0;
}

bool MX26CxxxP::Setup(float vcc, float vpp)
{
    bool off = false;
    if (!IdentifierSettings(MxCfg()->DeviceCode, IdleAddress, off))
        return false;
    // Idle lines are held high only above the device's own address lines: the 2-Mbit part's
    // A17 (pin 30) is one of the idle lines of the table and must follow the cell address.
    IdleAddress &= ~DeviceAddressLines(MxCfg()->LastAddr);
    VppOffDuringCompare = off ? 1 : 0;
    pHdw->SetL2_Q50();
    cpu.delay(100);
    pHdw->Reset_Cel();
    pHdw->LedBusyOn();
    pHdw->ResetEndo();
    SetVcc(vcc);
    SetVpp(vpp);
    pHdw->SetGnd_OE();
    cpu.delay(100);
    pHdw->SetOetri();
    pHdw->ResetL2_Q50();
    pHdw->SetAdress(IdleAddress);
    SetVcc_OE();
    pHdw->Set_Cel();
    pHdw->SetPgmImpLOW_Activ();
    pHdw->Set_Oel();
    cpu.delay(20);
    return true;
}

void MX26CxxxP::ShutDown()
{
    SetVpp(5.0f);
    SetVcc(5.0f);
    pHdw->SetAdress(0);
    cpu.delay(100);
    pHdw->ResetEndo();
    pHdw->Set_Cel();
    ResetVpp_OE();
    ResetVcc_OE();
    pHdw->SetAdress(0);
    pHdw->SetL2_Q50();
    pHdw->Reset_Oel();
    pHdw->SelectPgmImpPin(0);
    pHdw->Reset_Cel();
    SetVpp(5.0f);
    SetVcc(5.0f);
    pHdw->ResetGnd_OE();
    pHdw->LedReadyOn();
}

void MX26CxxxP::VppPinsWithPin30()
{
    ConfigVppDriverReg(GetPinVpp() | GetLogPinVpp(static_cast<unsigned short>(MxCfg()->DriverSelect & 0xFF), 30));
}

unsigned char MX26CxxxP::ReadDataByte(unsigned long adr)
{
    pHdw->SetAdress(adr | IdleAddress);
    Disable();
    pHdw->Reset_Oel();
    const unsigned char b = static_cast<unsigned char>(pHdw->ReadEpromData() & 0xFF);
    pHdw->Set_Oel();
    Enable();
    return b;
}

void MX26CxxxP::ThinShowAdr(unsigned short mode)
{
    const unsigned long a = GetEpAdr();
    static constexpr unsigned long kMask[] = {0, 0xF, 0xFF, 0xFFF};
    if (mode == 0 || (mode < 4 && (a & kMask[mode]) == 0))
        AlgoBase::ShowAdr(0, a, 0);
}

void MX26CxxxP::FinishAction()
{
    if (GetEpNumber() != 0 && GetEpNumber() == StartDevice) {
        while (SetNextAdr() != 0) {
        }
    }
    SignaturePending = 1;
}

short MX26CxxxP::CheckSignature()
{
    if (SignaturePending == 0)
        return 0;
    const MX26CxxxP_CFG_STRUCT* cfg = MxCfg();
    if (!Setup(cfg->Voltage0, cfg->Voltage2))
        return -1;
    ConfigVppDriverReg(GetLogPinVpp(static_cast<unsigned short>(cfg->DriverSelect & 0xFF), 30));
    pHdw->SetAdress(IdleAddress | 0x200);
    SetVpp_OE();
    cpu.delay(40);
    pHdw->Reset_Cel();
    const uint32_t id = static_cast<uint32_t>(ReadDataByte(0x200)) << 8 | ReadDataByte(0x201);
    ShutDown();
    // Back to the record's Vpp pins: pin 30 carries the identification voltage only here.
    PlainVppPins();
    ShowDeviceID(id, 2);
    SignaturePending = 0;
    if (id == cfg->DeviceCode)
        return 0;
    ErrorInfo.ErrExpected = cfg->DeviceCode;
    ErrorInfo.ErrRead = id;
    ErrorInfo.ErrCode = 1;
    ErrorInfo.ErrKind = 2;
    return -1;
}

short MX26CxxxP::CompareLoop(unsigned char* buffer)
{
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ThinShowAdr(0);
            return -1;
        }
        ThinShowAdr(2);
        const unsigned long adr = GetEpAdr();
        const unsigned char b = buffer[GetPufferAdr()];
        pHdw->SetAdress(adr | IdleAddress);
        pHdw->LoadDataReg(b);
        Disable();
        pHdw->Reset_Oel();
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        if (!equal)
            RecordCompareError(static_cast<uint32_t>(adr), b, pHdw->ReadEpromData() & 0xFF);
        pHdw->Set_Oel();
        Enable();
        if (!equal) {
            ThinShowAdr(0);
            return -1;
        }
    }
    return 0;
}

short MX26CxxxP::Read(unsigned char* buffer)
{
    if (!KnownDevice() || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    short r = CheckSignature();
    if (r == 0) {
        ReadSetup();
        while (SetNextAdr() != 0) {
            if (Cancel() != 0) {
                ThinShowAdr(0);
                r = -1;
                break;
            }
            ThinShowAdr(2);
            buffer[GetPufferAdr()] = ReadDataByte(GetEpAdr());
        }
        ShutDown();
    }
    if (r == 0)
        FinishAction();
    return r;
}

short MX26CxxxP::ProgramLoop(unsigned char* buffer)
{
    return WriteEach(buffer, 3, [this](unsigned long adr, unsigned char v) { return WriteDataByte(adr, v); });
}

short MX26CxxxP::Program(unsigned char* buffer)
{
    if (!KnownDevice() || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    short r = CheckSignature();
    if (r == 0) {
        ProgramSetup();
        r = ProgramLoop(buffer);
        ShutDown();
        cpu.delay(200);
        if (r == 0) {
            SetEpNumber(StartDevice);
            SetActionText(kMsgProgramVerify);
            r = Verify(buffer);
        }
    }
    if (r == 0)
        FinishAction();
    return r;
}

short MX26CxxxP::Verify(unsigned char* buffer)
{
    if (!KnownDevice() || buffer == nullptr)
        return -1;
    StartDevice = GetEpNumber();
    short r = CheckSignature();
    if (r == 0) {
        VerifySetup();
        r = CompareLoop(buffer);
        ShutDown();
    }
    if (r == 0)
        FinishAction();
    return r;
}

short MX26CxxxP::BlankCheck()
{
    if (!KnownDevice())
        return -1;
    StartDevice = GetEpNumber();
    if (CheckSignature() != 0)
        return -1;
    VerifySetup();
    pHdw->LoadDataReg(MxCfg()->BlankValue);
    bool failed = false;
    while (SetNextAdr() != 0) {
        if (Cancel() != 0) {
            ThinShowAdr(0);
            failed = true;
            break;
        }
        ThinShowAdr(2);
        const unsigned long adr = GetEpAdr();
        pHdw->SetAdress(adr | IdleAddress);
        Disable();
        pHdw->Reset_Oel();
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        pHdw->Set_Oel();
        Enable();
        if (!equal) {
            RecordCompareError(static_cast<uint32_t>(adr), MxCfg()->BlankValue, ReadDataByte(adr));
            ThinShowAdr(0);
            failed = true;
            break;
        }
    }
    ShutDown();
    if (failed)
        return -1;
    FinishEpAction();
    return 1;
}

short MX26CxxxP::Erase()
{
    if (!KnownDevice())
        return -1;
    const MX26CxxxP_CFG_STRUCT* cfg = MxCfg();
    StartDevice = GetEpNumber();
    short r = CheckSignature();
    if (r != 0)
        return r;
    auto erasePulse = [&] {
        cpu.delay(0);
        pHdw->SetPgmImpHIGH_Activ();
        cpu.delay(cfg->EraseDelay);
        pHdw->SetPgmImpLOW_Activ();
        cpu.delay(cfg->EraseDelay);
    };
    bool passed = false;
    for (int attempt = 0; attempt < kEraseAttempts && !passed; ++attempt) {
        SetActionText(kMsgEraseAttempt);
        EraseSetup();
        if (Cancel() != 0) {
            ShutDown();
            ThinShowAdr(0);
            return -1;
        }
        erasePulse();
        PlainVppPins();
        cpu.delay(0);
        ShutDown();
        SetActionText(kMsgEraseBlankCheck);
        if (BlankCheck() != -1)
            passed = true;
        else
            SetEpNumber(StartDevice);
    }
    if (!passed)
        return -1;
    if (cfg->ErasePulses != 0) {
        EraseSetup();
        for (uint32_t i = 0; i < cfg->ErasePulses; ++i) {
            erasePulse();
            PlainVppPins();
        }
        cpu.delay(0);
        ShutDown();
    }
    return 0;
}

void MX26CxxxP::ReadSetupWithVpp()
{
    Setup(MxCfg()->Voltage0, MxCfg()->Voltage0);
    PlainVppPins();
    SetVpp_OE();
    cpu.delay(40);
    pHdw->Reset_Cel();
}

void MX26CxxxP::ProgramSetupOn(unsigned char pulsePin, bool clearA18)
{
    Setup(MxCfg()->Voltage3, MxCfg()->Voltage2);
    if (clearA18)
        IdleAddress &= 0xBFFFF;
    pHdw->SelectPgmImpPin(pulsePin);
    pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(MxCfg()->ProgramParam));
    PlainVppPins();
    SetVpp_OE();
    cpu.delay(40);
}

void MX26CxxxP::EraseSetupOn(unsigned char pulsePin, bool clearA18)
{
    Setup(MxCfg()->Voltage4, MxCfg()->Voltage2);
    if (clearA18)
        IdleAddress &= 0xBFFFF;
    pHdw->SelectPgmImpPin(pulsePin);
    pHdw->SetAdress(IdleAddress | 0x200);
    VppPinsWithPin30();
    SetVpp_OE();
    cpu.delay(40);
    pHdw->Reset_Cel();
}

// ---- MX26C512A -------------------------------------------------------------------------------

void MX26C512A::ReadSetup()
{
    Setup(MxCfg()->Voltage0, MxCfg()->Voltage0);
    pHdw->Reset_Cel();
}

void MX26C512A::VerifySetup()
{
    Setup(MxCfg()->Voltage0, MxCfg()->Voltage0);
    pHdw->SetReadbackChannel(0);
    pHdw->Reset_Cel();
}

short MX26C512A::WriteDataByte(unsigned long adr, unsigned char b)
{
    pHdw->SetAdress(adr | IdleAddress);
    ShortT.SetDelayCount(2);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        pHdw->LoadDataReg(b);
        if (b != (MxCfg()->BlankValue & 0xFF)) {
            pHdw->SetEndo();
            pHdw->Reset_Cel();
            ShortT.delay();
            const short pulse = ProgrImpulse();
            ShortT.delay();
            pHdw->ResetEndo();
            // A pulse that never ended (or a cancel in it) ends the byte.
            if (pulse != 0)
                return -1;
        } else {
            pHdw->Reset_Cel();
        }
        if (VppOffDuringCompare)
            ResetVpp_OE();
        pHdw->Reset_Oel();
        ShortT.delay();
        pHdw->SetPgmImpHIGH_Activ();
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        pHdw->SetPgmImpLOW_Activ();
        pHdw->Set_Cel();
        pHdw->Set_Oel();
        if (VppOffDuringCompare) {
            SetVpp_OE();
            cpu.delay(0);
        }
        if (equal)
            return 0;
    }
    return -1;
}

// ---- MX26C1000A ------------------------------------------------------------------------------

void MX26C1000A::VerifySetup()
{
    Setup(MxCfg()->Voltage0, MxCfg()->Voltage0);
    pHdw->SetReadbackChannel(0);
    PlainVppPins();
    SetVpp_OE();
    cpu.delay(40);
    pHdw->Reset_Cel();
}

short MX26C1000A::WriteDataByte(unsigned long adr, unsigned char b)
{
    pHdw->SetAdress(adr | IdleAddress);
    ShortT.SetDelayCount(2);
    Disable();
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        pHdw->LoadDataReg(b);
        if (b != (MxCfg()->BlankValue & 0xFF)) {
            pHdw->SetEndo();
            pHdw->Reset_Cel();
            ShortT.delay();
            const short pulse = ProgrImpulse();
            pHdw->Set_Cel();
            ShortT.delay();
            pHdw->ResetEndo();
            if (pulse != 0)
                break;
        }
        pHdw->Reset_Oel();
        ShortT.delay();
        pHdw->Reset_Cel();
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        pHdw->Set_Oel();
        pHdw->Set_Cel();
        if (equal) {
            Enable();
            return 0;
        }
    }
    Enable();
    return -1;
}

// ---- MX26C2000B ------------------------------------------------------------------------------

void MX26C2000B::VerifySetup()
{
    Setup(MxCfg()->Voltage0, MxCfg()->Voltage0);
    pHdw->SetReadbackChannel(0);
    PlainVppPins();
    SetVpp_OE();
    cpu.delay(40);
    pHdw->Reset_Cel();
}

void MX26C2000B::EraseSetup()
{
    Setup(MxCfg()->Voltage4, MxCfg()->Voltage2);
    IdleAddress &= 0xBFFFF;
    pHdw->SelectPgmImpPin(2);
    PlainVppPins();
    cpu.delay(100);
    SetVpp_OE();
    cpu.delay(40);
    pHdw->Reset_Cel();
}

short MX26C2000B::ProgramLoop(unsigned char* buffer)
{
    return WriteEach(buffer, 2, [this](unsigned long adr, unsigned char v) { return ProgrDataByte(adr, v); });
}

short MX26C2000B::ProgrDataByte(unsigned long adr, unsigned char b)
{
    short result = -1;
    pHdw->SetAdress(adr | IdleAddress);
    pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(10));
    Disable();
    for (int counter = 0; counter < kWriteAttempts;) {
        if (b != (MxCfg()->BlankValue & 0xFF)) {
            pHdw->SetEndo();
            pHdw->Reset_Cel();
            pHdw->LoadDataReg(0x40);
            bool pulsed = ProgrImpulse() == 0;
            pHdw->LoadDataReg(b);
            pulsed = pulsed && ProgrImpulse() == 0;
            ShortT.SetDelayCount(10);
            ShortT.delay();
            pHdw->LoadDataReg(0x00);
            pulsed = pulsed && ProgrImpulse() == 0;
            pHdw->Set_Cel();
            pHdw->ResetEndo();
            ShortT.SetDelayCount(6);
            ShortT.delay();
            if (!pulsed) {
                result = -1;
                break;
            }
        }
        pHdw->LoadDataReg(b);
        pHdw->Reset_Oel();
        pHdw->SetReadbackChannel(0);
        ShortT.SetDelayCount(2);
        pHdw->Reset_Cel();
        ShortT.delay();
        const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
        pHdw->Set_Oel();
        pHdw->Set_Cel();
        if (equal) {
            result = 0;
            counter = counter < 24 ? 24 : counter + 1;
        } else {
            ++counter;
        }
    }
    Enable();
    return result;
}

short MX26C2000B::Erase()
{
    if (!KnownDevice())
        return -1;
    StartDevice = GetEpNumber();
    short r = CheckSignature();
    if (r != 0) {
        SetEpNumber(StartDevice);
        return r;
    }
    const uint16_t empty = MxCfg()->BlankValue;
    for (int attempt = 0; attempt < 10; ++attempt) {
        SetActionText(kMsgEraseAttempt);
        EraseSetup();
        if (Cancel() != 0) {
            ShutDown();
            ThinShowAdr(0);
            r = -1;
            break;
        }
        pHdw->SetEndo();
        pHdw->SetAdress(IdleAddress);
        pHdw->LoadDataReg(0x20);
        pHdw->Reset_Cel();
        ShortT.SetDelayCount(2);
        ShortT.delay();
        pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(30));
        ProgrImpulse();
        ShortT.delay();
        pHdw->LoadTimerSerReg(pHdw->CalcTimerWert(1000));
        ProgrImpulse();
        ShortT.SetDelayCount(10000);
        ShortT.delay();
        pHdw->Set_Cel();
        pHdw->SetAdress(IdleAddress);
        pHdw->LoadDataReg(0xA0);
        pHdw->Reset_Cel();
        ShortT.SetDelayCount(2);
        ShortT.delay();
        ProgrImpulse();
        ShortT.delay();
        pHdw->LoadDataReg(0x00);
        ProgrImpulse();
        ShortT.delay();
        pHdw->Set_Cel();
        pHdw->ResetEndo();
        pHdw->SetReadbackChannel(0);
        pHdw->LoadDataReg(empty);
        pHdw->Reset_Cel();
        const unsigned short n = GetEpNumber();
        while (SetNextAdr() != 0) {
            if (attempt < 2) {
                r = -1;
                break;
            }
            r = 0;
            if (Cancel() != 0) {
                ThinShowAdr(0);
                r = -1;
                break;
            }
            ThinShowAdr(2);
            pHdw->SetAdress(GetEpAdr() | IdleAddress);
            pHdw->Reset_Oel();
            const bool equal = (pHdw->DataIsEqual() & 0xFF) != 0;
            pHdw->Set_Oel();
            if (!equal) {
                ThinShowAdr(0);
                cpu.delay(500);
                r = -1;
                break;
            }
        }
        pHdw->Set_Cel();
        SetEpNumber(n);
        if (r == 0)
            break;
    }
    ShutDown();
    SetActionText(kMsgEraseBlankCheck);
    const short blank = BlankCheck();
    SetEpNumber(StartDevice);
    return blank != -1 ? 0 : r;
}
