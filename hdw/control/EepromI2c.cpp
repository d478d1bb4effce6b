#include "EepromI2c.h"

#include "EepromStruct.h"
#include "Q4Hdw.h"
#include "Q4HdwRegs.h"

void TI2CInterface::I2CStart()
{
    I2CSckLo();
    I2CSdaHi();
    I2CSckHi();
    I2CSdaLo();
}

void TI2CInterface::I2CStop()
{
    I2CSckLo();
    I2CSdaLo();
    I2CSckHi();
    I2CSdaHi();
}

void TI2CInterface::I2CPutAck()
{
    I2CSckLo();
    I2CSdaLo();
    I2CSckHi();
}

void TI2CInterface::I2CPutNak()
{
    I2CSckLo();
    I2CSdaHi();
    I2CSckHi();
}

int TI2CInterface::I2CGetAck()
{
    I2CPutNak();
    return I2CGetSda() == 0 ? 1 : 0;
}

int TI2CInterface::I2CPutChar(unsigned char b)
{
    for (int bit = 7; bit >= 0; --bit) {
        if ((b >> bit) & 1)
            I2CPutNak();
        else
            I2CPutAck();
    }
    return I2CGetAck();
}

unsigned char TI2CInterface::I2CGetChar(unsigned char ack)
{
    unsigned char value = 0;
    for (int i = 0; i < 8; ++i) {
        I2CPutNak();
        value = static_cast<unsigned char>(value * 2 + (I2CGetSda() != 0 ? 1 : 0));
    }
    if (ack == 1)
        I2CPutAck();
    else
        I2CPutNak();
    return value;
}

void TI2CInterface::I2CInit()
{
    I2CSdaHi();
    for (int i = 0; i < 10; ++i) {
        I2CStart();
        I2CSckLo();
        I2CStop();
    }
}

void TI2CQuarn4::SetQuarn4Ptr(Q4Hdw* q) { m_lines = q ? q->GetInternEeprom() : nullptr; }

// Without a line driver (an object that has no EEPROM lines) nothing is sent and
// the data line reads high: no transfer is ever acknowledged.
void TI2CQuarn4::I2CInit()
{
    if (m_lines)
        m_lines->ResetSdaOut();
    TI2CInterface::I2CInit();
}

void TI2CQuarn4::I2CSckHi()
{
    if (m_lines)
        m_lines->SetSclk_EEP();
}

void TI2CQuarn4::I2CSckLo()
{
    if (m_lines)
        m_lines->ResetSclk_EEP();
}

void TI2CQuarn4::I2CSdaHi()
{
    if (m_lines)
        m_lines->DisableSdaOut();
}

void TI2CQuarn4::I2CSdaLo()
{
    if (m_lines)
        m_lines->EnableSdaOut();
}

unsigned char TI2CQuarn4::I2CGetSda() { return m_lines ? static_cast<unsigned char>(m_lines->ReadSda() & 0xFF) : 1; }

int TEEpI2cQrn4::Open(Q4Hdw* q)
{
    SetQuarn4Ptr(q);
    EEPInit(1);
    m_open = 1;
    return 0;
}

void TEEpI2cQrn4::Close() { m_open = 0; }

void TEEpI2cQrn4::EEPInit(unsigned char k)
{
    m_addressBytes = (k >= 1 && k <= 4) ? k : 2;
    I2CInit();
}

int TEEpI2cQrn4::EEPSetup(unsigned char device, unsigned int address)
{
    if (device > 7)
        return 0;
    I2CStart();
    if (!I2CPutChar(static_cast<unsigned char>(0xA0 | device * 2))) {
        I2CInit();
        return 0;
    }
    for (int k = 4; k >= 1; --k) {
        if (m_addressBytes >= k && !I2CPutChar(static_cast<unsigned char>(address >> (8 * k - 8)))) {
            I2CInit();
            return 0;
        }
    }
    return 1;
}

int TEEpI2cQrn4::EEPWrite(unsigned char device, unsigned int address, unsigned char value)
{
    if (!EEPSetup(device, address))
        return 0;
    if (I2CPutChar(value)) {
        I2CStop();
        return 1;
    }
    I2CInit();
    return 0;
}

unsigned int TEEpI2cQrn4::EEPRead(unsigned char device, unsigned int address)
{
    if (!EEPSetup(device, address))
        return 0;
    I2CStart();
    if (!I2CPutChar(static_cast<unsigned char>(0xA1 | device * 2))) {
        I2CInit();
        return 0;
    }
    const unsigned char b = I2CGetChar(0);
    I2CStop();
    return 0x100u | b;
}

int TEEpI2cQrn4::WriteByte(unsigned int address, unsigned char value)
{
    if (!m_open)
        return 1;
    const auto device = static_cast<unsigned char>((address >> 8) & 7);
    for (unsigned attempt = 0; attempt < 31 * 256; ++attempt)
        if (EEPWrite(device, address, value))
            return 0;
    return 1;
}

int TEEpI2cQrn4::ReadByte(unsigned char* value, unsigned int address)
{
    if (!m_open || !value)
        return 1;
    const auto device = static_cast<unsigned char>((address >> 8) & 7);
    for (unsigned attempt = 0; attempt < 4 * 256; ++attempt) {
        const unsigned int r = EEPRead(device, address);
        if (r != 0) {
            *value = static_cast<unsigned char>(r & 0xFF);
            return 0;
        }
    }
    return 1;
}

unsigned int TEEpI2cQrn4::EEPBlockWrite(unsigned char device, unsigned int address, const unsigned char* data,
                                        unsigned short count)
{
    if (!EEPSetup(device, address))
        return 0;
    for (unsigned short i = 0; i < count; ++i) {
        if (!I2CPutChar(data[i])) {
            I2CInit();
            return i;
        }
        ++address;
        if (address % 32 == 0) {
            I2CStop();
            unsigned polls = 0;
            while (!EEPSetup(device, address)) {
                if (++polls >= kPageWritePolls)
                    return i + 1u; // the page is written, the EEPROM never answered again
            }
        }
    }
    I2CStop();
    return count;
}

int TEEpI2cQrn4::EEPBlockRead(unsigned char device, unsigned int address, unsigned char* data, unsigned short count)
{
    if (count == 0 || !EEPSetup(device, address))
        return 0;
    I2CStart();
    if (!I2CPutChar(static_cast<unsigned char>(0xA1 | device * 2))) {
        I2CInit();
        return 0;
    }
    for (unsigned short i = 0; i + 1 < count; ++i)
        data[i] = I2CGetChar(1);
    data[count - 1] = I2CGetChar(0);
    I2CStop();
    return 1;
}

int Q4EepromManager::ReadEepromCalibData()
{
    if (!m_calib)
        return 0;
    m_eep.Open(m_q4);
    int result = 0;
    if (m_calib->OpenHdwAccess(&m_eep) == 0 && m_calib->Load() == 0) {
        result = 1;
        for (unsigned item : {kCalibVls, kCalibVcomp, kCalibVcp1, kCalibVcp2, kCalibVcp3}) {
            if (!m_calib->IsCalibValid(item)) {
                result = 0;
                break;
            }
        }
    }
    m_calib->CloseHdwAccess();
    m_eep.Close();
    return result;
}

int Q4EepromManager::ReadEepromCfgData()
{
    if (!m_cfg)
        return 0;
    m_eep.Open(m_q4);
    int result = 0;
    if (m_cfg->OpenHdwAccess(&m_eep) == 0 && m_cfg->Load() == 0)
        result = 1;
    m_cfg->CloseHdwAccess();
    m_eep.Close();
    return result;
}
