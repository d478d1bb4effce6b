#include "gctextarena.h"

#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QRN_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QRN_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QRN_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define QRN_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

thread_local gcTextArena* tCurrent = nullptr;

// Each tagged piece is preceded by one word that says where it came from.
enum Origin : std::uint64_t { Heap = 0x48656170, Arena = 0x4172656e };
constexpr std::size_t headerSize = 8;
// Heap pieces keep the heap's own alignment for what follows the header.
constexpr std::size_t heapHeaderSize = 16;

constexpr std::size_t roundUp(std::size_t n)
{
    return (n + gcTextArena::alignment - 1) & ~(gcTextArena::alignment - 1);
}

} // namespace

gcTextArena::~gcTextArena() { release(); }

void* gcTextArena::allocate(std::size_t size)
{
    size = roundUp(size);
    if (m_block < m_blocks.size() && m_used + size > blockSize) {
        ++m_block;
        m_used = 0;
    }
    if (m_block == m_blocks.size()) {
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
        QRN_ARENA_POISON(m_blocks.back().get(), blockSize);
        m_used = 0;
    }
    void* p = m_blocks[m_block].get() + m_used;
    m_used += size;
    QRN_ARENA_UNPOISON(p, size);
    return p;
}

void gcTextArena::rewind()
{
    // Under the address checker a node used after its tree was dropped is reported.
    for (const auto& block : m_blocks)
        QRN_ARENA_POISON(block.get(), blockSize);
    m_block = 0;
    m_used = 0;
}

void gcTextArena::release()
{
    for (const auto& block : m_blocks)
        QRN_ARENA_UNPOISON(block.get(), blockSize);
    m_blocks.clear();
    m_block = 0;
    m_used = 0;
}

void* gcTextArena::allocateTaggedHere(std::size_t size)
{
    auto* p = static_cast<std::byte*>(allocate(headerSize + size));
    const std::uint64_t tag = Arena;
    std::memcpy(p, &tag, sizeof tag);
    return p + headerSize;
}

void* gcTextArena::allocateTagged(std::size_t size)
{
    if (tCurrent && size <= blockSize / 8)
        return tCurrent->allocateTaggedHere(size);
    auto* p = static_cast<std::byte*>(::operator new(heapHeaderSize + size));
    const std::uint64_t tag = Heap;
    std::memcpy(p + heapHeaderSize - headerSize, &tag, sizeof tag);
    return p + heapHeaderSize;
}

void gcTextArena::deallocateTagged(void* p) noexcept
{
    if (!p)
        return;
    auto* b = static_cast<std::byte*>(p);
    std::uint64_t tag = 0;
    std::memcpy(&tag, b - headerSize, sizeof tag);
    if (tag == Heap)
        ::operator delete(b - heapHeaderSize);
}

gcTextArena::Use::Use(gcTextArena& arena) : m_previous(tCurrent) { tCurrent = &arena; }

gcTextArena::Use::~Use() { tCurrent = m_previous; }
