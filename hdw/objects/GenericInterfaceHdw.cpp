#include "GenericInterfaceHdw.h"

int16_t GenericInterfaceHdw::InterfaceHdwObjectCount = 0;
InterfaceHdw* GenericInterfaceHdw::lpinterfacehdw = nullptr;

GenericInterfaceHdw::GenericInterfaceHdw(short hdwFileId) : mHdwFileId(hdwFileId), mHdwObjectId(0), mDat(&InterfaceDat)
{
    ++InterfaceHdwObjectCount;
    if (InterfaceHdwObjectCount == 1 || !lpinterfacehdw) {
        delete lpinterfacehdw;
        lpinterfacehdw = new InterfaceHdw(&InterfaceDat);
    }
}

GenericInterfaceHdw::~GenericInterfaceHdw()
{
    --InterfaceHdwObjectCount;
    if (InterfaceHdwObjectCount < 0) {
        ErrFkt(2007);
        return;
    }
    if (InterfaceHdwObjectCount == 0) {
        delete lpinterfacehdw;
        lpinterfacehdw = nullptr;
    }
}

short GenericInterfaceHdw::LoadFPGA()
{
    SetHdwFileIDtoIntFaceHdw();
    return lpinterfacehdw->LoadFPGA();
}
