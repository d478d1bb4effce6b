// The chip model for a device of the Q4 universal memory algorithms (40001, 40502), made from
// its configuration record: a status-register flash (with block locking where the record's
// regions are lockable blocks), an embedded-algorithm flash (byte mode where its command
// addresses are a 16-bit part's byte addresses) or an EPROM when the record writes no
// commands. The TSOP48 selectors seat it in the Q4 socket's TSOP48 adapter.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DeviceSelected.h"
#include "SimQ4Socket.h"

class SimParallelChip;
class SimSocketStation;
struct Q4UC_FIELDS;

struct SimQ4UniversalChip {
    std::unique_ptr<SimParallelChip> chip;
    SimQ4Adapter adapter = SimQ4Adapter::Dip;
    std::string kind;
};

// No chip for a record whose size, width or pins no model fits.
SimQ4UniversalChip MakeQ4UniversalChip(const Q4UC_FIELDS& record);

std::optional<std::string> FitQ4UniversalChip(const SelectedDevice& device, SimSocketStation& station);
