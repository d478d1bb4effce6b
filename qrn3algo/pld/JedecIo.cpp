#include "JedecIo.h"

#include <cstring>

namespace {

FuseMapAllocFn gAlloc = nullptr;

struct Accessor {
    unsigned char* map = nullptr;
    std::size_t length = 0;
    FuseMapPtr scratch;
    short capacity = 0;
    bool open = false;
    bool fault = false;
    short lineSize = 32;
};
Accessor gIo;

void* Allocate(std::size_t n) { return gAlloc ? gAlloc(n) : std::malloc(n); }

// Whether every fuse of the run lies inside the bound map.
bool RunFits(short first, short column, short count)
{
    if (first < 0 || count < 0)
        return false;
    if (count == 0)
        return true;
    const long step = column != 0 ? gIo.lineSize : 1;
    const long last = first + step * (count - 1);
    return last < static_cast<long>(gIo.length) && last < static_cast<long>(kMaxFuseCount);
}

std::size_t Offset(short column, short i) { return column != 0 ? static_cast<std::size_t>(i) * gIo.lineSize : i; }

} // namespace

FuseMapAllocFn SetFuseMapAllocator(FuseMapAllocFn fn)
{
    const FuseMapAllocFn previous = gAlloc;
    gAlloc = fn;
    return previous;
}

FuseMapPtr AllocFuseMap(std::size_t n, unsigned char fill)
{
    FuseMapPtr p(static_cast<unsigned char*>(Allocate(n == 0 ? 1 : n)));
    if (p)
        std::memset(p.get(), fill, n);
    return p;
}

int JD_io_ready(unsigned char* map, std::size_t length)
{
    if (gIo.open)
        JD_io_reset();
    gIo.map = map;
    gIo.length = map != nullptr ? length : 0;
    gIo.open = true;
    gIo.fault = false;
    gIo.scratch.reset(static_cast<unsigned char*>(Allocate(32)));
    if (!gIo.scratch) {
        JD_io_reset();
        return 0;
    }
    gIo.capacity = 32;
    return 1;
}

void JD_io_reset()
{
    gIo.scratch.reset();
    gIo.capacity = 0;
    gIo.map = nullptr;
    gIo.length = 0;
    gIo.open = false;
    gIo.lineSize = 32;
}

void JD_set_linesize(short n)
{
    if (n > 0)
        gIo.lineSize = n;
}

short JD_get_linesize() { return gIo.lineSize; }

bool JD_io_fault() { return gIo.fault; }

unsigned char* JD_GetFuse(short first, short column, short count)
{
    if (!gIo.open || gIo.map == nullptr)
        return nullptr;
    if (!RunFits(first, column, count)) {
        gIo.fault = true;
        return nullptr;
    }
    if (count > gIo.capacity) {
        gIo.scratch.reset(static_cast<unsigned char*>(Allocate(static_cast<std::size_t>(count))));
        if (!gIo.scratch) {
            gIo.capacity = 0;
            gIo.fault = true;
            return nullptr;
        }
        gIo.capacity = count;
    }
    for (short i = 0; i < count; ++i)
        gIo.scratch[i] = gIo.map[first + Offset(column, i)] & 1;
    return gIo.scratch.get();
}

int JD_SetFuse(short first, short column, short count, const char* src)
{
    if (!gIo.open || gIo.map == nullptr)
        return 0;
    if (!RunFits(first, column, count)) {
        gIo.fault = true;
        return 0;
    }
    for (short i = 0; i < count; ++i)
        gIo.map[first + Offset(column, i)] = static_cast<unsigned char>(src[i]);
    return 1;
}
