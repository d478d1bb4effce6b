#include "FileIdPowerRouting.h"

#include "Hdw.h"

const FileIdWiring* FileIdPowerRouting::Row() const
{
    if (pHdw == nullptr)
        return nullptr;
    const short id = pHdw->GetHdwFileId();
    for (const FileIdWiring& w : Table)
        if (w.fileId == id)
            return &w;
    return nullptr;
}

void FileIdPowerRouting::ConfigGndDriverReg() const
{
    if (const FileIdWiring* w = Row())
        pHdw->ConfigGndDriverReg(w->gnd);
}

void FileIdPowerRouting::ConfigDriverReg(bool vcc) const
{
    if (const FileIdWiring* w = Row()) {
        const uint32_t mask = vcc ? w->vcc : w->vpp;
        w->vccOnVcp1 == vcc ? pHdw->ConfigVcp1DriverReg(mask) : pHdw->ConfigVcp2DriverReg(mask);
    }
}

void FileIdPowerRouting::SetLevel(bool vcc, float volts) const
{
    if (const FileIdWiring* w = Row())
        w->vccOnVcp1 == vcc ? pHdw->SetVcp1(volts) : pHdw->SetVcp2(volts);
}

void FileIdPowerRouting::SetOutput(bool vcc, bool on) const
{
    const FileIdWiring* w = Row();
    if (w == nullptr)
        return;
    if (w->vccOnVcp1 == vcc)
        on ? pHdw->SetVcp1_OE() : pHdw->ResetVcp1_OE();
    else
        on ? pHdw->SetVcp2_OE() : pHdw->ResetVcp2_OE();
}
