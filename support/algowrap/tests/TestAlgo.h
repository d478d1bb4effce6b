// A test algorithm for the wrappers and the control layer: it walks a number of addresses,
// posts each one and a message into the handshake record the way the algorithm side does,
// honours the cancel flag, and counts itself so that tests see leaks and call orders.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlgoWrapCore.h"
#include "Events.h"
#include "RecordHandle.h"

struct TestAlgoSettings {
    uint32_t steps = 64;         // addresses walked by an action
    bool untilCancel = false;    // walk until the cancel flag is seen
    int init = 1;                // Init answer
    int checkProcess = 0;        // CheckProcess answer
    int result = 0;              // action result when not cancelled
    bool keepsErrorBlock = true; // GetErrorInfo answers null when false
    TAG_ALGO_ERRORINFO error{};  // the error block an action starts from
    std::chrono::microseconds stepTime{0};
};

struct TestAlgoLog {
    std::atomic<int> made{0};
    std::atomic<int> live{0};
    std::atomic<int> actions{0};
    std::atomic<int> lastAction{0}; // 1 Read, 2 Verify, 3 Program, 4 Erase, 5 BlankCheck
    std::atomic<int> returned{0};   // actions that have returned
    std::atomic<int> terminationSeenAtDelete{-1};
    std::atomic<std::thread::id> actionThread{};
    std::string calls; // written on one thread at a time
};

class TestAlgo {
public:
    TestAlgo(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, const TestAlgoSettings& settings, TestAlgoLog& log)
        : mpDevice(device), mpUi(ui), mSettings(settings), mLog(log), mError(settings.error)
    {
        ++mLog.made;
        ++mLog.live;
    }
    virtual ~TestAlgo()
    {
        if (mpCtrl != nullptr)
            mLog.terminationSeenAtDelete = mpCtrl->TerminationFlag;
        --mLog.live;
    }

    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* ctrl)
    {
        mpCtrl = ctrl;
        mLog.calls += "attach ";
    }
    int Init()
    {
        mLog.calls += "init ";
        return mSettings.init;
    }
    int Config()
    {
        mLog.calls += "config ";
        return 1;
    }
    int CheckProcess()
    {
        mLog.calls += "check ";
        return mSettings.checkProcess;
    }
    const TAG_ALGO_ERRORINFO* GetErrorInfo() { return mSettings.keepsErrorBlock ? &mError : nullptr; }

    int Read() { return Walk(1); }
    int Verify() { return Walk(2); }
    int Program() { return Walk(3); }
    int Erase() { return Walk(4); }
    int BlankCheck() { return Walk(5); }

private:
    int Cancelled() const { return mpCtrl == nullptr ? 1 : mpCtrl->CancelFlag.load(); }

    void PostAddress(uint32_t address)
    {
        mpCtrl->CurrentAddr = address;
        if (mpCtrl->CancelFlag == 0) {
            mpCtrl->AddrWaiting = 1;
            if (mpCtrl->AddrEvent != 0)
                WaitForSingleObject(mpCtrl->AddrEvent, 1);
        }
    }

    void PostMessage(int id, int32_t p1, int32_t p2)
    {
        mpCtrl->MessageId = id;
        mpCtrl->MessageKind = 3;
        mpCtrl->MessageParam1 = static_cast<uint32_t>(p1);
        mpCtrl->MessageParam2 = static_cast<uint32_t>(p2);
        if (mpCtrl->CancelFlag == 0)
            mpCtrl->MessageWaiting = 1;
    }

    int Walk(int action)
    {
        mLog.calls += "action ";
        mLog.actionThread = std::this_thread::get_id();
        mLog.lastAction = action;
        ++mLog.actions;
        int result = mSettings.result;
        if (mpCtrl == nullptr) {
            result = -1;
        } else {
            PostMessage(2373, action, static_cast<int32_t>(mSettings.steps));
            auto* data = static_cast<unsigned char*>(RecordPointer(mpUi->Range[mpUi->ActiveRange].Data));
            const uint32_t start = mpUi->Range[mpUi->ActiveRange].BufStart;
            for (uint32_t i = 0; mSettings.untilCancel || i < mSettings.steps; ++i) {
                if (Cancelled() != 0) {
                    mError.ErrAddr = i;
                    mError.ErrCode = 1;
                    result = -1;
                    break;
                }
                if (action == 1 && data != nullptr && i < mSettings.steps &&
                    start + i < static_cast<uint32_t>(mpUi->BufSize))
                    data[start + i] = static_cast<unsigned char>(0xA0 + (i & 0x0F));
                if (!mSettings.untilCancel || i < mSettings.steps)
                    PostAddress(i);
                if (mSettings.stepTime.count() > 0)
                    std::this_thread::sleep_for(mSettings.stepTime);
                else if (mSettings.untilCancel)
                    std::this_thread::yield();
            }
        }
        ++mLog.returned;
        return result;
    }

    TAG_DEVICE_PARA* mpDevice;
    TAG_UI_ALGODATA_QRN3* mpUi;
    TestAlgoSettings mSettings;
    TestAlgoLog& mLog;
    TAG_GLOBAL_ALGOCTRL_DATA* mpCtrl = nullptr;
    TAG_ALGO_ERRORINFO mError;
};

// The maker the tests install: a TestAlgo with the current settings, or the set error.
struct TestAlgoMaker {
    static TestAlgoSettings& Settings()
    {
        static TestAlgoSettings s;
        return s;
    }
    static TestAlgoLog*& Log()
    {
        static TestAlgoLog* log = nullptr;
        return log;
    }
    static int16_t& Refusal()
    {
        static int16_t error = 0;
        return error;
    }
    static std::unique_ptr<WrappedAlgo> Make(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error)
    {
        if (Refusal() != 0) {
            *error = Refusal();
            return nullptr;
        }
        return std::make_unique<AlgoAdapter<TestAlgo>>(new TestAlgo(device, ui, Settings(), *Log()));
    }
    static void Reset(TestAlgoLog& log)
    {
        Settings() = TestAlgoSettings{};
        Log() = &log;
        Refusal() = 0;
    }
};
