// Cancel pressed while an algorithm waits on a chip that never answers: the cancel flag goes up
// once virtual time has run `afterUs` past arming, seen by a listener on the instrument's events.
// A loop that lacks its own cancel check runs on to its time-out (or, with a release callback,
// until the chip is let go long after), so the time from the cancel to the end shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "SimInstrument.h"

class CancelInWait {
public:
    // raise sets the cancel flag; release, when given, lets the stuck chip go `releaseAfterUs`
    // after the cancel (a loop without a time-out then ends instead of hanging the test).
    CancelInWait(SimInstrument& inst, const SimClock& clock, std::function<void()> raise,
                 std::function<void()> release = {}, uint64_t releaseAfterUs = 600'000'000)
        : mState(std::make_shared<State>())
    {
        mState->clock = &clock;
        mState->raise = std::move(raise);
        mState->release = std::move(release);
        mState->releaseAfterUs = releaseAfterUs;
        inst.AddListener([weak = std::weak_ptr<State>(mState)](const SimEvent& e) {
            if (auto s = weak.lock())
                s->Tick(&e);
        });
    }
    CancelInWait(const CancelInWait&) = delete;
    CancelInWait& operator=(const CancelInWait&) = delete;

    // Starts the count: the cancel comes afterUs of virtual time from now.
    void Arm(uint64_t afterUs)
    {
        mState->raiseAtUs = mState->clock->NowUs() + afterUs;
        mState->armed = true;
        mState->raisedAtUs = 0;
        mState->released = false;
        mState->when = {};
    }
    // The cancel comes afterUs past the first event for which `when` holds (a cell written, a
    // pulse started, the ready line selected).
    void ArmWhen(std::function<bool(const SimEvent&)> when, uint64_t afterUs = 0)
    {
        Arm(0);
        mState->when = std::move(when);
        mState->whenAfterUs = afterUs;
    }
    // Holds a read-back line at `level` while the claim lives; each read of it also counts as a
    // moment the cancel may come (a loop that only polls the line sends no events).
    [[nodiscard]] SimReadbackClaim HoldLine(SimInstrument& inst, uint8_t channel, bool level)
    {
        return inst.ClaimReadback(channel, [weak = std::weak_ptr<State>(mState), level] {
            if (auto s = weak.lock())
                s->Tick(nullptr);
            return level;
        });
    }
    bool Raised() const { return mState->raisedAtUs != 0; }
    // Virtual microseconds from the cancel to now (the end of the action when read after it).
    uint64_t SinceCancelUs() const { return Raised() ? mState->clock->NowUs() - mState->raisedAtUs : 0; }

private:
    struct State {
        const SimClock* clock = nullptr;
        std::function<void()> raise;
        std::function<void()> release;
        uint64_t releaseAfterUs = 0;
        std::function<bool(const SimEvent&)> when;
        uint64_t whenAfterUs = 0;
        bool armed = false;
        bool released = false;
        uint64_t raiseAtUs = 0;
        uint64_t raisedAtUs = 0;

        void Tick(const SimEvent* e)
        {
            if (!armed)
                return;
            const uint64_t now = clock->NowUs();
            if (when && e != nullptr && when(*e)) {
                when = {};
                raiseAtUs = now + whenAfterUs;
            }
            if (raisedAtUs == 0 && !when && now >= raiseAtUs) {
                raisedAtUs = now == 0 ? 1 : now;
                raise();
            }
            if (raisedAtUs != 0 && !released && release && now >= raisedAtUs + releaseAfterUs) {
                released = true;
                release();
            }
        }
    };
    std::shared_ptr<State> mState;
};
