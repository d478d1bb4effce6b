#include "SimProgrammer.h"

namespace {

class SimDriverTransport final : public quarndrv::DriverTransport {
public:
    explicit SimDriverTransport(SimDriver& driver) : mDriver(driver) {}
    ~SimDriverTransport() override { Close(); }

    bool Open() override
    {
        Close();
        mOpen = mDriver.Open();
        return mOpen;
    }
    void Close() override
    {
        if (mOpen)
            mDriver.Close();
        mOpen = false;
    }
    bool IsOpen() const override { return mOpen; }
    int Ioctl(unsigned long request, void* argument) override { return mOpen ? mDriver.Ioctl(request, argument) : -1; }
    const char* Name() const override { return "simulated driver"; }

private:
    SimDriver& mDriver;
    bool mOpen = false;
};

} // namespace

SimProgrammer::SimProgrammer(uint16_t base)
    : mInstrument(mClock), mPort(mClock, mInstrument, base), mDriver(mClock, mPort)
{
}

std::unique_ptr<quarndrv::DriverTransport> SimProgrammer::MakeTransport()
{
    return std::make_unique<SimDriverTransport>(mDriver);
}

void SimProgrammer::SetQuiet(bool quiet)
{
    mInstrument.SetTraceEnabled(!quiet);
    mDriver.SetRecording(!quiet);
}
