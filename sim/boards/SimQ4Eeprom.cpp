#include "SimQ4Eeprom.h"

#include <cstring>

namespace {
// The calibration the simulated instrument was made with (volts per step, volts at 0).
constexpr float kFactoryCalib[5][2] = {
    {0.02630f, 1.22f},   // VCP1
    {0.02629f, 1.18f},   // VCP2
    {0.02630f, 1.20f},   // VCP3
    {0.0244141f, 0.0f},  // VCOMP
    {0.00537109f, 0.0f}, // VLS
};
constexpr uint32_t kCalibTag = 0x9C2AE819u;
constexpr uint32_t kFactoryTime = 1262304000u; // creation time of the records
} // namespace

SimQ4Eeprom::SimQ4Eeprom(SimClock& clock) : m_clock(clock)
{
    for (int i = 0; i < 5; ++i)
        m_calib[i] = {kFactoryCalib[i][0], kFactoryCalib[i][1]};
    LoadFactoryRecords();
}

uint32_t SimQ4Eeprom::Crc32(const uint8_t* data, uint32_t n)
{
    // bit by bit, MSB first, with four zero bytes shifted in after the data
    uint32_t reg = 0xFFFFFFFFu;
    auto shiftByte = [&reg](uint8_t b) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = reg & 0x80000000u;
            reg = (reg << 1) | ((b >> bit) & 1u);
            if (top)
                reg ^= 0x04C11DB7u;
        }
    };
    for (uint32_t i = 0; i < n; ++i)
        shiftByte(data[i]);
    for (int i = 0; i < 4; ++i)
        shiftByte(0);
    return reg;
}

void SimQ4Eeprom::SealRecord(uint32_t address, uint32_t n)
{
    if (n < 4 || address + n > kSize)
        return;
    const uint32_t crc = Crc32(&m_mem[address], n - 4);
    for (int i = 0; i < 4; ++i)
        m_mem[address + n - 4 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

void SimQ4Eeprom::SetFactoryCalibration(int item, float gain, float offset)
{
    if (item < 0 || item > 4)
        return;
    m_calib[item] = {gain, offset};
    LoadFactoryRecords();
}

void SimQ4Eeprom::LoadFactoryRecords()
{
    m_mem.fill(0xFF);
    auto put32 = [this](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_mem[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto putFloat = [&put32](uint32_t at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(at, v);
    };

    const uint32_t c = kConfigAddress;
    std::memset(&m_mem[c], 0, kConfigSize);
    m_mem[c + 0] = kConfigSize;
    m_mem[c + 1] = 1;
    put32(c + 4, kFactoryTime);
    m_mem[c + 8] = 1;
    SealRecord(c, kConfigSize);

    const uint32_t k = kCalibAddress;
    std::memset(&m_mem[k], 0, kCalibSize);
    put32(k + 0, kCalibSize);
    m_mem[k + 4] = 2; // VCP, VCOMP and VLS calibrated
    put32(k + 8, kCalibTag);
    put32(k + 12, 0x1F);
    for (uint32_t i = 0; i < 5; ++i) {
        putFloat(k + 16 + 16 * i, m_calib[i][0]);
        putFloat(k + 20 + 16 * i, m_calib[i][1]);
    }
    SealRecord(k, kCalibSize);
}

void SimQ4Eeprom::Update(bool scl, bool sdaMaster)
{
    // the EEPROM changes its own output only while the clock is low, so a data change
    // with the clock high is the master's start or stop
    const bool sdaBefore = m_sdaMaster && m_sdaOut;
    m_sdaMaster = sdaMaster;
    const bool sdaNow = m_sdaMaster && m_sdaOut;
    if (m_scl && scl && sdaBefore != sdaNow) {
        if (!sdaNow)
            Start();
        else
            Stop();
    }
    const bool wasHigh = m_scl;
    m_scl = scl;
    if (!wasHigh && scl)
        Rising(sdaNow);
    else if (wasHigh && !scl)
        Falling();
}

void SimQ4Eeprom::Start()
{
    m_phase = Phase::RxBits;
    m_target = Target::Device;
    m_bits = 0;
    m_shift = 0;
    m_sdaOut = true;
}

void SimQ4Eeprom::Stop()
{
    if (m_pagePending) {
        for (uint32_t i = 0; i < m_pageSize && i < m_page.size(); ++i)
            if (m_page[i] >= 0)
                m_mem[(m_pageBase + i) % kSize] = static_cast<uint8_t>(m_page[i]);
        m_pagePending = false;
        m_busyUntilNs = m_clock.NowNs() + m_writeCycleNs;
        ++m_pageWrites;
    }
    m_phase = Phase::Idle;
    m_sdaOut = true;
}

void SimQ4Eeprom::Rising(bool sda)
{
    switch (m_phase) {
    case Phase::RxBits:
        m_shift = static_cast<uint8_t>((m_shift << 1) | (sda ? 1 : 0));
        ++m_bits;
        break;
    case Phase::TxBits:
        ++m_bits;
        break;
    case Phase::TxAck:
        m_acked = !sda;
        break;
    case Phase::Idle:
    case Phase::RxAck:
    default:
        break;
    }
}

void SimQ4Eeprom::LoadTxByte()
{
    m_txByte = m_mem[m_address % kSize];
    m_bits = 0;
    m_sdaOut = (m_txByte >> 7) & 1;
    m_phase = Phase::TxBits;
}

void SimQ4Eeprom::Falling()
{
    switch (m_phase) {
    case Phase::RxBits:
        if (m_bits == 8) {
            m_acked = TakeByte(m_shift);
            m_sdaOut = !m_acked;
            m_phase = Phase::RxAck;
        }
        break;
    case Phase::RxAck:
        m_sdaOut = true;
        if (!m_acked) {
            m_phase = Phase::Idle;
        } else if (m_target == Target::Device && m_read) {
            LoadTxByte();
        } else {
            m_phase = Phase::RxBits;
            m_bits = 0;
            m_shift = 0;
        }
        break;
    case Phase::TxBits:
        if (m_bits < 8) {
            m_sdaOut = (m_txByte >> (7 - m_bits)) & 1;
        } else {
            m_sdaOut = true; // released for the master's acknowledge
            m_phase = Phase::TxAck;
        }
        break;
    case Phase::TxAck:
        if (m_acked) {
            m_address = (m_address + 1) % kSize;
            LoadTxByte();
        } else {
            m_phase = Phase::Idle;
        }
        break;
    case Phase::Idle:
        break;
    }
}

bool SimQ4Eeprom::TakeByte(uint8_t b)
{
    switch (m_target) {
    case Target::Device:
        if (m_absent || Busy() || (b & 0xF0) != 0xA0)
            return false;
        m_block = (b >> 1) & 7;
        m_read = b & 1;
        if (m_read) {
            // a read continues at the current address (of the last write or word address)
            m_address = (m_address & 0xFF) | (static_cast<uint32_t>(m_block) << 8);
        } else {
            m_target = Target::Word;
        }
        return true;
    case Target::Word:
        m_address = (static_cast<uint32_t>(m_block) << 8) | b;
        m_target = Target::Data;
        m_pageBase = m_address - m_address % m_pageSize;
        m_pageOffset = m_address % m_pageSize;
        m_page.fill(-1);
        return true;
    case Target::Data:
        m_page[m_pageOffset] = b;
        m_pageOffset = (m_pageOffset + 1) % m_pageSize;
        m_pagePending = true;
        m_address = m_pageBase + m_pageOffset;
        return true;
    }
    return false;
}
