#include "PldHdw.h"

Gal16v8Hdw::Gal16v8Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 9; }
Gal22v10Hdw::Gal22v10Hdw(short hdwFileId) : Gal16v8Hdw(hdwFileId) { mHdwObjectId = 14; }
Gal6000Hdw::Gal6000Hdw(short hdwFileId) : Gal22v10Hdw(hdwFileId) { mHdwObjectId = 15; }
Atf22v10Hdw::Atf22v10Hdw(short hdwFileId) : Gal22v10Hdw(hdwFileId) { mHdwObjectId = 28; }
Atf16v8Hdw::Atf16v8Hdw(short hdwFileId) : Gal16v8Hdw(hdwFileId) { mHdwObjectId = 29; }
Cyp16v8Hdw::Cyp16v8Hdw(short hdwFileId) : Gal16v8Hdw(hdwFileId) { mHdwObjectId = 31; }
Pce16v8Hdw::Pce16v8Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 6; }
Pce22v10Hdw::Pce22v10Hdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 27; }
Pce24v10Hdw::Pce24v10Hdw(short hdwFileId) : Pce22v10Hdw(hdwFileId) { mHdwObjectId = 38; }
Pce26v12Hdw::Pce26v12Hdw(short hdwFileId) : Pce22v10Hdw(hdwFileId) { mHdwObjectId = 37; }

unsigned short Pce16v8Hdw::ReadPceData()
{
    CaptureDevicePins();
    return ReadPceDatenReg() & 0xFFFF;
}

unsigned short Pce16v8Hdw::ReadPceDatenReg() { return static_cast<unsigned short>(ReadSerialRegister(2, 8, false)); }

unsigned short Pce22v10Hdw::ReadDatenReg() { return static_cast<unsigned short>(ReadSerialRegister(2, 16, false)); }

unsigned short Pce22v10Hdw::ReadEpromData()
{
    CaptureDevicePins();
    return ReadDatenReg() & 0xFFFF;
}
