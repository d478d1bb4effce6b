#include "AvrFujitsuHdw.h"

ATmegaHdw::ATmegaHdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 48; }
At90sxxHdw::At90sxxHdw(short hdwFileId) : Serial93Hdw(hdwFileId) { mHdwObjectId = 30; }
MB90F523Hdw::MB90F523Hdw(short hdwFileId) : Ep8Hdw(hdwFileId) { mHdwObjectId = 40; }
MB90F562Hdw::MB90F562Hdw(short hdwFileId) : MB90F523Hdw(hdwFileId) { mHdwObjectId = 44; }
MB91F361Hdw::MB91F361Hdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 41; }
C164CIHdw::C164CIHdw(short hdwFileId) : Ep16Hdw(hdwFileId) { mHdwObjectId = 46; }

unsigned char At90sxxHdw::ReadSclk()
{
    SetEn_Sclk();
    SetReadbackChannel(12);
    return Busy() != 0 ? 1 : 0;
}
