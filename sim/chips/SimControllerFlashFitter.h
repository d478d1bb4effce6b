// Fits the flash model of a further controller into the simulated socket when the user selects
// one: the MB90F, MB91F376, MB91F361 (both lines) and MB91F109 on the controllers' embedded flash
// model with the sectors and layout of their records, the M5M28F101 and M37753 on the
// pulse-command flash model answering the record's identifier.
#pragma once

#include <optional>
#include <string>

#include "DeviceSelected.h"

class SimSocketStation;

std::optional<std::string> FitControllerFlashChip(const SelectedDevice& device, SimSocketStation& station);
