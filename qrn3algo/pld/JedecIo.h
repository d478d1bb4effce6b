// The fuse map of a PLD: one byte per fuse at its JEDEC fuse number, bit 0 the fuse. The
// accessor binds one map at a time (one process-wide state: the control layer runs one
// algorithm at a time) and copies runs of fuses between it and a family's row buffers,
// consecutive fuse numbers or one fuse per line of a fixed line size. Every access is checked
// against the bound map's length; a refused access is remembered until the next bind.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

// Fuse numbers stay below this (the accessor's 16-bit arithmetic).
inline constexpr std::size_t kMaxFuseCount = 32768;

// Fuse maps come from the C allocator, or from a replacement a test installs.
using FuseMapAllocFn = void* (*)(std::size_t);
// Installs fn (null: the C allocator); returns the previous one.
FuseMapAllocFn SetFuseMapAllocator(FuseMapAllocFn fn);

struct FuseMapFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using FuseMapPtr = std::unique_ptr<unsigned char[], FuseMapFree>;

// n bytes set to fill; null when the allocation fails.
FuseMapPtr AllocFuseMap(std::size_t n, unsigned char fill);

// Binds map of length bytes: 1, or 0 (accessor closed) when the scratch line cannot be had.
int JD_io_ready(unsigned char* map, std::size_t length);
// Closes the accessor; the line size returns to 32.
void JD_io_reset();
// Line size of the column forms; 0 and negative values are ignored.
void JD_set_linesize(short n);
short JD_get_linesize();
// count fuse states (bit 0) from fuse first on, or one per line (column != 0); the scratch line
// stays valid until the next call or reset. Null with no map bound, or when a fuse lies outside
// the map.
unsigned char* JD_GetFuse(short first, short column, short count);
// Writes count source bytes (unmasked) the same way: 1 written, 0 with no map bound or when a
// fuse lies outside the map (then nothing is written).
int JD_SetFuse(short first, short column, short count, const char* src);
// Whether an access was refused since the map was bound.
bool JD_io_fault();
