// The work every algorithm wrapper does, whatever the generation: obtain the algorithm from
// the generation's maker, attach the handshake record, run one action, copy the error block
// and the action's outcome back into the algorithm data record, and set the termination flag
// as the last write of every action.
#pragma once

#include <functional>
#include <memory>

#include "AlgoCtrlData.h"
#include "AlgoData.h"
#include "AlgoWrapInterface.h"

// Creation errors the wrappers store in CreateError; their texts belong to the user interface.
inline constexpr int16_t kWrapErrNoAlgorithm = 2990; // no algorithm for the device's number
inline constexpr int16_t kWrapErrNoHardware = 2991;  // no hardware object of the generation
inline constexpr int16_t kWrapErrAlgoInit = 2992;    // the algorithm's Init failed (pin interface, record)
// Error codes the wrappers put in the error block after an action, when the algorithm left none.
inline constexpr uint16_t kWrapErrCancelled = 2993;    // the action was cancelled
inline constexpr uint16_t kWrapErrActionFailed = 2994; // the action failed without saying why

// How an action ended; the wrappers keep it in ErrWordC of the algorithm data record and the
// action's own result in ErrWordD. Reset (None) when an action starts.
enum class ActionOutcome : uint32_t { None = 0, Done = 1, Failed = 2, Cancelled = 3 };

// One algorithm object as a wrapper drives it.
class WrappedAlgo {
public:
    virtual ~WrappedAlgo() = default;
    virtual void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* ctrl) = 0;
    virtual int Init() = 0;
    virtual int Config() = 0;
    virtual int CheckProcess() = 0;
    // Null when the algorithm keeps no error block.
    virtual const TAG_ALGO_ERRORINFO* GetErrorInfo() = 0;
    virtual int Read() = 0;
    virtual int Verify() = 0;
    virtual int Program() = 0;
    virtual int Erase() = 0;
    virtual int BlankCheck() = 0;
};

// Drives an algorithm of a generation's own class; owns it and deletes it through its
// virtual destructor. The algorithm's power-down is queued in the programmer's command
// buffer: the finish step (run right after the delete) is what sends it to the instrument.
template <class Algo>
class AlgoAdapter final : public WrappedAlgo {
public:
    explicit AlgoAdapter(Algo* algo, std::function<void()> finish = {}) : mpAlgo(algo), mFinish(std::move(finish)) {}
    ~AlgoAdapter() override
    {
        mpAlgo.reset();
        if (mFinish)
            mFinish();
    }
    void SetAlgoCtrlData(TAG_GLOBAL_ALGOCTRL_DATA* ctrl) override { mpAlgo->SetAlgoCtrlData(ctrl); }
    int Init() override { return mpAlgo->Init(); }
    int Config() override { return mpAlgo->Config(); }
    int CheckProcess() override { return mpAlgo->CheckProcess(); }
    const TAG_ALGO_ERRORINFO* GetErrorInfo() override { return mpAlgo->GetErrorInfo(); }
    int Read() override { return mpAlgo->Read(); }
    int Verify() override { return mpAlgo->Verify(); }
    int Program() override { return mpAlgo->Program(); }
    int Erase() override { return mpAlgo->Erase(); }
    int BlankCheck() override { return mpAlgo->BlankCheck(); }

private:
    std::unique_ptr<Algo> mpAlgo;
    std::function<void()> mFinish;
};

// Makes the algorithm for the device record's number over the generation's hardware object;
// on failure returns null and stores a creation error in *error.
using AlgoMaker = std::unique_ptr<WrappedAlgo> (*)(TAG_DEVICE_PARA* device, TAG_UI_ALGODATA_QRN3* ui, int16_t* error);

class GCQrnWrapAlgoBase : public GCAlgoWrapFktInterface {
public:
    GCQrnWrapAlgoBase(TAG_GLOBAL_ALGOCTRL_DATA* ctrl, TAG_UI_ALGODATA_QRN3* ui, TAG_DEVICE_PARA* device,
                      AlgoMaker maker);
    ~GCQrnWrapAlgoBase() override;

    // Creates the algorithm and prepares it for the next action (handshake record, Init,
    // Config, CheckProcess). On failure CreateError holds the reason and the result is 0.
    int CreateAlgo() override;
    int Read() override;
    int Verify() override;
    int Program() override;
    int Erase() override;
    int Blank() override;

    bool HasAlgo() const { return mpAlgo != nullptr; }

private:
    int16_t Prepare();
    int Run(int (WrappedAlgo::*action)());
    // Stores the outcome of an action that returned result.
    void RecordOutcome(int result, bool linkFailed);

    TAG_GLOBAL_ALGOCTRL_DATA* mpCtrl;
    TAG_UI_ALGODATA_QRN3* mpUi;
    TAG_DEVICE_PARA* mpDevice;
    AlgoMaker mMaker;
    std::unique_ptr<WrappedAlgo> mpAlgo;
};
