// EEPROM records and the I2C EEPROM protocol against the simulated EEPROM,
// driven line by line without the programmer link.
#include "EepromI2c.h"
#include "EepromStruct.h"
#include "SimClock.h"
#include "SimQ4Eeprom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Decodes the bytes the master clocks onto the bus (start marked as -1).
class BusDecoder {
public:
    void Update(bool scl, bool sda)
    {
        if (m_scl && scl && m_sda && !sda) {
            bytes.push_back(-1);
            m_bits = 0;
            m_inByte = true;
        } else if (m_scl && scl && !m_sda && sda) {
            m_inByte = false;
        } else if (!m_scl && scl && m_inByte) {
            if (m_bits < 8)
                m_shift = static_cast<uint8_t>((m_shift << 1) | sda);
            if (++m_bits == 9) { // eighth data bit plus acknowledge slot
                bytes.push_back(m_shift);
                m_bits = 0;
            }
        }
        m_scl = scl;
        m_sda = sda;
    }
    std::vector<int> bytes;

private:
    bool m_scl = true, m_sda = true, m_inByte = false;
    int m_bits = 0;
    uint8_t m_shift = 0;
};

// The EEPROM protocol with its four lines wired straight to the simulated EEPROM;
// every line change costs one microsecond of virtual time.
class DirectEeprom : public TEEpI2cQrn4 {
public:
    explicit DirectEeprom(SimClock& clock, SimQ4Eeprom& eep) : m_clock(clock), m_eep(eep) {}
    void I2CSckHi() override { Drive(true, m_sda); }
    void I2CSckLo() override { Drive(false, m_sda); }
    void I2CSdaHi() override { Drive(m_scl, true); }
    void I2CSdaLo() override { Drive(m_scl, false); }
    unsigned char I2CGetSda() override { return m_eep.Sda() ? 1 : 0; }
    void OpenDirect()
    {
        EEPInit(1);
        m_open = 1;
    }
    BusDecoder bus;
    int lineChanges = 0;
    int reads = 0;
    int ReadByte(unsigned char* value, unsigned int address) override
    {
        ++reads;
        return TEEpI2cQrn4::ReadByte(value, address);
    }

private:
    void Drive(bool scl, bool sda)
    {
        m_scl = scl;
        m_sda = sda;
        ++lineChanges;
        m_clock.AdvanceUs(1);
        m_eep.Update(scl, sda);
        bus.Update(scl, sda && m_eep.Sda());
    }
    SimClock& m_clock;
    SimQ4Eeprom& m_eep;
    bool m_scl = true, m_sda = true;
};

class EepromTest : public ::testing::Test {
protected:
    SimClock clock;
    SimQ4Eeprom eep{clock};
    DirectEeprom access{clock, eep};
};

TEST_F(EepromTest, FactoryRecordsLoadWithTheirChecksums)
{
    access.OpenDirect();
    TConfigData cfg;
    ASSERT_EQ(cfg.OpenHdwAccess(&access), 0);
    EXPECT_EQ(cfg.Load(), 0);
    EXPECT_EQ(cfg.Record().length, 28);
    EXPECT_EQ(cfg.Record().kind, 1);
    EXPECT_EQ(cfg.Record().flag, 1);
    EXPECT_EQ(cfg.GetCrc(), 0u);

    TCalibData cal;
    ASSERT_EQ(cal.OpenHdwAccess(&access), 0);
    EXPECT_EQ(cal.Load(), 0);
    EXPECT_EQ(cal.Record().length, 108u);
    EXPECT_EQ(cal.Record().tag, kCalibRecordTag);
    for (unsigned item = 0; item < 5; ++item)
        EXPECT_TRUE(cal.IsCalibValid(item)) << item;
    EXPECT_FALSE(cal.IsCalibValid(5));
    EXPECT_FLOAT_EQ(cal.Record().items[kCalibVcp1].gain, 0.02630f);
    EXPECT_FLOAT_EQ(cal.Record().items[kCalibVcp1].offset, 1.22f);
    // bytes, not just the struct view: VCP2 gain at offset 32
    float g = 0;
    std::memcpy(&g, cal.Data() + 32, 4);
    EXPECT_FLOAT_EQ(g, 0.02629f);
}

