// Helpers shared by the two Q3 voltage back-ends: the DAC correction of a channel and the
// comparator polling of their calibration and supply scans.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class GenericInterfaceHdw;

// The StaticHdwData correction of channel 0x100 (VCP1) or 0x200 (VCP2).
int16_t& DacCorrection(unsigned short channel);
// The other supply's channel; 0 for anything but 0x100 and 0x200.
unsigned short OtherDacChannel(unsigned short channel);

// Polls while the busy line reports the comparator; false once StopClock (started by the
// caller) passes timeoutMs.
bool WaitWhileComparator(GenericInterfaceHdw& hdw, uint64_t timeoutMs);
// How many of `samples` busy-line reads, each followed by a 1 ms delay, saw the comparator.
int CountComparatorSamples(GenericInterfaceHdw& hdw, int samples);

// The DAC search of the calibrations. With StopClock started by the caller: waits while the
// comparator reports (up to timeoutMs), then per step waits settleMs and samples ten times;
// until the comparator shows, raises the step (setStep) from `start`. The step at which it
// showed, or nullopt on time-out or once the step would pass 199.
std::optional<unsigned> SearchComparatorStep(GenericInterfaceHdw& hdw, unsigned start, unsigned long settleMs,
                                             uint64_t timeoutMs, const std::function<void(unsigned)>& setStep);
