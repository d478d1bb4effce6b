#include "Q4Hdw.h"

#include <cmath>

Q4Hdw::Q4Hdw(short hwFileId)
    : Q4HdwDevice(hwFileId), m_dataReg(std::make_unique<GCQ4DataReg>(this)),
      m_adrReg(std::make_unique<GCQ4AdrReg>(this))
{
    mHdwObjectId = 51;
}

Q4Hdw::~Q4Hdw() = default;

void Q4Hdw::LoadDataReg(unsigned long value, int kind) { m_dataReg->LoadDataReg(value, kind); }
uint32_t Q4Hdw::ReadDataReg(int kind) { return m_dataReg->ReadDataReg(kind); }
uint32_t Q4Hdw::ReadPinData(int kind) { return m_dataReg->ReadPinData(kind); }
void Q4Hdw::LoadAddrReg(unsigned long value, int kind) { m_adrReg->LoadAddrReg(value, kind); }

void Q4Hdw::LoadTimerSerReg(unsigned short t)
{
    SwitchInterfaceMode(0);
    for (int bit = 15; bit >= 0; --bit)
        DataOut(((t >> bit) & 1) ? 0x31 : 0x30);
}

void Q4Hdw::StartPgmImpuls()
{
    SwitchInterfaceMode(0);
    DataOut(0x20);
}

unsigned short Q4Hdw::CalcTimerWert(unsigned long us)
{
    const auto half = static_cast<uint32_t>(std::trunc(static_cast<double>(static_cast<uint32_t>(us)) / 2.0));
    return static_cast<unsigned short>((0u - half) & 0xFFFFu);
}
