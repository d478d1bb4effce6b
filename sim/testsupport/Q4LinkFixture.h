// Set-up of the Q4 hardware tests: a Q4 object on the test image of a
// simulated Q4 programmer, with the board's decoded DAC and pin-driver events.
#pragma once

#include "EepromStruct.h"
#include "Q4HdwObjects.h"
#include "SimLinkFixture.h"

#include <memory>
#include <vector>

class Q4LinkTest : public SimLinkTest {
protected:
    template <class T = Q4TestInHdw>
    T& MakeQ4(short fileId = 9)
    {
        if (dir.empty())
            MakeHdwDir({"4TEST1.HDW"});
        q4.reset();
        auto obj = std::make_unique<T>(fileId);
        T& ref = *obj;
        q4 = std::move(obj);
        if (fileId == 9) {
            EXPECT_EQ(q4->LoadFPGA(), -1);
            EXPECT_TRUE(sim.Instrument().Configured());
        }
        q4->SetCalibDataStruct(&calib);
        q4->SetConfigDataStruct(&config);
        Clear();
        return ref;
    }

    void Clear()
    {
        if (q4)
            q4->EndKrnlOperation();
        sim.Instrument().ClearTrace();
        board().ClearTrace();
        sim.Driver().ClearExecutions();
    }

    // The command bytes decoded since the last call, after running what is queued.
    std::vector<uint8_t> Sent()
    {
        q4->EndKrnlOperation();
        auto bytes = sim.Instrument().TraceBytes();
        sim.Instrument().ClearTrace();
        return bytes;
    }

    std::vector<SimQ4Event> BoardEvents(SimQ4Event::Kind kind)
    {
        q4->EndKrnlOperation();
        std::vector<SimQ4Event> out;
        for (const SimQ4Event& e : board().Trace())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    int Count(SimEvent::Kind kind)
    {
        q4->EndKrnlOperation();
        int n = 0;
        for (const SimEvent& e : sim.Instrument().Trace())
            n += e.kind == kind;
        return n;
    }

    bool Line(int latch, int cell, int out)
    {
        q4->EndKrnlOperation();
        return sim.Instrument().LatchOutput(latch, cell, out);
    }

    // A pin's active CPD01 driver word, after running what is queued.
    uint16_t PinWord(int pin)
    {
        q4->EndKrnlOperation();
        return board().ActivePinWord(pin);
    }

    void TearDown() override
    {
        q4.reset();
        SimLinkTest::TearDown();
    }

    SimQ4Board& board() { return sim.Q4Board(); }

    TCalibData calib;
    TConfigData config;
    std::unique_ptr<Q4Hdw> q4;
};
