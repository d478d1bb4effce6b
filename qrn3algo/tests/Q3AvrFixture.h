// Set-up of the older AVR line's tests: the EPROM test set-up with an AVR chip model in the
// socket, the device's AVR_CFG_STRUCT as its loader fills it, and the new algorithm object of
// the device's number.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Q3AVR.h"
#include "SimAvrChip.h"
#include "AvrFuseFault.h"

#include "EpromAlgoFixture.h"

class Q3AvrFixture : public EpromAlgoTest {
protected:
    // The hardware object of the adapter with its image loaded.
    template <class HdwClass>
    void Adapter(short fileId, const char* image)
    {
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", image});
        hdwObj = std::make_unique<HdwClass>(fileId);
        ASSERT_EQ(hdwObj->LoadFPGA(), -1);
    }

    // The record's common fields: pin lists, signature, voltages, sizes and option words; a
    // buffer over FLASH and EEPROM.
    void FillRecord(int driverSelect, const char* gnd, const char* vcc, const char* vpp, uint32_t signature,
                    uint32_t flashBytes, uint32_t eepromBytes, uint32_t offered, uint32_t defaults)
    {
        std::fill(record.begin(), record.end(), 0);
        cfg = reinterpret_cast<AVR_CFG_STRUCT*>(record.data());
        AlgoStrC<AVR_CFG_STRUCT>(cfg).SetIdent();
        para.CfgStruct = cfg;
        cfg->DriverSelect = driverSelect;
        std::strcpy(cfg->GndPins, gnd);
        std::strcpy(cfg->VccPins, vcc);
        std::strcpy(cfg->VppPins, vpp);
        cfg->DeviceCode = signature;
        cfg->Voltage0 = cfg->Voltage3 = cfg->Voltage4 = 5.0f;
        cfg->Voltage2 = 12.0f;
        cfg->LastAddr = flashBytes + eepromBytes - 1;
        cfg->BlankValue = 0xFF;
        cfg->DataWidth = 8;
        cfg->EepromLastAddr = eepromBytes;
        cfg->AvrOffered = offered;
        cfg->AvrDefaults = cfg->AvrSelected = defaults;
        SetBuffer(flashBytes + eepromBytes, 8);
    }

    void Fit(const SimAvrVariant& v, const SimAvrWiring& w)
    {
        socket->Insert(nullptr);
        avr.reset(); // before the new one takes the read-back channels
        avr = std::make_unique<SimAvrChip>(sim.Instrument(), v, w);
        InsertChip(*avr);
    }

    Q3AVR& New(uint32_t number)
    {
        AlgoBaseEp& a = Make(number);
        EXPECT_EQ(a.Init(), 1);
        return static_cast<Q3AVR&>(a);
    }

    // Runs the fault's action on a new object of the number: it fails at the fuse step with
    // the bytes expected and read, and sends what it always sent.
    void ExpectFuseStepFailure(uint32_t number, const AvrFuseFault& f)
    {
        SCOPED_TRACE(f.what);
        cfg->AvrSelected |= f.options;
        ApplyFuseFault(*avr, f);
        if (!digest)
            digest = ListenForDigest(sim.Instrument());
        Q3AVR& a = New(number);
        digest->Restart();
        const short result = f.action == AvrAction::Program  ? a.Program()
                             : f.action == AvrAction::Verify ? a.Verify()
                                                             : a.BlankCheck();
        hdwObj->EndKrnlOperation();
        ExpectFuseStepError(result, *a.GetErrorInfo(), cfg->LastAddr, f, digest->Value(), f.sent);
        EXPECT_FALSE(SuppliesOn());
        EXPECT_TRUE(avr->Violations().empty()) << Violations();
    }

    std::string Violations() const
    {
        std::string all;
        for (const auto& v : avr->Violations())
            all += v + "; ";
        return all;
    }

    void TearDown() override
    {
        algo.reset();
        if (socket)
            socket->Insert(nullptr);
        avr.reset();
        EpromAlgoTest::TearDown();
    }

    std::unique_ptr<SimAvrChip> avr;
    AVR_CFG_STRUCT* cfg = nullptr;
    std::shared_ptr<TraceDigester> digest;
};
