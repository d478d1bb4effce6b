#include "SimMb90fFlashChip.h"

#include "SimSocket.h"

SimMb90fFlashChip::SimMb90fFlashChip(uint32_t words, int width, SimPackage package, SimFlashOptions options)
    : SimFlashChip(words, width, package, std::move(options))
{
}

void SimMb90fFlashChip::OnEvent(const SimEvent& e, const SimSocket& s)
{
    const bool reset = s.Line(simlines::Mb90Rst);
    const bool modeLines = s.Line(simlines::Md0) && s.Line(simlines::Md1) && s.Line(simlines::Md2);
    if (!VccOk(s) || !reset)
        mMode = false;
    else if (!mPrevReset && modeLines)
        mMode = true;
    mPrevReset = reset && VccOk(s);
    if (!mMode) {
        if (e.kind == SimEvent::PulseStart)
            ++mIgnored;
        // Keeps the command machine's view of the lines and its supply reset.
        if (e.kind != SimEvent::PulseStart)
            SimFlashChip::OnEvent(e, s);
        return;
    }
    SimFlashChip::OnEvent(e, s);
}

std::optional<uint16_t> SimMb90fFlashChip::Output(const SimSocket& s)
{
    if (!mMode)
        return std::nullopt;
    return SimFlashChip::Output(s);
}
