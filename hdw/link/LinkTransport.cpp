#include "LinkTransport.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gMutex;
DriverTransportFactory gFactory;
std::string gDescription = "no transport chosen yet";

void DescribeLocked(const std::string& text)
{
    if (text != gDescription)
        std::fprintf(stderr, "Programmer link: %s\n", text.c_str());
    gDescription = text;
}

} // namespace

void SetDriverTransportFactory(DriverTransportFactory factory)
{
    std::lock_guard lock(gMutex);
    gFactory = std::move(factory);
}

std::unique_ptr<quarndrv::DriverTransport> MakeDriverTransport()
{
    std::lock_guard lock(gMutex);
    if (gFactory)
        return gFactory();
    // Without a node the transport fails to open, and the link reports it.
    DescribeLocked(std::string(quarndrv::DeviceNodeExists() ? "driver node " : "no driver node ") +
                   quarndrv::kDeviceNode);
    return std::make_unique<quarndrv::DeviceNodeTransport>();
}

void DescribeLinkTransport(const std::string& text)
{
    std::lock_guard lock(gMutex);
    DescribeLocked(text);
}

std::string LinkTransportDescription()
{
    std::lock_guard lock(gMutex);
    return gDescription;
}
