#include "SimSocketStation.h"

SimSocketStation::SimSocketStation(SimInstrument& instrument, std::span<const uint32_t, 41> vcp1Pins,
                                   std::span<const uint32_t, 41> vcp2Pins, std::span<const uint32_t, 41> gndPins)
    : mInstrument(instrument), mSocket(instrument, vcp1Pins, vcp2Pins, gndPins)
{
}

SimSocketStation::~SimSocketStation()
{
    mSocket.Insert(nullptr);
    if (mQ4Socket)
        mQ4Socket->Insert(nullptr);
}

void SimSocketStation::UseQ4Socket(const SimQ4Board* board)
{
    if (mQ4Socket)
        mQ4Socket->Insert(nullptr);
    mQ4Socket = board != nullptr ? std::make_unique<SimQ4Socket>(mInstrument, *board) : nullptr;
    Seat();
}

void SimSocketStation::Seat()
{
    // Emptying a socket takes the instrument's data pins and comparator away from it, so the
    // socket in use is filled last.
    mSocket.Insert(nullptr);
    if (mQ4Socket)
        mQ4Socket->Insert(nullptr);
    if (!mChip)
        return;
    if (mQ4Socket) {
        mQ4Socket->SetAdapter(mAdapter);
        mQ4Socket->Insert(mChip.get());
    } else
        mSocket.Insert(mChip.get());
    mInstrument.SetDataWidth(static_cast<uint8_t>(mChip->Width()));
}

std::string SimSocketStation::Fit(const SimSocketRequest& request, const std::string& deviceName)
{
    std::unique_ptr<SimParallelChip> chip = MakeSocketChip(request);
    const SimSocketRow* row = FindSocketRow(request.number);
    if (chip == nullptr || row == nullptr) {
        Place(nullptr);
        return "simulated socket: no chip model for " + deviceName;
    }
    Place(std::move(chip));
    return "simulated socket: " + deviceName + " inserted (" + DescribeSocketChip(*row, request) + ")";
}

void SimSocketStation::Place(std::unique_ptr<SimChip> chip, SimQ4Adapter adapter)
{
    mAdapter = adapter;
    mSocket.Insert(nullptr);
    if (mQ4Socket)
        mQ4Socket->Insert(nullptr);
    mChip = std::move(chip);
    Seat();
}

SimParallelChip* SimSocketStation::MemoryChip() const { return dynamic_cast<SimParallelChip*>(mChip.get()); }
