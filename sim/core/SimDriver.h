// The simulated parallel-port kernel driver: executes command blocks (codes 1-21 and 24) on the
// simulated port, honours the state area, records what it ran, and fails on request.
#pragma once

#include <cstdint>
#include <vector>

#include "SimClock.h"
#include "SimPort.h"
#include "quarndrv/QuarnDriver.h"

class SimDriver {
public:
    enum class Fault {
        FailExecute, // request 0x6903 answers -1 without running anything
        ErrorFlag1,  // the block runs, then the error flag is 1
        ErrorFlag2,  // the block runs, then the error flag is 2
    };

    struct Execution {
        std::vector<quarndrv::CmdPair> pairs; // what ran, up to and including the end command
        uint32_t errorFlag = 0;
        bool executed = true;
    };

    SimDriver(SimClock& clock, SimPort& port);

    // Transport side.
    bool Open();
    void Close();
    int Ioctl(unsigned long request, void* argument);

    // Fault injection.
    void SetRefuseOpen(bool refuse) { mRefuseOpen = refuse; }
    // The fault hits the next count executions (count < 0: every one until cleared).
    void InjectFault(Fault fault, int count = 1);
    void ClearFaults() { mFaultCount = 0; }

    // Record of executions.
    void SetRecording(bool on) { mRecording = on; }
    const std::vector<Execution>& Executions() const { return mExecutions; }
    void ClearExecutions() { mExecutions.clear(); }
    // Every executed pair, all executions in order (end commands included).
    std::vector<quarndrv::CmdPair> ExecutedPairs() const;

    int OpenCount() const { return mOpenCount; }
    uint16_t BasePort() const { return mBase; }
    // Virtual length of one short-delay unit (code 14).
    void SetShortDelayUnitNs(uint64_t ns) { mShortUnitNs = ns; }
    // Upper bound of BUSY polls for code 20.
    void SetMeasureLimit(uint32_t polls) { mMeasureLimit = polls; }

private:
    int Execute(quarndrv::CmdBlock& block);
    // Runs one pair; false at the end command or an unknown code.
    bool Run(quarndrv::CmdBlock& block, const quarndrv::CmdPair& pair);
    void WriteData(uint8_t value);
    void WriteControl(uint8_t value);
    bool BusyHigh();
    bool BusySample();
    bool BusyPoll(uint64_t startNs, bool high);
    void DataOut(uint8_t byte);
    void SetLatch(int cell, int output, bool level);
    void SelectChannel(uint8_t channel);
    uint32_t SerialRead(int bits);

    SimClock& mClock;
    SimPort& mPort;
    uint16_t mBase;
    uint8_t mData = 0;
    uint8_t mControl = 0;
    quarndrv::StateArea mIdleState{};
    quarndrv::StateArea* mState = &mIdleState; // the executing block's state area
    int mOpenCount = 0;
    bool mRefuseOpen = false;
    Fault mFault = Fault::FailExecute;
    int mFaultCount = 0;
    bool mRecording = true;
    std::vector<Execution> mExecutions;
    uint64_t mShortUnitNs = 1000;
    uint32_t mMeasureLimit = 10'000'000;
};
