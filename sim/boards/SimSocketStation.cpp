#include "SimSocketStation.h"

SimSocketStation::SimSocketStation(SimInstrument& instrument, std::span<const uint32_t, 41> vcp1Pins,
                                   std::span<const uint32_t, 41> vcp2Pins, std::span<const uint32_t, 41> gndPins)
    : mInstrument(instrument), mSocket(instrument, vcp1Pins, vcp2Pins, gndPins)
{
}

SimSocketStation::~SimSocketStation() { mSocket.Insert(nullptr); }

std::string SimSocketStation::Fit(const SimSocketRequest& request, const std::string& deviceName)
{
    mSocket.Insert(nullptr);
    mChip = MakeSocketChip(request);
    const SimSocketRow* row = FindSocketRow(request.number);
    if (mChip == nullptr || row == nullptr) {
        mChip.reset();
        return "simulated socket: no chip model for " + deviceName;
    }
    mSocket.Insert(mChip.get());
    mInstrument.SetDataWidth(static_cast<uint8_t>(request.width));
    return "simulated socket: " + deviceName + " inserted (" + DescribeSocketChip(*row, request) + ")";
}
