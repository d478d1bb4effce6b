// The chip model for a device of the universal algorithm (6661), made from its configuration
// record: an embedded-algorithm, status-register or program-pulse commanded flash, a page-write
// EEPROM, or an EPROM when the record writes no commands.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DeviceSelected.h"

class SimMb90fFlashChip;
class SimParallelChip;
class SimSocketStation;
struct UC_CFG_STRUCT;
struct UCRegion;

// Start addresses of the sectors a region table gives a chip of `words` words, from 0 up.
std::vector<uint32_t> SectorStartsOf(std::span<const UCRegion> regions, uint32_t words);

// The flash of an MB90F-type controller on the controller's socket wiring (wiring selector 2),
// from its record: commands, sectors, the supply pin and the pin that opens protected sectors.
// Null for a record it does not fit.
std::unique_ptr<SimMb90fFlashChip> MakeMb90fChip(const UC_CFG_STRUCT& record);

// Null for a record whose size, width or pins no model fits; kind names the model made.
std::unique_ptr<SimParallelChip> MakeUniversalChip(const UC_CFG_STRUCT& record, std::string& kind);

std::optional<std::string> FitUniversalChip(const SelectedDevice& device, SimSocketStation& station);
