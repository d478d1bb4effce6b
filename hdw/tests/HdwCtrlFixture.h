// Set-up of the programmer control tests: the simulated programmer as a Q3 (types 0, 1, 4,
// with the original Q3 board) or a Q4 (type 2, with its board and EEPROM), the image files the
// bring-up and the tests switch to, and the control returned to its state after loading.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HdwCtrl.h"
#include "LinkTransport.h"
#include "SimLinkFixture.h"
#include "SimQ3Board.h"
#include "StaticHdwData.h"

// A driver transport in front of the simulated driver that can refuse a command block before
// it runs or change the driver's answers after it ran.
class ShapedTransport : public quarndrv::DriverTransport {
public:
    using Refuse = std::function<bool(const quarndrv::CmdBlock&)>;
    using Answer = std::function<void(quarndrv::CmdBlock&)>;

    ShapedTransport(std::unique_ptr<quarndrv::DriverTransport> inner, Refuse refuse, Answer answer)
        : mInner(std::move(inner)), mRefuse(std::move(refuse)), mAnswer(std::move(answer))
    {
    }
    bool Open() override { return mInner->Open(); }
    void Close() override { mInner->Close(); }
    bool IsOpen() const override { return mInner->IsOpen(); }
    const char* Name() const override { return mInner->Name(); }
    int Ioctl(unsigned long request, void* argument) override
    {
        if (request != quarndrv::kExecute)
            return mInner->Ioctl(request, argument);
        auto& block = *static_cast<quarndrv::CmdBlock*>(argument);
        if (mRefuse && mRefuse(block))
            return -1;
        const int r = mInner->Ioctl(request, argument);
        if (mAnswer)
            mAnswer(block);
        return r;
    }

    // Whether the block holds a command of this code before its end command.
    static bool Holds(const quarndrv::CmdBlock& block, uint32_t code)
    {
        for (int i = 0; i < quarndrv::kPairCount && block.pairs[i].command != quarndrv::kEnd; ++i)
            if (block.pairs[i].command == code)
                return true;
        return false;
    }

private:
    std::unique_ptr<quarndrv::DriverTransport> mInner;
    Refuse mRefuse;
    Answer mAnswer;
};

class HdwCtrlTest : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        ResetControl();
        MakeHdwDir(Images());
        ctrl.SetHdwDir(dirText.c_str());
    }

    void TearDown() override
    {
        ctrl.CloseHdwAccess();
        q3board.reset();
        StaticHdwData = {0, 0};
        ResetControl();
        SimLinkTest::TearDown();
    }

    // The state the control has after the library loaded.
    void ResetControl()
    {
        ctrl.CloseHdwAccess();
        ctrl.ResetLptParam();
        ctrl.QuarnType = kQuarnTypeUnknown;
        ctrl.EepromCalibFlag = 0;
        InterfaceDat.BusyTimeOutCount = 0;
        InterfaceDat.PortAdrErrorFlag = 0;
        InterfaceDat.LoadBattFlag = 0;
    }

    static std::vector<std::string> Images()
    {
        return {"4TEST1.HDW", "TEST1.HDW", "BATTIME.HDW", "EP8.HDW", "4EP8.HDW", "4MANTST.HDW"};
    }

    // Type 2 is a Q4 programmer; 0, 1 and 4 a Q3 one, which has no Q4 board.
    void Programmer(int type)
    {
        sim.Instrument().SetProgrammerType(static_cast<uint8_t>(type));
        if (type == 2)
            return;
        sim.Q4Board().Detach();
        q3board = std::make_unique<SimQ3Board>(sim.Instrument());
    }

    void RemoveImage(const std::string& name) { std::filesystem::remove(dir / name); }

    // Driver node opened from now on go through a ShapedTransport.
    void ShapeDriver(ShapedTransport::Refuse refuse, ShapedTransport::Answer answer)
    {
        // clang-format off
        SetDriverTransportFactory([this, refuse, answer] {
            return std::make_unique<ShapedTransport>(sim.MakeTransport(), refuse, answer);
        });
        // clang-format on
    }

    // Runs what is queued on the current object.
    void Flush()
    {
        if (ctrl.GetCurrentHdw())
            ctrl.GetCurrentHdw()->EndKrnlOperation();
    }

    short CurrentId() { return ctrl.GetCurrentHdw() ? ctrl.GetCurrentHdw()->GetHdwObjectId() : -1; }
    short CurrentClass() { return ctrl.GetCurrentHdw() ? ctrl.GetCurrentHdw()->GetHdwClassType() : -1; }
    bool ImageLoaded(const std::string& name)
    {
        return sim.Instrument().Configured() &&
               std::equal(sim.Instrument().LoadedImage().begin(), sim.Instrument().LoadedImage().end(),
                          MakeSimImage(name, SimImageDataWidth(name)).begin());
    }

    SimQ4Board& board() { return sim.Q4Board(); }

    GCHdwCtrl& ctrl = cHdwCtrl;
    std::unique_ptr<SimQ3Board> q3board;
};
