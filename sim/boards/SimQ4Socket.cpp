#include "SimQ4Socket.h"

#include <array>
#include <span>

namespace {

// The Q3 socket's own driver chains reach no pin here.
constexpr std::array<uint32_t, 41> kNoPins{};

}  // namespace

SimQ4Socket::SimQ4Socket(SimInstrument& instrument, const SimQ4Board& board)
    : mBoard(board), mLines(instrument, kNoPins, kNoPins, kNoPins)
{
}

std::optional<int> SimQ4Socket::ConnectedSupply(uint16_t pinWord)
{
    // Bits 4-5 select the supply, bits 6-7 are its switch (3: closed).
    if (((pinWord >> 6) & 3) != 3)
        return std::nullopt;
    return (pinWord >> 4) & 3;
}

double SimQ4Socket::PinVolts(int pin) const
{
    if (pin < 1 || pin > 40 || !mBoard.PinDriversEnabled())
        return 0.0;
    const std::optional<int> supply = ConnectedSupply(mBoard.ActivePinWord(pin));
    if (!supply || *supply == 0)
        return 0.0;
    return mBoard.VcpOutput(SimQ4Board::Vcp1 + *supply - 1);
}

bool SimQ4Socket::PinGrounded(int pin) const
{
    if (pin < 1 || pin > 40 || !mBoard.PinDriversEnabled())
        return false;
    return ConnectedSupply(mBoard.ActivePinWord(pin)) == 0;
}
