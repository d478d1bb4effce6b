// T89C51: the actions and memory-area loops of the line; the configuration step is in
// T89C51Config.cpp.
#include "Algostrc.h"
#include "T89C51.h"

#include "McuGenerationHdw.h"
#include "HdwTiming.h"

QRN_MCU_NAMESPACE_BEGIN

namespace {

// Message ids of the action flow.
constexpr int kMsgConfigStep = 2017;
constexpr int kMsgFlash = 2267;
constexpr int kMsgEeprom = 2268;
constexpr int kMsgBoot = 2578;
constexpr int kMsgVerifyPass = 2346;
constexpr int kMsgEraseDone = 2349;

} // namespace

T89C51::T89C51(McuHdw* hdw, TAG_DEVICE_PARA* devicePara, TAG_UI_ALGODATA_QRN3* ui)
    : MCUAlgo(hdw, devicePara, ui), mpCfg(devicePara != nullptr ? CfgRecordAs<Record>(devicePara->CfgStruct) : nullptr)
{
    McuFlag = 1;
}

T89C51::~T89C51() = default;

void T89C51::CreateHDWInterface(McuHdw* hdw)
{
    mpPins = mpCfg != nullptr ? MakeT89C51Pins(PinVariant(), hdw) : nullptr;
}

int T89C51::Init()
{
    if (mpCfg != nullptr && pHdw != nullptr) {
        if (BindWalk(mpCfg->DataWidth, mpCfg->LastAddr) == 0)
            return 0;
        CreateHDWInterface(pHdw);
        // A page size of 0 would gather a whole area into one page: take it as 1.
        mPageMask = mpCfg->HalfWord == 0 ? 0 : mpCfg->HalfWord - 1u;
    }
    if (!mpPins)
        return 0;
    mpPins->Initialize(&mpCfg->Mcu.Hdw);
    return 1;
}

// ---- actions -------------------------------------------------------------------

bool T89C51::OpenAction(bool erase)
{
    McuWord = 0;
    // Without a record or a pin interface (no successful Init) nothing can be driven.
    if (mpCfg == nullptr || !mpPins) {
        Fail();
        return false;
    }
    Setup();
    if (!Failed())
        CheckSignature();
    if (!Failed()) {
        Disable32KHzOscillator();
        mHsb = ReadHSB();
    }
    if (!Failed()) {
        if (!erase)
            CheckLockBits(mHsb);
        WriteShadowHSB();
    }
    if (!Failed() && !erase)
        ReadXAF(mXaf.data());
    if (Failed()) {
        ShutDown();
        return false;
    }
    if (!erase) {
        // Every action walks from the start of the range, also on an object that ran one.
        AddrManager.Init();
        AddrManager.SetNextAddr();
    }
    return true;
}

void T89C51::PostMessage(int id, std::optional<long> param)
{
    if (param)
        McuCtrlManager.Q4ShowMessage(id, *param);
    else
        McuCtrlManager.Q4ShowMessage(id);
}

short T89C51::CloseAction()
{
    ShutDown();
    return Result();
}

bool T89C51::RunAreaSteps(LoopKind kind, unsigned char* buffer)
{
    struct Step {
        AreaId area;
        uint32_t bit;
        uint32_t blankBit;
        int message;
    };
    static constexpr Step kSteps[] = {
        {AreaId::Flash, kT89C51AreaFlash, kT89C51EraseFlash, kMsgFlash},
        {AreaId::Eeprom, kT89C51AreaEeprom, kT89C51EraseEeprom, kMsgEeprom},
        {AreaId::Boot, kT89C51AreaBoot, kT89C51EraseEeprom, kMsgBoot},
    };
    for (const Step& s : kSteps) {
        const uint32_t bit = kind == LoopKind::Blank ? s.blankBit : s.bit;
        if ((SelectedAreas() & bit) == 0)
            continue;
        PostMessage(s.message);
        const uint32_t start = s.area == AreaId::Flash    ? mpCfg->AreaWord1
                               : s.area == AreaId::Eeprom ? mpCfg->AreaWord3
                                                          : mpCfg->AreaWord5;
        AddrManager.ForceAddrAt(start);
        AreaLoop(kind, s.area, buffer);
        if (Failed())
            return false;
    }
    return true;
}

bool T89C51::PrepareConfigCheck()
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    if (e->ErrWord != 0 && e->ErrAddr > mpCfg->LastAddr)
        return false;
    e->ErrAddr = mpCfg->LastAddr + 1;
    SetEpNumber(1);
    return true;
}

short T89C51::Read(unsigned char* buffer)
{
    if (!OpenAction(false))
        return -1;
    if (RunAreaSteps(LoopKind::Read, buffer)) {
        PostMessage(kMsgConfigStep);
        ReadConfigData();
    }
    return CloseAction();
}

short T89C51::Verify(unsigned char* buffer)
{
    if (!OpenAction(false))
        return -1;
    if (RunAreaSteps(LoopKind::Verify, buffer) && PrepareConfigCheck()) {
        PostMessage(kMsgConfigStep);
        VerifyConfigData();
    }
    return CloseAction();
}

short T89C51::BlankCheck()
{
    if (!OpenAction(false))
        return -1;
    if (RunAreaSteps(LoopKind::Blank, nullptr) && PrepareConfigCheck()) {
        PostMessage(kMsgConfigStep);
        BCheckConfigData();
    }
    return CloseAction();
}

short T89C51::Program(unsigned char* buffer)
{
    if (!OpenAction(false))
        return -1;
    if (RunAreaSteps(LoopKind::Program, buffer)) {
        AddrManager.Init();
        AddrManager.SetNextAddr();
        PostMessage(kMsgVerifyPass);
        if (RunAreaSteps(LoopKind::Verify, buffer)) {
            PostMessage(kMsgConfigStep);
            ProgrConfigData();
        }
    }
    return CloseAction();
}

