// Chip-model tests and algorithm tests: the simulated original Q3 board with its socket, driven
// through the real device hardware classes.
#pragma once

#include <memory>

#include "EpHdw.h"
#include "HdwTiming.h"
#include "PinDefArrays.h"
#include "Q3HdwFixture.h"
#include "SimQ3Board.h"
#include "SimQ3Socket.h"

class SimSocketTest : public Q3HdwTest {
protected:
    void SetUp() override
    {
        Q3HdwTest::SetUp();
        Start(0);
        sim.Q4Board().Detach();
        board = std::make_unique<SimQ3Board>(sim.Instrument());
        socket = std::make_unique<SimQ3Socket>(sim.Instrument(), std::span<const uint32_t, 41>(PinVCP1DefArray),
                                               std::span<const uint32_t, 41>(PinVCP2DefArray),
                                               std::span<const uint32_t, 41>(PinGNDDefArray));
    }

    void TearDown() override
    {
        socket.reset();
        board.reset();
        Q3HdwTest::TearDown();
    }

    // Puts the chip in and sets the data register's read width to the chip's.
    void Insert(SimChip& chip)
    {
        socket->Insert(&chip);
        sim.Instrument().SetDataWidth(static_cast<uint8_t>(chip.Width()));
    }

    // Supply v on a socket pin through VCP1 (vcp 1) or VCP2 (vcp 2), drivers enabled.
    static void Supply(Hdw& h, int vcp, int socketPin, float v)
    {
        if (vcp == 1) {
            h.SetVcp1(v);
            h.ConfigVcp1DriverReg(PinVCP1DefArray[socketPin]);
            h.SetVcp1_OE();
        } else {
            h.SetVcp2(v);
            h.ConfigVcp2DriverReg(PinVCP2DefArray[socketPin]);
            h.SetVcp2_OE();
        }
    }

    std::unique_ptr<SimQ3Board> board;
    std::unique_ptr<SimQ3Socket> socket;
};
