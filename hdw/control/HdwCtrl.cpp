#include "HdwCtrl.h"

#include <cstdio>

#include "HdwTiming.h"
#include "PinDefArrays.h"
#include "Q3EmuQ4.h"
#include "Q3Q4HdwSwitch.h"
#include "Q4Hdw.h"

GCHdwCtrl::GCHdwCtrl() : pInterfaceDat(&InterfaceDat)
{
    pInterfaceDat->AppDir = nullptr;
    pInterfaceDat->HdwDir = nullptr;
    pInterfaceDat->KernelDir = nullptr;
    pInterfaceDat->BusyTimeOutCount = 0;
    pInterfaceDat->LoadBattFlag = 0;
    pInterfaceDat->PortAdrErrorFlag = 0;
    ResetLptParam();
    pPinVCP2DefArray = PinVCP2DefArray;
    pPinVCP1DefArray = PinVCP1DefArray;
    pPinGNDDefArray = PinGNDDefArray;
    for (int32_t& e : GlobelErrorId)
        e = 2000;
    GlobelErrorCount = 0;
    QuarnType = kQuarnTypeUnknown;
}

GCHdwCtrl::~GCHdwCtrl() = default;

namespace {

// Copies dir into field and points the record at the copy; a refused text changes nothing.
void SetDirectory(tHdwDirectory& field, const char*& recordPointer, const char* dir, const char* what)
{
    if (!field.Set(dir)) {
        std::fprintf(stderr, "GCHdwCtrl: %s directory refused (missing or longer than %zu characters).\n", what,
                     tHdwDirectory::kCapacity - 1);
        return;
    }
    recordPointer = field.Get();
}

} // namespace

void GCHdwCtrl::SetAppDir(const char* dir) { SetDirectory(mAppDir, pInterfaceDat->AppDir, dir, "application"); }
void GCHdwCtrl::SetHdwDir(const char* dir) { SetDirectory(mHdwDir, pInterfaceDat->HdwDir, dir, "hardware-file"); }
void GCHdwCtrl::SetKernelDir(const char* dir) { SetDirectory(mKernelDir, pInterfaceDat->KernelDir, dir, "kernel"); }

void GCHdwCtrl::ErrFkt(unsigned short code) { ::ErrFkt(code); }

int* GCHdwCtrl::GetHdwErrArray(int* count)
{
    if (count)
        *count = GlobelErrorCount;
    GlobelErrorCount = 0;
    return GlobelErrorId;
}

int GCHdwCtrl::GetHdwErrArraySize() { return GlobelErrorCount; }

void GCHdwCtrl::SetLptPortAdr(unsigned short port) { pInterfaceDat->PortAdr = port; }

void GCHdwCtrl::DropHdw()
{
    if (!mpHdw)
        return;
    ShortT.SetThePresentHdwPointer(nullptr, nullptr);
    delete mpHdw;
    mpHdw = nullptr;
}

void GCHdwCtrl::MakeCurrent(AbstractHdwBase* obj)
{
    mpHdw = obj;
    ShortT.SetThePresentHdwPointer(obj, obj ? GetQ4HdwPointer() : nullptr);
}

void GCHdwCtrl::CloseHdwAccess() { DropHdw(); }

void GCHdwCtrl::ResetQuarn()
{
    if (mpHdw)
        mpHdw->resetFPGA();
}

void GCHdwCtrl::SetHdwApi(short api) { pInterfaceDat->SetHdwApi(api); }
short GCHdwCtrl::GetHdwApi() { return pInterfaceDat->GetHdwApi(); }

Q3_Q4_HdwSwitch* GCHdwCtrl::GetQ3HdwPointer()
{
    if (!mpHdw)
        return nullptr;
    const short type = mpHdw->GetHdwClassType();
    if (type != 2 && type != 3)
        return nullptr;
    return dynamic_cast<Q3_Q4_HdwSwitch*>(mpHdw);
}

Q4Hdw* GCHdwCtrl::GetQ4HdwPointer()
{
    if (!mpHdw)
        return nullptr;
    switch (mpHdw->GetHdwClassType()) {
    case 4:
        return dynamic_cast<Q4Hdw*>(mpHdw);
    case 2:
        if (auto* sw = dynamic_cast<Q3_Q4_HdwSwitch*>(mpHdw))
            return Q4HdwOfBackEnd(sw->GetEmuPointer());
        return nullptr;
    default:
        return nullptr;
    }
}

unsigned char GCHdwCtrl::FpgaTest(unsigned short value, unsigned short* readBack)
{
    return mpHdw ? mpHdw->FpgaTest(value, readBack) : 0;
}

// ---- LPT parameters ----

void GCHdwCtrl::ResetLptParam()
{
    pInterfaceDat->LptParamValid = 0;
    pInterfaceDat->LptDelay = 10;
    pInterfaceDat->BusyDelay = 2;
    pInterfaceDat->SafetyMargin = 1;
}

void GCHdwCtrl::SetLptParam(const TAG_LPTDELAYPARAM* param)
{
    if (!param)
        return;
    pInterfaceDat->LptParamValid = static_cast<int16_t>(param->Valid);
    pInterfaceDat->LptDelay = static_cast<int16_t>(param->LptDelay);
    pInterfaceDat->BusyDelay = static_cast<int16_t>(param->BusyDelay);
    pInterfaceDat->SafetyMargin = static_cast<int16_t>(param->SafetyMargin);
}

TAG_LPTDELAYPARAM* GCHdwCtrl::GetLptParam()
{
    static TAG_LPTDELAYPARAM param{};
    param.LptDelay = pInterfaceDat->LptDelay;
    param.BusyDelay = pInterfaceDat->BusyDelay;
    param.SafetyMargin = pInterfaceDat->SafetyMargin;
    param.Valid = pInterfaceDat->LptParamValid;
    return &param;
}
