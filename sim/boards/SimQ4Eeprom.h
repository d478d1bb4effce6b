// The Q4 programmer's own 2 KiB serial EEPROM as an I2C slave on two lines:
// device address 0xA0 with a 3-bit block number, one word-address byte,
// page writes committed at stop with a write cycle in virtual time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "SimClock.h"

class SimQ4Eeprom {
public:
    static constexpr uint32_t kSize = 2048;
    static constexpr uint32_t kConfigAddress = 2;
    static constexpr uint32_t kCalibAddress = 128;
    static constexpr uint32_t kConfigSize = 28;
    static constexpr uint32_t kCalibSize = 108;

    explicit SimQ4Eeprom(SimClock& clock);

    // Bus side: the levels the master drives (true = released/high) on every change.
    void Update(bool scl, bool sdaMaster);
    // The data line as the master reads it (wired AND of master and EEPROM).
    bool Sda() const { return m_sdaMaster && m_sdaOut; }

    // Contents.
    std::span<uint8_t, kSize> Bytes() { return m_mem; }
    uint8_t At(uint32_t address) const { return m_mem[address % kSize]; }
    // Factory contents: erased (0xFF) with the configuration and calibration records
    // written and sealed with their CRC-32.
    void LoadFactoryRecords();
    // Seals bytes [address, address + n) as a record: CRC-32 of the first n - 4 bytes
    // in the last four, most significant byte first.
    void SealRecord(uint32_t address, uint32_t n);
    // The calibration the factory stored for item 0-4 (VCP1, VCP2, VCP3, VCOMP, VLS).
    void SetFactoryCalibration(int item, float gain, float offset);

    // Faults and timing.
    void SetAbsent(bool absent) { m_absent = absent; }
    void SetWriteCycleNs(uint64_t ns) { m_writeCycleNs = ns; }
    void SetPageSize(uint32_t bytes) { m_pageSize = bytes < 1 ? 1 : bytes > 256 ? 256 : bytes; }
    bool Busy() const { return m_clock.NowNs() < m_busyUntilNs; }
    uint64_t PageWrites() const { return m_pageWrites; }

    static uint32_t Crc32(const uint8_t* data, uint32_t n);

private:
    enum class Phase { Idle, RxBits, RxAck, TxBits, TxAck };
    enum class Target { Device, Word, Data };

    void Start();
    void Stop();
    void Rising(bool sda);
    void Falling();
    bool TakeByte(uint8_t b);
    void LoadTxByte();

    SimClock& m_clock;
    std::array<uint8_t, kSize> m_mem{};
    std::array<std::array<float, 2>, 5> m_calib{};

    bool m_scl = true;
    bool m_sdaMaster = true;
    bool m_sdaOut = true;
    Phase m_phase = Phase::Idle;
    Target m_target = Target::Device;
    bool m_read = false;
    bool m_acked = false;
    int m_bits = 0;
    uint8_t m_shift = 0;
    uint8_t m_block = 0;
    uint32_t m_address = 0;
    uint8_t m_txByte = 0;

    // Page buffer of the write in progress.
    std::array<int16_t, 256> m_page{};
    uint32_t m_pageBase = 0;
    uint32_t m_pageOffset = 0;
    bool m_pagePending = false;

    bool m_absent = false;
    uint32_t m_pageSize = 32;
    uint64_t m_writeCycleNs = 5'000'000;
    uint64_t m_busyUntilNs = 0;
    uint64_t m_pageWrites = 0;
};