short T89C51::Erase()
{
    if (!OpenAction(true))
        return -1;
    EraseChip();
    ShutDown();
    if (Failed())
        return -1;
    PostMessage(kMsgEraseDone);
    cpu.delay(300);
    return BlankCheck();
}

// ---- area loops ------------------------------------------------------------------

void T89C51::ReadFLASH(unsigned char* buffer) { AreaLoop(LoopKind::Read, AreaId::Flash, buffer); }
void T89C51::ReadEEPROM(unsigned char* buffer) { AreaLoop(LoopKind::Read, AreaId::Eeprom, buffer); }
void T89C51::ReadBoot(unsigned char* buffer) { AreaLoop(LoopKind::Read, AreaId::Boot, buffer); }
void T89C51::VerifyFLASH(unsigned char* buffer) { AreaLoop(LoopKind::Verify, AreaId::Flash, buffer); }
void T89C51::VerifyEEPROM(unsigned char* buffer) { AreaLoop(LoopKind::Verify, AreaId::Eeprom, buffer); }
void T89C51::VerifyBoot(unsigned char* buffer) { AreaLoop(LoopKind::Verify, AreaId::Boot, buffer); }
void T89C51::BCheckFLASH() { AreaLoop(LoopKind::Blank, AreaId::Flash, nullptr); }
void T89C51::BCheckEEPROM() { AreaLoop(LoopKind::Blank, AreaId::Eeprom, nullptr); }
void T89C51::BCheckBoot() { AreaLoop(LoopKind::Blank, AreaId::Boot, nullptr); }
void T89C51::ProgramFLASH(unsigned char* buffer) { AreaLoop(LoopKind::Program, AreaId::Flash, buffer); }
void T89C51::ProgramEEPROM(unsigned char* buffer) { AreaLoop(LoopKind::Program, AreaId::Eeprom, buffer); }
void T89C51::ProgramBoot(unsigned char* buffer) { AreaLoop(LoopKind::Program, AreaId::Boot, buffer); }

void T89C51::ReportMismatch(uint32_t address, uint32_t expected, uint32_t actual)
{
    TAG_ALGO_ERRORINFO* e = ErrorBlock();
    e->ErrAddr = address;
    e->ErrExpected = expected;
    e->ErrRead = actual;
    e->ErrCode = 1;
    e->ErrKind = 0;
    Fail();
}

void T89C51::AreaLoop(LoopKind kind, AreaId area, unsigned char* buffer)
{
    struct AreaWords {
        uint32_t start, end;
        bool relative;
        uint16_t readWord, loadWord, pageWord;
    };
    const AreaWords w =
        area == AreaId::Flash    ? AreaWords{mpCfg->AreaWord1, mpCfg->AreaWord2, false, 0xC980, 0x8180, 0xC180}
        : area == AreaId::Eeprom ? AreaWords{mpCfg->AreaWord3, mpCfg->AreaWord4, true, 0xE880, 0xA080, 0xE080}
                                 : AreaWords{mpCfg->AreaWord5, mpCfg->AreaWord6, true, 0xC880, 0x8080, 0xC080};
    uint32_t device = static_cast<uint32_t>(AddrManager.GetDevAddr());
    if (device < w.start || device > w.end)
        return;
    if (kind == LoopKind::Verify || kind == LoopKind::Blank)
        mpPins->SetReadbackChannel(0);
    if (kind == LoopKind::Blank)
        mpPins->LoadDataRegister(BlankValue());
    if (kind == LoopKind::Program)
        UnLockDevice();
    SetDeviceMode(kind == LoopKind::Program ? w.loadWord : w.readWord);

    bool pageEnd = false;
    uint32_t last = device;
    for (;;) {
        if (McuCtrlManager.Q4Cancel() != 0) {
            Fail();
            break;
        }
        AddrManager.ShowAddr(1, 0xFFFFFFFFu);
        device = static_cast<uint32_t>(AddrManager.GetDevAddr());
        const uint32_t bufAddr = static_cast<uint32_t>(AddrManager.GetBufAddr());
        const uint32_t a = w.relative ? device - w.start : device;
        last = device;
        if (kind == LoopKind::Read) {
            buffer[bufAddr] = ReadDataByte(a);
            if (Failed())
                return;
        } else if (kind == LoopKind::Verify || kind == LoopKind::Blank) {
            const bool same = kind == LoopKind::Verify ? VerifyDataByte(a, buffer[bufAddr]) : VerifyDataByte(a);
            if (Failed())
                return;
            if (!same) {
                const uint32_t expected = kind == LoopKind::Verify ? buffer[bufAddr] : BlankValue();
                ReportMismatch(bufAddr, expected, ReadDataByte(a));
                break;
            }
        } else {
            WriteDataByte(a, buffer[bufAddr]);
            if (Failed())
                break;
            pageEnd = (device & mPageMask) == mPageMask;
            if (pageEnd) {
                SetDeviceMode(w.pageWord);
                WritePage();
                SetDeviceMode(w.loadWord);
                if (Failed())
                    break;
            }
        }
        if (AddrManager.SetNextAddr() == 0 || device >= w.end)
            break;
    }
    if (kind == LoopKind::Program) {
        if (!Failed() && !pageEnd) {
            SetDeviceMode(w.pageWord);
            WritePage();
        }
        LockDevice();
    }
    AddrManager.ShowAddr(0, last);
}

QRN_MCU_NAMESPACE_END
