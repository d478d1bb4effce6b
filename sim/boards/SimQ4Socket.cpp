#include "SimQ4Socket.h"

#include <functional>
#include <array>
#include <span>

namespace {

// The Q3 socket's own driver chains reach no pin here.
constexpr std::array<uint32_t, 41> kNoPins{};

// The output enable of ground and of VCP1-3: a pin switched onto a supply sees it only while
// the supply's output is on.
constexpr SimLine kSupplyOutputs[4] = {simlines::GndOe, simlines::Vcp1Oe, simlines::Vcp2Oe, {3, 7, 1}};
constexpr SimLine kXlde{1, 6, 0};

} // namespace

// The TSOP48 adapter's extension register.
struct SimQ4Socket::Extension {
    SimQ4Adapter adapter = SimQ4Adapter::Dip;
    uint32_t upper = 0;
    bool xlde = false;
};

SimQ4Socket::SimQ4Socket(SimInstrument& instrument, const SimQ4Board& board)
    : mInstrument(instrument), mBoard(board), mExt(std::make_shared<Extension>())
{
    // Listening before the lines do: a chip acting on a latch event sees the register the
    // same edge latched.
    std::weak_ptr<Extension> weak = mExt;
    instrument.AddListener([weak, ext = mExt.get(), &instrument](const SimEvent& e) {
        if (weak.expired())
            return;
        if (e.kind == SimEvent::ConfigDone) {
            ext->upper = 0;
            ext->xlde = false;
        } else if (e.kind == SimEvent::Latch && e.latch == 1) {
            const bool xlde = instrument.LatchOutput(kXlde.latch, kXlde.cell, kXlde.output);
            if (xlde != ext->xlde)
                ext->upper = instrument.AddressRegister() & 0xFF0000;
            ext->xlde = xlde;
        }
    });
    mLines = std::make_unique<SimQ3Socket>(instrument, kNoPins, kNoPins, kNoPins);
}

void SimQ4Socket::SetAdapter(SimQ4Adapter adapter) { mExt->adapter = adapter; }
SimQ4Adapter SimQ4Socket::Adapter() const { return mExt->adapter; }

uint32_t SimQ4Socket::Address() const
{
    if (mExt->adapter == SimQ4Adapter::Tsop48)
        return (mInstrument.AddressRegister() & 0xFFFF) | mExt->upper;
    return mLines->Address();
}

SimQ4Socket::~SimQ4Socket()
{
    mLines.reset();
    const SimQ4Board& board = mBoard;
    mInstrument.SetReadbackSource(0, board.Attached() ? std::function<bool()>([&board] { return board.EepromSda(); })
                                                      : std::function<bool()>());
}

void SimQ4Socket::Insert(SimChip* chip)
{
    mLines->Insert(chip, *this);
    mChip = chip;
    mInstrument.SetReadbackSource(0, [this] {
        if (mBoard.TestImageLoaded())
            return mBoard.EepromSda();
        if (mChip == nullptr)
            return false;
        const uint16_t mask = mChip->Width() == 8 ? 0xFF : 0xFFFF;
        return (mLines->DataPins() & mask) == (DataRegister() & mask);
    });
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
    if (!supply || *supply == 0 || !Line(kSupplyOutputs[*supply]))
        return 0.0;
    return mBoard.VcpOutput(SimQ4Board::Vcp1 + *supply - 1);
}

bool SimQ4Socket::PinGrounded(int pin) const
{
    if (pin < 1 || pin > 40 || !mBoard.PinDriversEnabled())
        return false;
    return ConnectedSupply(mBoard.ActivePinWord(pin)) == 0 && Line(kSupplyOutputs[0]);
}