TEST_F(EepromTest, DamagedOrMissingRecordReportsWrongChecksum)
{
    access.OpenDirect();
    struct Case {
        const char* what;
        void (*spoil)(SimQ4Eeprom&);
    } cases[] = {
        {"one data bit flipped", [](SimQ4Eeprom& e) { e.Bytes()[128 + 20] ^= 0x04; }},
        {"checksum byte changed", [](SimQ4Eeprom& e) { e.Bytes()[128 + 107] ^= 0xFF; }},
        {"erased", [](SimQ4Eeprom& e) { std::memset(&e.Bytes()[128], 0xFF, 108); }},
    };
    for (const auto& c : cases) {
        eep.LoadFactoryRecords();
        c.spoil(eep);
        TCalibData cal;
        cal.OpenHdwAccess(&access);
        EXPECT_EQ(cal.Load(), 1) << c.what;
        TConfigData cfg; // the other record is untouched
        cfg.OpenHdwAccess(&access);
        EXPECT_EQ(cfg.Load(), 0) << c.what;
    }
}

TEST_F(EepromTest, TagIsWrittenButNotChecked)
{
    eep.Bytes()[128 + 8] = 0x00;
    eep.SealRecord(128, 108);
    access.OpenDirect();
    TCalibData cal;
    cal.OpenHdwAccess(&access);
    EXPECT_EQ(cal.Load(), 0);
    EXPECT_NE(cal.Record().tag, kCalibRecordTag);
}

TEST_F(EepromTest, MissingAccessOrParameters)
{
    TCalibData cal;
    EXPECT_EQ(cal.OpenHdwAccess(nullptr), 3);
    EXPECT_EQ(cal.Load(), 3);
    EXPECT_EQ(cal.ReadStruct(), 1);
    EXPECT_EQ(cal.WriteStruct(), 3);
    EXPECT_EQ(cal.Save(), 3);
    EXPECT_EQ(access.lineChanges, 0);
}

TEST_F(EepromTest, ClosedAccessReportsFailureAndLeavesTheOutputAlone)
{
    unsigned char v = 0x5A;
    EXPECT_EQ(access.ReadByte(&v, 2), 1);
    EXPECT_EQ(v, 0x5A);
    EXPECT_EQ(access.WriteByte(2, 0), 1);
    EXPECT_EQ(access.lineChanges, 0);
    EXPECT_EQ(eep.At(2), 28);

    TConfigData cfg; // a record over a closed access fails its byte reads
    cfg.OpenHdwAccess(&access);
    EXPECT_EQ(cfg.Load(), 2);
}

TEST_F(EepromTest, AbsentEepromFailsAfterTheRetries)
{
    eep.SetAbsent(true);
    access.OpenDirect();
    unsigned char v = 0x5A;
    EXPECT_EQ(access.ReadByte(&v, 2), 1);
    EXPECT_EQ(v, 0x5A);
    TConfigData cfg;
    cfg.OpenHdwAccess(&access);
    EXPECT_EQ(cfg.Load(), 2);
}

TEST_F(EepromTest, SaveWritesSealsAndReadsBack)
{
    access.OpenDirect();
    TConfigData cfg;
    cfg.OpenHdwAccess(&access);
    ASSERT_TRUE(cfg.MakeDefault());
    cfg.Record().unused[0] = 0x77;
    EXPECT_EQ(cfg.Save(), 0);
    EXPECT_EQ(eep.At(2), 28);
    EXPECT_EQ(eep.At(3), 1);
    EXPECT_EQ(eep.At(4), 0x77);
    EXPECT_GE(eep.PageWrites(), 28u); // byte by byte, each one a write cycle
    EXPECT_EQ(SimQ4Eeprom::Crc32(&eep.Bytes()[2], 24),
              (uint32_t{eep.At(26)} << 24) | (uint32_t{eep.At(27)} << 16) | (uint32_t{eep.At(28)} << 8) | eep.At(29));

    TCalibData cal;
    cal.OpenHdwAccess(&access);
    ASSERT_TRUE(cal.MakeDefault());
    ASSERT_TRUE(cal.PrepareSave());
    cal.SetCalibState(kCalibVls, true);
    EXPECT_EQ(cal.Save(), 0);
    EXPECT_EQ(cal.Record().format, 1);
    EXPECT_TRUE(cal.IsCalibValid(kCalibVls));
    EXPECT_FALSE(cal.IsCalibValid(kCalibVcp1));
}

TEST_F(EepromTest, CheckUnknownStructIdentifiesRecords)
{
    access.OpenDirect();
    TEepromStruct probe;
    probe.OpenHdwAccess(&access);
    EXPECT_EQ(probe.CheckUnknownStruct(2), 0);
    EXPECT_EQ(probe.FoundLength(), 28);
    EXPECT_EQ(probe.FoundKind(), 1);
    EXPECT_EQ(probe.CheckUnknownStruct(128), 0);
    EXPECT_EQ(probe.FoundLength(), 108);
    EXPECT_EQ(probe.FoundKind(), 0);

    eep.Bytes()[600] = 3;
    access.reads = 0;
    EXPECT_EQ(probe.CheckUnknownStruct(600), 1);
    EXPECT_EQ(access.reads, 1);
    EXPECT_EQ(probe.FoundLength(), 0);
    EXPECT_EQ(probe.FoundKind(), -1);

    eep.Bytes()[128 + 30] ^= 1;
    EXPECT_EQ(probe.CheckUnknownStruct(128), 1);
    EXPECT_EQ(probe.FoundKind(), -1);
}

