// tStopClock: a stopwatch in microseconds for the time-outs of polling loops. It reads a steady
// (monotonic) clock, or a replaceable time source (the simulator's virtual clock).
#pragma once

#include <cstdint>
#include <functional>

class tStopClock {
public:
    // Start := now; end and difference := 0; returns the start.
    uint64_t Start();
    // End := now; difference := now - start (a second reading); returns the elapsed milliseconds.
    uint64_t End();
    uint64_t getDiffTime() const { return mDiff; }
    // The time now in microseconds.
    uint64_t getTimerTicks() const;
    // Queues a delay of ms milliseconds on the link (not a wait).
    void delay(unsigned long ms);

    // Replaces where the time comes from (empty: the steady clock).
    static void SetTimeSource(std::function<uint64_t()> source);

private:
    uint64_t mStart = 0;
    uint64_t mEnd = 0;
    uint64_t mDiff = 0;
};
