// Fits a blank AVR model (parallel or serial wiring) into the simulated socket when the user
// selects an AVR device of the microcontroller-framework lines, or refuses a definition line
// whose sizes the device cannot have.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitAvrChip(const SelectedDevice& device, SimSocketStation& station);

// The same for the AT90S controllers in serial mode (316): the serial model on the AT90S
// adapter's lines, its supply on the first pin of the record's pin list.
std::optional<std::string> FitAt90sSerialChip(const SelectedDevice& device, SimSocketStation& station);

// The same for the older AVR line in parallel mode (317 AT90S1200, 328 AT90S2333, 354
// ATmega163): the model
// under the line's wiring on the 20-pin adapter, its supply and reset pins from the record's
// pin lists.
std::optional<std::string> FitOldAvrParallelChip(const SelectedDevice& device, SimSocketStation& station);

// The same for the older AVR line's serial numbers (329-333, 352 in high-voltage serial mode,
// 335, 349, 353 on the serial interface) on the AT90S serial adapter: the model of the part
// of that number and signature, its supply and reset pins from the record's pin lists.
std::optional<std::string> FitOldAvrSerialChip(const SelectedDevice& device, SimSocketStation& station);
