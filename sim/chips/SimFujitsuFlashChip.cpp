#include "SimFujitsuFlashChip.h"

#include <utility>

// The socket as the flash behind the MB91F376 adapter sees it: address lines 0-11 from the
// address register, 12-19 from the adapter's latch.
class SimFujitsuFlashChip::LatchedSocket : public SimSocket {
public:
    LatchedSocket(const SimSocket& s, uint32_t address) : mS(s), mAddress(address) {}
    uint32_t Address() const override { return mAddress; }
    uint16_t DataRegister() const override { return mS.DataRegister(); }
    bool DataDriven() const override { return mS.DataDriven(); }
    bool Line(SimLine l) const override { return mS.Line(l); }
    uint64_t NowNs() const override { return mS.NowNs(); }
    uint64_t PulseWidthNs() const override { return mS.PulseWidthNs(); }
    int PulseOutput() const override { return mS.PulseOutput(); }
    bool PulseActiveLow() const override { return mS.PulseActiveLow(); }
    double PinVolts(int pin) const override { return mS.PinVolts(pin); }
    bool PinGrounded(int pin) const override { return mS.PinGrounded(pin); }

private:
    const SimSocket& mS;
    uint32_t mAddress;
};

SimFujitsuFlashChip::SimFujitsuFlashChip(SimInstrument& instrument, uint32_t words, int width, SimPackage package,
                                         SimFlashOptions options)
    : SimFlashChip(words, width, package, std::move(options)), mInstrument(instrument)
{
}

SimFujitsuFlashChip::~SimFujitsuFlashChip()
{
    mReadyLine.Release();
}

void SimFujitsuFlashChip::OnEvent(const SimEvent& e, const SimSocket& socket)
{
    if (!mReadyLine) // taken at the first event
        mReadyLine = mInstrument.ClaimReadback(kReadyChannel, [this] { return !Busy(mInstrument.Now()); });
    if (!mLatch) {
        SimFlashChip::OnEvent(e, socket);
        return;
    }
    const bool clock = socket.Line(mLatch->clock);
    if (clock && !mPrevClock && !socket.Line(mLatch->load) && socket.Line(mLatch->sao))
        mUpper = (mInstrument.AddressRegister() >> 12) & 0xFF;
    mPrevClock = clock;
    SimFlashChip::OnEvent(e, LatchedSocket(socket, (mInstrument.AddressRegister() & 0xFFF) | (mUpper << 12)));
}

std::optional<uint16_t> SimFujitsuFlashChip::Output(const SimSocket& socket)
{
    if (!mLatch)
        return SimFlashChip::Output(socket);
    return SimFlashChip::Output(LatchedSocket(socket, (mInstrument.AddressRegister() & 0xFFF) | (mUpper << 12)));
}

namespace {

// What both controllers' flashes share: embedded algorithms, the program pulse as the write
// strobe, their times and a DQ5 time limit of 20 s.
SimFlashOptions ControllerFlash(std::vector<uint32_t> sectors)
{
    SimFlashOptions o;
    o.style = SimFlashStyle::Embedded;
    o.pulseIsWe = true;
    o.sectors = std::move(sectors);
    o.programNs = 16'000;
    o.chipEraseNs = 50'000'000;
    o.timeLimitNs = 20'000'000'000;
    return o;
}

} // namespace

SimFlashOptions SimFujitsuFlashChip::MB90FOptions(std::vector<uint32_t> sectors)
{
    SimFlashOptions o = ControllerFlash(std::move(sectors));
    o.unlock1 = 0xAAAA;
    o.unlock2 = 0x5554;
    o.unlockMask = 0xFFFF;
    // Byte mode: A-1 is the lowest address line, so the sector status answers at byte
    // address 4 of a sector in the autoselect mode.
    o.idShift = 1;
    o.hvOePin = 9;
    // Under the same voltages a pulse with address line A1 high (byte address bit 2) unprotects
    // every sector; with A1 low it protects the addressed one.
    o.hvA6Unprotect = true;
    o.hvUnprotectBit = 1;
    // Flash mode: reset released, MD0-MD2 high, the level-shifted supply on.
    o.modeLines = {SimLine{1, 7, 1}, SimLine{2, 5, 0}, SimLine{2, 5, 1}, SimLine{2, 6, 0}, SimLine{2, 6, 1}};
    return o;
}

SimFlashOptions SimFujitsuFlashChip::MB91F361Options(std::vector<uint32_t> sectors)
{
    SimFlashOptions o = ControllerFlash(std::move(sectors));
    o.unlock1 = 0x555;
    o.unlock2 = 0x2AA;
    o.unlockMask = 0x7FF;
    o.unlockBypass = true;
    o.modeLines = {simlines::L2Q31};
    return o;
}

SimFlashOptions SimFujitsuFlashChip::MB91F376Options(std::vector<uint32_t> sectors)
{
    SimFlashOptions o = MB91F361Options(std::move(sectors));
    o.modeLines = {SimLine{1, 5, 1}, simlines::L2Q31};
    return o;
}