TEST_F(EepromTest, CalibrationMaskOutOfRange)
{
    TCalibData cal;
    cal.Record().mask = 0xFFFFFFFFu;
    EXPECT_TRUE(cal.IsCalibValid(31));
    EXPECT_FALSE(cal.IsCalibValid(32));
    cal.Record().mask = 0;
    cal.SetCalibState(40, true);
    EXPECT_EQ(cal.Record().mask, 0u);
    cal.SetCalibState(31, true);
    EXPECT_EQ(cal.Record().mask, 0x80000000u);
}

TEST_F(EepromTest, CopiesKeepTheirOwnRecordBytes)
{
    TCalibData a;
    a.Record().mask = 0x3;
    TCalibData b = a;
    b.Record().mask = 0;
    b.AddCrc2Struct(&b.Record(), sizeof(TCalibRecord));
    EXPECT_EQ(b.GetCrc(), 0u); // checks its own bytes
    EXPECT_NE(a.GetCrc(), 0u); // the original was not sealed
    EXPECT_TRUE(a.IsCalibValid(1));
    EXPECT_EQ(b.Data(), reinterpret_cast<const unsigned char*>(&b.Record()));
    TConfigData c, d;
    c.Record().flag = 7;
    d = c;
    d.Record().flag = 1;
    EXPECT_EQ(c.Record().flag, 7);
    EXPECT_EQ(d.Data()[8], 1);
}

TEST_F(EepromTest, AddressPhases)
{
    access.OpenDirect();
    access.bus.bytes.clear();
    access.lineChanges = 0;
    EXPECT_EQ(access.EEPSetup(8, 0x34), 0);
    EXPECT_EQ(access.lineChanges, 0);

    EXPECT_EQ(access.EEPSetup(0, 0x1234), 1);
    EXPECT_EQ(access.bus.bytes, (std::vector<int>{-1, 0xA0, 0x34}));
    access.I2CStop();

    for (unsigned char k : {0, 5, 2}) {
        access.EEPInit(k);
        EXPECT_EQ(access.AddressBytes(), 2) << int(k);
    }
    access.bus.bytes.clear();
    EXPECT_EQ(access.EEPSetup(0, 0x1234), 1); // the simulated EEPROM takes 0x12 as data
    EXPECT_EQ(access.bus.bytes, (std::vector<int>{-1, 0xA0, 0x12, 0x34}));
    access.I2CInit();

    access.OpenDirect();
    access.bus.bytes.clear();
    unsigned char v = 0;
    eep.Bytes()[0x180] = 0xC3;
    EXPECT_EQ(access.ReadByte(&v, 0x180), 0);
    EXPECT_EQ(v, 0xC3);
    const std::vector<int> expected{-1, 0xA2, 0x80, -1, 0xA3, 0xC3};
    ASSERT_GE(access.bus.bytes.size(), expected.size());
    EXPECT_EQ(std::vector<int>(access.bus.bytes.end() - 6, access.bus.bytes.end()), expected);
}

TEST_F(EepromTest, BlockTransfersPollAtPageBoundaries)
{
    access.OpenDirect();
    std::vector<unsigned char> data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(0x40 + i);
    EXPECT_EQ(access.EEPBlockWrite(0, 0x10, data.data(), 40), 40u);
    EXPECT_EQ(eep.PageWrites(), 2u);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(eep.At(0x10 + i), 0x40 + i) << i;

    clock.AdvanceNs(10'000'000);
    std::vector<unsigned char> back(40);
    EXPECT_EQ(access.EEPBlockRead(0, 0x10, back.data(), 40), 1);
    EXPECT_EQ(back, data);
    EXPECT_EQ(access.EEPBlockRead(0, 0x10, back.data(), 0), 0);
}

TEST_F(EepromTest, BlockWriteGivesUpWhenThePageWriteNeverEnds)
{
    eep.SetWriteCycleNs(3'600'000'000'000ull); // an hour
    access.OpenDirect();
    std::vector<unsigned char> data(40, 0x11);
    EXPECT_EQ(access.EEPBlockWrite(0, 0x10, data.data(), 40), 16u); // up to the page end
    EXPECT_EQ(eep.At(0x1F), 0x11);
    EXPECT_EQ(eep.At(0x20), 0xFF);
}

} // namespace
