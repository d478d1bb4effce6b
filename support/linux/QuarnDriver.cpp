#include "quarndrv/QuarnDriver.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quarndrv {

DeviceNodeTransport::DeviceNodeTransport(const char* path) : mPath(path) {}

DeviceNodeTransport::~DeviceNodeTransport() { Close(); }

bool DeviceNodeTransport::Open()
{
    Close();
    mFd = ::open(mPath, O_RDWR);
    return mFd >= 0;
}

void DeviceNodeTransport::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

int DeviceNodeTransport::Ioctl(unsigned long request, void* argument)
{
    if (mFd < 0)
        return -1;
    return ::ioctl(mFd, request, argument);
}

bool DeviceNodeExists(const char* path) { return ::access(path, F_OK) == 0; }

} // namespace quarndrv
