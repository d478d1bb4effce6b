#include "SimChipFitters.h"

#include <array>

#include "SimAvrFitter.h"
#include "SimControllerFlashFitter.h"
#include "SimCy7c63Fitter.h"
#include "SimGalFitter.h"
#include "SimMcu8051DirectFitter.h"
#include "SimMcu8051Fitter.h"
#include "SimPicFitter.h"
#include "SimQ4McuFitter.h"
#include "SimQ4PldFitter.h"
#include "SimQ4UniversalFitter.h"
#include "SimSerialFitter.h"
#include "SimSerialPromFitter.h"
#include "SimSocketStation.h"
#include "SimSxFitter.h"
#include "SimTimekeeperFitter.h"
#include "SimUniversalFitter.h"

namespace {

// One line per family, in the order they are tried.
// clang-format off
constexpr std::array kFitters{
    &FitGalChip,        &FitMcu8051Chip,   &FitPicChip,         &FitSerialChip,         &FitSerialPromChip,
    &FitTimekeeperChip, &FitAvrChip,       &FitAt90sSerialChip, &FitOldAvrParallelChip, &FitOldAvrSerialChip,
    &FitMcu8051Direct,  &FitUniversalChip, &FitQ4UniversalChip, &FitQ4McuChip,          &FitSxChip,
    &FitQ4PldChip,
    &FitControllerFlashChip,
    &FitCy7c63Chip,
};
// clang-format on

} // namespace

std::span<const SimChipFitter> SimFamilyFitters() { return kFitters; }

std::string FitChipForDevice(const SelectedDevice& device, SimSocketStation& station,
                             std::span<const SimChipFitter> fitters)
{
    // The model in the socket goes first: a model takes its read-back lines when it is made and
    // clears them when it goes, so removing it after the new one is made would cut the new one's.
    station.Place(nullptr);
    for (SimChipFitter fitter : fitters) {
        if (std::optional<std::string> line = fitter(device, station))
            return *line;
    }
    SimSocketRequest request;
    request.number = device.number;
    request.lastAddr = device.lastAddr;
    request.width = device.width;
    request.flashId = device.flashId;
    request.deviceCode = device.deviceCode;
    return station.Fit(request, device.name);
}
