// Set-up of the algorithm tests that run over the real hardware classes: the simulated Q3
// programmer with the byte-wide EPROM image loaded, a memory chip in the socket, the two
// records of a device and the handshake record, and a small EPROM algorithm on AlgoBaseEp.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "AlgoBaseEp.h"
#include "AlgoCtrlData.h"
#include "EpHdw.h"
#include "HdwCtrl.h"
#include "Q3HdwFixture.h"
#include "RecordHandle.h"
#include "SimMemoryChip.h"
#include "SimQ3Board.h"

// The smallest EPROM family: switches the supplies' drivers on around programming, runs the
// generic loops over every device of the set, and records each progress address as the
// handshake record showed it.
class TestEpromAlgo : public AlgoBaseEp {
public:
    TestEpromAlgo(Hdw* hdw, TAG_DEVICE_PARA* dp, TAG_UI_ALGODATA_QRN3* ui) : AlgoBaseEp(hdw, dp, ui), mHdw(hdw) {}

    using AlgoBaseEp::Program;
    using AlgoBaseEp::Read;
    using AlgoBaseEp::Verify;

    short Read(unsigned char* buffer) override
    {
        return EachDevice([&] { return AB_ReadLoop(buffer, mHdw, 0); });
    }
    short Verify(unsigned char* buffer) override
    {
        return EachDevice([&] { return AB_VerifyLoop(buffer, mHdw, 0); });
    }
    // Programming set-up: Vcc and Vpp on their pins, outputs off; the option loop switches
    // VCP2 itself where its options say so, else the test does.
    short Program(unsigned char* buffer) override
    {
        mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(EpCfg()->PulseTime));
        mHdw->SetVcp1_OE();
        mHdw->SetVcp2_OE();
        mHdw->Set_Oel();
        const short r = EachDevice([&] { return AB_ProgramLoop(buffer, mHdw, 0); });
        mHdw->ResetVcp2_OE();
        mHdw->ResetVcp1_OE();
        return r;
    }
    short ProgramByOptions(unsigned char* buffer)
    {
        mHdw->LoadTimerSerReg(mHdw->CalcTimerWert(EpCfg()->PulseTime));
        mHdw->SetVcp1_OE();
        mHdw->Set_Oel();
        const short r = EachDevice([&] { return AB_ProgramLoop1(buffer, mHdw, 0); });
        mHdw->ResetVcp1_OE();
        return r;
    }
    short BlankCheck() override
    {
        mHdw->LoadDataReg(EpCfg()->BlankValue);
        return AB_BlankCheckLoop(mHdw, 0) == 1 ? 1 : -1;
    }

    unsigned long ShowAdr(unsigned short g, unsigned long address, unsigned short third) override
    {
        const unsigned long shown = AlgoBase::ShowAdr(g, address, third);
        TAG_GLOBAL_ALGOCTRL_DATA* rec = CtrlManager.GetAlgoCtrlData();
        if (rec != nullptr && rec->AddrWaiting.load() == 1) {
            posted.push_back(rec->CurrentAddr.load());
            rec->AddrWaiting = 0; // the UI side takes it
        }
        return shown;
    }

    // Batch steps over the loops: 0 for success.
    short ProgramStep(unsigned char* b, unsigned short) { return Program(b) < 0 ? 1 : 0; }
    short VerifyStep(unsigned char* b, unsigned short) { return Verify(verifySource ? verifySource : b) < 0 ? 1 : 0; }
    unsigned char* verifySource = nullptr; // what the verify step compares with, when set

    std::vector<uint32_t> posted;
    Hdw* mHdw;
    using AlgoBaseEp::BatchRun;
    using AlgoBaseEp::ErrorInfo;

private:
    // Runs a loop for each device of the set: -1 on failure, else 0.
    template <class Loop>
    short EachDevice(Loop loop)
    {
        if (InitFIRST() == 0)
            return -1;
        for (;;) {
            const short r = loop();
            if (r < 0)
                return -1;
            if (r == 0)
                return 0;
        }
    }
};

class AlgoSimTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Start(0);
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
        MakeHdwDir({"4TEST1.HDW", "TEST1.HDW", "EP8.HDW", "EP16.HDW", "SHTCIR.HDW"});
        ep = std::make_unique<Ep8Hdw>(2);
        ASSERT_EQ(ep->LoadFPGA(), -1);
        chip = std::make_unique<SimMemoryChip>(sim.Instrument(), 0x20000);
        record.assign(GetMaxCfgStructSize(), 0);
        cfg = reinterpret_cast<EP_CFG_STRUCT*>(record.data());
        AlgoStrC<EP_CFG_STRUCT>(cfg).SetIdent();
        cfg->DataWidth = 8;
        cfg->LastAddr = 0xFF;
        cfg->PulseTime = 100;
        cfg->MaxPulses = 25;
        cfg->BlankValue = 0xFF;
        para = {};
        para.AlgoNumber = 9;
        para.CfgStruct = cfg;
        std::memset(&ui, 0, sizeof ui);
        SetBuffer(0x100, 8);
    }

    void TearDown() override
    {
        chip.reset();
        ep.reset();
        for (uint32_t h : handles)
            ReleaseRecordPointer(h);
        q3board.reset();
        Q3HdwTest::TearDown();
    }

    // One buffer range over the whole buffer from device address 0.
    void SetBuffer(size_t size, uint16_t width, uint8_t fill = 0xFF)
    {
        buffer.assign(size, fill);
        ui.BufSize = static_cast<int32_t>(size);
        ui.BufWidth = width;
        ui.RangeCount = 1;
        ui.ActiveRange = 0;
        ui.Range[0] = {};
        ui.Range[0].BufEnd = static_cast<uint32_t>(size - 1);
        ui.Range[0].DevEnd = cfg->LastAddr;
        const uint32_t h = RegisterRecordPointer(buffer.data());
        handles.push_back(h);
        ui.Range[0].Data = h;
    }

    // A 16-bit device on the 16-bit EPROM image in place of the byte-wide one.
    void UseWordDevice()
    {
        chip.reset();
        ep = std::make_unique<Ep16Hdw>(1);
        ASSERT_EQ(ep->LoadFPGA(), -1);
        chip = std::make_unique<SimMemoryChip>(sim.Instrument(), 0x20000, 16);
        cfg->DataWidth = 16;
    }

    // New contents of the registered buffer (its storage stays where the range points).
    void Load(const std::vector<uint8_t>& content)
    {
        ASSERT_EQ(content.size(), buffer.size());
        std::copy(content.begin(), content.end(), buffer.begin());
    }

    std::unique_ptr<TestEpromAlgo> MakeAlgo()
    {
        auto a = std::make_unique<TestEpromAlgo>(ep.get(), &para, &ui);
        a->SetAlgoCtrlData(&ctrl);
        return a;
    }

    std::unique_ptr<SimQ3Board> q3board;
    std::unique_ptr<Ep16And8Hdw> ep;
    std::unique_ptr<SimMemoryChip> chip;
    std::vector<uint8_t> record;
    EP_CFG_STRUCT* cfg = nullptr;
    TAG_DEVICE_PARA para{};
    TAG_UI_ALGODATA_QRN3 ui{};
    TAG_GLOBAL_ALGOCTRL_DATA ctrl;
    std::vector<uint8_t> buffer;
    std::vector<uint32_t> handles;
};
