#include "SimZeropowerChip.h"

namespace {

constexpr SimLine kWe29{2, 4, 0};
constexpr SimLine kWe33{2, 4, 1};
constexpr double kVccMin = 4.5;
constexpr double kVccMax = 5.5;

} // namespace

SimZeropowerChip::SimZeropowerChip(SimZeropowerOptions options) : mOpt(options), mMem(options.Bytes, 0x5A) {}

bool SimZeropowerChip::Selected(const SimSocket& s) const
{
    const double v = s.PinVolts(mOpt.VccPin);
    return v >= kVccMin && v <= kVccMax && s.CeLow() && (s.Address() & mOpt.FixedLines) == mOpt.FixedLines;
}

uint32_t SimZeropowerChip::DeviceAddress(const SimSocket& s) const
{
    const uint32_t lines = s.Address();
    uint32_t a = lines & 0x33FFF;
    if (lines & 0x8000)
        a |= 0x4000;
    if (lines & 0x40000)
        a |= 0x8000;
    if (lines & 0x80000)
        a |= 0x40000;
    return a % static_cast<uint32_t>(mMem.size());
}

void SimZeropowerChip::OnEvent(const SimEvent&, const SimSocket& s)
{
    const bool we = s.Line(mOpt.WePin == 33 ? kWe33 : kWe29);
    if (!mWe && we && s.CeLow()) {
        if (Selected(s) && s.DataDriven()) {
            mMem[DeviceAddress(s)] = static_cast<uint8_t>(s.DataRegister() & 0xFF);
            ++mWrites;
        } else {
            ++mDeselected;
        }
    }
    mWe = we;
}

std::optional<uint16_t> SimZeropowerChip::Output(const SimSocket& s)
{
    if (!s.OeLow() || s.DataDriven() || !Selected(s))
        return std::nullopt;
    return mMem[DeviceAddress(s)];
}
